/*
 * Checks the layer that lets Windows-style names work on a case-sensitive file system: letters of
 * either case, backslashes and Windows-1252 text. Apart from the wildcard table, the tests build
 * their entries in a temporary folder, call the win functions, often with another spelling, and
 * compare the answers with what is really on disk. The last test lowers the file-size limit, which
 * holds for a whole process, and therefore does its write in a forked child that reports by exit
 * status.
 */
#include "platform/win/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Makes missing parent folders first; an existing file is cut and refilled with the given number
// of 'x'.
void touch(const fs::path& path, std::size_t bytes = 0) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TEST(Wildcards, MatchLikeWindowsWithoutCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // A '?' takes exactly one character, so seven letters do not fill eight of them.
  const Case cases[] = {
      {"PHOTO.PCX", "*.pcx", true},
      {"photo.pcx", "*.PCX", true},
      {"photo.pcx.bak", "*.pcx", false},
      {"abc", "*.*", true},       // a final ".*" also takes names without a dot
      {"abc", "abc.*", true},
      {"abc.d", "abc.*", true},
      {"abcd", "abc.*", false},
      {"ABCDEFGH.JPG", "????????.jpg", true},
      {"ABCDEFG.JPG", "????????.jpg", false},
      {"a.b.c", "*.c", true},
      {"x", "*", true},
      {"", "*", true},
      {"users.lst", "users.lst", true},
      {"users.lst", "user.lst", false},
      {"\xC9t\xE9.txt", "\xE9T\xC9.TXT", true},  // Windows-1252 letters fold too
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
  };
  // The last case has nine stars and no 'c' in the name: a matcher that tries each way to split
  // the row of 'a' among them would take far too long here.
  for (const Case& c : cases)
    EXPECT_EQ(win::matchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(FileLookup, ExistingEntriesAreFoundWithoutCaseAndWithEitherSeparator) {
  TempDir dir;
  touch(dir.path() / "Photos" / "Sub" / "ABCDEFGH.Pcx", 3);
  const std::string root = dir.path().string();
  const std::string exact = root + "/Photos/Sub/ABCDEFGH.Pcx";

  EXPECT_EQ(win::findExistingPath(exact), exact);
  EXPECT_EQ(win::findExistingPath(root + "/photos/SUB/abcdefgh.PCX"), exact);
  EXPECT_EQ(win::findExistingPath(root + "\\PHOTOS\\sub\\abcdefgh.pcx"), exact);
  // The answer has the spelling on disk, and the separator at the end is dropped.
  EXPECT_EQ(win::findExistingPath(root + "/photos/sub/"), root + "/Photos/Sub");
  EXPECT_EQ(win::findExistingPath(root + "/photos/other/abcdefgh.pcx"), std::nullopt);
  EXPECT_EQ(win::findExistingPath(""), std::nullopt);

  const auto attributes = win::fileAttributes(root + "/PHOTOS/sub/abcdefgh.pcx");
  ASSERT_TRUE(attributes);
  EXPECT_TRUE(attributes->regular);
  EXPECT_EQ(attributes->size, 3u);
  EXPECT_FALSE(attributes->readOnly);
  EXPECT_FALSE(attributes->hidden);
}

TEST(FileLookup, WindowsTextsBecomeUtf8Names) {
  TempDir dir;
  const std::string program = dir.path().string() + "\\Caf\xE9.txt";  // é in Windows-1252
  touch(dir.path() / "Caf\xC3\xA9.txt");
  // The single byte E9 becomes the UTF-8 pair C3 A9; listFolder below turns it back, so a name it
  // returns can be passed in again.
  EXPECT_EQ(win::nativePath(program), dir.path().string() + "/Caf\xC3\xA9.txt");
  EXPECT_TRUE(win::fileAttributes(program));
  const auto entries = win::listFolder(dir.path().string());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, "Caf\xE9.txt");
}

TEST(FileLookup, ListingIsSortedWithoutCaseAndLeavesOutUnnameableEntries) {
  TempDir dir;
  touch(dir.path() / "b.txt");
  touch(dir.path() / "A.txt");
  touch(dir.path() / "c\\d.txt");              // a '\' would split the name
  touch(dir.path() / "\xE4\xB8\xAD.txt");      // a character Windows-1252 lacks
  fs::create_directory(dir.path() / "C");
  const auto entries = win::listFolder(dir.path().string());
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const auto& e : *entries) names.push_back(e.name);
  // Sorted by byte value, "C" would come before "b.txt". The folder takes its place by name and is
  // not grouped apart from the files.
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "b.txt", "C"}));
  EXPECT_TRUE(entries->back().attributes.folder);
  EXPECT_FALSE(win::listFolder(dir.file("missing")));
}

TEST(FileAttributes, ReadOnlyIsTheOwnerWriteBit) {
  TempDir dir;
  touch(dir.path() / "f.txt");
  ASSERT_TRUE(win::setReadOnly(dir.file("F.TXT"), true));
  struct stat info {};
  ASSERT_EQ(stat(dir.file("f.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & S_IWUSR, 0u);
  EXPECT_TRUE(win::fileAttributes(dir.file("f.txt"))->readOnly);
  ASSERT_TRUE(win::setReadOnly(dir.file("f.txt"), false));
  EXPECT_FALSE(win::fileAttributes(dir.file("f.txt"))->readOnly);
  // Reports success, yet the attribute read back stays false, so callers cannot use it to mark a
  // file.
  EXPECT_TRUE(win::setHidden(dir.file("f.txt"), true));
  EXPECT_FALSE(win::fileAttributes(dir.file("f.txt"))->hidden);
  EXPECT_FALSE(win::setReadOnly(dir.file("missing"), true));
}

TEST(Folders, CreatedPrivateAndThroughExistingFoldersOfAnotherCase) {
  TempDir dir;
  fs::create_directory(dir.path() / "Documents");
  // The existing Documents is used for "documents", so only the last level is new, and the 0700
  // checked below belongs to that one.
  ASSERT_TRUE(win::createFolders(dir.path().string() + "/documents/Badge Databases/"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "Documents" / "Badge Databases"));
  EXPECT_FALSE(fs::exists(dir.path() / "documents"));
  struct stat info {};
  ASSERT_EQ(stat((dir.path() / "Documents" / "Badge Databases").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  touch(dir.path() / "file");
  // A plain file stands where a folder is needed.
  EXPECT_FALSE(win::createFolders(dir.path().string() + "/file/sub"));
}

TEST(Files, DeleteFileFindsTheEntryWithoutCase) {
  TempDir dir;
  touch(dir.path() / "Old.Tmp");
  EXPECT_TRUE(win::deleteFile(dir.file("OLD.TMP")));
  EXPECT_FALSE(fs::exists(dir.path() / "Old.Tmp"));
  EXPECT_FALSE(win::deleteFile(dir.file("OLD.TMP")));
}

}  // namespace

// Under `ulimit -f` a write past the limit is an error like a full disk: the
// old file stays, no temporary is left, and the program lives on.
TEST(Files, ReplacingPastTheFileSizeLimitFailsAndLeavesNothingBehind) {
  TempDir dir;
  const std::string target = dir.file("vellacard.INI");
  touch(target, 10);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{100, 100};
    // Must come before the write: by default SIGXFSZ ends a process that writes past the limit.
    win::makeFileSizeLimitAnError();
    const bool refused = setrlimit(RLIMIT_FSIZE, &limit) == 0 && !win::replaceFile(target, std::string(4096, 'y'));
    // _exit runs no destructors, so the child does not tear down the folder the parent still
    // checks.
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write past the limit is refused";
  EXPECT_EQ(fs::file_size(target), 10u);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary is left beside the file";
}
