/*
 * Checks the lock file that keeps the program to one running instance, both inside this process
 * through a QMLockFile and across processes with a helper program. The fixture gives each test its
 * own temporary tree, with one folder for the lock file and one for the sockets, so the instances
 * of a test meet only each other. A holder keeps the lock and reports on its output when it is
 * raised, while a second start ends at once and tells the outcome by its exit code. That code is 3
 * when a running instance was raised, 4 when the start goes on without the lock, and 0 when it
 * wrote the lock itself.
 */
#include "app/LockFile.h"

#include "app/Settings.h"
#include "foundation/Filename.h"
#include "foundation/ObjectStream.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Every file of a folder with its bytes and time of last change.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& folder) {
  // Keyed by name, so two snapshots compare equal whatever order the folder is listed in.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = {readFileBytes(entry.path().string()), entry.last_write_time()};
  }
  return files;
}

// The child ends at once and waitpid() reaps it, so its number names no process any more, not even
// a zombie. _exit() keeps the forked copy of the test from running exit handlers or flushing
// inherited output.
uint32_t deadProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<uint32_t>(child);
}

class LockFileTest : public ::testing::Test {
 protected:
  // The environment must be set before any helper starts, because a QProcess without an
  // environment of its own inherits this one.
  void SetUp() override {
    fs::create_directory(data);
    fs::create_directory(run);
    // The sockets of this test's instances live in its own folder.
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    lock.setPath(lockPath);
  }
  void TearDown() override {
    lock.remove();
    // TearDown runs before the fixture's members are destroyed, so no helper outlives the folder
    // with its lock and socket. kill() does nothing to a helper that has already ended.
    for (QProcess* process : processes) {
      process->kill();
      process->waitForFinished();
      delete process;
    }
  }

  // Returns once the helper has printed "ready", which it does after writing the lock, so a test
  // may read the file straight away. That line is consumed here, and the next output to arrive is
  // "raised". The fixture keeps the pointer and deletes it in TearDown.
  QProcess* startHolder(const char* title) {
    auto* process = new QProcess;
    processes.push_back(process);
    process->start(LOCK_HOLDER, {"hold", QString::fromStdString(lockPath), title});
    EXPECT_TRUE(process->waitForReadyRead(20000));
    EXPECT_EQ(process->readLine().trimmed(), "ready");
    return process;
  }
  // A second start of the program: its exit code.
  int startSecond(const char* title) {
    QProcess process;
    process.start(LOCK_HOLDER, {"start", QString::fromStdString(lockPath), title});
    EXPECT_TRUE(process.waitForStarted(20000));
    // Taken while the process still counts as running: processId() gives 0 after the end has been
    // noticed.
    pidOfLastStart = static_cast<uint32_t>(process.processId());
    EXPECT_TRUE(process.waitForFinished(20000));
    return process.exitCode();
  }

  // Must stay ahead of data, run and lockPath, which are built from it in order of declaration.
  TempDir dir;
  fs::path data = dir.path() / "data";
  fs::path run = dir.path() / "run";
  std::string lockPath = (data / "vellacard.lck").string();
  QMLockFile lock;
  std::vector<QProcess*> processes;
  uint32_t pidOfLastStart = 0;
};

TEST_F(LockFileTest, FileLayoutAndPaths) {
  ASSERT_TRUE(lock.write(0x01020304, "Marquellinor"));
  // Four bytes of handle, four bytes of title length, then the characters with no terminator: 4 +
  // 4 + 12 = 20 bytes here.
  EXPECT_EQ(hexBytes(readFileBytes(lockPath)), hexBytes(ByteBuilder().u32(0x01020304).str("Marquellinor").bytes()));

  ObjectStream stream = ObjectStream::fromBytes(ByteBuilder().u32(4242).str("Caf\xE9").bytes());
  QMLockFile read;
  stream.readEmbedded(read);
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(read.handle(), 4242u);
  EXPECT_EQ(read.title(), "Caf\xE9");

  lock.remove();
  EXPECT_FALSE(fs::exists(lockPath));

  // Both files lie in the program-data folder.
  ScopedEnv env;
  env.set("XDG_CONFIG_HOME", dir.file("config").c_str()).set("XDG_DATA_HOME", dir.file("share").c_str());
  // Makes the paths below follow the environment just set; the second call at the end keeps this
  // test's folder from reaching later tests.
  Filename::forgetFolderSetting();
  QMLockFile placed;
  // Only the base name of the module counts, with or without ".exe"; its folder is not used. A
  // folder given as second argument is taken as it stands, without the "Badging" level.
  placed.setPathFromModule("/opt/marquellinor/bin/vellacard");
  EXPECT_EQ(placed.path(), dir.file("share") + "/Badging/vellacard.lck");
  EXPECT_EQ(iniPathFor("/opt/marquellinor/bin/vellacard.exe"), dir.file("share") + "/Badging/vellacard.INI");
  placed.setPathFromModule("/opt/marquellinor/bin/vellacard", "/var/lib/badging");
  EXPECT_EQ(placed.path(), "/var/lib/badging/vellacard.lck");
  Filename::forgetFolderSetting();
}

// A start may go on in each of these cases. The parent process is alive but serves no window, so a
// living process id alone is not enough. The row that is cut short announces 12 characters and
// holds four.
TEST_F(LockFileTest, StaleOrUnreadableLocksLetTheStartProceed) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"dead process", ByteBuilder().u32(deadProcessId()).str("Marquellinor").bytes()},
      {"live process serving no window", ByteBuilder().u32(static_cast<uint32_t>(getppid())).str("Marquellinor").bytes()},
      {"handle 0", ByteBuilder().u32(0).str("Marquellinor").bytes()},
      {"cut short", ByteBuilder().u32(static_cast<uint32_t>(getppid())).i32(12).raw("Marq").bytes()},
      {"empty", ""},
  };
  EXPECT_EQ(lock.activateRunningInstance(), 0) << "no file";
  for (const auto& c : cases) {
    ByteBuilder().raw(c.bytes).writeTo(lockPath);
    EXPECT_EQ(lock.activateRunningInstance(), 0) << c.what;
    // The check leaves even a useless lock as it found it; replacing the file is left to write().
    EXPECT_EQ(readFileBytes(lockPath), c.bytes) << c.what;
  }
}

TEST_F(LockFileTest, SecondInstanceRaisesTheFirstAndTouchesNoFile) {
  QProcess* first = startHolder("Marquellinor");
  // Holds the times of last change too, so rewriting the lock with the same bytes would also show
  // as a difference.
  const auto before = snapshot(data);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before.at("vellacard.lck").first,
            ByteBuilder().u32(static_cast<uint32_t>(first->processId())).str("Marquellinor").bytes());

  EXPECT_EQ(startSecond("Marquellinor"), 3);
  ASSERT_TRUE(first->waitForReadyRead(20000));
  EXPECT_EQ(first->readLine().trimmed(), "raised");
  EXPECT_EQ(snapshot(data), before);
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(LockFileTest, StartProceedsOverDeadOrRetitledInstanceAndRewritesTheLock) {
  // The first instance dies without removing its lock file or socket.
  QProcess* first = startHolder("Marquellinor");
  ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
  first->waitForFinished();
  ASSERT_TRUE(fs::exists(lockPath));
  EXPECT_EQ(startSecond("Marquellinor"), 0);
  // In its "start" mode the helper ends without removing the lock, so the file still names that
  // process after its exit.
  EXPECT_EQ(readFileBytes(lockPath), ByteBuilder().u32(pidOfLastStart).str("Marquellinor").bytes());

  // A running instance whose window shows another title than the stored
  // one: the start goes on, but the file and the socket stay the holder's.
  QProcess* other = startHolder("Another Program");
  // The process id is right but the title is not the one its window shows, so the holder must not
  // be taken for the program.
  const std::string planted = ByteBuilder().u32(static_cast<uint32_t>(other->processId())).str("Marquellinor").bytes();
  ByteBuilder().raw(planted).writeTo(lockPath);
  EXPECT_EQ(startSecond("Marquellinor"), 4);
  EXPECT_EQ(readFileBytes(lockPath), planted);
  EXPECT_FALSE(other->waitForReadyRead(500)) << "the other program was raised";
}

// The window text is kept in a 256-character buffer: a longer program name
// compares on its first 255 characters, so the second start still finds
// the first.
TEST_F(LockFileTest, LongProgramNameComparesOnTheStoredCapacity) {
  const std::string name(300, 'N');
  QProcess* first = startHolder(name.c_str());
  EXPECT_EQ(readFileBytes(lockPath),
            ByteBuilder().u32(static_cast<uint32_t>(first->processId())).str(name.substr(0, 255)).bytes());
  EXPECT_EQ(startSecond(name.c_str()), 3);
  ASSERT_TRUE(first->waitForReadyRead(20000));
  EXPECT_EQ(first->readLine().trimmed(), "raised");
}

// The lock is written only by this user, never through a link, and the
// program-data folder is narrowed to the user alone.
TEST_F(LockFileTest, LinksAreRefusedAndTheFolderIsPrivate) {
  // Opened up on purpose, so that the owner-only permissions checked below must come from the
  // start itself.
  chmod(data.c_str(), 0755);
  const std::string target = dir.file("target");
  ByteBuilder().raw("keep me").writeTo(target);
  fs::create_symlink(target, lockPath);
  EXPECT_EQ(startSecond("Marquellinor"), 4);
  EXPECT_FALSE(lock.write(1234, "Marquellinor"));
  // The lock was refused, so remove() has to leave both the link and its target in place.
  lock.remove();
  EXPECT_EQ(readFileBytes(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(lockPath));
  EXPECT_EQ(fs::status(data).permissions(), fs::perms::owner_all);

  fs::remove(lockPath);
  EXPECT_EQ(startSecond("Marquellinor"), 0);
  EXPECT_EQ(fs::status(lockPath).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
