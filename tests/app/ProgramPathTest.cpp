// The main window as the program builds it: every menu command that is open
// at each security level, with and without a database view, does its work
// or says that this version cannot do it; and the notifications of the open
// database reach the user.
#include "app/ActivityLog.h"
#include "app/DesignCommands.h"
#include "app/DatabaseCommands.h"
#include "app/MainFrame.h"
#include "app/ProgramWiring.h"
#include "app/Settings.h"
#include "app/UserInfo.h"
#include "app/UserList.h"
#include "database/dbConnection.h"
#include "database/dbData.h"
#include "windows/view/dbView.h"
#include "windows/editor/DesignWindow.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Application.h"
#include "platform/framework/Menu.h"
#include "platform/framework/StatusBar.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/database/DbTestSupport.h"
#include "tools/demo/DemoDatabase.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/SaneTestBackend.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QMenuBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

// Presses Cancel, or OK in a box without Cancel.
void cancelOrOk(fw::Dialog& dialog) { fw::pressButton(&dialog, dialog.control(2) ? 2 : 1); }

class ProgramPathTest : public FrameTestBase {
 protected:
  void SetUp() override {
    FrameTestBase::SetUp();
    setInstallationSettings(InstallationSettings{});
    // SANE's test backend is the only scanner source.
    std::ofstream(dir.file("dll.conf")) << "test\n";
    std::ofstream(dir.file("test.conf")) << "number_of_devices 1\n";
    env.set("SANE_CONFIG_DIR", dir.path().string());
    // New Badge Database makes its standard source's file in the documents.
    env.set("XDG_DOCUMENTS_DIR", dir.file("documents"));
    // The backend's dropped read buffers are known (tests/lsan.supp); kept
    // loaded, they can still be named when the leak check runs at exit.
    keepSaneTestBackendLoaded(RTLD_NOW);
  }

  void logInAs(MainFrame& frame, int level) {
    users.push_back(std::make_unique<UserInfo>("LEVEL" + std::to_string(level), "SECRET", level));
    frame.users().logIn(users.back().get());
    frame.updateCommandStates();
  }

  ScopedEnv env;
  std::vector<std::unique_ptr<UserInfo>> users;
};

class ProgramPathWithDatabaseTest : public ProgramPathTest {
 protected:
  void SetUp() override {
    ProgramPathTest::SetUp();
    DemoDatabase demo;
    demo.descriptorPath = database = dir.file("Staff.idc");
    demo.dataSource = DatabaseTestEnvironment::instance().source(TestDriver::kSqlite);
    demo.records = 3;
    ASSERT_EQ(makeDemoDatabase(demo), "");
  }
  void TearDown() override {
    dbConnection cleanup;
    cleanup.dropTable("Badges", DatabaseTestEnvironment::instance().source(TestDriver::kSqlite));
  }
  zString database;
};

// What a command visibly does when it is chosen from the menu.
enum class Shows {
  NotAvailable, Dialog, SourceChooser, Quit, Help, WindowArrangement, AutoFillIn, Question, Nothing, ClosesView,
  FileOpen, DesignWindow, TemplateChooser, Message, CaptureWindow, PictureChooser, CreationWizard
};

struct Expected {
  Shows shows;
  int templateId = 0;  // of the dialog, or the question's or message's string id
};

const std::map<int, Expected>& workingCommands() {
  static const std::map<int, Expected> table = {
      {311, {Shows::Dialog, 3030}},  {561, {Shows::Dialog, 3076}},  {134, {Shows::Dialog, 38090}},
      {114, {Shows::Dialog, 3004}},  {119, {Shows::SourceChooser}}, {104, {Shows::Quit}},
      {560, {Shows::Help}},          {133, {Shows::AutoFillIn}},          {3300, {Shows::WindowArrangement}}, {3301, {Shows::WindowArrangement}},
      {3302, {Shows::WindowArrangement}}, {110, {Shows::DesignWindow}}, {111, {Shows::DesignWindow}},
      {112, {Shows::DesignWindow}}, {113, {Shows::DesignWindow}}, {314, {Shows::DesignWindow}},
      {315, {Shows::DesignWindow}}, {40012, {Shows::DesignWindow}}, {40013, {Shows::DesignWindow}},
      {116, {Shows::TemplateChooser}}, {313, {Shows::DesignWindow}},
      {316, {Shows::Dialog, 0}},  // the Field Assignments window, built without a template
      // A user-size design asks its size first.
      {124, {Shows::DesignWindow, 3024}}, {924, {Shows::DesignWindow, 3024}},
      // New designs of the open database.
      {910, {Shows::DesignWindow}}, {911, {Shows::DesignWindow}}, {912, {Shows::DesignWindow}},
      {913, {Shows::DesignWindow}}, {914, {Shows::DesignWindow}}, {915, {Shows::DesignWindow}},
      {40014, {Shows::DesignWindow}}, {40015, {Shows::DesignWindow}},
      // The design list and the dossier design's choice.
      {115, {Shows::Dialog, 3113}}, {122, {Shows::Dialog, 3057}},
      {106, {Shows::Dialog, 3032}},  {164, {Shows::Dialog, 3025}},  {166, {Shows::Dialog, 166}},
      {150, {Shows::Dialog, 3056}},  {151, {Shows::Dialog, 3056}},
      // The database's own commands (a No keeps the badges).
      {101, {Shows::CreationWizard}}, {102, {Shows::FileOpen}}, {105, {Shows::Dialog, 2400}}, {109, {Shows::ClosesView}}, {152, {Shows::Question, 25014}}, {153, {Shows::Question, 25114}},
      {160, {Shows::Nothing}}, {161, {Shows::Nothing}}, {162, {Shows::Nothing}}, {163, {Shows::Nothing}},
      {165, {Shows::Nothing}}, {317, {Shows::Dialog, 3022}},
      {140, {Shows::Dialog, 140}}, {319, {Shows::Dialog, 3002}}, {121, {Shows::Dialog, 3046}},
      {318, {Shows::Dialog, 0}},  // the Field Settings sheet, pages on tabs
      {117, {Shows::Dialog, 3020}},
      // The capture windows of the current badge (Cancel keeps its photo).
      {171, {Shows::CaptureWindow}}, {172, {Shows::PictureChooser}},
      // No board controller is supplied here: the video board says so.
      {170, {Shows::Message, 25980}}};
  return table;
}

TEST_F(ProgramPathWithDatabaseTest, EveryOpenMenuCommandWorksOrSaysItIsNotAvailable) {
  std::set<int> reached;
  for (bool withView : {false, true}) {
    for (int level : {kBrowse, kNormal, kSupervisory, kMaster}) {
      SCOPED_TRACE(std::string(withView ? "view, level " : "no view, level ") + std::to_string(level));
      std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
      if (withView) {
        // Three badges with photos, the second one current.
        frame->openDatabase(&database);
        ASSERT_NE(databaseViewOf(*frame), nullptr);
        frame->dispatchCommand(162);
      }
      logInAs(*frame, level);
      QWidget* menu = frame->shownMenu();
      std::vector<int> commands = commandsOf(menu);
      std::sort(commands.begin(), commands.end());
      commands.erase(std::unique(commands.begin(), commands.end()), commands.end());
      // Close comes last: the view's menu goes with it.
      if (auto close = std::find(commands.begin(), commands.end(), 109); close != commands.end()) {
        commands.erase(close);
        commands.push_back(109);
      }
      for (int command : commands) {
        if (!fw::isMenuItemEnabled(menu, command)) continue;
        SCOPED_TRACE("command " + std::to_string(command));
        reached.insert(command);
        auto it = workingCommands().find(command);
        const Expected expected = it != workingCommands().end() ? it->second : Expected{Shows::NotAvailable};
        if (expected.shows == Shows::TemplateChooser || expected.shows == Shows::FileOpen ||
            expected.shows == Shows::PictureChooser)
          responder.choose(std::nullopt);
        if (expected.shows == Shows::Dialog || expected.shows == Shows::NotAvailable ||
            expected.shows == Shows::SourceChooser || expected.shows == Shows::CreationWizard ||
            expected.shows == Shows::Message || expected.shows == Shows::CaptureWindow ||
            expected.shows == Shows::PictureChooser || (expected.shows == Shows::DesignWindow && expected.templateId))
          responder.drive(cancelOrOk);
        else if (expected.shows == Shows::Question)
          responder.press(IDNO);
        const int64_t badgesBefore = frame->database().table().tableCount();
        const std::size_t askedBefore = responder.asked().size();
        const int quitsBefore = fw::Application::quitRequests();
        const bool autoFillInBefore = frame->autoFillIn();

        ASSERT_TRUE(fw::chooseMenuItem(menu, command));

        const std::vector<fw::AskedItem> asked(responder.asked().begin() + askedBefore, responder.asked().end());
        switch (expected.shows) {
          case Shows::NotAvailable:
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].kind, "message");
            EXPECT_EQ(asked[0].messageId, 25917);
            EXPECT_EQ(asked[0].message, "This command is not available in this version.");
            break;
          case Shows::Dialog:
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].templateId, expected.templateId);
            break;
          case Shows::Message:
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].kind, "message");
            EXPECT_EQ(asked[0].messageId, expected.templateId);
            break;
          case Shows::CaptureWindow:
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked[0].kind, "dialog");
            break;
          case Shows::PictureChooser:
            // The capture window asks for its picture first; no picture, no capture.
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[0].kind, "file-open");
            EXPECT_EQ(asked[1].kind, "dialog");
            break;
          case Shows::CreationWizard:
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].kind, "dialog");
            EXPECT_EQ(asked[0].headerId, ids::str::kWizardCaption);
            EXPECT_EQ(databaseViewOf(*frame), nullptr);
            break;
          case Shows::SourceChooser:
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].kind, "dialog");
            EXPECT_EQ(asked[0].templateId, ids::dlg::kSelectSource);
            break;
          case Shows::TemplateChooser:
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].kind, "file-open");
            EXPECT_EQ(asked[0].message, "Badge Templates (*.ctm)");
            break;
          case Shows::DesignWindow: {
            ASSERT_EQ(asked.size(), expected.templateId ? 1u : 0u);
            if (expected.templateId) EXPECT_EQ(asked[0].templateId, expected.templateId);
            ASSERT_EQ(designWindows(*frame).size(), 1u);
            delete designWindows(*frame).front();
            if (dbView* view = databaseViewOf(*frame)) view->activate();
            break;
          }
          case Shows::Quit:
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(fw::Application::quitRequests(), quitsBefore + 1);
            break;
          case Shows::Help:
            EXPECT_TRUE(asked.empty());
            EXPECT_NE(HelpLink::shownPage(), "");
            break;
          case Shows::WindowArrangement:
          case Shows::Nothing:
            EXPECT_TRUE(asked.empty());
            break;
          case Shows::FileOpen:
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].kind, "file-open");
            EXPECT_EQ(databaseViewOf(*frame), nullptr);
            break;
          case Shows::Question:
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].messageId, expected.templateId);
            EXPECT_EQ(frame->database().table().tableCount(), badgesBefore);
            break;
          case Shows::ClosesView:
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(databaseViewOf(*frame), nullptr);
            break;
          case Shows::AutoFillIn:
            EXPECT_TRUE(asked.empty());
            EXPECT_NE(frame->autoFillIn(), autoFillInBefore);
            EXPECT_EQ(fw::isMenuItemChecked(menu, 133), frame->autoFillIn());
            break;
        }
        EXPECT_EQ(responder.unanswered(), 0);
        EXPECT_TRUE(responder.allUsed());
      }
    }
  }
  // The menus reach the commands of every group.
  for (int command : {101, 102, 104, 109, 114, 115, 119, 122, 134, 150, 160, 170, 171, 311, 560, 561, 910, 3300})
    EXPECT_TRUE(reached.count(command)) << command;
}

// Each command has one operation: the wiring installs none twice, and a
// later registration of an installed id is refused, keeping the first.
TEST_F(ProgramPathTest, EveryCommandIsInstalledOnce) {
  static std::vector<std::string> refusals;
  refusals.clear();
  QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg) refusals.push_back(text.toStdString());
  });
  std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
  EXPECT_TRUE(refusals.empty()) << refusals.front();

  EXPECT_FALSE(frame->setOperation(560, [] {}));
  EXPECT_EQ(refusals.size(), 1u);
  frame.reset();

  MainFrame bare(options);
  int reached = 0;
  EXPECT_TRUE(bare.setOperation(104, [&reached] { reached = 1; }));
  EXPECT_FALSE(bare.setOperation(104, [&reached] { reached = 2; }));
  qInstallMessageHandler(previous);
  bare.dispatchCommand(104);
  EXPECT_EQ(reached, 1);
}

// ODBC failures of the frame's database show the driver's text; running out
// of memory ends the event loop once the current work is done, not the
// process at once. The photo conversion's count reaches the status bar.
TEST_F(ProgramPathTest, DatabaseNotificationsReachTheUserWhileTheFrameLives) {
  std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
  responder.press(1).press(1);
  dbConnection& connection = frame->database().connection();
  connection.reportError({"42S02", 1, "no such table: Staff"});
  EXPECT_FALSE(loopEndedWithin(50)) << "an ordinary failure keeps the program running";
  connection.reportError({"HY001", 0, "out of memory"});
  ASSERT_EQ(responder.messages().size(), 2u);
  EXPECT_EQ(responder.messages()[0].header, "no such table: Staff");
  EXPECT_EQ(responder.messages()[0].messageId, 25161);
  EXPECT_EQ(responder.messages()[0].helpId, 10072);
  EXPECT_EQ(responder.messages()[1].header, "out of memory");
  EXPECT_TRUE(loopEndedWithin(5000)) << "the queued quit ends the loop";

  photoConversionStatus(*frame)("Converting photograph #3 of 7.");
  EXPECT_EQ(frame->statusBarFields()->field(0), "Converting photograph #3 of 7.");
}

}  // namespace
