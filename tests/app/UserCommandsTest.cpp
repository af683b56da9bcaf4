// The commands of users and program settings on a real main frame.
#include "app/ActivityLog.h"
#include "app/LockFile.h"
#include "app/MainFrame.h"
#include "app/Settings.h"
#include "app/UserCommands.h"
#include "app/UserList.h"
#include "database/dbData.h"
#include "tests/support/ByteBuilder.h"
#include "foundation/Measure.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Responder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

class UserCommandsTest : public FrameTestBase {
 protected:
  void SetUp() override {
    FrameTestBase::SetUp();
    setInstallationSettings(InstallationSettings{});
  }
};

TEST_F(UserCommandsTest, LoginOpensAndGraysCommandsByLevel) {
  MainFrame frame(options);
  installUserCommands(frame);
  EXPECT_FALSE(fw::isMenuItemEnabled(frame.mainMenu(), 134));  // Program Set Up: SUPERVISORY
  EXPECT_FALSE(fw::isMenuItemEnabled(frame.mainMenu(), 114));

  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 301, "MASTER");
    fw::setControlText(&d, 302, "PLOVEX");
    fw::pressButton(&d, 1);
  });
  frame.onCommand(311);
  EXPECT_EQ(frame.users().currentLevel(), kMaster);
  EXPECT_TRUE(fw::isMenuItemEnabled(frame.mainMenu(), 134));
  EXPECT_EQ(readIniString("Statistics", "LastUserName", ""), "MASTER");

  responder.drive([](fw::Dialog& d) { fw::pressButton(&d, 11); });
  frame.onCommand(311);
  EXPECT_EQ(frame.users().currentLevel(), kBrowse);
  EXPECT_FALSE(fw::isMenuItemEnabled(frame.mainMenu(), 134));
  EXPECT_EQ(responder.unanswered(), 0);
}

TEST_F(UserCommandsTest, UnitsLoggingSetUpAndAbout) {
  MainFrame frame(options);
  std::vector<std::string> hooked;
  UserCommandHooks hooks;
  hooks.setDateOptions = [&](int base, bool seconds) {
    hooked.push_back("date " + std::to_string(base) + (seconds ? " seconds" : ""));
  };
  hooks.setUseVideoForWindows = [&](bool on) { hooked.push_back(on ? "vfw on" : "vfw off"); };
  hooks.dropVideoBoard = [&] { hooked.push_back("drop board"); };
  installUserCommands(frame, hooks);
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 301, "MASTER");
    fw::setControlText(&d, 302, "PLOVEX");
    fw::pressButton(&d, 1);
  });
  frame.onCommand(311);

  const int metricBefore = metricUnits();
  frame.onCommand(118);
  EXPECT_NE(metricUnits(), metricBefore);
  EXPECT_EQ(readIniString("Metric", "Status", ""), metricUnits() ? "ON" : "OFF");
  frame.onCommand(118);

  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 107, "20");
    fw::setChecked(&d, 903, true);
    fw::pressButton(&d, 1);
  });
  frame.onCommand(134);
  EXPECT_EQ(readIniString("Status", "YEARBASE", ""), "2000");
  EXPECT_EQ(readIniString("Log", "Status", ""), "ON");
  EXPECT_TRUE(frame.activityLog()->isOn());
  EXPECT_EQ(hooked, (std::vector<std::string>{"date 2000 seconds", "vfw off", "drop board"}));

  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(fw::controlText(&d, 421), "M a r q u e l l i n o r");
    fw::pressButton(&d, 1);
  });
  frame.onCommand(561);
  EXPECT_EQ(responder.unanswered(), 0);
}

TEST_F(UserCommandsTest, UserInformationIsSavedAndLogged) {
  const std::string descriptor = data + "BADGES.idc";
  dbData db;
  db.userData.items = {"Acme", "1 Main St", "Springfield", "IL", "62701", "USA"};
  db.ownFile = descriptor;
  ASSERT_TRUE(db.save());
  MainFrame frame(options);
  fw::MdiChild view(&frame, "view");
  frame.setDatabaseView(&view);
  int refreshed = 0;
  UserCommandHooks hooks;
  hooks.database = [&db] { return &db; };
  hooks.refreshView = [&refreshed] { ++refreshed; };
  installUserCommands(frame, hooks);
  frame.activityLog()->start();
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 301, "MASTER");
    fw::setControlText(&d, 302, "PLOVEX");
    fw::pressButton(&d, 1);
  });
  frame.onCommand(311);

  responder.drive([](fw::Dialog& d) { fw::pressButton(&d, 1); });  // Save without typing
  frame.onCommand(114);
  EXPECT_EQ(refreshed, 0);

  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(fw::controlText(&d, 104), "1 Main St");
    fw::setControlText(&d, 104, "2 Side St");
    fw::pressButton(&d, 1);
  });
  frame.onCommand(114);
  EXPECT_EQ(refreshed, 1);
  dbData stored;
  ASSERT_EQ(stored.readUserData(descriptor), 0);
  EXPECT_EQ(stored.userData.items[1], "2 Side St");
  const std::string log = readFileBytes(frame.activityLog()->path());
  EXPECT_NE(log.find("\tMASTER\t\t2 Side St\t\t\t\t" + std::string(48, '\t') + "\r\n"), std::string::npos);
  frame.setDatabaseView(nullptr);
}

}  // namespace
