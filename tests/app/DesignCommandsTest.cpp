// The design commands on the main window as the program builds it: new
// designs, template files matched by their full path, redesigns of the open
// database, and the questions a changed design asks when the program, the
// main window or the database closes.
#include "app/DesignCommands.h"

#include "app/MainFrame.h"
#include "app/ProgramWiring.h"
#include "app/Settings.h"
#include "app/UserInfo.h"
#include "app/UserList.h"
#include "database/dbData.h"
#include "design/Card.h"
#include "windows/editor/DesignCanvas.h"
#include "windows/editor/DesignWindow.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Application.h"
#include "platform/framework/Menu.h"
#include "platform/framework/QtText.h"
#include "platform/vfw/CaptureWindow.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtApp.h"

#include <QListWidget>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Adds a way to change a design and to open a template from disk to the shared frame and scripted
// responder. Tests queue their answers first and then dispatch a command by its number, as the
// menu would.
class DesignCommandsTest : public DesignFrameTestBase {
 protected:
  // Works on the card directly and not through mouse or keyboard input. The modified flag is set
  // explicitly, so that the questions about a changed design are sure to come.
  void change(DesignWindow& window) {
    window.canvas()->card().addRectangle(
        new DataRectangle(kKindText, StreamPoint{10, 10}, StreamPoint{60, 40}, 0, 10));
    window.canvas()->card().modified = 1;
  }
  // Writes a real card file and returns its full path. Missing parent folders are made first, so a
  // relative name such as other/a.ctm works.
  std::string templateFile(const std::string& relative) {
    const std::string path = dir.file(relative);
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_TRUE(Card(kHorizontalCreditCard).saveDesignFile(path));
    return path;
  }
  // The path is queued before the command, because the file dialog is answered while the command
  // runs.
  void editTemplateFile(const std::string& path) {
    responder.choose(zString(path));
    frame->dispatchCommand(116);
  }
};

TEST_F(DesignCommandsTest, NewTemplateCommandsOpenADesignWindowOfTheirCardType) {
  // Each pair is a menu command and the card type its new window must hold. The numbers do not
  // follow one pattern, so each command is checked by itself.
  const std::pair<int, int32_t> cases[] = {{110, kVerticalCreditCard},  {111, kHorizontalCreditCard},
                                           {112, kVerticalIbmCard},     {113, kHorizontalIbmCard},
                                           {315, kAllPhotoVertical},    {314, kAllPhotoHorizontal},
                                           {40013, kVerticalCr100Card}, {40012, kHorizontalCr100Card}};
  for (const auto& [command, cardType] : cases) {
    SCOPED_TRACE(command);
    frame->dispatchCommand(command);
    // An ASSERT, because back() on an empty list would be undefined.
    ASSERT_FALSE(designWindows(*frame).empty());
    DesignWindow* window = designWindows(*frame).back();
    EXPECT_EQ(window->canvas()->card().cardType, cardType);
    // A template made this way stands alone and is not added to the open database when saved.
    EXPECT_FALSE(window->addsToDatabase());
    EXPECT_EQ(frame->activeChild(), window);
    EXPECT_EQ(window->caption(), Card(cardType).cardTypeName());
  }
  EXPECT_EQ(designWindows(*frame).size(), std::size(cases));
  EXPECT_EQ(frame->shownMenu(), designWindows(*frame).back()->ownMenu()) << "the Design menu shows";
  EXPECT_TRUE(responder.asked().empty());

  // The Design menu's zoom item reaches the active window.
  ASSERT_TRUE(fw::chooseMenuItem(frame->shownMenu(), 130));
  EXPECT_EQ(designWindows(*frame).back()->zoom(), 2.0f);

  // Closing a window takes it off the frame's list.
  delete designWindows(*frame).front();
  EXPECT_EQ(designWindows(*frame).size(), std::size(cases) - 1);
}

TEST_F(DesignCommandsTest, ATemplateAlreadyOpenIsMatchedByItsFullPath) {
  const std::string a = templateFile("a.ctm");
  const std::string ba = templateFile("ba.ctm");
  // Same file name in another folder: comparing names without their folders would take it for the
  // first a.ctm.
  const std::string otherA = templateFile("other/a.ctm");

  editTemplateFile(ba);
  editTemplateFile(a);  // "ba.ctm" holds "a.ctm", yet it is another file
  editTemplateFile(otherA);
  ASSERT_EQ(designWindows(*frame).size(), 3u);

  // Another spelling of the path to a.ctm. It has to be reduced to the plain path before the
  // comparison, or a fourth window would open.
  editTemplateFile(dir.file("other/../a.ctm"));
  EXPECT_EQ(designWindows(*frame).size(), 3u) << "the open file comes to the front";
  // Index 1 is a.ctm, since ba.ctm was opened first.
  EXPECT_EQ(frame->activeChild(), designWindows(*frame)[1]);
}

TEST_F(DesignCommandsTest, AnUnreadableTemplateOpensNoWindow) {
  // The first half of a valid file begins correctly and then breaks off, so the reader has to
  // notice the early end and not just a wrong beginning.
  const std::string whole = readFileBytes(templateFile("whole.ctm"));
  const std::string path = dir.file("broken.ctm");
  std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() / 2);
  // The press answers the error message that follows the chosen path.
  responder.choose(zString(path)).press(1);
  frame->dispatchCommand(116);
  EXPECT_TRUE(designWindows(*frame).empty());
  ASSERT_FALSE(responder.messages().empty());
  EXPECT_EQ(responder.messages().back().headerId, 26012);
}

// The parameters of the card open through the program's design host; with
// Video for Windows set up, Acquire takes the picture with the camera and
// the background shows it.
TEST_F(DesignCommandsTest, TheParametersDialogAcquiresFromTheCamera) {
  // Offers one test camera for this test; the count is set back to 0 below so that later tests do
  // not find it.
  vfw::offerTestSources(1);
  writeIniString("Status", "VFW Device", "videotestsrc");
  frame->setUseVideoForWindows(true);
  frame->dispatchCommand(111);
  ASSERT_FALSE(designWindows(*frame).empty());
  DesignCanvas& canvas = *designWindows(*frame).back()->canvas();
  DataRectangle& background = *canvas.card().front;
  // Kept to show that the new picture leaves the width of the background as it was.
  const int32_t right = background.right;
  // The whole exchange is scripted before editParameters, which does not return until its dialog
  // is closed. Button 232 starts the acquisition from inside the parameters dialog, so the file
  // choice and the camera steps below are used before OK is pressed.
  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(d.templateId(), 3011);
    fw::pressButton(&d, 232);
    fw::pressButton(&d, 724);  // OK
  });
  responder.choose(zString(dir.file("card.bmp")));
  responder.drive([](fw::Dialog& camera) {
    fw::pressButton(&camera, 500);  // Capture
    fw::pressButton(&camera, 501);  // Save
  });
  canvas.editParameters();
  vfw::offerTestSources(0);
  EXPECT_TRUE(responder.messages().empty());
  EXPECT_EQ(background.right, right);
  EXPECT_EQ(background.bitmapPath, dir.file("card.bmp"));
  EXPECT_TRUE(std::filesystem::exists(dir.file("card.bmp")));
}

TEST_F(DesignCommandsTest, ExitAndTheMainWindowsCloseBoxAskAboutAChangedDesign) {
  frame->dispatchCommand(111);
  // QPointer turns null when the window is destroyed, so the test can ask later whether it was
  // kept without touching a dead object.
  QPointer<DesignWindow> window = designWindows(*frame).front();
  change(*window);
  frame->dispatchCommand(110);  // another window is active now

  // The quit counter is static and may already count requests from other tests, so the checks
  // compare with its value at this point.
  const int quits = fw::Application::quitRequests();
  const std::size_t before = responder.messages().size();
  responder.press(IDCANCEL);
  frame->dispatchCommand(104);
  EXPECT_EQ(fw::Application::quitRequests(), quits) << "Cancel keeps the program running";
  // The changed window was behind the new one, so this shows that it was brought to the front for
  // its question.
  EXPECT_EQ(frame->activeChild(), window.data());
  ASSERT_EQ(responder.messages().size(), before + 1);
  EXPECT_EQ(responder.messages().back().message, "This badge design has changed, do you wish to save it?");

  responder.press(IDCANCEL);
  EXPECT_FALSE(frame->close()) << "the close box asks as Exit does";
  EXPECT_EQ(responder.messages().size(), before + 2);
  EXPECT_FALSE(window.isNull());

  // No gives up the changes without saving, and Exit then goes on to exactly one quit request.
  responder.press(IDNO);
  frame->dispatchCommand(104);
  EXPECT_EQ(fw::Application::quitRequests(), quits + 1);
}

// Adds an open database with two designs: 0 is "Staff", vertical, and 1 is "Visitors", horizontal.
class DatabaseDesignCommandsTest : public DesignCommandsTest {
 protected:
  void SetUp() override {
    // The base has to run first, because it supplies the frame whose database is filled here.
    DesignCommandsTest::SetUp();
    dbData& database = frame->database();
    database.descriptor().setOwnFile(dir.file("Staff.idc"));
    database.descriptor().setDesign(0, Card(kVerticalCreditCard));
    database.descriptor().setDesignName("Staff", 0);
    database.descriptor().setDesign(1, Card(kHorizontalCreditCard));
    database.descriptor().setDesignName("Visitors", 1);
    // Saved so that the descriptor exists on disk; a later save then has an older file to keep as
    // its backup.
    ASSERT_TRUE(database.descriptor().save());
  }
};

TEST_F(DatabaseDesignCommandsTest, ReviseLayoutOpensTheCurrentDesignOnceAndClosingTheDatabaseAsks) {
  // Picks the design that command 313 opens; its number and name appear in the caption.
  frame->database().descriptor().setCurrentTemplateNumber(1);
  frame->dispatchCommand(313);
  ASSERT_EQ(designWindows(*frame).size(), 1u);
  QPointer<DesignWindow> window = designWindows(*frame).front();
  EXPECT_EQ(window->caption(), "Redesign [1 - Visitors]");
  // A second window takes the front, so the next 313 has to find the redesign again. The count
  // stays at two: this template and the redesign.
  frame->dispatchCommand(110);
  frame->dispatchCommand(313);
  EXPECT_EQ(designWindows(*frame).size(), 2u) << "the open redesign comes to the front";
  EXPECT_EQ(frame->activeChild(), window.data());

  // Closing the database: the changed redesign asks. Cancel keeps the
  // window, no longer tied to the database.
  change(*window);
  responder.press(IDCANCEL);
  frame->database().closeDesignWindows();
  ASSERT_FALSE(window.isNull());
  EXPECT_EQ(responder.asked().back().templateId, 3982);
  // The kept window no longer counts as the window of design 1, and its caption falls back to the
  // name of its card type. Its changes survive, but as a design without a database.
  EXPECT_EQ(designWindowOf(*frame, 1), nullptr);
  EXPECT_EQ(window->databaseDesign(), nullptr);
  EXPECT_EQ(window->caption(), "Horizontal Credit Card");

  // Discard closes it.
  frame->dispatchCommand(313);
  // The window kept above is untied, so the command opens a new one for design 1, and that is the
  // one found here.
  QPointer<DesignWindow> again = designWindowOf(*frame, 1);
  ASSERT_FALSE(again.isNull());
  change(*again);
  // Discard is chosen by its radio button and then confirmed, so the answer needs both steps.
  responder.drive([](fw::Dialog& d) {
    fw::setChecked(&d, 103, true);
    fw::pressButton(&d, 1);
  });
  frame->database().closeDesignWindows();
  EXPECT_TRUE(again.isNull());
}

TEST_F(DatabaseDesignCommandsTest, CustomSizeCommandsAskTheSizeOfTheNewDesign) {
  // The design of the database is offered while its view is open.
  frame->setDatabaseView(new fw::MdiChild(frame.get(), "view"));
  // The states are worked out again after the view is set, since they depend on it and a disabled
  // command would not run.
  frame->updateCommandStates();
  // Both commands ask for the size in the same dialog. They differ in the result: the design from
  // 924 is added to the database, the one from 124 is not.
  for (int command : {124, 924}) {
    SCOPED_TRACE(command);
    responder.drive([](fw::Dialog& d) {
      fw::setControlText(&d, 102, "3.38");
      fw::setControlText(&d, 103, "2.13");
      fw::pressButton(&d, 1);
    });
    frame->dispatchCommand(command);
    ASSERT_FALSE(responder.asked().empty());
    EXPECT_EQ(responder.asked().back().templateId, 3024);
    ASSERT_FALSE(designWindows(*frame).empty());
    DesignWindow* window = designWindows(*frame).back();
    const Card& card = window->canvas()->card();
    EXPECT_EQ(card.cardType, kUserSizeBadge);
    // Sizes are held in hundredths of the typed unit: 3.38 by 2.13 becomes 338 by 213.
    EXPECT_EQ(card.size(), (StreamSize{338, 213}));
    EXPECT_EQ(std::pair(card.front->right, card.front->bottom), std::pair(338, 213)) << "the background covers the card";
    EXPECT_EQ(window->addsToDatabase(), command == 924);
  }
  EXPECT_EQ(responder.messages().size(), 0u) << "neither command is \"not available\" any more";
}

TEST_F(DatabaseDesignCommandsTest, ManageBadgeDesignsListsTheDesignsOfTheDatabase) {
  // Filled while the dialog is open and compared after it has closed, when the list widget may be
  // gone.
  std::vector<zString> lines;
  responder.drive([&lines](fw::Dialog& d) {
    auto* list = d.controlAs<QListWidget>(101);
    // If the list is missing, no lines are collected and the comparison below fails, where a null
    // pointer would crash the test.
    for (int i = 0; list && i < list->count(); ++i) lines.push_back(fw::fromQt(list->item(i)->text()));
    fw::pressButton(&d, 2);
  });
  frame->dispatchCommand(115);
  ASSERT_EQ(responder.asked().size(), 1u);
  EXPECT_EQ(responder.asked()[0].templateId, 3113);
  EXPECT_EQ(lines, (std::vector<zString>{" 0 - Staff", " 1 - Visitors"}));
}

TEST_F(DatabaseDesignCommandsTest, WithoutDesignNumbersInTheTableADesignIsAddedFromAFile) {
  // With two special columns the table has no column for a design number, so the badges cannot
  // choose among several designs and the command goes straight to the file dialog.
  frame->database().descriptor().setSpecialColumnCount(2);
  responder.choose(std::nullopt);
  frame->dispatchCommand(115);
  ASSERT_EQ(responder.asked().size(), 1u);
  EXPECT_EQ(responder.asked()[0].kind, "file-open") << "no design list";
  EXPECT_EQ(responder.asked()[0].message, "Badge Templates (*.ctm)");
}

TEST_F(DatabaseDesignCommandsTest, TheDossierDesignIsChosenSavedAndShownInTurn) {
  dbData& database = frame->database();
  database.descriptor().setCurrentTemplateNumber(1);
  const std::string backup = dir.file("Staff.bak");
  // Queues the choice of one line and OK, then runs the command. The row is captured by value,
  // because the inner function is called later, from within the dialog.
  const auto chooseLine = [this](int row) {
    responder.drive([row](fw::Dialog& d) {
      fw::selectRows(&d, 5002, {row});
      fw::pressButton(&d, 1);
    });
    frame->dispatchCommand(122);
  };

  // OK without a chosen line keeps the database without a dossier design.
  responder.press(1);
  frame->dispatchCommand(122);
  EXPECT_EQ(responder.asked().back().templateId, 3057);
  // -1 stands for no dossier design.
  EXPECT_EQ(database.descriptor().options().dossierDesign, -1);

  // A descriptor that cannot be written keeps the dossier design it had.
  {
    responder.press(IDOK);
    // Files cannot grow past 64 bytes while this object lives, so saving the descriptor fails. The
    // block ends its life before the next choice, which has to save normally.
    const FileSizeLimit tiny(64);
    chooseLine(0);
  }
  EXPECT_EQ(responder.messages().back().headerId, 25041) << "the write error";
  // The option goes back to its old value when the save fails, so memory and file still agree.
  EXPECT_EQ(database.descriptor().options().dossierDesign, -1);

  chooseLine(0);
  EXPECT_EQ(database.descriptor().options().dossierDesign, 0);
  EXPECT_TRUE(fs::exists(backup)) << "saved with its backup";
  frame->dispatchCommand(123);
  // The current template number is still 1, so index 0 can come only from the dossier design that
  // now overrides it.
  EXPECT_EQ(database.descriptor().currentDesignIndex(), 0) << "every badge in the dossier design";
  // A new dossier design while the display is on is shown at once.
  chooseLine(1);
  EXPECT_EQ(database.descriptor().options().dossierDesign, 1);
  // The override follows the new choice without command 123 being given again.
  EXPECT_EQ(database.descriptor().selectedDesign(), 1);
  frame->dispatchCommand(123);
  EXPECT_EQ(database.descriptor().selectedDesign(), -1) << "the badge's own design again";
  // With the override gone, the index comes from the current template number once more, which was
  // 1 all along.
  EXPECT_EQ(database.descriptor().currentDesignIndex(), 1);
  // The one message is the write error, so the successful choices and both switches passed without
  // a question.
  EXPECT_EQ(responder.messages().size(), 1u);
}

TEST_F(DatabaseDesignCommandsTest, DoubleSidedBadgesReachEveryDesignWindow) {
  // One window with a plain template and one with a database design, so the switch is tested on
  // both kinds.
  frame->dispatchCommand(110);
  frame->database().descriptor().setCurrentTemplateNumber(0);
  frame->dispatchCommand(313);
  frame->dispatchCommand(136);
  for (DesignWindow* window : designWindows(*frame)) {
    EXPECT_TRUE(window->doubleSided());
    // The suffix " (Front)" is eight characters long, counting the space.
    EXPECT_EQ(window->caption().substr(window->caption().size() - 8), " (Front)");
  }
  frame->dispatchCommand(135);
  // The redesign was opened last, so it is both the last in the list and the active window that
  // command 135 turns over.
  DesignWindow* active = designWindows(*frame).back();
  EXPECT_TRUE(active->backShown());
  EXPECT_EQ(active->canvas()->card().showBack, 1);
  // Sent while the back is showing, the case in which a single-sided badge would otherwise be left
  // on a side it no longer has.
  frame->dispatchCommand(136);
  EXPECT_FALSE(active->backShown()) << "single-sided returns to the front";
}

}  // namespace
