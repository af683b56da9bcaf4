/*
 * Builds the complete main window and checks it from outside: the order of its construction, menus
 * and tool bar, start-up, exit, message boxes, status bar and saved settings. A test sets its
 * options, calls build() and then acts through commands, menu items or the frame's own methods.
 * Dialogs and message boxes are answered by the responder, whose answers have to be queued before
 * the action that opens them, and which keeps what was asked for checking afterwards. Effects on
 * disk are read back from the INI and lock files in the data folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/LockFile.h"
#include "app/MainFrame.h"
#include "app/MainToolBar.h"
#include "app/ProgramWiring.h"
#include "app/UserList.h"
#include "app/Settings.h"
#include "database/dbData.h"
#include "foundation/Measure.h"
#include "platform/framework/Application.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"
#include "platform/framework/StatusBar.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

// Reads in binary, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which makes the searches in the tests fail rather than crash.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A child window whose answer to the exit question is fixed: notReady() returning true refuses the
// exit. The count shows whether, and how often, it was asked.
class TestChild : public fw::MdiChild {
 public:
  TestChild(fw::MdiFrame* frame, const char* name, bool refuse) : fw::MdiChild(frame, name), refuse_(refuse) {}
  bool notReady() override {
    ++asked;
    return refuse_;
  }
  int asked = 0;

 private:
  bool refuse_;
};

class MainFrameTest : public FrameTestBase {
 protected:
  // Reads options at the time of the call, so a test has to change them beforehand.
  std::unique_ptr<MainFrame> build() { return buildProgramFrame(options); }
};

TEST_F(MainFrameTest, BuiltInOrderWritingSettingsAndLockFile) {
  auto frame = build();
  // The whole list is compared, so a step added, dropped or moved in the frame's construction has
  // to be changed here too.
  const std::vector<std::string> order = {
      "window menu and frame", "members and program path", "users list", "menu bar", "tool bar and status bar",
      "menu hook", "accelerators", "activity log", "lock file", "settings", "help link", "command states", "shown",
      "display colours", "banner and timer 1000", "icon"};
  EXPECT_EQ(frame->buildSteps(), order);
  EXPECT_EQ(frame->windowTitle(), "Marquellinor");
  EXPECT_EQ(frame->statusBarFields()->field(12), "Browse");
  std::string ini = readFile(data + "vellacard.INI");
  EXPECT_NE(ini.find("LastRanOn="), std::string::npos);
  EXPECT_NE(ini.find("LastUserAuthorizationLevel=BROWSE"), std::string::npos);
  std::string lock = readFile(data + "vellacard.lck");
  // Eight bytes of process number and title length, then the 12 characters of the title.
  ASSERT_EQ(lock.size(), 8u + 12u);
  // Skips the first four bytes, which differ from run to run. The explicit length of 16 is needed
  // because the literal holds zero bytes, at which a plain conversion would stop.
  EXPECT_EQ(lock.substr(4), std::string("\x0C\0\0\0Marquellinor", 16));
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(fw::missingStringRequests().empty());
  // Destroyed by hand so that the removal of the lock file can be seen inside the test.
  frame.reset();
  EXPECT_FALSE(std::filesystem::exists(data + "vellacard.lck")) << "deleted last at destruction";
  EXPECT_EQ(responder.unanswered(), 0);
}

TEST_F(MainFrameTest, MenusAndToolBarCarryCommandIds) {
  auto frame = build();
  QList<QAction*> bar = frame->mainMenu()->actions();
  ASSERT_EQ(bar.size(), 4);
  EXPECT_EQ(bar[0]->text(), "&File");
  EXPECT_EQ(bar[1]->text(), "&Configuration");
  EXPECT_EQ(bar[2]->text(), "&Window");
  EXPECT_EQ(bar[3]->text(), "&Help");
  EXPECT_EQ(commandsOf(bar[0]->menu()), (std::vector<int>{101, 102, 142, 109, 313, 115, 316, 122, 117, 318, 140, 319, 317,
                                                          121, 110, 111, 40013, 40012, 112, 113, 315, 314, 124, 116, 311,
                                                          105, 104}));
  EXPECT_EQ(commandsOf(bar[1]->menu()), (std::vector<int>{114, 134, 119}));
  EXPECT_EQ(commandsOf(bar[2]->menu()), (std::vector<int>{3300, 3301, 3302}));
  EXPECT_EQ(commandsOf(bar[3]->menu()), (std::vector<int>{560, 561}));
  using Item = std::pair<int, int>;
  // Pairs of command id and width. Id 0 is a gap of 3 without a button, and the bar ends with two
  // of them.
  const std::vector<Item> bar0 = {{102, 25}, {101, 25}, {0, 3},   {311, 25}, {0, 3},   {150, 25}, {151, 25},
                                  {0, 3},    {160, 25}, {163, 25}, {162, 25}, {161, 25}, {0, 3},   {165, 25},
                                  {106, 25}, {166, 25}, {0, 3},   {171, 25}, {172, 25}, {0, 3},   {152, 25},
                                  {153, 25}, {0, 3},   {105, 25}, {560, 25}, {0, 3},   {0, 3}};
  EXPECT_EQ(frame->toolBar()->layoutItems(), bar0);
  EXPECT_FALSE(frame->toolBar()->hasButton(164));
  frame->toolBar()->enableButton(164, true);  // no button: nothing happens
}

TEST_F(MainFrameTest, StatesReachMenuItemsAndButtonsTogether) {
  auto frame = build();
  // Each state is looked up in both places, on the button and in the menu, since one change of
  // state has to reach the two together.
  QWidget* menu = frame->shownMenu();
  EXPECT_FALSE(frame->toolBar()->isButtonEnabled(101));
  EXPECT_FALSE(fw::isMenuItemEnabled(menu, 101));
  EXPECT_TRUE(frame->toolBar()->isButtonEnabled(102));
  EXPECT_TRUE(fw::isMenuItemEnabled(menu, 102));
  EXPECT_FALSE(fw::isMenuItemEnabled(menu, 134));
  EXPECT_TRUE(fw::isMenuItemEnabled(menu, 104));
  EXPECT_TRUE(fw::isMenuItemEnabled(menu, 561));

  auto* view = new TestChild(frame.get(), "Staff", false);
  // Fixed values replace a real database. They must be in place before setDatabaseView(), because
  // the states are checked right after it with no other update in between.
  frame->databaseTerms = [] {
    DatabaseTerms d;
    d.n = 3;
    d.c = 3;
    return d;
  };
  view->activate();
  frame->setDatabaseView(view);
  EXPECT_FALSE(frame->toolBar()->isButtonEnabled(102)) << "no second database over the first";
  EXPECT_FALSE(fw::isMenuItemEnabled(menu, 102));
  EXPECT_TRUE(frame->toolBar()->isButtonEnabled(160));
  EXPECT_FALSE(frame->toolBar()->isButtonEnabled(162)) << "on the last record";
  EXPECT_TRUE(fw::isMenuItemEnabled(menu, 109));
}

TEST_F(MainFrameTest, StartupCompletesOnceOnFirstMenuUse) {
  // The quotes keep the file name with its space in one piece; /LOG is a switch and must not be
  // opened as a file.
  options.commandLine = "\"My Badges.idc\" /LOG";
  options.versionText = "2.0 beta 3";
  auto frame = build();
  std::vector<zString> opened;
  // Replaced after the build but in time for start-up, which waits for the first menu use or the
  // timer. A null path is recorded as "(ask)".
  frame->openDatabaseOperation = [&](const zString* path) { opened.push_back(path ? *path : "(ask)"); };
  EXPECT_EQ(frame->startupRuns(), 0);
  fw::chooseMenuItem(frame->mainMenu(), 3300);
  EXPECT_EQ(frame->startupRuns(), 1);
  // 1300 ms outlasts the timer of 1000 set while building, which shows that the timer does not
  // complete start-up a second time.
  loopEndedWithin(1300);  // past the start-up timer
  EXPECT_EQ(frame->startupRuns(), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(std::filesystem::path(opened[0]).filename(), "My Badges.idc");
  // The command line gave a bare file name, so the folder was added by the program.
  EXPECT_TRUE(std::filesystem::path(opened[0]).is_absolute());
  std::vector<fw::AskedItem> boxes = responder.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].messageId, 25162);
  EXPECT_EQ(boxes[0].headerId, 25123);
  // The warning for a beta version: an exclamation mark with an OK button.
  EXPECT_EQ(boxes[0].style, 0x30);
}

TEST_F(MainFrameTest, StartupCompletesOnTheTimerWithoutADatabase) {
  // Both words are switches, one with a slash and one with a dash, so no database is opened.
  options.commandLine = "/LOG -quiet";
  auto frame = build();
  int opened = 0;
  frame->openDatabaseOperation = [&](const zString*) { ++opened; };
  loopEndedWithin(1300);
  EXPECT_EQ(frame->startupRuns(), 1);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(responder.messages().empty()) << "no beta warning for a release version";
  // The other order of events: the timer has completed start-up, and the first menu use must not
  // repeat it.
  fw::chooseMenuItem(frame->mainMenu(), 3300);
  EXPECT_EQ(frame->startupRuns(), 1);
}

// Exit asks the children in order; a refusal keeps the program running
// with that child active. The close box does the same.
TEST_F(MainFrameTest, ExitAndCloseBoxStopAtAChildThatRefuses) {
  auto frame = build();
  auto* first = new TestChild(frame.get(), "Design 1", false);
  auto* second = new TestChild(frame.get(), "Design 2", true);
  auto* third = new TestChild(frame.get(), "Design 3", false);
  // Makes another child than the refusing one active, so that the change to "Design 2" can be
  // seen.
  first->activate();
  // The counter belongs to the whole process, so it is compared with its value before the command
  // and not with zero.
  int quits = fw::Application::quitRequests();
  frame->dispatchCommand(104);
  EXPECT_EQ(fw::Application::quitRequests(), quits);
  EXPECT_EQ(first->asked, 1);
  EXPECT_EQ(second->asked, 1);
  // The questions stop at the first refusal, so the third child is never reached.
  EXPECT_EQ(third->asked, 0);
  EXPECT_EQ(frame->activeChild(), second);

  first->activate();
  // close() returns false when the window declines the close event, so the frame is still there
  // for the checks that follow.
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->activeChild(), second);
  EXPECT_EQ(second->asked, 2);
}

TEST_F(MainFrameTest, ExitQuitsWhenNoChildRefuses) {
  auto frame = build();
  new TestChild(frame.get(), "Design 1", false);
  int quits = fw::Application::quitRequests();
  frame->dispatchCommand(104);
  EXPECT_EQ(fw::Application::quitRequests(), quits + 1);
}

// The open database's ODBC failures reach the user through the wiring: the
// driver's text first, then the program's own text.
TEST_F(MainFrameTest, OdbcFailureShowsTheDriversTextFirst) {
  auto frame = build();
  const std::size_t before = responder.messages().size();
  // Queued first, because message() opens its box and needs an answer during the call.
  responder.press(IDOK);
  frame->database().connection().notifications.message("driver says no", 25161, 10072, MessageStyle::kQuestionOk);
  const std::vector<fw::AskedItem> boxes = responder.messages();
  ASSERT_EQ(boxes.size(), before + 1);
  // The driver's text takes the place of the header and the program's own text, loaded by its id,
  // that of the message.
  EXPECT_EQ(boxes.back().header, "driver says no");
  EXPECT_EQ(boxes.back().message, fw::loadString(25161));
  EXPECT_EQ(boxes.back().helpId, 10072);
  EXPECT_EQ(boxes.back().style, MessageStyle::kQuestionOk.word());
}

TEST_F(MainFrameTest, FewColoursWarnOnce) {
  // Four bits per pixel, that is 16 colours, is few enough for the warning.
  options.screenDepth = 4;
  auto frame = build();
  std::vector<fw::AskedItem> boxes = responder.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].messageId, 25018);
  EXPECT_EQ(boxes[0].helpId, 10006);
  EXPECT_EQ(boxes[0].style, 0x30);
  EXPECT_EQ(frame->colourBits(), 4);
}

TEST_F(MainFrameTest, StatusBarFields) {
  auto frame = build();
  fw::StatusBar* bar = frame->statusBarFields();
  // The text "x" itself is not shown: a text that is not empty only puts a star after the number.
  frame->showRecordCounter(5, "x", 37, 120);
  EXPECT_EQ(bar->field(11), "5*:37:120");
  frame->showRecordCounter(0, "", 37, 120);
  EXPECT_EQ(bar->field(11), "0:37:120");
  frame->showZoom(0.25f);
  // Below 1 the scale is shown as a divisor, 1 / 0.25 = 4, after the division sign 0xF7. The
  // literal is split because the 4 would otherwise be read as part of the hex escape.
  EXPECT_EQ(bar->field(11), "Scale \xF7" "4");
  frame->showZoom(3.0f);
  EXPECT_EQ(bar->field(11), "Scale x3");
  // Sizes are in hundredths of an inch: 337 shows as 3.37, and in metric as 337 x 0.254 = 85.6 mm.
  // Positions are in whole inches, so 2.5 becomes 63.5 mm.
  frame->showSize(337, 213);
  EXPECT_EQ(bar->field(10), "3.37x2.13");
  setMetricFlag(1);
  frame->showSize(337, 213);
  EXPECT_EQ(bar->field(10), "85.6x54.1");
  frame->showPosition(1.0f, 2.5f);
  EXPECT_EQ(bar->field(10), "25.4,63.5");
  // The flag is global, so this also keeps metric units from leaking into later tests.
  setMetricFlag(0);
  frame->showPosition(1.0f, 2.5f);
  EXPECT_EQ(bar->field(10), "1.00,2.50");
  EXPECT_EQ(bar->fieldWidth(11), bar->fontMetrics().horizontalAdvance("xxxxxx:xxxxxx:xxxxxx") + 8);
  EXPECT_FALSE(bar->clockText().empty());
  for (const char* field : {"10", "11", "12", "clock"}) {
    QWidget* w = bar->findChild<QWidget*>(field);
    ASSERT_NE(w, nullptr) << field;
    EXPECT_TRUE(w->isVisible()) << field;
    // Wider than 8, the margin added to the text width above, so there is room for text as well.
    EXPECT_GT(w->width(), 8) << field;
    EXPECT_TRUE(frame->rect().contains(w->mapTo(frame.get(), QPoint(0, 0)))) << field;
  }
}

TEST_F(MainFrameTest, AutoFillInToggleWritesTheSetting) {
  auto frame = build();
  frame->dispatchCommand(133);
  EXPECT_TRUE(frame->autoFillIn());
  // The INI file is read while the frame is still open: the command writes the setting itself and
  // does not leave it to the exit.
  EXPECT_NE(readFile(data + "vellacard.INI").find("AUTOFILLIN=ON"), std::string::npos);
  frame->dispatchCommand(133);
  EXPECT_NE(readFile(data + "vellacard.INI").find("AUTOFILLIN=OFF"), std::string::npos);
}

// Enter User Name and About run their dialogs from the menu.
TEST_F(MainFrameTest, LoginAndAboutRunTheirDialogs) {
  auto frame = build();
  // Used up in order: 2 cancels the login dialog and 1 closes About with OK. The cancelled login
  // is why the level still reads "Browse" at the end.
  responder.press(2).press(1);
  EXPECT_TRUE(fw::chooseMenuItem(frame->mainMenu(), 311));
  EXPECT_TRUE(fw::chooseMenuItem(frame->mainMenu(), 561));
  ASSERT_EQ(responder.asked().size(), 2u);
  EXPECT_EQ(responder.asked()[0].templateId, 3030);
  EXPECT_EQ(responder.asked()[1].templateId, 3076);
  EXPECT_EQ(responder.unanswered(), 0);
  EXPECT_EQ(frame->statusBarFields()->field(12), "Browse");
}

TEST_F(MainFrameTest, ProgramSetUpRunsItsSheetForSupervisorsOnly) {
  auto frame = build();
  EXPECT_FALSE(fw::chooseMenuItem(frame->mainMenu(), 134)) << "grayed for BROWSE";
  // Logs the first user in directly on the list, past the menu command, so the command states have
  // to be refreshed by hand before the item can be chosen.
  frame->users().logIn(frame->users().users().front());
  frame->updateCommandStates();
  responder.press(2);
  EXPECT_TRUE(fw::chooseMenuItem(frame->mainMenu(), 134));
  ASSERT_EQ(responder.asked().size(), 1u);
  EXPECT_EQ(responder.asked()[0].templateId, 38090);
  EXPECT_EQ(frame->statusBarFields()->field(12), "Master");
}

TEST(BetaVersion, WordBetaInAnyCaseOrCharacter223) {
  EXPECT_TRUE(isBetaVersion("1.0 Beta"));
  // Digits directly before and after the word do not hide it.
  EXPECT_TRUE(isBetaVersion("1.0beta2"));
  // 0xDF is 223, the sharp s of Latin-1, which looks like a Greek beta.
  EXPECT_TRUE(isBetaVersion("1.0 \xDF"));
  EXPECT_FALSE(isBetaVersion("1.0.3"));
  // Holds "bet" but not the full "beta".
  EXPECT_FALSE(isBetaVersion("alphabet"));
}

}  // namespace
