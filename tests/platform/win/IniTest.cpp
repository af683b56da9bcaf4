/*
 * Checks reading, writing and deleting of keys in INI files that keep the habits of Windows
 * programs. The fixture writes the same settings file before each test, and the write tests
 * compare the whole file byte for byte, so a change outside the intended line shows as well. Later
 * tests turn to the file itself: its mode, links and pipes in its place, edits made behind the
 * reader's back, and a write that is cut short. That last one runs in a forked child, as its size
 * limit would otherwise stay with the test program.
 */
#include "platform/win/Ini.h"

#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A settings file as Windows programs leave it: CR LF lines, keys in
// mixed case, Windows-1252 text (é, curly quotes), a duplicate section, a
// comment, blanks around values and no line end after the last line.
const std::string kWindowsIni =
    "; written by the Windows program\r\n"
    "[Status]\r\n"
    "PHOTOPATHSUFFIX=.~~~\r\n"
    "Barcode Factor = 1.25 \r\n"
    "AutoFillIn=ON\r\n"
    "YearBase=-7\r\n"
    "\r\n"
    "[custom]\r\n"
    "ProgramName=Caf\xE9 \x93" "Badges\x94\r\n"
    "programname=Second\r\n"
    "Quoted=\"  two blanks  \"\r\n"
    "\r\n"
    "[STATUS]\r\n"
    "Extra=in the second section\r\n"
    "[Info]\r\n"
    "LASTFILEOPENED=C:\\Data\\Badge.idc";

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override { ByteBuilder().raw(kWindowsIni).writeTo(path); }
  // The fallback "none" tells a missing key from one with an empty value.
  std::string read(const char* section, const char* key, const char* fallback = "none") {
    return win::getPrivateProfileString(section, key, fallback, path);
  }
  std::string bytes() { return readFileBytes(path); }
  // The fixture with one stretch of bytes replaced.
  static std::string fixtureWith(const std::string& from, const std::string& to) {
    std::string expected = kWindowsIni;
    // Only the first occurrence is replaced, and an empty second argument cuts it out.
    const auto at = expected.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return expected.replace(at, from.size(), to);
  }

  TempDir dir;
  std::string path = dir.file("VELLACARD.INI");
};

TEST_F(IniTest, ReadsSectionsAndKeysWithoutCaseFirstMatchWinning) {
  struct Case {
    const char *section, *key, *expected;
  } cases[] = {
      {"status", "barcode factor", "1.25"},
      {"STATUS", "photopathsuffix", ".~~~"},
      {"Custom", "PROGRAMNAME", "Caf\xE9 \x93" "Badges\x94"},
      {"custom", "quoted", "  two blanks  "},
      {"info", "LastFileOpened", "C:\\Data\\Badge.idc"},
      // Only the first section of a name is searched.
      {"Status", "Extra", "none"},
      {"Status", "Missing", "none"},
      {"Nowhere", "AutoFillIn", "none"},
      // A comment is not a key.
      {"Status", "; written by the Windows program", "none"},
  };
  // Blanks around key and value are dropped, so "Barcode Factor = 1.25 " reads as 1.25; quotes go
  // too but keep the blanks inside them. Of ProgramName and programname the first in the file
  // answers.
  for (const auto& c : cases) EXPECT_EQ(read(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniTest, BufferFormCutsAndCountsAndDefaultLosesTrailingBlanks) {
  // Five bytes hold "1.25" and its end mark exactly. The count returned leaves the end mark out,
  // so a size of 4 gives 3 and cuts the text after "Caf".
  char buffer[5];
  EXPECT_EQ(win::getPrivateProfileString("Status", "Barcode Factor", "", buffer, sizeof buffer, path), 4u);
  EXPECT_STREQ(buffer, "1.25");
  EXPECT_EQ(win::getPrivateProfileString("Custom", "ProgramName", "", buffer, 4, path), 3u);
  EXPECT_STREQ(buffer, "Caf");
  EXPECT_EQ(win::getPrivateProfileString("Status", "Nope", "ab  ", buffer, sizeof buffer, path), 2u);
  EXPECT_STREQ(buffer, "ab");
  // With a size of 0 there is no room even for the end mark, so the count is 0.
  EXPECT_EQ(win::getPrivateProfileString("Status", "Nope", "x", buffer, 0, path), 0u);
}

TEST_F(IniTest, IntegersReadLeadingDigits) {
  // Reading stops at the point, so 1.25 gives 1. AUTOFILLIN holds ON, which has no digits and
  // gives 0; the default 9 is only for a missing key or file.
  EXPECT_EQ(win::getPrivateProfileInt("status", "barcode factor", 9, path), 1);
  EXPECT_EQ(win::getPrivateProfileInt("Status", "AUTOFILLIN", 9, path), 0);
  EXPECT_EQ(win::getPrivateProfileInt("Status", "yearbase", 9, path), -7);
  EXPECT_EQ(win::getPrivateProfileInt("Status", "Missing", 9, path), 9);
  EXPECT_EQ(win::getPrivateProfileInt("Status", "Missing", 9, dir.file("absent.ini")), 9);
}

TEST_F(IniTest, WritesChangeOnlyTheirLineAndKeepEveryOtherByte) {
  // An existing key keeps the spelling of the file.
  ASSERT_TRUE(win::writePrivateProfileString("STATUS", "autofillin", "OFF", path));
  std::string expected = fixtureWith("AutoFillIn=ON\r\n", "AutoFillIn=OFF\r\n");
  EXPECT_EQ(hexBytes(bytes()), hexBytes(expected));

  // A new key goes after the section's last line, before its blank line.
  ASSERT_TRUE(win::writePrivateProfileString("Custom", "AboutLine2", "\xC0 la carte", path));
  // The two bytes replaced are the line end of the Quoted line; the blank line's own CR LF stays
  // behind the new key.
  expected.replace(expected.find("\r\n\r\n[STATUS]"), 2, "\r\nAboutLine2=\xC0 la carte\r\n");
  EXPECT_EQ(hexBytes(bytes()), hexBytes(expected));

  // A new section is appended; the last line gets its line end first.
  ASSERT_TRUE(win::writePrivateProfileString("Log", "Status", "ON", path));
  expected += "\r\n[Log]\r\nStatus=ON\r\n";
  EXPECT_EQ(hexBytes(bytes()), hexBytes(expected));

  // A key in a section that ends the file without line end.
  ByteBuilder().raw(kWindowsIni).writeTo(path);
  ASSERT_TRUE(win::writePrivateProfileString("Info", "CMDLINE", "/LOG", path));
  EXPECT_EQ(bytes(), kWindowsIni + "\r\nCMDLINE=/LOG\r\n");
}

TEST_F(IniTest, DeletesKeysAndSections) {
  // A null value deletes one line, the first that matches, so the second spelling answers
  // afterwards.
  ASSERT_TRUE(win::writePrivateProfileString("custom", "PROGRAMNAME", nullptr, path));
  // The literal is split behind \x93 because B, a and d are hex digits and would be taken into the
  // escape.
  EXPECT_EQ(bytes(), fixtureWith("ProgramName=Caf\xE9 \x93" "Badges\x94\r\n", ""));
  EXPECT_EQ(read("Custom", "ProgramName"), "Second");

  ByteBuilder().raw(kWindowsIni).writeTo(path);
  // A null key deletes the section with its header and the blank line behind it. [STATUS] further
  // down has the same name but stays.
  ASSERT_TRUE(win::writePrivateProfileString("status", nullptr, nullptr, path));
  EXPECT_EQ(bytes(), fixtureWith("[Status]\r\nPHOTOPATHSUFFIX=.~~~\r\nBarcode Factor = 1.25 \r\n"
                                 "AutoFillIn=ON\r\nYearBase=-7\r\n\r\n", ""));

  // Deleting what is not there leaves the file alone.
  ByteBuilder().raw(kWindowsIni).writeTo(path);
  EXPECT_TRUE(win::writePrivateProfileString("Status", "Missing", nullptr, path));
  EXPECT_TRUE(win::writePrivateProfileString("Missing", nullptr, nullptr, path));
  EXPECT_EQ(bytes(), kWindowsIni);
}

TEST_F(IniTest, WritingCreatesTheFileAndFailsWhereItCannot) {
  const std::string fresh = dir.file("new.ini");
  ASSERT_TRUE(win::writePrivateProfileString("Statistics", "LastRanOn", "Tue Dec 15 02:19:41 2026", fresh));
  ASSERT_TRUE(win::writePrivateProfileString("Statistics", "WorkingDir", "/home", fresh));
  EXPECT_EQ(readFileBytes(fresh), "[Statistics]\r\nLastRanOn=Tue Dec 15 02:19:41 2026\r\nWorkingDir=/home\r\n");
  // Missing folders are not created on the way.
  EXPECT_FALSE(win::writePrivateProfileString("S", "k", "v", dir.file("no/such/folder/x.ini")));
}

TEST_F(IniTest, ExistingFileIsFoundWithoutCaseAndWrittenInPlace) {
  const std::string otherCase = dir.file("vellacard.ini");
  EXPECT_EQ(win::getPrivateProfileString("Status", "AutoFillIn", "", otherCase), "ON");
  ASSERT_TRUE(win::writePrivateProfileString("Status", "AutoFillIn", "OFF", otherCase));
  EXPECT_FALSE(std::filesystem::exists(otherCase));
  EXPECT_EQ(read("Status", "AutoFillIn"), "OFF");
}

TEST_F(IniTest, ReadOnlyIsTheOwnerWriteBitAndHiddenChangesNothing) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(win::setFileAttributes(path, win::kFileAttributeHidden));
  EXPECT_EQ(bytes(), kWindowsIni);
  EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
  ASSERT_TRUE(win::setFileAttributes(path, win::kFileAttributeReadOnly));
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
  ASSERT_TRUE(win::setFileAttributes(path, win::kFileAttributeNormal));
  EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_FALSE(win::setFileAttributes(dir.file("absent"), win::kFileAttributeHidden));
}

namespace fs = std::filesystem;

mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_F(IniTest, WritesReplaceTheFileWhole) {
  // Starts from a mode others can read, so the 0600 below must come from the write.
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(win::writePrivateProfileString("Status", "AutoFillIn", "OFF", path));
  EXPECT_EQ(bytes(), fixtureWith("AutoFillIn=ON", "AutoFillIn=OFF"));
  EXPECT_EQ(modeOf(path), 0600u) << "settings are the user's alone";
  // The temporary file went into place: nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A read-only file is not written over, as on Windows.
  chmod(path.c_str(), 0400);
  // A rename over the file would succeed without its write bit, since POSIX asks for write access
  // to the folder and not to the file; the refusal needs a check of its own.
  EXPECT_FALSE(win::writePrivateProfileString("Status", "AutoFillIn", "ON", path));
  EXPECT_EQ(bytes(), fixtureWith("AutoFillIn=ON", "AutoFillIn=OFF"));
}

TEST_F(IniTest, ChangesMadeByOthersAreSeen) {
  // This read fills the kept parse that the edit below must make stale.
  EXPECT_EQ(read("Status", "AutoFillIn"), "ON");
  // Same size, same inode: only the time stamps tell.
  std::string edited = fixtureWith("AutoFillIn=ON", "AutoFillIn=NO");
  ByteBuilder().raw(edited).writeTo(path);
  // Two writes may fall into one clock tick, so the modification time is set by hand; UTIME_OMIT
  // leaves the access time alone.
  const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
  EXPECT_EQ(read("Status", "AutoFillIn"), "NO");
  ASSERT_TRUE(win::writePrivateProfileString("Info", "LASTFILEOPENED", "x.idc", path));
  // The write had to start from the edited text, so NO survives. 17 is the length of
  // C:\Data\Badge.idc.
  EXPECT_EQ(bytes(), fixtureWith("AutoFillIn=ON", "AutoFillIn=NO").replace(edited.find("C:\\Data"), 17, "x.idc"));
}

TEST_F(IniTest, UnusableFilesReadAsDefaultsAndAreNeverWrittenOver) {
  // Each one takes the settings file's place.
  const std::string target = dir.file("target");
  ByteBuilder().raw("[Status]\r\nAutoFillIn=ON\r\n").writeTo(target);
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a folder", [](const std::string& at) { fs::create_directory(at); }},
      {"a link to a settings file", [&](const std::string& at) { fs::create_symlink(target, at); }},
      {"a dangling link", [&](const std::string& at) { fs::create_symlink(dir.file("nothing"), at); }},
      {"a pipe", [](const std::string& at) { mkfifo(at.c_str(), 0600); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string at = dir.file("case" + std::to_string(n++) + ".ini");
    c.make(at);
    // A link that is followed would read ON, and a plain open of a pipe without a writer would
    // block, so the kind of entry has to be settled before its content is read.
    EXPECT_EQ(win::getPrivateProfileString("Status", "AutoFillIn", "dflt", at), "dflt");
    EXPECT_EQ(win::getPrivateProfileInt("Status", "AutoFillIn", 7, at), 7);
    EXPECT_FALSE(win::writePrivateProfileString("Status", "AutoFillIn", "OFF", at));
    EXPECT_FALSE(win::writePrivateProfileString("Status", nullptr, nullptr, at));
    struct stat info {};
    // lstat shows the entry itself: a refused write must not have put a regular file in its place.
    ASSERT_EQ(lstat(at.c_str(), &info), 0);
    EXPECT_FALSE(S_ISREG(info.st_mode));
  }
  EXPECT_EQ(readFileBytes(target), "[Status]\r\nAutoFillIn=ON\r\n");
  EXPECT_FALSE(fs::exists(dir.file("nothing")));
}

// A write cut short by a file-size limit (or a full disk) leaves the old
// file whole: [Install] must survive, or nobody can log in.
TEST_F(IniTest, WriteCutShortLeavesTheFileWhole) {
  const pid_t child = fork();
  if (child == 0) {
    // With the signal ignored, a write past the limit fails with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Half the fixture's size, so the rewritten file, which is longer than the fixture, cannot be
    // finished. The limit is set in the child only and the test program keeps its own.
    const rlimit limit{kWindowsIni.size() / 2, kWindowsIni.size() / 2};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool written = win::writePrivateProfileString("Status", "AutoFillIn", std::string(400, 'x').c_str(), path);
    _exit(written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
  EXPECT_EQ(bytes(), kWindowsIni);
  // The half-written temporary must be gone too.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
