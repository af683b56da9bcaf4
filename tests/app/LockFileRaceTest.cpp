// Two real starts of the program at the same moment: exactly one stays up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <array>
#include <memory>

#include "tests/app/ProgramEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

TEST(SingleInstance, TwoStartsTogetherLeaveExactlyOneRunning) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TempDir home;
  QProcessEnvironment env = programEnvironment(home);
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.file("run")));
  std::filesystem::create_directory(home.file("run"));

  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::array<std::unique_ptr<QProcess>, 2> starts;
    for (auto& start : starts) {
      start = std::make_unique<QProcess>();
      start->setProcessEnvironment(env);
      start->start(VELLACARD, {});
    }
    for (auto& start : starts) ASSERT_TRUE(start->waitForStarted(10000));
    // The second start raises the first and ends; the first stays.
    int ended = -1;
    for (int wait = 0; wait < 600 && ended < 0; ++wait) {
      for (int i = 0; i < 2; ++i)
        if (starts[i]->waitForFinished(50)) ended = i;
    }
    ASSERT_GE(ended, 0) << "both stayed up";
    EXPECT_EQ(starts[ended]->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(starts[ended]->exitCode(), 0) << starts[ended]->readAllStandardError().toStdString();
    QProcess& survivor = *starts[1 - ended];
    EXPECT_FALSE(survivor.waitForFinished(1000)) << "both ended";
    // Ended hard: the next round finds a stale lock file and socket.
    survivor.kill();
    survivor.waitForFinished(10000);
  }
}

}  // namespace
