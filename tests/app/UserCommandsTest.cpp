// Commands of users and program settings on the main frame as the program
// builds it: login, units, logging, Program Set Up, User Information, About.
#include "app/ActivityLog.h"
#include "app/LockFile.h"
#include "app/MainFrame.h"
#include "app/ProgramWiring.h"
#include "app/Settings.h"
#include "app/UserInfo.h"
#include "app/UserList.h"
#include "database/dbData.h"
#include "foundation/Measure.h"
#include "foundation/ObjectStream.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Responder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QMenuBar>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The installation settings are process-wide and feed the password digest, so each test starts
// from default ones; values left by another test could make the login below fail.
class UserCommandsTest : public FrameTestBase {
 protected:
  void SetUp() override {
    FrameTestBase::SetUp();
    setInstallationSettings(InstallationSettings{});
  }
  // The answers are queued before the command, because dispatchCommand runs the login dialog and
  // returns only when it is over. The ASSERT leaves only this helper, not the calling test, which
  // goes on after a failure.
  void logInAsMaster(MainFrame& frame) {
    responder.drive([](fw::Dialog& d) {
      fw::setControlText(&d, 301, "MASTER");
      fw::setControlText(&d, 302, "PLOVEX");
      fw::pressButton(&d, 1);
    });
    frame.dispatchCommand(311);
    ASSERT_EQ(frame.users().currentLevel(), kMaster);
  }
};

TEST_F(UserCommandsTest, LoginOpensAndGraysCommandsByLevel) {
  std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
  EXPECT_FALSE(fw::isMenuItemEnabled(frame->mainMenu(), 134));  // Program Set Up: SUPERVISORY
  EXPECT_FALSE(fw::isMenuItemEnabled(frame->mainMenu(), 114));

  logInAsMaster(*frame);
  EXPECT_TRUE(fw::isMenuItemEnabled(frame->mainMenu(), 134));
  EXPECT_EQ(readIniString("Statistics", "LastUserName", ""), "MASTER");

  // The same command serves both ways: with a user logged in, button 11 of the login dialog logs
  // out, the level falls back to kBrowse and the menu is grayed again.
  responder.drive([](fw::Dialog& d) { fw::pressButton(&d, 11); });
  frame->dispatchCommand(311);
  EXPECT_EQ(frame->users().currentLevel(), kBrowse);
  EXPECT_FALSE(fw::isMenuItemEnabled(frame->mainMenu(), 134));
  EXPECT_EQ(responder.unanswered(), 0);
}

TEST_F(UserCommandsTest, UnitsLoggingSetUpAndAbout) {
  std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
  logInAsMaster(*frame);

  // Compared with the value before the command rather than a fixed one, as the unit setting is not
  // held by the frame.
  const int metricBefore = metricUnits();
  frame->dispatchCommand(118);
  EXPECT_NE(metricUnits(), metricBefore);
  EXPECT_EQ(readIniString("Metric", "Status", ""), metricUnits() ? "ON" : "OFF");
  // The second run switches the units back, so the setting does not outlast this test.
  frame->dispatchCommand(118);

  // Both boxes are set in one run of the dialog. Each is then checked twice, in the ini file and
  // in the frame's live state, since storing a setting and applying it are separate steps.
  responder.drive([](fw::Dialog& d) {
    fw::setChecked(&d, 903, true);
    fw::setChecked(&d, 167, true);
    fw::pressButton(&d, 1);
  });
  frame->dispatchCommand(134);
  EXPECT_EQ(readIniString("Log", "Status", ""), "ON");
  EXPECT_TRUE(frame->activityLog()->isOn());
  EXPECT_EQ(readIniString("Status", "Use Video For Windows", ""), "YES");
  EXPECT_TRUE(frame->useVideoForWindows());

  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(fw::controlText(&d, 421), "M a r q u e l l i n o r");
    fw::pressButton(&d, 1);
  });
  frame->dispatchCommand(561);
  EXPECT_EQ(responder.unanswered(), 0);
}

// User Information, which the program never reached before: the typed text
// is saved in the open database's descriptor and logged; Save without
// typing saves nothing.
TEST_F(UserCommandsTest, UserInformationSavesTheOpenDatabase) {
  const std::string descriptor = data + "BADGES.idc";
  std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
  dbData& db = frame->database();
  db.descriptor().setUserInformation({"Acme", "1 Main St", "Springfield", "IL", "62701", "USA"});
  db.descriptor().setOwnFile(descriptor);
  ASSERT_TRUE(db.descriptor().save());
  // Baseline for the first command: the descriptor has been saved once to a new file, so there is
  // a write time but no BADGES.bak yet.
  const auto savedAt = std::filesystem::last_write_time(descriptor);
  auto* view = new fw::MdiChild(frame.get(), "view");
  frame->setDatabaseView(view);
  int refreshed = 0;
  frame->refreshViewOperation = [&refreshed] { ++refreshed; };
  // Logging starts before the login and the edit, so that the changed address can be looked for in
  // the log file below.
  frame->activityLog()->start();
  logInAsMaster(*frame);

  responder.press(1);  // Save without typing
  frame->dispatchCommand(114);
  EXPECT_EQ(std::filesystem::last_write_time(descriptor), savedAt);
  // The firmer of the two signs: a quick rewrite could leave the same write time, but a save over
  // the existing descriptor leaves a BADGES.bak, as the second command shows.
  EXPECT_FALSE(std::filesystem::exists(data + "BADGES.bak"));

  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(fw::controlText(&d, 104), "1 Main St");
    fw::setControlText(&d, 104, "2 Side St");
    fw::pressButton(&d, 1);
  });
  // Only the growth from here on counts; earlier commands may already have refreshed the view.
  const int refreshedBefore = refreshed;
  frame->dispatchCommand(114);
  EXPECT_GT(refreshed, refreshedBefore);
  EXPECT_TRUE(std::filesystem::exists(data + "BADGES.bak"));
  // Read back into a second dbData, so the check sees what is in the file and not what the frame
  // still holds in memory. Control 104 edits items[1], the second of the six texts.
  dbData stored;
  ASSERT_EQ(stored.descriptor().readUserData(descriptor), 0);
  EXPECT_EQ(stored.descriptor().userData().items[1], "2 Side St");
  const std::string log = readFileBytes(frame->activityLog()->path());
  // Only the changed text is logged, the rest stay empty. After the user name, one tab leads to
  // the empty first item and the next to the new second one; four tabs stand for the four
  // unchanged items, then 48 more empty columns follow before the line end.
  EXPECT_NE(log.find("\tMASTER\t\t2 Side St\t\t\t\t" + std::string(48, '\t') + "\r\n"), std::string::npos);
  EXPECT_EQ(responder.unanswered(), 0);
  frame->setDatabaseView(nullptr);
}

// A descriptor that cannot be read whole: User Information still runs on
// the texts held, and the read error is told as before.
TEST_F(UserCommandsTest, UserInformationTellsAnUnreadableDescriptor) {
  const std::string descriptor = data + "BADGES.idc";
  std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
  dbData& db = frame->database();
  db.descriptor().setOwnFile(descriptor);
  ASSERT_TRUE(db.descriptor().save());
  const std::string whole = readFileBytes(descriptor);
  // Cut only after the save, so the descriptor in memory is whole while its file is not.
  std::filesystem::resize_file(descriptor, 40);  // the header and no more
  auto* view = new fw::MdiChild(frame.get(), "view");
  frame->setDatabaseView(view);
  logInAsMaster(*frame);

  // Two answers, as the command opens two boxes: the User Information dialog and the message about
  // the failed read.
  responder.press(1);
  responder.press(1);
  frame->dispatchCommand(114);
  // messages() can hold items of other kinds, so only those marked as messages are counted.
  std::vector<fw::AskedItem> told;
  for (const fw::AskedItem& m : responder.messages())
    if (m.kind == "message") told.push_back(m);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].headerId, 25044);
  EXPECT_EQ(told[0].messageId, 25105);
  EXPECT_EQ(told[0].helpId, 10021);
  EXPECT_EQ(told[0].style, 32);
  EXPECT_EQ(std::filesystem::file_size(descriptor), 40u) << "nothing changed: nothing written";
  // Proves that the file was really cut: resize_file would have lengthened a file shorter than 40
  // bytes, and the test would show nothing.
  EXPECT_LT(40u, whole.size());
  frame->setDatabaseView(nullptr);
}

// The database object carries the date settings from start-up on; Program
// Set Up stores them there and, with a view, saves the descriptor.
TEST_F(UserCommandsTest, ProgramSetUpSavesTheOpenDatabase) {
  // Written before the frame is built, because building it is what carries these values into the
  // descriptor's options.
  writeIniString("Status", "YEARBASE", "1900");
  writeIniString("Status", "CENTURYWARNING", "OFF");
  writeIniString("Status", "SHOWSECONDS", "NO");
  writeIniString("Status", "Barcode Factor", "1.5");
  const std::string descriptor = data + "BADGES.idc";
  std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
  dbData& db = frame->database();
  EXPECT_EQ(db.descriptor().options().century, 1900u);
  EXPECT_EQ(db.descriptor().options().showSeconds, 0);
  EXPECT_FLOAT_EQ(db.descriptor().options().barcodeFactor, 1.5f);
  db.descriptor().setOwnFile(descriptor);
  ASSERT_TRUE(db.descriptor().save());
  logInAsMaster(*frame);

  // Without a view nothing is written to the descriptor.
  responder.drive([](fw::Dialog& d) {
    // The edit holds only the century's two digits: 1900 shows as 19, and typing 20 stores 2000.
    EXPECT_EQ(fw::controlText(&d, 107), "19");
    fw::setControlText(&d, 107, "20");
    fw::pressButton(&d, 1);
  });
  frame->dispatchCommand(134);
  EXPECT_EQ(db.descriptor().options().century, 2000u);
  // The option in memory has changed, but the missing backup shows that the descriptor file was
  // not saved again.
  EXPECT_FALSE(std::filesystem::exists(data + "BADGES.bak"));

  auto* view = new fw::MdiChild(frame.get(), "view");
  frame->setDatabaseView(view);
  int refreshed = 0;
  frame->refreshViewOperation = [&refreshed] { ++refreshed; };
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 107, "21");
    fw::setChecked(&d, 108, true);
    fw::pressButton(&d, 1);
  });
  frame->dispatchCommand(134);
  EXPECT_EQ(readIniString("Status", "YEARBASE", ""), "2100");
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(std::filesystem::exists(data + "BADGES.bak"));
  dbData stored;
  // The file is read by hand in its stored order: header text, version, then the body. The version
  // must reach the descriptor before persist(), which starts behind it in the stream.
  ObjectStream file(descriptor, false);
  zString header;
  file.readString(header);
  {
    uint32_t version = 0;
    file.readUInt(version);
    stored.descriptor().setFileVersion(version);
  }
  stored.persist(file);
  // After a failed read the options would hold leftovers, so the comparisons below need a good
  // stream.
  ASSERT_TRUE(file.good());
  EXPECT_EQ(stored.descriptor().options().century, 2100u);
  EXPECT_EQ(stored.descriptor().options().showSeconds, 1);

  // An empty century edit means the current century: the settings keep 0,
  // the database converts with the century itself.
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 107, "");
    fw::pressButton(&d, 1);
  });
  frame->dispatchCommand(134);
  EXPECT_EQ(readIniString("Status", "YEARBASE", ""), "0");
  // The expected century is computed at run time, so the test does not go stale when the century
  // changes.
  EXPECT_EQ(db.descriptor().options().century, static_cast<uint32_t>(yearBaseInUse(0)));
  EXPECT_EQ(responder.unanswered(), 0);
  frame->setDatabaseView(nullptr);
}

}  // namespace
