// Logging in and the user maintenance operations, driven through the login
// services that the dialogs fill.
#include "app/ActivityLog.h"
#include "app/UserMaintenance.h"
#include "tests/app/UserTestSupport.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Runs a real UserList and ActivityLog on files in a temporary folder, with the dialogs replaced
// by functions: the login result is fixed, maintenance is a callable, and message boxes are
// recorded and answered from a list.
class LoginFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These settings and the changed flag belong to the whole process, so what an earlier test
    // left is cleared first.
    setInstallationSettings(InstallationSettings{});
    UserList::setChanged(false);
    ActivityLogServices s;
    s.clock = [] { return std::time_t{1}; };
    // The log is created before the list and outlives it, so the name may be asked for while there
    // is no list.
    s.userName = [this] { return users ? users->currentUserName() : zString(); };
    // Each event is logged as its bare number, which lets loggedEvents() read the numbers back.
    s.eventText = [](int id) { return std::to_string(id); };
    log = std::make_unique<ActivityLog>(dir.file("LOG.TXT"), true, s);
    users = std::make_unique<UserList>(dir.file("users.lst"));
  }
  void TearDown() override {
    // The list goes first because login() handed it a plain pointer to the log.
    users.reset();
    log.reset();
  }

  // Logs in through the services with a scripted login result.
  void login(LoginResult result, std::function<bool(UserMaintenance&)> maintain = {}) {
    // The callable's return value stands for the button that closes maintenance: true for OK,
    // false for Cancel. Without a callable, runMaintenance stays empty, which suits logins that do
    // not ask for maintenance.
    LoginServices services;
    services.runLogin = [result](int) { return result; };
    services.runMaintenance = std::move(maintain);
    services.writeSetting = [this](const zString& s, const zString& k, const zString& v) {
      settings[s + "/" + k] = v;
    };
    services.prompt = prompts.prompt();
    services.log = log.get();
    users->login(services);
  }
  static LoginResult as(const zString& name, const zString& password, bool maintenance = false) {
    // The first flag is false for Cancel and the second is true for Log Out; the third asks for
    // maintenance after the login.
    return {true, false, maintenance, name, password};
  }
  // Event numbers of the log lines after the start lines.
  std::vector<int> loggedEvents() const { return loggedEventsAfterStart(dir.file("LOG.TXT")); }

  TempDir dir;
  std::unique_ptr<ActivityLog> log;
  std::unique_ptr<UserList> users;
  std::map<std::string, zString> settings;
  PromptRecorder prompts;
};

TEST_F(LoginFlowTest, LogInWrongPasswordAndLogOut) {
  // Typed in small letters here and in capitals elsewhere, and accepted both ways: case does not
  // count in passwords.
  login(as("MASTER", "plovex"));
  EXPECT_EQ(users->currentLevel(), kMaster);
  EXPECT_EQ(users->currentUserName(), "MASTER");
  EXPECT_EQ(settings["Statistics/LastUserName"], "MASTER");
  EXPECT_EQ(settings["Statistics/LastUserAuthorizationLevel"], "MASTER");
  EXPECT_EQ(loggedEvents(), std::vector<int>{25});

  login({true, true, false, "", ""});  // Log Out
  EXPECT_EQ(users->currentLevel(), kBrowse);
  EXPECT_EQ(users->currentUserName(), "");
  EXPECT_TRUE(prompts.asked.empty());

  login(as("MASTER", "WRONG"));
  EXPECT_EQ(users->currentLevel(), kBrowse);
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].textId, 25124);
  EXPECT_EQ(prompts.asked[0].headerId, 25045);
  EXPECT_EQ(prompts.asked[0].helpId, 10043);
  EXPECT_EQ(prompts.asked[0].style.word(), 0x20);

  // Name and password are right, yet nobody is logged in, because Cancel outweighs them.
  login({false, false, false, "MASTER", "PLOVEX"});  // Cancel
  EXPECT_EQ(users->currentLevel(), kBrowse);
  // Logging out, the wrong password and Cancel add no event; the single 25 is from the first
  // login.
  EXPECT_EQ(loggedEvents(), std::vector<int>{25});
}

TEST_F(LoginFlowTest, MaintenanceCancelDropsChangesOkWritesThem) {
  const std::string before = readFileBytes(dir.file("users.lst"));
  auto addAnnThenPromote = [](UserMaintenance& m) {
    EXPECT_EQ(m.addUser(new UserInfo("ANN", "PW", kNormal)), UserMaintenance::AddResult::kAppended);
    EXPECT_TRUE(m.changeLevel("ANN", kSupervisory));
  };
  login(as("MASTER", "PLOVEX", true), [&](UserMaintenance& m) {
    addAnnThenPromote(m);
    return false;
  });
  // Cancel leaves the file, the list and the event queue as they were. Only the login itself,
  // event 25, is in the log.
  EXPECT_EQ(readFileBytes(dir.file("users.lst")), before);
  EXPECT_EQ(users->users().size(), 1u);
  EXPECT_EQ(log->queuedCount(), 0u);
  EXPECT_EQ(loggedEvents(), std::vector<int>{25});

  login(as("MASTER", "PLOVEX", true), [&](UserMaintenance& m) {
    addAnnThenPromote(m);
    return true;
  });
  // Two logins, then 21 for adding ANN and 24 for her new level. The same two events from the
  // cancelled round never reach the log.
  EXPECT_EQ(loggedEvents(), (std::vector<int>{25, 25, 21, 24}));
  ASSERT_EQ(users->users().size(), 2u);
  // Compares pointers: after OK the current user must be an entry of the list as it now stands.
  EXPECT_EQ(users->currentUser(), users->users()[0]);
  EXPECT_EQ(users->currentLevel(), kMaster);
  ByteBuilder expected;
  // Each user is stored as name, password digest and level. ANN's 2 is the level she was promoted
  // to, not the one she was added with.
  expected.str("Marquellinor USERS LIST").i32(-3).i32(0).i32(2)
      .firstRef(0, "UserInfo").str("MASTER").str(passwordDigest("PLOVEX")).i32(3)
      .firstRef(1, "UserInfo").str("ANN").str(passwordDigest("PW")).i32(2);
  EXPECT_EQ(hexBytes(readFileBytes(dir.file("users.lst"))), hexBytes(expected.bytes()));

  // A NORMAL user asking for maintenance only logs in.
  bool ran = false;
  // ANN is SUPERVISORY since the promotion above, and even that level does not open maintenance.
  login(as("ANN", "pw", true), [&](UserMaintenance&) { return ran = true; });
  EXPECT_EQ(users->currentLevel(), kSupervisory);
  EXPECT_FALSE(ran);
}

TEST_F(LoginFlowTest, MaintenanceRefusals) {
  login(as("MASTER", "PLOVEX", true), [&](UserMaintenance& m) {
    // The last MASTER keeps the level and cannot be deleted; nor can the
    // user who is logged in.
    EXPECT_FALSE(m.changeLevel("MASTER", kNormal));
    EXPECT_FALSE(m.deleteUser("MASTER"));
    m.addUser(new UserInfo("BOSS", "B", kMaster));
    EXPECT_TRUE(m.changeLevel("MASTER", kNormal));  // BOSS is a MASTER now
    // The refusal uses up the 1 (OK). The 6 (Yes) waits behind it, so a question that followed
    // would be agreed to and the deletion would show.
    prompts.answers = {1, 6};
    EXPECT_FALSE(m.deleteUser("BOSS"));  // the only MASTER left
    // Replacing the last MASTER by a lower level keeps MASTER.
    prompts.answers = {6, 1};
    EXPECT_EQ(m.addUser(new UserInfo("BOSS", "NEW", kBrowse)), UserMaintenance::AddResult::kReplaced);
    EXPECT_EQ(m.entry("BOSS")->level, kMaster);
    // The new password is taken over even though the lower level is not.
    EXPECT_EQ(verifyPassword("NEW", m.entry("BOSS")->password), 1);
    // Answered No: nothing changes.
    prompts.answers = {7};
    EXPECT_EQ(m.addUser(new UserInfo("BOSS", "X", kBrowse)), UserMaintenance::AddResult::kDiscarded);
    return false;
  });
  // In order: level change refused, deletion of MASTER refused, deletion of BOSS refused, replace
  // question answered Yes, notice that the level stays, replace question answered No. MASTER is
  // both logged in and the last of its level, and gets another text than BOSS, who is only the
  // last.
  EXPECT_EQ(prompts.textIds(), (std::vector<int>{25112, 25093, 25111, 25127, 25157, 25127}));
  EXPECT_EQ(prompts.asked[0].helpId, 10044);
  EXPECT_EQ(prompts.asked[1].helpId, 10046);
  EXPECT_EQ(prompts.asked[2].helpId, 10047);
  EXPECT_EQ(prompts.asked[3].headerId, 25123);
  EXPECT_EQ(prompts.asked[4].style.word(), 0x30);
}

TEST_F(LoginFlowTest, PasswordChangeAndDeleteQueueTheirEvents) {
  login(as("MASTER", "PLOVEX", true), [&](UserMaintenance& m) {
    m.addUser(new UserInfo("ANN", "PW", kNormal));
    // Empty, "<HIDDEN>" and the same password change nothing.
    for (const char* text : {"", "<HIDDEN>", "pw"}) m.changePassword("ANN", text);
    // The one event waiting is ANN's addition; the three calls above queued nothing.
    EXPECT_EQ(log->queuedCount(), 1u);
    m.changePassword("ANN", "NEWPW");
    prompts.answers = {6};
    EXPECT_TRUE(m.deleteUser("ANN"));
    EXPECT_EQ(prompts.asked.back().headerId, 25158);
    EXPECT_EQ(prompts.asked.back().fill, "ANN");
    // 0x20 for the question mark plus 0x04 for Yes and No.
    EXPECT_EQ(prompts.asked.back().style.word(), 0x24);
    m.changePassword("MASTER", "SAFE1");
    return true;
  });
  // Login, ANN added, her password changed, ANN deleted, MASTER's password changed, in the order
  // the calls were made.
  EXPECT_EQ(loggedEvents(), (std::vector<int>{25, 21, 23, 22, 23}));
  EXPECT_FALSE(users->defaultUserUnchanged());
  EXPECT_NE(users->findUser("MASTER", "safe1"), nullptr);
}

}  // namespace
