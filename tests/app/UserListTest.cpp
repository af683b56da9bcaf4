/*
 * Checks the stored user list and its password digests against bytes and MD5 values worked out
 * apart from the program. A test writes a list file byte by byte, opens a UserList on it, which
 * reads and if necessary converts it in the constructor, and then compares the users found, the
 * rewritten file and the backup. Expected digests come from the openssl tool and a fold of their
 * own. The installation settings and the changed flag are shared by the whole process, so the
 * fixture sets them before each test, and they must be in place before a list is opened.
 */
#include "app/Settings.h"
#include "app/UserList.h"
#include "tests/app/UserTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace {

constexpr const char* kPrefix = "Vellacard:7";  // the documented built-in prefix
constexpr const char* kInstallation = "MQ0001";

// MD5 by the openssl command line tool, independent of the program.
std::array<uint8_t, 16> opensslMd5(const std::string& input, const TempDir& dir) {
  // The path is put between single quotes in a shell command, so the directory name must not
  // contain one.
  const std::string file = dir.file("md5-input");
  ByteBuilder().raw(input).writeTo(file);
  std::FILE* pipe = popen(("openssl dgst -md5 -binary '" + file + "'").c_str(), "r");
  // Stays zero when the tool cannot be run, so the digest comparison fails as well as the check on
  // the pipe.
  std::array<uint8_t, 16> digest{};
  EXPECT_NE(pipe, nullptr);
  if (pipe) {
    EXPECT_EQ(std::fread(digest.data(), 1, 16, pipe), 16u);
    pclose(pipe);
  }
  return digest;
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, so the character goes through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The fold, worked by hand from the words of the digest.
std::string fold(const std::array<uint8_t, 16>& d) {
  unsigned w[8];
  // Takes the 16 bytes as eight 16-bit words, high byte first, and pairs them from the outside in.
  // For the MD5 of the empty text, the last word 427E XOR the first word D41D gives 9663, the
  // first four digits of the result.
  for (int i = 0; i < 8; ++i) w[i] = d[2 * i] << 8 | d[2 * i + 1];
  // Sixteen hex digits and the closing zero.
  char out[17];
  std::snprintf(out, sizeof out, "%04X%04X%04X%04X", w[7] ^ w[0], w[6] ^ w[1], w[5] ^ w[2], w[4] ^ w[3]);
  return out;
}

// The way the old forms store a password: each byte XOR A5, so X (58) becomes FD. Applying it
// twice gives the plain text back.
std::string scramble(const std::string& plain) {
  std::string s = plain;
  for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) ^ 0xA5);
  return s;
}

// Opens no list itself, so that a test can first put its own file at listPath().
class UserListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallationSettings settings;
    settings.installationValue = kInstallation;
    setInstallationSettings(settings);
    UserList::setChanged(false);
  }
  std::string listPath() const { return dir.file("users.lst"); }
  TempDir dir;
};

TEST_F(UserListTest, FoldOfKnownMd5Values) {
  // MD5("") and MD5("abc") (RFC 1321 test suite), folded by hand.
  const std::array<uint8_t, 16> empty = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                         0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  // The first four digits here: last word 7F72 XOR first word 9001 is EF73.
  const std::array<uint8_t, 16> abc = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                       0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(foldMd5Digest(empty), "9663602186985B84");
  EXPECT_EQ(foldMd5Digest(abc), "EF73787903AF9926");
}

TEST_F(UserListTest, DigestEndToEndAgainstIndependentMd5) {
  // Only the password and the installation value are lower-cased; the prefix goes into the hash as
  // it stands.
  const std::string expected = fold(opensslMd5(kPrefix + lower(std::string("Secret9") + kInstallation), dir));
  EXPECT_EQ(passwordDigest("Secret9"), expected);
  // Passwords are not case-sensitive; an empty installation value gives no digest.
  EXPECT_EQ(passwordDigest("SECRET9"), expected);
  // The stored digest is compared without regard to case too.
  EXPECT_EQ(verifyPassword("secret9", lower(expected)), 1);
  EXPECT_EQ(verifyPassword("secret8", expected), 0);

  InstallationSettings site;
  site.installationValue = "SITE42";
  site.digestPrefix = "0123456789A";
  setInstallationSettings(site);
  EXPECT_EQ(passwordDigest("PW"), fold(opensslMd5("0123456789Apwsite42", dir)));
  site.installationValue = "";
  setInstallationSettings(site);
  EXPECT_EQ(passwordDigest("PW"), "");
  // Without an installation value both the computed and the stored digest are empty. Comparing
  // them alone would accept the password, so an empty digest must count as no match.
  EXPECT_EQ(verifyPassword("PW", ""), 0);
}

TEST_F(UserListTest, SiteSettingsComeFromTheIniFile) {
  ByteBuilder().raw("[install]\r\ndefaultpassword=GATE7\r\nInstallationId=SITE42\r\nPasswordPrefix=0123456789A\r\n")
      .writeTo(dir.file("VELLACARD.INI"));
  setIniPath(dir.file("VELLACARD.INI"));
  loadInstallationSettings();
  setIniPath("");
  EXPECT_EQ(installationSettings().defaultPassword, "GATE7");
  EXPECT_EQ(passwordDigest("pw"), fold(opensslMd5("0123456789Apwsite42", dir)));
  // There is no list file yet, so the constructor creates the default MASTER, with the password
  // just loaded from the ini file.
  UserList list(listPath());
  EXPECT_NE(list.findUser("MASTER", "gate7"), nullptr);
}

TEST_F(UserListTest, FirstStartWritesTheDefaultMaster) {
  const std::string digest = fold(opensslMd5(kPrefix + lower(std::string("PLOVEX") + kInstallation), dir));
  {
    UserList list(listPath());
    ASSERT_EQ(list.users().size(), 1u);
    EXPECT_EQ(list.currentUser(), nullptr);
    EXPECT_EQ(list.currentLevel(), kBrowse);
    EXPECT_TRUE(list.defaultUserUnchanged());
    ByteBuilder expected;
    expected.str("Marquellinor USERS LIST").i32(-3).i32(0).i32(1)
        .firstRef(0, "UserInfo").str("MASTER").str(digest).i32(3);
    EXPECT_EQ(hexBytes(readFileBytes(listPath())), hexBytes(expected.bytes()));
    list.load();  // loading again replaces, never doubles
    EXPECT_EQ(list.users().size(), 1u);
  }
  // An unchanged list is not written again.
  const auto written = std::filesystem::last_write_time(listPath());
  // Set back an hour so that even an immediate rewrite would show; otherwise a coarse file clock
  // could hide it.
  std::filesystem::last_write_time(listPath(), written - std::chrono::hours(1));
  { UserList again(listPath()); }
  EXPECT_EQ(std::filesystem::last_write_time(listPath()), written - std::chrono::hours(1));
  EXPECT_FALSE(std::filesystem::exists(dir.file("users.bak")));
}

// One older layout of the list file. The name serves as the test's suffix, so it may hold only
// characters allowed in a test name.
struct OldForm {
  const char* name;
  bool header;
  bool marker;
  int32_t first;  // marker, or the non-negative value of the markerless form
};

class OldFormTest : public UserListTest, public ::testing::WithParamInterface<OldForm> {};

TEST_P(OldFormTest, IsConvertedWithABackupAndUsersStillLogIn) {
  const OldForm form = GetParam();
  // The three older shapes before the users: with no header the file starts at the count 2;
  // without a marker it is header, 5, 2; with one it is header, -1 or -2, 77, 2. The value of
  // first is not written when there is no header.
  ByteBuilder file;
  if (form.header) file.str("Marquellinor USERS LIST").i32(form.first);
  if (form.marker) file.i32(77);
  file.i32(2)
      .firstRef(0, "UserInfo").str("MASTER").str(scramble("ROOT")).i32(3)
      .firstRef(1, "UserInfo").str("ANN").str(scramble("anns pw")).i32(1);
  file.writeTo(listPath());

  UserList list(listPath());
  ASSERT_EQ(list.users().size(), 2u);
  // Compares pointers, so the match must be the very object at that position and the file's order
  // is kept.
  EXPECT_EQ(list.findUser("MASTER", "root"), list.users()[0]);
  EXPECT_EQ(list.findUser("ANN", "ANNS PW"), list.users()[1]);
  // The backup holds the old file byte for byte, taken before the conversion replaced it.
  EXPECT_EQ(readFileBytes(dir.file("users.bak")), file.bytes());

  ByteBuilder rewritten;
  rewritten.str("Marquellinor USERS LIST").i32(-3).i32(0).i32(2)
      .firstRef(0, "UserInfo").str("MASTER").str(passwordDigest("ROOT")).i32(3)
      .firstRef(1, "UserInfo").str("ANN").str(passwordDigest("ANNS PW")).i32(1);
  EXPECT_EQ(hexBytes(readFileBytes(listPath())), hexBytes(rewritten.bytes()));
}

INSTANTIATE_TEST_SUITE_P(Forms, OldFormTest,
                         ::testing::Values(OldForm{"NoHeader", false, false, 0},
                                           OldForm{"NoMarker", true, false, 5},
                                           OldForm{"Marker1", true, true, -1},
                                           OldForm{"Marker2", true, true, -2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Links planted beside the list (as another user of a shared folder could)
// are never written through; the list and its backup are the user's alone.
TEST_F(UserListTest, WritesRefuseLinksAndAreReadableByTheUserAlone) {
  namespace fs = std::filesystem;
  const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  // The file both links point to; its text is compared at the end, after each link has been in the
  // way once.
  const std::string victim = dir.file("victim");
  ByteBuilder().raw("keep me").writeTo(victim);
  ByteBuilder oldForm;
  oldForm.str("Marquellinor USERS LIST").i32(-1).i32(0).i32(1)
      .firstRef(0, "UserInfo").str("MASTER").str(scramble("ROOT")).i32(3);

  // The old name of the new list is a link: the list is converted all the same.
  fs::create_symlink(victim, listPath() + ".new");
  oldForm.writeTo(listPath());
  { UserList list(listPath()); }
  // Only the start is compared, enough to show the new marker -3: 23 characters, 4 more bytes that
  // go with the text, and two 4-byte numbers make 35.
  EXPECT_EQ(readFileBytes(listPath()).substr(0, 35), ByteBuilder().str("Marquellinor USERS LIST").i32(-3).i32(0).bytes());
  EXPECT_EQ(fs::status(listPath()).permissions(), ownerOnly);
  EXPECT_EQ(fs::status(dir.file("users.bak")).permissions(), ownerOnly);

  // The backup is a link: without a backup the old list stays as it is.
  fs::remove(dir.file("users.bak"));
  fs::create_symlink(victim, dir.file("users.bak"));
  // The first part converted the list, so the old form is put back to need a backup again.
  oldForm.writeTo(listPath());
  {
    UserList list(listPath());
    // The conversion still happens in memory, so the user can log in although the file is left
    // alone.
    EXPECT_NE(list.findUser("MASTER", "ROOT"), nullptr);
  }
  EXPECT_EQ(readFileBytes(listPath()), oldForm.bytes());
  EXPECT_EQ(readFileBytes(victim), "keep me");
}

TEST_F(UserListTest, DamagedListKeepsWhatWasReadAndTheOriginal) {
  // A foreign header, then one whole user and a cut-off second one.
  ByteBuilder file;
  // The count promises two users, but the bytes end inside the second one's record; only the
  // complete first one is kept.
  file.i32(2).firstRef(0, "UserInfo").str("BOB").str(scramble("X")).i32(2)
      .firstRef(1, "UserInfo").str("CA");
  file.writeTo(listPath());
  UserList list(listPath());
  ASSERT_EQ(list.users().size(), 1u);
  EXPECT_NE(list.findUser("BOB", "X"), nullptr);
  EXPECT_EQ(readFileBytes(dir.file("users.bak")), file.bytes());
}

TEST_F(UserListTest, OneUserNamedTwiceIsOwnedOnce) {
  ByteBuilder file;
  // Three entries but one object: a new user, a reference back to the same one, and a null. The
  // repeat and the null add nothing to the list.
  file.str("Marquellinor USERS LIST").i32(-3).i32(0).i32(3)
      .firstRef(0, "UserInfo").str("A").str(passwordDigest("P")).i32(3)
      .backRef(0).nullRef();
  file.writeTo(listPath());
  UserList list(listPath());
  EXPECT_EQ(list.users().size(), 1u);  // and no double delete at the end
}

TEST_F(UserListTest, NamesAreCaseSensitiveAndTheFirstMatchWins) {
  ByteBuilder file;
  file.str("Marquellinor USERS LIST").i32(-3).i32(0).i32(3)
      .firstRef(0, "UserInfo").str("ANN").str(passwordDigest("ONE")).i32(1)
      .firstRef(1, "UserInfo").str("ANN").str(passwordDigest("TWO")).i32(2)
      .firstRef(2, "UserInfo").str("ann").str(passwordDigest("ONE")).i32(0);
  file.writeTo(listPath());
  UserList list(listPath());
  // A name match alone does not end the search: the first ANN has another password, so the second
  // one is returned.
  EXPECT_EQ(list.findUser("ANN", "two"), list.users()[1]);
  EXPECT_EQ(list.findUser("ANN", "One"), list.users()[0]);
  EXPECT_EQ(list.findUser("ann", "ONE"), list.users()[2]);
  EXPECT_EQ(list.findUser("Ann", "ONE"), nullptr);
  EXPECT_EQ(levelName(3), "MASTER");
  // Numbers outside the known levels give an empty name.
  EXPECT_EQ(levelName(7), "");
  EXPECT_EQ(levelName(-1), "");
}

}  // namespace
