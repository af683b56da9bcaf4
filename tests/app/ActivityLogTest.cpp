/*
 * Writes activity logs into a temporary folder and compares the files byte for byte, covering line
 * layout, quoting, queued events, change details, a file that cannot be opened and the conversion
 * of comma-separated logs. A line holds event number, text, seconds, date, time and user, then 54
 * detail columns, each led by a tab, and CR LF. The fixture fixes the clock and user so that
 * head() and tabs() can build the expected text. Badge and user details come from a fake database
 * whose public members the tests change between calls.
 */
#include "app/ActivityLog.h"
#include "tests/app/UserTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Stands for the detail columns a line leaves empty; together with the filled ones they must come
// to 54.
std::string tabs(int n) { return std::string(static_cast<std::size_t>(n), '\t'); }

// A badge database of three user fields (a text, a number with 2 decimals,
// a number without data) and design 1 "Staff".
class FakeDatabase : public ActivityLogDatabase {
 public:
  // The members of a field are the numeric flag, text, number and decimals. A numeric field with a
  // text, as the last one has, is logged as that text and not as its number.
  LogRecord record{1234, "ABCDEFGH.PCX", "X", 1,
                   {{false, "Ann \"Annie\" Lee", 0, 0}, {true, "", 12.5, 2}, {true, "NO DATA", 0, 0}}};
  std::array<zString, 6> user{"Acme", "1 Main St", "Springfield", "IL", "62701", "USA"};
  zString descriptorPath() const override { return "/data/Badges.idc"; }
  zString designName(int32_t n) const override { return n == 1 ? "Staff" : "Visitor"; }
  LogRecord currentRecord() const override { return record; }
  std::array<zString, 6> userData() const override { return user; }
  zString selectionCondition() const override { return "Dept = 'A'"; }
};

class ActivityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.clock = [] { return std::time_t{1700000000}; };
    services.shortDate = [](std::time_t) { return zString("11/14/2023"); };
    services.time = [](std::time_t) { return zString("10:13:20 PM"); };
    // The function reads the fixture's member at each call, so a test can change user after the
    // log was built and the next line carries the new name.
    services.userName = [this] { return user; };
    services.writeSetting = [this](const zString& s, const zString& k, const zString& v) {
      settings.push_back(s + "/" + k + "=" + v);
    };
  }
  std::string logPath() const { return dir.file("VELLACARD.TXT"); }
  std::string logText() const { return readFileBytes(logPath()); }
  // Ends right after the user name without a tab, because each detail column brings its own
  // leading tab.
  static std::string head(int event, const std::string& text, const std::string& user = "") {
    return std::to_string(event) + "\t" + text + "\t1700000000\t11/14/2023\t10:13:20 PM\t" + user;
  }

  TempDir dir;
  ActivityLogServices services;
  zString user;
  std::vector<std::string> settings;
  FakeDatabase db;
};

TEST_F(ActivityLogTest, StartAndEndLines) {
  {
    // Built with logging on, the log writes its two start lines in the constructor. The inner
    // scope is needed because the end lines come from the destructor.
    ActivityLog log(logPath(), true, services);
    EXPECT_TRUE(log.isOn());
    EXPECT_EQ(logText(), head(3, "Log Start") + tabs(54) + "\r\n" + head(1, "Program Start") + tabs(54) + "\r\n");
  }
  const std::string all = logText();
  EXPECT_NE(all.find(head(4, "Log End") + tabs(54) + "\r\n" + head(2, "Program End") + tabs(54) + "\r\n"),
            std::string::npos);
  // A single ON was stored: ending the log writes its end lines but does not store OFF.
  EXPECT_EQ(settings, std::vector<std::string>{"Log/Status=ON"});
}

TEST_F(ActivityLogTest, BadgeLineWithThreeFields) {
  ActivityLog log(logPath(), false, services, &db);
  log.start();
  // Set after start(), so the start lines have an empty user and the badge line has ANN.
  user = "ANN";
  log.logAddBadge();
  const std::string line = logText().substr(logText().find("41\t"));
  // Key, photo, changed, design, 3 fields, 7 empty to reach 14, then 40.
  EXPECT_EQ(line, head(41, "Add Badge", "ANN") +
                      "\t1234\tABCDEFGH.PCX\tX\t1 - Staff\t\"Ann \"\"Annie\"\" Lee\"\t12.50\tNO DATA" +
                      tabs(7) + tabs(40) + "\r\n");
}

TEST_F(ActivityLogTest, QuotingOfFields) {
  // A tab or a quote in the text puts quotes round it and doubles the inner ones. A comma does
  // not, since columns are parted by tabs, and an empty text stays empty instead of becoming a
  // pair of quotes.
  struct Case { const char* in; const char* out; };
  for (const Case& c : {Case{"plain", "plain"}, Case{"a\tb", "\"a\tb\""}, Case{"say \"hi\"", "\"say \"\"hi\"\"\""},
                        Case{"", ""}, Case{"comma, only", "comma, only"}})
    EXPECT_EQ(LogField::quote(c.in), c.out) << c.in;

  // A user name is never quoted; detail fields are.
  ActivityLog log(logPath(), false, services);
  log.start();
  user = "O\"NEIL";
  log.logLogIn("O\"NEIL", "MASTER");
  EXPECT_NE(logText().find(head(25, "Log In", "O\"NEIL") + "\t\"O\"\"NEIL\"\tMASTER" + tabs(52) + "\r\n"),
            std::string::npos);
}

TEST_F(ActivityLogTest, QueueIsWrittenOnlyWhenFlushed) {
  ActivityLog log(logPath(), false, services);
  log.start();
  const std::size_t before = logText().size();
  log.queueAddUser("ANN", "NORMAL");
  log.queueChangeUserLevel("ANN", "NORMAL", "SUPERVISORY");
  EXPECT_EQ(logText().size(), before);
  // Dropping discards both waiting events, so the flush after it finds nothing to write.
  log.dropQueued();
  log.flushQueued();
  EXPECT_EQ(logText().size(), before);

  log.queueAddUser("ANN", "NORMAL");
  log.queueChangeUserLevel("ANN", "NORMAL", "SUPERVISORY");
  log.flushQueued();
  // Queued events are written in the order they were queued. Two details leave 52 empty columns,
  // three leave 51.
  EXPECT_EQ(logText().substr(before), head(21, "Add User") + "\tANN\tNORMAL" + tabs(52) + "\r\n" +
                                          head(24, "Change User Level") + "\tANN\tNORMAL\tSUPERVISORY" +
                                          tabs(51) + "\r\n");
  EXPECT_EQ(log.queuedCount(), 0u);

  // Logging off: the queue fills and empties, nothing is written.
  log.stop();
  // Measured after stop(), so that anything stop() itself writes is not counted against the flush
  // and the print event.
  const std::size_t stopped = logText().size();
  log.queueDeleteUser("ANN");
  EXPECT_EQ(log.queuedCount(), 1u);
  log.flushQueued();
  log.logPrintCompleted();
  EXPECT_EQ(log.queuedCount(), 0u);
  EXPECT_EQ(logText().size(), stopped);
}

TEST_F(ActivityLogTest, ChangeDetails) {
  ActivityLog log(logPath(), false, services, &db);
  log.start();
  // The snapshot has to come before the change, because the logged line holds just the texts that
  // differ from it.
  log.snapshotUserData();
  db.user[1] = "2 Side St";
  log.logChangeUserData();
  EXPECT_NE(logText().find(head(31, "Change User Data") + "\t\t2 Side St\t\t\t\t" + tabs(48) + "\r\n"),
            std::string::npos);

  const LogRecord before = db.record;
  LogRecord after = before;
  after.fields[1].text = "NO DATA";
  after.fields[2] = {true, "", 3, 0};
  // The key is given even though it did not change; the other unchanged columns are empty. A
  // number that lost its data is logged as "Null Data", and one that gained the value 3 with no
  // decimals as "3".
  EXPECT_EQ(log.badgeChangeDetail(after, before), "\t1234\t\t\t\t\tNull Data\t3" + tabs(47));
  after = before;
  after.photo = "ABCDEFGH.SIG";
  LogRecord noPhoto = before;
  noPhoto.photo = "";
  // A signature added to a record without photo is no photo change.
  EXPECT_EQ(log.badgeChangeDetail(after, noPhoto), "\t1234\t\t\t\t\t\t" + tabs(47));
  after.templateNumber = 2;
  // Against a record that had a photo, the same .SIG name does count as a change. The new design
  // is given as number and name.
  EXPECT_EQ(log.badgeChangeDetail(after, before), "\t1234\tABCDEFGH.SIG\t\t2 - Visitor\t\t\t" + tabs(47));
}

TEST_F(ActivityLogTest, UnopenableFileIsToldOnce) {
  int told = 0;
  // Has to be set before the log is built, because the constructor already tries to write its
  // start lines.
  services.openFailed = [&told](const std::string&) { ++told; };
  std::filesystem::create_directory(logPath());  // a folder where the file should be
  ActivityLog log(logPath(), true, services);
  log.logPrintCompleted();
  log.logPrintCanceled();
  EXPECT_EQ(told, 1);
  // The failure does not switch logging off.
  EXPECT_TRUE(log.isOn());
}

TEST_F(ActivityLogTest, CommaLogIsConverted) {
  // Quoted fields with commas, a doubled quote, and a quoted stretch that
  // runs over a line end.
  const std::string old = "1,Program Start,1700000000,11/14/2023,\"10:13, PM\",\r\n"
                          "21,Add User,1,\"a \"\"b,c\"\" d\",\"two\r\nlines, still\",x\r\n";
  ByteBuilder().raw(old).writeTo(logPath());
  // Building the log is enough to convert the file, even with logging off.
  ActivityLog log(logPath(), false, services);
  // Commas outside quotes become tabs; commas, doubled quotes and the line end inside quotes stay.
  // "10:13, PM" keeps its quotes although the tab form would not need them.
  EXPECT_EQ(readFileBytes(logPath()),
            "1\tProgram Start\t1700000000\t11/14/2023\t\"10:13, PM\"\t\r\n"
            "21\tAdd User\t1\t\"a \"\"b,c\"\" d\"\t\"two\r\nlines, still\"\tx\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("VELLACARD.TMP")));

  // A log already in the TAB form stays as it is.
  const std::string current = "1\tProgram Start,x\r\n2,a\r\n";
  ByteBuilder().raw(current).writeTo(logPath());
  LogField::convertCommaLog(logPath());
  EXPECT_EQ(readFileBytes(logPath()), current);
}

TEST_F(ActivityLogTest, FailedConversionKeepsTheOldLog) {
  const std::string old = "1,a,b\r\n";
  ByteBuilder().raw(old).writeTo(logPath());
  // A folder under the temporary file's name keeps the conversion from creating that file, and the
  // old log must survive this byte for byte.
  std::filesystem::create_directory(dir.file("VELLACARD.TMP"));
  LogField::convertCommaLog(logPath());
  EXPECT_EQ(readFileBytes(logPath()), old);
}

}  // namespace
