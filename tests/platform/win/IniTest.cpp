#include "platform/win/Ini.h"

#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
  std::string read(const char* section, const char* key, const char* fallback = "none") {
    return win::getPrivateProfileString(section, key, fallback, path);
  }
  std::string bytes() { return readFileBytes(path); }
  // The fixture with one stretch of bytes replaced.
  static std::string fixtureWith(const std::string& from, const std::string& to) {
    std::string expected = kWindowsIni;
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
  for (const auto& c : cases) EXPECT_EQ(read(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniTest, BufferFormCutsAndCountsAndDefaultLosesTrailingBlanks) {
  char buffer[5];
  EXPECT_EQ(win::getPrivateProfileString("Status", "Barcode Factor", "", buffer, sizeof buffer, path), 4u);
  EXPECT_STREQ(buffer, "1.25");
  EXPECT_EQ(win::getPrivateProfileString("Custom", "ProgramName", "", buffer, 4, path), 3u);
  EXPECT_STREQ(buffer, "Caf");
  EXPECT_EQ(win::getPrivateProfileString("Status", "Nope", "ab  ", buffer, sizeof buffer, path), 2u);
  EXPECT_STREQ(buffer, "ab");
  EXPECT_EQ(win::getPrivateProfileString("Status", "Nope", "x", buffer, 0, path), 0u);
}

TEST_F(IniTest, IntegersReadLeadingDigits) {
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
  ASSERT_TRUE(win::writePrivateProfileString("custom", "PROGRAMNAME", nullptr, path));
  EXPECT_EQ(bytes(), fixtureWith("ProgramName=Caf\xE9 \x93" "Badges\x94\r\n", ""));
  EXPECT_EQ(read("Custom", "ProgramName"), "Second");

  ByteBuilder().raw(kWindowsIni).writeTo(path);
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

}  // namespace
