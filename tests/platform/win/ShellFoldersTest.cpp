/*
 * Checks where per-user settings, shared data, documents, program files and temporary files are
 * placed. Each test runs with HOME and TMPDIR inside its own temporary folder and the XDG
 * variables unset, then sets the ones it is about. The folder functions answer from the
 * environment as it stands at the call, so a test can change a variable between two calls and
 * expect a different path.
 */
#include "platform/win/ShellFolders.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

mode_t modeOf(const std::string& path) {
  // lstat describes a link itself, not its target, so a link left in place of a folder cannot pass
  // with the target's mode.
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class ShellFolders : public ::testing::Test {
 protected:
  ShellFolders() {
    env.set("HOME", dir.path().string())
        .set("XDG_CONFIG_HOME", nullptr)
        .set("XDG_DATA_HOME", nullptr)
        .set("XDG_DOCUMENTS_DIR", nullptr)
        .set("XDG_RUNTIME_DIR", nullptr)
        .set("TMPDIR", dir.path().string());
  }
  void writeRegistry(const std::string& text) {
    // The path depends on the environment at the time of the call, and its folders do not exist in
    // a fresh HOME. Opening the stream truncates the file, so each case replaces the one before.
    const std::string path = win::registryFilePath("Vellacard");
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
  }
  TempDir dir;
  ScopedEnv env;
};

TEST_F(ShellFolders, RegistryValuesComeFromTheSettingsFile) {
  EXPECT_EQ(win::registryFilePath("Vellacard"), dir.path().string() + "/.config/vellacard/registry");
  EXPECT_EQ(win::queryRegistryDword("Vellacard", "NewFolderLocations"), std::nullopt);

  struct Case {
    const char* file;
    std::optional<uint32_t> value;
  };
  // Names match whatever their case and only as a whole, so a longer name with the same beginning
  // does not count. Hexadecimal is accepted: 0x10 is 16. Text that is no number reads as 0, which
  // differs from a name that is absent.
  const Case cases[] = {
      {"NewFolderLocations=1\n", 1},
      {"# comment\n; another\n  newfolderlocations = 0 \r\n", 0},
      {"NewFolderLocations=0x10\n", 16},
      {"NewFolderLocations=yes\n", 0},
      {"Other=1\n", std::nullopt},
      {"NewFolderLocationsX=1\n", std::nullopt},
  };
  for (const Case& c : cases) {
    writeRegistry(c.file);
    EXPECT_EQ(win::queryRegistryDword("Vellacard", "NewFolderLocations"), c.value) << c.file;
  }

  env.set("XDG_CONFIG_HOME", dir.file("cfg"));
  EXPECT_EQ(win::registryFilePath("Vellacard"), dir.file("cfg") + "/vellacard/registry");
  // A relative path in the variable is passed over, and the default below HOME applies again.
  env.set("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(win::registryFilePath("Vellacard"), dir.path().string() + "/.config/vellacard/registry");
}

TEST_F(ShellFolders, CommonFoldersFollowXdgWithHomeDefaults) {
  const std::string home = dir.path().string();
  EXPECT_EQ(win::commonAppDataFolder(), home + "/.local/share/");
  EXPECT_EQ(win::commonDocumentsFolder(), home + "/Documents/");
  // One value ends in a slash and the other does not; both answers end in exactly one.
  env.set("XDG_DATA_HOME", dir.file("data")).set("XDG_DOCUMENTS_DIR", dir.file("docs/"));
  EXPECT_EQ(win::commonAppDataFolder(), dir.file("data") + "/");
  EXPECT_EQ(win::commonDocumentsFolder(), dir.file("docs/"));
}

TEST_F(ShellFolders, ProgramFolderIsTheExecutablesFolderUnlessSet) {
  const std::string exe = fs::canonical("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(win::programFolder(), exe);
  win::setProgramFolder(dir.file("prog"));
  EXPECT_EQ(win::programFolder(), dir.file("prog") + "/");
  // An empty string drops the set folder and brings back the executable's.
  win::setProgramFolder("");
  EXPECT_EQ(win::programFolder(), exe);
}

TEST_F(ShellFolders, TemporaryFolderIsPrivateToTheUser) {
  // Under the runtime folder when there is one.
  fs::create_directory(dir.path() / "run");
  env.set("XDG_RUNTIME_DIR", dir.file("run"));
  EXPECT_EQ(win::privateTempFolder(), dir.file("run") + "/vellacard/");
  EXPECT_EQ(modeOf(dir.file("run") + "/vellacard"), 0700u);

  // Else a folder of our own in TMPDIR, narrowed to 0700 when it was wider.
  env.set("XDG_RUNTIME_DIR", nullptr);
  const std::string own = dir.file("vellacard-" + std::to_string(geteuid()));
  fs::create_directory(own);
  // The mode is set separately because the umask narrows what create_directory makes: with a umask
  // of 022 the folder would start as 0755.
  chmod(own.c_str(), 0777);
  EXPECT_EQ(win::privateTempFolder(), own + "/");
  EXPECT_EQ(modeOf(own), 0700u);

  // A link planted under that name is never followed: every instance of
  // the user falls back to the same folder in the user's cache, and one
  // that made it removes it at exit when it is empty.
  fs::remove(own);
  fs::create_directory(dir.path() / "elsewhere");
  fs::create_directory_symlink(dir.path() / "elsewhere", own);
  env.set("XDG_CACHE_HOME", dir.file("cache"));
  const std::string cached = dir.file("cache") + "/vellacard";
  struct Start {
    bool leaveFile;
    bool folderRemains;
  } starts[] = {{false, false}, {true, true}};
  for (const Start& start : starts) {
    // Removal happens at process exit, so each start needs a process of its own. The child reports
    // through its exit code, since a failed expectation there would not reach the parent.
    const pid_t child = fork();
    if (child == 0) {
      const auto folder = win::privateTempFolder();
      const bool same = folder == cached + "/" && win::privateTempFolder() == folder && modeOf(cached) == 0700u;
      if (start.leaveFile) std::ofstream(cached + "/left.tmp") << "x";
      // std::exit runs the exit handlers, which _exit would skip along with the removal being
      // tested.
      std::exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The first child leaves the folder empty and it disappears; the second leaves left.tmp in it
    // and it stays.
    EXPECT_EQ(fs::exists(cached), start.folderRemains);
  }
  // Nothing was written through the link.
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
  // A second instance finds the folder the first left.
  EXPECT_EQ(win::privateTempFolder(), cached + "/");
}

TEST(TempFileName, KeepsTheWindowsShape) {
  // The prefix is cut to three characters, the number is written in upper-case hexadecimal without
  // padding, and a missing slash is added: QMXYZ with 0xBEEF becomes QMXBEEF.tmp.
  EXPECT_EQ(win::tempFileName("/run/x/", "QM", 1), "/run/x/QM1.tmp");
  EXPECT_EQ(win::tempFileName("/run/x", "QMXYZ", 0xBEEF), "/run/x/QMXBEEF.tmp");
}

}  // namespace
