// The login, maintenance and new-user dialogs driven by control id.
#include "app/ActivityLog.h"
#include "app/UserDialogs.h"
#include "platform/framework/Responder.h"
#include "tests/app/UserTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QLineEdit>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

using fw::Dialog;

// Fills the name and password edits but presses nothing, so a caller can look at the enabled
// buttons or leave by another way.
void type(Dialog& d, const zString& name, const zString& password) {
  fw::setControlText(&d, 301, name);
  fw::setControlText(&d, 302, password);
}

// A user list and an activity log on files in a temporary directory. Prompts go to the recorder
// unless a test passes its own services, and dialogs are answered by the responder, whose answers
// must be queued before login() is called.
class UserDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setInstallationSettings(InstallationSettings{});
    // The changed flag is static and shared by all lists; a value left by another test could cause
    // an unexpected save.
    UserList::setChanged(false);
    ActivityLogServices s;
    s.clock = [] { return std::time_t{1}; };
    // The log is created before the list and outlives it in TearDown, so this callback must cope
    // with there being no list.
    s.userName = [this] { return users ? users->currentUserName() : zString(); };
    log = std::make_unique<ActivityLog>(dir.file("LOG.TXT"), true, s);
    users = std::make_unique<UserList>(dir.file("users.lst"));
  }
  void TearDown() override {
    users.reset();
    log.reset();
  }
  void login() {
    users->login(dialogLoginServices(nullptr, *users, log.get(), prompts.prompt(), {}));
  }
  std::vector<int> loggedEvents() const { return loggedEventsAfterStart(dir.file("LOG.TXT")); }

  TempDir dir;
  std::unique_ptr<ActivityLog> log;
  std::unique_ptr<UserList> users;
  PromptRecorder prompts;
  fw::ScriptedResponder responder;
};

TEST_F(UserDialogsTest, LoginLiveEnabling) {
  // The list is closed before its file is replaced, so that it cannot write over the new bytes,
  // and a fresh one then reads them.
  users.reset();
  // Layout of the current form: header text, marker -3, a 0, the number of users, then name,
  // digest and level for each. MASTER has level 3 and NED level 1.
  ByteBuilder().str("Marquellinor USERS LIST").i32(-3).i32(0).i32(2)
      .firstRef(0, "UserInfo").str("MASTER").str(passwordDigest("PLOVEX")).i32(3)
      .firstRef(1, "UserInfo").str("NED").str(passwordDigest("N1")).i32(1)
      .writeTo(dir.file("users.lst"));
  users = std::make_unique<UserList>(dir.file("users.lst"));

  // The dialog is built but never run; its buttons follow the text edits by themselves.
  LoginDialog dialog(nullptr, *users, kBrowse);
  EXPECT_FALSE(fw::isControlEnabled(&dialog, 1));
  EXPECT_FALSE(fw::isControlEnabled(&dialog, 103));
  EXPECT_FALSE(fw::isControlEnabled(&dialog, 11));  // nobody to log out
  EXPECT_NE(fw::controlText(&dialog, 110).find("\"PLOVEX\""), zString::npos);
  EXPECT_FALSE(dialog.control(110)->isHidden());

  // A correct name and password enable log in, but maintenance also needs the level: MASTER at 3
  // gets both, NED at 1 only the first. Letter case does not matter, and the name edit turns its
  // text to capitals.
  struct Case { const char* name; const char* password; bool logIn, maintain; };
  for (const Case& c : {Case{"master", "plovex", true, true}, Case{"MASTER", "WRONG", false, false},
                        Case{"NED", "n1", true, false}, Case{"", "", false, false}}) {
    type(dialog, c.name, c.password);
    EXPECT_EQ(fw::controlText(&dialog, 301), zString(c.name).empty() ? "" : QString(c.name).toUpper().toStdString());
    EXPECT_EQ(fw::isControlEnabled(&dialog, 1), c.logIn) << c.name << " " << c.password;
    EXPECT_EQ(fw::isControlEnabled(&dialog, 103), c.maintain) << c.name << " " << c.password;
  }
  EXPECT_EQ(dialog.controlAs<QLineEdit>(302)->echoMode(), QLineEdit::Password);

  // Log out depends on the level handed to the dialog, not on who is logged in to the list, where
  // there is still nobody.
  LoginDialog asNormal(nullptr, *users, kNormal);
  EXPECT_TRUE(fw::isControlEnabled(&asNormal, 11));
}

TEST_F(UserDialogsTest, DefaultPasswordIsShownOnlyWhileUnchanged) {
  users.reset();
  ByteBuilder().str("Marquellinor USERS LIST").i32(-3).i32(0).i32(1)
      .firstRef(0, "UserInfo").str("MASTER").str(passwordDigest("OTHER")).i32(3)
      .writeTo(dir.file("users.lst"));
  users = std::make_unique<UserList>(dir.file("users.lst"));
  LoginDialog dialog(nullptr, *users, kBrowse);
  EXPECT_TRUE(dialog.control(110)->isHidden());
  // Hiding the control is not enough: its text must not hold the default password either. Control
  // 111 is visible in its place.
  EXPECT_EQ(fw::controlText(&dialog, 110).find("PLOVEX"), zString::npos);
  EXPECT_FALSE(dialog.control(111)->isHidden());
}

TEST_F(UserDialogsTest, LogInAndLogOutThroughTheDialog) {
  responder.drive([](Dialog& d) {
    type(d, "MASTER", "PLOVEX");
    fw::pressButton(&d, 1);
  });
  login();
  EXPECT_EQ(users->currentLevel(), kMaster);
  responder.drive([](Dialog& d) { fw::pressButton(&d, 11); });
  login();
  EXPECT_EQ(users->currentLevel(), kBrowse);
  EXPECT_EQ(users->currentUserName(), "");
  EXPECT_TRUE(prompts.asked.empty());
  responder.drive([](Dialog& d) { type(d, "MASTER", "PLOVEX"); });  // then Cancel
  login();
  EXPECT_EQ(users->currentLevel(), kBrowse);
  // One entry for three runs of the dialog: only the successful login is logged, neither the log
  // out nor the cancelled attempt.
  EXPECT_EQ(loggedEvents(), std::vector<int>{25});
}

// Logs in as MASTER, opens maintenance, adds ANN at NORMAL and raises her to
// SUPERVISORY, then presses `finalButton`.
void addAnnAndPromote(fw::ScriptedResponder& responder, int finalButton) {
  responder.drive([](Dialog& d) {
    type(d, "MASTER", "PLOVEX");
    fw::pressButton(&d, 103);
  });
  responder.drive([finalButton, &responder](Dialog& d) {
    EXPECT_EQ(fw::controlText(&d, 101), "MASTER");
    EXPECT_EQ(fw::controlText(&d, 102), "<HIDDEN>");
    EXPECT_EQ(fw::controlText(&d, 105), "MASTER");
    // Queued from inside the maintenance dialog, before button 104 opens the new-user dialog that
    // it answers. The responder is captured by reference and must live until login() has run.
    responder.drive([](Dialog& user) {
      EXPECT_EQ(user.controlAs<QLineEdit>(102)->echoMode(), QLineEdit::Password);
      fw::setControlText(&user, 101, "ann");
      fw::setControlText(&user, 102, "secret");
      fw::selectRows(&user, 103, {1});
      fw::pressButton(&user, 1);
    });
    fw::pressButton(&d, 104);
    // Row 0 is MASTER, so the user just added is row 1. The rows of the level lists match the
    // level numbers: 1 is NORMAL, and row 2 ends up in the file as level 2.
    fw::selectRows(&d, 101, {1});
    EXPECT_EQ(fw::controlText(&d, 101), "ANN");
    EXPECT_EQ(fw::controlText(&d, 105), "NORMAL");
    fw::selectRows(&d, 105, {2});
    fw::pressButton(&d, finalButton);
  });
}

TEST_F(UserDialogsTest, MaintenanceCancelThenOk) {
  const std::string before = readFileBytes(dir.file("users.lst"));
  addAnnAndPromote(responder, 2);
  login();
  EXPECT_EQ(readFileBytes(dir.file("users.lst")), before);
  EXPECT_EQ(loggedEvents(), std::vector<int>{25});
  // Cancel must also drop the entries for the discarded edits, or they could reach the log later.
  EXPECT_EQ(log->queuedCount(), 0u);

  addAnnAndPromote(responder, 1);
  login();
  // One 25 for each of the two logins, the cancelled one included; 21 and 24 come from adding ANN
  // and raising her level, written only with OK.
  EXPECT_EQ(loggedEvents(), (std::vector<int>{25, 25, 21, 24}));
  ByteBuilder expected;
  expected.str("Marquellinor USERS LIST").i32(-3).i32(0).i32(2)
      .firstRef(0, "UserInfo").str("MASTER").str(passwordDigest("PLOVEX")).i32(3)
      .firstRef(1, "UserInfo").str("ANN").str(passwordDigest("SECRET")).i32(2);
  EXPECT_EQ(hexBytes(readFileBytes(dir.file("users.lst"))), hexBytes(expected.bytes()));
  EXPECT_EQ(responder.unanswered(), 0);
}

TEST_F(UserDialogsTest, MaintenanceRefusalsAndPasswordEdit) {
  responder.drive([](Dialog& d) {
    type(d, "MASTER", "PLOVEX");
    fw::pressButton(&d, 103);
  });
  responder.drive([this](Dialog& d) {
    fw::selectRows(&d, 105, {0});  // the last MASTER cannot be lowered
    EXPECT_EQ(fw::controlText(&d, 105), "MASTER");
    fw::pressButton(&d, 103);      // nor can the logged-in user be deleted
    // Clicking into the password and leaving it empty keeps the password.
    fw::setControlText(&d, 102, "");
    fw::pressButton(&d, 1);
    // Checked while the dialog is still being driven: 25112 answers the attempt to lower the
    // level, 25093 the attempt to delete.
    EXPECT_EQ(prompts.textIds(), (std::vector<int>{25112, 25093}));
  });
  login();
  EXPECT_NE(users->findUser("MASTER", "PLOVEX"), nullptr);

  responder.drive([](Dialog& d) {
    type(d, "MASTER", "PLOVEX");
    fw::pressButton(&d, 103);
  });
  responder.drive([](Dialog& d) {
    fw::setControlText(&d, 102, "new pw");
    EXPECT_EQ(fw::controlText(&d, 102), "NEW PW");
    fw::pressButton(&d, 1);
  });
  login();
  EXPECT_NE(users->findUser("MASTER", "new pw"), nullptr);
  // The first visit leaves only its login entry, since an empty password edit changes nothing; the
  // 23 belongs to the real password change.
  EXPECT_EQ(loggedEvents(), (std::vector<int>{25, 25, 23}));
}

TEST_F(UserDialogsTest, RefusalsAreMessageBoxes) {
  responder.drive([](Dialog& d) {
    type(d, "MASTER", "PLOVEX");
    fw::pressButton(&d, 103);
  });
  responder.drive([](Dialog& d) {
    fw::pressButton(&d, 103);  // delete the logged-in user
    fw::pressButton(&d, 2);
  });
  // Answers the message box that opens while the driver above is still running, so it must stand
  // between that driver and the one for the second login.
  responder.press(1);
  responder.drive([](Dialog& d) {
    type(d, "MASTER", "X");
    fw::pressButton(&d, 1);  // grayed: nothing happens
    fw::pressButton(&d, 2);
  });
  // With an empty prompt in place of the recorder, refusals go to real message boxes, which the
  // responder sees.
  users->login(dialogLoginServices(nullptr, *users, log.get(), {}, {}));
  users->login(dialogLoginServices(nullptr, *users, log.get(), {}, {}));
  const auto messages = responder.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].messageId, 25093);
  EXPECT_EQ(messages[0].headerId, 25045);
  EXPECT_EQ(messages[0].helpId, 10046);
  EXPECT_EQ(messages[0].style, 0x30);
  EXPECT_EQ(responder.unanswered(), 0);
}

TEST_F(UserDialogsTest, UnopenableLogIsToldOnceInAMessageBox) {
  // A directory with the log's name makes opening the log fail.
  std::filesystem::create_directory(dir.file("BLOCKED.TXT"));
  ActivityLogServices s;
  s.openFailed = activityLogOpenFailureNotice(nullptr);
  responder.press(1);
  ActivityLog blocked(dir.file("BLOCKED.TXT"), true, s);
  // Logging another event must not bring a second message; only one answer is queued and one
  // message expected.
  blocked.logPrintCompleted();
  const auto messages = responder.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].messageId, 24100);
  EXPECT_NE(messages[0].message.find("BLOCKED.TXT"), zString::npos);
}

}  // namespace
