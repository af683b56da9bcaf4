#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/app/ProgramEnvironment.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path findFile(const fs::path& root, const std::string& name) {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(root, ignored); it != fs::recursive_directory_iterator(); ++it)
    if (it->path().filename() == name) return it->path();
  return {};
}

// Two real processes: the second start finds the first through the lock
// file, brings it to the front and ends at once without touching any file;
// the first deletes its lock file when it ends.
TEST(Program, SecondStartEndsAtOnceAndTheFirstCleansUp) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TempDir home;
  QProcessEnvironment env = programEnvironment(home);
  env.insert("MARQ_SCREENSHOT", QString::fromStdString(home.file("shot.png")));
  env.insert("MARQ_SCREENSHOT_AFTER", "8000");
  env.insert("MARQ_QUIT_AFTER_SCREENSHOT", "1");

  QProcess first;
  first.setProcessEnvironment(env);
  first.start(VELLACARD, {});
  ASSERT_TRUE(first.waitForStarted(10000));
  // The lock file is made (empty) at once and written once the window exists.
  fs::path lock;
  for (int i = 0; i < 200 && (lock.empty() || readFile(lock).empty()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lock = findFile(home.path(), "vellacard.lck");
  }
  ASSERT_FALSE(lock.empty()) << "the first instance writes its lock file";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  fs::path ini = findFile(home.path(), "vellacard.INI");
  ASSERT_FALSE(ini.empty());
  std::string lockBefore = readFile(lock), iniBefore = readFile(ini);
  auto iniTime = fs::last_write_time(ini);

  QProcess second;
  second.setProcessEnvironment(env);
  second.start(VELLACARD, {"/LOG"});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first.state(), QProcess::Running) << "the second ended while the first still runs";
  EXPECT_EQ(readFile(lock), lockBefore);
  EXPECT_EQ(readFile(ini), iniBefore);
  EXPECT_EQ(fs::last_write_time(ini), iniTime);

  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
  EXPECT_FALSE(fs::exists(lock)) << "deleted at the end";
  EXPECT_TRUE(fs::exists(home.file("shot.png")));
}

}  // namespace
