// Design windows on an offscreen frame: zoom, sides and captions, saving to
// template files, the close question and its answers, saving into the
// database, and the shared tool bars.
#include "windows/editor/DesignWindow.h"

#include "database/dbData.h"
#include "design/Card.h"
#include "windows/editor/CanvasServices.h"
#include "windows/editor/DesignCanvas.h"
#include "windows/editor/DesignToolBars.h"
#include "windows/editor/Rulers.h"
#include "foundation/Measure.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Responder.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Runs design windows on a frame with scripted answers in place of a user, and checks captions,
// files, menus, tool bars and stored designs. The host stands between window and test: it hands
// the window a database, a user level and canvas services, and records what the window reports
// back. A test makes a window, changes its card, queues the answers and only then gives the
// command or closes the window, since the dialogs run inside that call. The redesign tests add a
// saved descriptor with two designs and read its file anew to see what was really stored.
class TestHost : public DesignWindowHost {
 public:
  dbData* database = nullptr;
  int level = 2;  // supervisory
  bool view = false;
  float zoomShown = 0;
  bool reverseChecked = false, reverseEnabled = false;
  int refreshes = 0;
  std::vector<int32_t> revised;
  std::vector<DesignWindow*> gone;
  // Lets a test replace single canvas services. While it is empty, the services stay as the window
  // prepared them.
  std::function<void(CanvasServices&)> services;

  dbData* openDatabase() override { return database; }
  int userLevel() const override { return level; }
  bool databaseViewOpen() const override { return view; }
  void showZoom(float factor) override { zoomShown = factor; }
  void showPosition(double, double) override {}
  void clearPosition() override {}
  void clearStatusFields() override {}
  void setReverseSideState(bool checked, bool enabled) override {
    reverseChecked = checked;
    reverseEnabled = enabled;
  }
  void updateCommandStates() override {}
  int topBarHeight() const override { return 0; }
  void refreshView() override { ++refreshes; }
  // Keeps the design number of each logged revision, so a test can tell a completed overwrite from
  // one that failed and must log nothing.
  void logReviseTemplate(int32_t design) override { revised.push_back(design); }
  void designWindowGone(DesignWindow* window) override { gone.push_back(window); }
  void completeCanvasServices(CanvasServices& s) override {
    if (services) services(s);
  }
};

// The stored form of a design, for comparing two designs.
std::string designBytes(const Card& card, const TempDir& dir) {
  // The comparison file is written over on each call, so the result is a string and not the path.
  // Comparing stored bytes covers everything that the template format keeps of a card.
  const std::string path = dir.file("compare.ctm");
  EXPECT_TRUE(card.saveDesignFile(path));
  return readFileBytes(path);
}

class DesignWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.resize(1200, 900);
    frame.show();
  }
  void TearDown() override {
    // Windows report to the host when they are destroyed, and the host is declared after the frame
    // and so dies before it. Deleting the windows here keeps the host alive for that report. It
    // also brings the shared tool bars down, which the next test may expect to be absent.
    for (fw::MdiChild* child : frame.children()) delete child;
  }

  DesignWindow* newWindow(int32_t cardType, const zString* path = nullptr, int addToDatabase = 0) {
    // With a path, the design is read from that file and callers pass 0 as the card type; without
    // one, a new card of the given type is made.
    auto* window = new DesignWindow(&frame, host, cardType, path, 0, addToDatabase);
    window->activate();
    return window;
  }
  // A design changed by the user: one text rectangle more.
  static void change(DesignWindow& window) {
    Card& card = window.canvas()->card();
    auto* text = new DataRectangle(kKindText, StreamPoint{10, 20}, StreamPoint{110, 70}, 0, 10);
    card.addRectangle(text);
    // The flag is set by hand along with the rectangle, because closing asks about saving only
    // when the card counts as modified.
    card.modified = 1;
  }
  std::vector<fw::AskedItem> messagesSince(std::size_t before) const {
    // The responder keeps the messages of the whole test, so callers note the count before the
    // step they examine. The smaller of count and size is used as the start, which gives an empty
    // list instead of a range past the end.
    const auto all = responder.messages();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
  }

  TempDir dir;
  fw::ScriptedResponder responder;
  fw::MdiFrame frame{nullptr, 1200, 900};
  TestHost host;
};

TEST_F(DesignWindowTest, ZoomDoublesAndHalvesBetweenTheLimitsAndTheControlsFollow) {
  DesignWindow* window = newWindow(kHorizontalCreditCard);
  ASSERT_NE(window->canvas(), nullptr);
  // Sizes at zoom 1 are the base for the later comparisons, so they are taken before the first
  // command.
  const QSize normal = window->maximumTrackSize();
  const DisplaySize normalExtent = window->canvas()->cardExtent();

  // Each 130 doubles the zoom: 1, 2, 4, 8, 16. The fourth reaches the upper limit, so the menu
  // item and the button for 130 are both disabled.
  for (int i = 0; i < 4; ++i) window->onCommand(130);
  EXPECT_EQ(window->zoom(), 16.0f);
  EXPECT_EQ(host.zoomShown, 16.0f);
  EXPECT_FALSE(fw::isMenuItemEnabled(window->menu(), 130));
  EXPECT_TRUE(fw::isMenuItemEnabled(window->menu(), 131));
  ASSERT_NE(DesignWindow::editToolBar(), nullptr);
  EXPECT_FALSE(DesignWindow::editToolBar()->isButtonEnabled(130));
  // The extent at zoom 1 is in whole pixels, and a rounding error of up to one pixel there is
  // multiplied by 16; hence the tolerance.
  EXPECT_NEAR(window->canvas()->cardExtent().cx, 16 * normalExtent.cx, 16);
  // Only the card scales. Whatever surrounds it in the window keeps its size, so the window's
  // largest size grows by exactly as much as the card does.
  EXPECT_EQ(window->maximumTrackSize().width() - normal.width(),
            window->canvas()->cardExtent().cx - normalExtent.cx);

  // The layout count shows that a command without effect also does no layout work, which the zoom
  // value alone could not tell.
  const int layouts = window->layoutCount();
  window->onCommand(130);
  EXPECT_EQ(window->zoom(), 16.0f) << "a fifth zoom-in stays at 16";
  EXPECT_EQ(window->layoutCount(), layouts);
  EXPECT_FALSE(DesignWindow::editToolBar()->isButtonEnabled(130));

  window->onCommand(132);
  EXPECT_EQ(window->zoom(), 1.0f);
  EXPECT_EQ(window->maximumTrackSize(), normal);
  const int atNormal = window->layoutCount();
  window->onCommand(132);
  EXPECT_EQ(window->layoutCount(), atNormal) << "zoom normal at 1 lays nothing out";

  // Four halvings lead from 1 to 0.0625 (0.5, 0.25, 0.125, 0.0625); the fifth must leave it there.
  for (int i = 0; i < 5; ++i) window->onCommand(131);
  EXPECT_EQ(window->zoom(), 0.0625f);
  EXPECT_FALSE(fw::isMenuItemEnabled(window->menu(), 131));
  EXPECT_FALSE(DesignWindow::editToolBar()->isButtonEnabled(131));
  EXPECT_TRUE(DesignWindow::editToolBar()->isButtonEnabled(130));
}

TEST_F(DesignWindowTest, ResizingByTheBorderHasNoLastingEffect) {
  DesignWindow* window = newWindow(kVerticalCreditCard);
  const QSize laidOut = window->subWindow()->size();
  window->subWindow()->move(50, 40);
  // The window puts itself back during the move and resize, with no further call: size as laid
  // out, position at the frame's origin.
  window->subWindow()->resize(laidOut.width() - 60, laidOut.height() - 80);
  EXPECT_EQ(window->subWindow()->size(), laidOut);
  EXPECT_EQ(window->subWindow()->pos(), QPoint(0, 0));
}

TEST_F(DesignWindowTest, CaptionsNameTheDesignAndTheSideShown) {
  DesignWindow* fresh = newWindow(kVerticalCreditCard);
  EXPECT_EQ(fresh->caption(), "Vertical Credit Card");

  dbData database;
  // The number 3 is used with no designs before it, so the caption can only get its 3 from the
  // design's own index.
  database.descriptor().setDesign(3, Card(kHorizontalCreditCard));
  database.descriptor().setDesignName("Visitors", 3);
  host.database = &database;
  Card& design = *database.descriptor().designByIndex(3);
  // The two last arguments open the redesign as a double-sided card with its back in view, which
  // the caption and the host's reverse side state then confirm.
  auto* redesign = new DesignWindow(&frame, host, design, 3, 0, 1, 1);
  EXPECT_EQ(redesign->databaseDesign(), &design);
  EXPECT_EQ(redesign->designIndex(), 3);
  EXPECT_EQ(redesign->caption(), "Redesign [3 - Visitors] (Back)");
  EXPECT_EQ(redesign->canvas()->card().showBack, 1);
  EXPECT_TRUE(host.reverseChecked);
  EXPECT_TRUE(host.reverseEnabled);

  redesign->flipSide();
  // The caption is read only after refreshSide, which brings it in line with the side and the
  // number of sides set before.
  redesign->refreshSide();
  EXPECT_EQ(redesign->caption(), "Redesign [3 - Visitors] (Front)");
  // Turned to the back again on purpose: had the front been showing, the check that a single-sided
  // card returns to the front would prove nothing.
  redesign->flipSide();
  redesign->setDoubleSided(0);
  redesign->refreshSide();
  EXPECT_EQ(redesign->caption(), "Redesign [3 - Visitors]");
  EXPECT_EQ(redesign->canvas()->card().showBack, 0) << "single-sided returns to the front";
  EXPECT_FALSE(host.reverseEnabled);

  delete redesign;
  ASSERT_FALSE(host.gone.empty());
  EXPECT_EQ(host.gone.back(), redesign) << "the host forgets the window";
}

TEST_F(DesignWindowTest, ExportAsWritesATemplateThatReadsBackEqual) {
  DesignWindow* window = newWindow(kHorizontalCreditCard);
  change(*window);
  const std::string path = dir.file("a.ctm");
  // The path is queued before the command, because the file question is asked and answered while
  // command 108 runs.
  responder.choose(zString(path));
  window->onCommand(108);

  ASSERT_TRUE(fs::exists(path));
  std::unique_ptr<Card> read(Card::loadDesignFile(path));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->rectangles.size(), 1u);
  EXPECT_EQ(read->rectangles[0]->left, 10);
  EXPECT_EQ(read->rectangles[0]->bottom, 70);
  EXPECT_EQ(read->cardType, kHorizontalCreditCard);
  // The fields above are samples; the stored bytes compare the whole design that was read with the
  // one still in the window.
  EXPECT_EQ(designBytes(*read, dir), designBytes(window->canvas()->card(), dir));
  EXPECT_EQ(window->caption(), "a.ctm");
  EXPECT_EQ(window->canvas()->card().modified, 0);
  // Item 103 becomes available once the window has a template file. A new design without one has
  // it disabled, as the next test shows.
  EXPECT_TRUE(fw::isMenuItemEnabled(window->menu(), 103));
  EXPECT_EQ(window->templateFile().fullPath(), path);
}

TEST_F(DesignWindowTest, AFailedOrCancelledExportChangesNothingAndAFailureIsReported) {
  DesignWindow* window = newWindow(kVerticalCreditCard);
  change(*window);

  // An empty choice is a cancelled file question. The window must keep no file name and the card
  // must stay modified.
  responder.choose(std::nullopt);
  window->onCommand(108);
  EXPECT_TRUE(window->templateFile().name().empty());
  EXPECT_FALSE(fw::isMenuItemEnabled(window->menu(), 103));
  EXPECT_EQ(window->canvas()->card().modified, 1);

  // The folder "missing" does not exist, so the write fails after a path was chosen. The press
  // answers the error message, and exportDesignAs returns 1 for the failure where a success gives
  // 0.
  const std::string unwritable = dir.file("missing/b.ctm");
  responder.choose(zString(unwritable)).press(1);
  const std::size_t before = responder.messages().size();
  EXPECT_EQ(window->exportDesignAs(), 1);
  const auto shown = messagesSince(before);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].headerId, 26013);
  EXPECT_EQ(window->canvas()->card().modified, 1) << "closing must still ask";
  EXPECT_EQ(window->caption(), "Vertical Credit Card");
}

TEST_F(DesignWindowTest, AnExistingTemplateIsOverwrittenOnlyBySupervisorsWhoSayYes) {
  const std::string path = dir.file("kept.ctm");
  std::ofstream(path) << "old";
  struct Case {
    int level;
    int answer;  // 0: no question
    bool written;
    int messageId;
  };
  // Level 1 is refused without a question, level 2 is asked and says no, level 3 is asked and says
  // yes. The writing case has to come last, since the cases before it expect the file to hold
  // "old".
  for (const Case& c : {Case{1, 0, false, 25017}, Case{2, IDNO, false, 25104}, Case{3, IDYES, true, 25104}}) {
    SCOPED_TRACE(c.level);
    host.level = c.level;
    DesignWindow* window = newWindow(kVerticalCreditCard);
    change(*window);
    // The refusal at level 1 is a message too and needs an answer, so 1 is pressed where the case
    // has no answer of its own.
    responder.choose(zString(path)).press(c.answer ? c.answer : 1);
    const std::size_t before = responder.messages().size();
    EXPECT_EQ(window->exportDesignAs(), c.written ? 0 : 1);
    const auto shown = messagesSince(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].messageId, c.messageId);
    EXPECT_EQ(readFileBytes(path) == "old", !c.written);
    delete window;
  }
}

TEST_F(DesignWindowTest, ClosingAChangedTemplateAsksAndEachAnswerDoesWhatItSays) {
  const std::string path = dir.file("a.ctm");
  ASSERT_TRUE(Card(kVerticalCreditCard).saveDesignFile(path));
  const std::string original = readFileBytes(path);
  struct Case {
    int answer;
    bool closes;
    bool saved;
  };
  for (const Case& c : {Case{IDYES, true, true}, Case{IDNO, true, false}, Case{IDCANCEL, false, false}}) {
    SCOPED_TRACE(c.answer);
    // The file is written anew for each case because the Yes case leaves the changed design in it,
    // which would spoil the comparison with the original bytes.
    ASSERT_TRUE(Card(kVerticalCreditCard).saveDesignFile(path));
    zString file = path;
    QPointer<DesignWindow> window = newWindow(0, &file);
    ASSERT_NE(window->canvas(), nullptr);
    change(*window);
    responder.press(c.answer);
    const std::size_t before = responder.messages().size();
    EXPECT_EQ(window->closeWindow(), c.closes);
    const auto shown = messagesSince(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "a.ctm has changed, do you wish to save it?");
    EXPECT_EQ(shown[0].style, 35);
    EXPECT_EQ(shown[0].helpId, 10027);
    // A close that succeeds deletes the window before closeWindow returns. The QPointer turns null
    // then, so the window can be tested without touching a deleted object.
    EXPECT_EQ(window.isNull(), c.closes);
    EXPECT_EQ(readFileBytes(path) != original, c.saved);
    // After Cancel the window is still open with its change, and it is removed before the next use
    // of the same file.
    if (window) delete window.data();
  }
  // An unchanged design closes without a question.
  zString file = path;
  DesignWindow* unchanged = newWindow(0, &file);
  const std::size_t before = responder.messages().size();
  EXPECT_TRUE(unchanged->closeWindow());
  EXPECT_TRUE(messagesSince(before).empty());
}

TEST_F(DesignWindowTest, ANewDesignAsksAboutThisBadgeDesignAndYesRunsExportAs) {
  QPointer<DesignWindow> window = newWindow(kVerticalCr100Card);
  change(*window);
  const std::string path = dir.file("new.ctm");
  // This design has no template file yet, so Yes leads on to the choice of a path, and both
  // answers are queued in that order.
  responder.press(IDYES).choose(zString(path));
  const std::size_t before = responder.messages().size();
  EXPECT_TRUE(window->closeWindow());
  const auto shown = messagesSince(before);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message, "This badge design has changed, do you wish to save it?");
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(window.isNull());
}

TEST_F(DesignWindowTest, AnUnreadableTemplateGivesAWindowWithoutCanvas) {
  const std::string whole = dir.file("whole.ctm");
  ASSERT_TRUE(Card(kVerticalCreditCard).saveDesignFile(whole));
  const std::string bytes = readFileBytes(whole);
  const std::string path = dir.file("broken.ctm");
  // Half of a valid file gives a template that starts correctly and ends too early, so reading
  // fails partway and not at the first bytes.
  std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  responder.press(1);
  zString file = path;
  auto* window = new DesignWindow(&frame, host, 0, &file, 0, 0);
  EXPECT_EQ(window->canvas(), nullptr);
  // The responder is new for each test, so the total count suffices here and no earlier count has
  // to be subtracted.
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].headerId, 26012);
  // Every operation of such a window does nothing.
  EXPECT_EQ(window->onCommand(130), 1);
  EXPECT_EQ(window->zoom(), 1.0f);
  EXPECT_FALSE(window->notReady());
  delete window;
}

TEST_F(DesignWindowTest, TheSharedToolBarsLiveWhileADesignWindowIsOpen) {
  // The bars are shared by all design windows and counted with them: the first window brings them
  // up, and only deleting the last one takes them down. Starting from null relies on earlier tests
  // having removed their windows.
  EXPECT_EQ(DesignWindow::editToolBar(), nullptr);
  DesignWindow* first = newWindow(kVerticalCreditCard);
  DesignWindow* second = newWindow(kHorizontalCreditCard);
  ASSERT_NE(DesignWindow::editToolBar(), nullptr);
  ASSERT_NE(DesignWindow::toolPalette(), nullptr);
  EXPECT_EQ(DesignWindow::openWindows(), 2);
  delete first;
  EXPECT_NE(DesignWindow::editToolBar(), nullptr);
  delete second;
  EXPECT_EQ(DesignWindow::editToolBar(), nullptr);
  EXPECT_EQ(DesignWindow::toolPalette(), nullptr);
  EXPECT_EQ(host.gone.size(), 2u);
}

// The shared edit bar serves the active window: its zoom buttons follow
// that window's zoom and its commands reach that window's canvas.
TEST_F(DesignWindowTest, ActivationHandsTheSharedBarsToTheActiveWindow) {
  DesignWindow* zoomed = newWindow(kVerticalCreditCard);
  // One window is brought to the limit of 16 so that the state of button 130 differs between the
  // two windows and shows which one the bar is following.
  for (int i = 0; i < 4; ++i) zoomed->onCommand(130);
  DesignWindow* plain = newWindow(kHorizontalCreditCard);
  EditToolBar* bar = DesignWindow::editToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isButtonEnabled(130));
  EXPECT_EQ(host.zoomShown, 1.0f);

  zoomed->activate();
  EXPECT_FALSE(bar->isButtonEnabled(130));
  EXPECT_EQ(host.zoomShown, 16.0f);
  // The click halves the zoom of the active window from 16 to 8, and the other window stays at 1.
  bar->clickButton(131);
  EXPECT_EQ(zoomed->zoom(), 8.0f);
  EXPECT_EQ(plain->zoom(), 1.0f);

  plain->activate();
  EXPECT_EQ(host.zoomShown, 1.0f);
  EXPECT_TRUE(bar->isButtonEnabled(130));
  EXPECT_TRUE(bar->hasCanvasHandler());
}

// The background's parameters widen a 338 x 213 card to 400: the content
// moves right by half the growth and is centred vertically, the card
// becomes a custom-size card and the window lays itself out again.
TEST_F(DesignWindowTest, EnlargingTheBackgroundShiftsTheContentAndMakesACustomSizeCard) {
  // Set before the window is made, so that it is in place when the window has its canvas services
  // completed. It stands in for the parameter dialog: only the background is widened, and false
  // reports that nothing was changed.
  host.services = [](CanvasServices& s) {
    s.editParameters = [](DataRectangle& rect, const cRect&, bool background, int) {
      if (!background) return false;
      rect.right = rect.left + 400;
      return true;
    };
  };
  DesignWindow* window = newWindow(kHorizontalCreditCard);
  Card& card = window->canvas()->card();
  ASSERT_EQ(card.size().width, 338);
  change(*window);  // text at (10, 20)-(110, 70)
  const QSize before = window->maximumTrackSize();
  const DisplaySize extentBefore = window->canvas()->cardExtent();

  window->canvas()->command(2506);

  ASSERT_EQ(card.rectangles.size(), 1u);
  const DataRectangle& text = *card.rectangles[0];
  // The card grows by 400 - 338 = 62, and half of that is 31: left goes from 10 to 41 and right
  // from 110 to 141.
  EXPECT_EQ(text.left, 41);
  EXPECT_EQ(text.right, 141);
  // The text is 50 high, so the division gives 81 after dropping the half. The old top of 20 plays
  // no part in it.
  EXPECT_EQ(text.top, (213 - 50) / 2);
  EXPECT_EQ(card.cardType, kUserSizeBadge);
  EXPECT_EQ(card.size().width, 400);
  EXPECT_EQ(card.size().height, 213);
  EXPECT_EQ(card.back->right - card.back->left, 400);
  const DisplaySize extentAfter = window->canvas()->cardExtent();
  EXPECT_GT(extentAfter.cx, extentBefore.cx);
  EXPECT_EQ(window->maximumTrackSize().width() - before.width(), extentAfter.cx - extentBefore.cx);
}

// Snap (128) and Set Snap (129) over the rulers of the window, with the
// settings in memory: 128 is there only while a step is set and carries a
// check mark exactly while snapping is on; Set Snap switches snapping on for
// new steps and off when both are 0; Cancel writes nothing.
TEST_F(DesignWindowTest, SnapAndSetSnapFollowTheGridSteps) {
  std::map<std::string, zString> ini;
  host.services = [&ini](CanvasServices& s) {
    // Reading looks the key up with contains first, because indexing a missing key would insert it
    // and the later comparison of whole maps would see a difference.
    s.makeSnapControl = snapControlMaker(
        {[&ini](const char* key, const char* value) { return ini.contains(key) ? ini[key] : zString(value); },
         [&ini](const char* key, const zString& value) { ini[key] = value; }});
  };
  const auto setSteps = [this](const char* horizontal, const char* vertical) {
    // This only queues the input; the dialog appears when command 129 runs, so setSteps has to
    // come before it.
    responder.drive([=](fw::Dialog& dialog) {
      EXPECT_EQ(dialog.templateId(), 3071);
      EXPECT_EQ(dialog.focusWidget(), dialog.control(101));
      fw::setControlText(&dialog, 101, horizontal);
      fw::setControlText(&dialog, 102, vertical);
      fw::pressButton(&dialog, 1);
    });
  };
  // The stored status says on while no step is stored, to show that the status alone does not
  // switch snapping on.
  ini["Status"] = "ON";
  DesignWindow* window = newWindow(kHorizontalCreditCard);
  QWidget* menu = window->menu();
  EXPECT_TRUE(fw::isMenuItemEnabled(menu, 129));
  EXPECT_FALSE(fw::isMenuItemEnabled(menu, 128)) << "no step set";
  EXPECT_FALSE(window->canvas()->snapOn()) << "\"ON\" without a step";
  auto* snap = static_cast<RulerSnapControl*>(window->canvas()->snapControl());
  ASSERT_NE(snap, nullptr);
  for (Ruler* ruler : {snap->horizontalRuler(), snap->verticalRuler()}) {
    EXPECT_TRUE(ruler->isVisible());
    EXPECT_EQ(ruler->size(), ruler->parentWidget()->size()) << "a ruler fills its strip";
  }

  setSteps("0.25", "0");
  window->onCommand(129);
  EXPECT_EQ(ini["XINCH"], "0.250000");
  EXPECT_EQ(ini["YINCH"], "0.000000");
  EXPECT_EQ(ini["Status"], "ON");
  EXPECT_TRUE(fw::isMenuItemEnabled(menu, 128));
  EXPECT_TRUE(fw::isMenuItemChecked(menu, 128));
  EXPECT_EQ(snap->snapX(137), 125);

  // Switching off changes the status and lets 137 through unaltered, but the steps remain, so the
  // second 128 can switch on again without the dialog.
  window->onCommand(128);
  EXPECT_EQ(ini["Status"], "OFF");
  EXPECT_FALSE(fw::isMenuItemChecked(menu, 128));
  EXPECT_EQ(snap->snapX(137), 137);
  window->onCommand(128);
  EXPECT_EQ(ini["Status"], "ON");

  // A copy of all settings is compared after Cancel, so a write to any key would be noticed, not
  // just one to the edited step.
  const auto before = ini;
  responder.drive([](fw::Dialog& dialog) {
    fw::setControlText(&dialog, 101, "0.5");
    fw::pressButton(&dialog, 2);
  });
  window->onCommand(129);
  EXPECT_EQ(ini, before) << "Cancel writes nothing";
  EXPECT_EQ(snap->snapX(137), 125) << "and keeps the steps";

  setSteps("0", "0");
  window->onCommand(129);
  EXPECT_EQ(ini["Status"], "OFF");
  EXPECT_FALSE(fw::isMenuItemEnabled(menu, 128));
  EXPECT_FALSE(fw::isMenuItemChecked(menu, 128));

  // Metric: the edits show millimetres and the millimetre keys are written.
  setMetricFlag(1);
  // Written with two decimals on purpose. A value stored by the dialog has six, so finding "0.25"
  // unchanged later proves that the inch key was not rewritten.
  ini["XINCH"] = "0.25";
  ini["XMM"] = "10";
  DesignWindow* metric = newWindow(kHorizontalCreditCard);
  responder.drive([](fw::Dialog& dialog) {
    EXPECT_NE(fw::controlText(&dialog, 101).find("10"), zString::npos);
    fw::setControlText(&dialog, 102, "5");
    fw::pressButton(&dialog, 1);
  });
  metric->onCommand(129);
  // The flag is not part of the window and would carry over into later tests, so it is put back as
  // soon as the command has run.
  setMetricFlag(0);
  EXPECT_EQ(ini["YMM"], "5.000000");
  // Only the vertical step was edited, yet the horizontal one changes from "10" to "10.000000":
  // accepting the dialog writes both steps.
  EXPECT_EQ(ini["XMM"], "10.000000");
  EXPECT_EQ(ini["XINCH"], "0.25") << "the inch keys stay";
  EXPECT_EQ(ini["Status"], "ON");
  EXPECT_TRUE(responder.allUsed());
}

// A redesign of the database: the Save Badge Design Changes choices.
class RedesignTest : public DesignWindowTest {
 protected:
  void SetUp() override {
    // The base set-up shows the frame first. The descriptor then gets its file name before save,
    // which needs it, and two named designs, so that a change to one can be told from a change to
    // the other.
    DesignWindowTest::SetUp();
    database.descriptor().setOwnFile(dir.file("Staff.idc"));
    database.descriptor().setDesign(0, Card(kVerticalCreditCard));
    database.descriptor().setDesignName("Staff", 0);
    database.descriptor().setDesign(1, Card(kHorizontalCreditCard));
    database.descriptor().setDesignName("Visitors", 1);
    ASSERT_TRUE(database.descriptor().save());
    host.database = &database;
  }
  DesignWindow* redesign(int32_t n) {
    auto* window = new DesignWindow(&frame, host, *database.descriptor().designByIndex(n), n, 0, 0, 0);
    window->activate();
    return window;
  }
  // The saved descriptor's body read anew (no data source behind it).
  std::unique_ptr<dbData> reopened() {
    auto read = std::make_unique<dbData>();
    // The design is read through a separate object, so only what reached the file counts.
    EXPECT_TRUE(read->descriptor().readFile(database.descriptor().ownFile()));
    EXPECT_EQ(read->descriptor().fileVersion(), BadgeDescriptor::kVersion);
    return read;
  }

  dbData database;
};

TEST_F(RedesignTest, OverwriteReplacesTheDesignAndSavesTheDatabaseWithABackup) {
  QPointer<DesignWindow> window = redesign(1);
  change(*window);
  const std::string edited = designBytes(window->canvas()->card(), dir);
  // The dialog is accepted as it opens: 102, the overwrite choice, is already checked. Box 105 is
  // disabled, as there is no record that could take the design.
  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(d.templateId(), 3982);
    EXPECT_TRUE(fw::isChecked(&d, 102));
    EXPECT_FALSE(fw::isControlEnabled(&d, 105));
    fw::pressButton(&d, 1);
  });
  EXPECT_TRUE(window->closeWindow());
  EXPECT_TRUE(window.isNull());
  // The set-up has already saved the descriptor once, so this second save finds an earlier file to
  // keep as the backup.
  EXPECT_TRUE(fs::exists(dir.file("Staff.bak")));
  std::unique_ptr<dbData> read = reopened();
  ASSERT_NE(read->descriptor().designByIndex(1), nullptr);
  EXPECT_EQ(designBytes(*read->descriptor().designByIndex(1), dir), edited);
  EXPECT_EQ(host.revised, std::vector<int32_t>{1});
}

TEST_F(RedesignTest, AddAsNewStoresANamedDesignAndKeepsTheOriginal) {
  QPointer<DesignWindow> window = redesign(1);
  const std::string original = designBytes(*database.descriptor().designByIndex(1), dir);
  change(*window);
  const std::string edited = designBytes(window->canvas()->card(), dir);
  // The two steps answer two dialogs in turn: choosing 104 and accepting brings up the one for the
  // name. Designs 0 and 1 are taken, so the new design is stored as 2.
  responder
      .drive([](fw::Dialog& d) {
        fw::setChecked(&d, 104, true);
        EXPECT_FALSE(fw::isControlEnabled(&d, 105)) << "no records: the badge cannot take it";
        fw::pressButton(&d, 1);
      })
      .drive([](fw::Dialog& d) {
        EXPECT_EQ(d.templateId(), 3052);
        fw::setControlText(&d, 107, "Contractors");
        fw::pressButton(&d, 1);
      });
  EXPECT_TRUE(window->closeWindow());
  std::unique_ptr<dbData> read = reopened();
  ASSERT_NE(read->descriptor().designName(2), nullptr);
  EXPECT_EQ(*read->descriptor().designName(2), "Contractors");
  EXPECT_EQ(designBytes(*read->descriptor().designByIndex(2), dir), edited);
  EXPECT_EQ(designBytes(*read->descriptor().designByIndex(1), dir), original);
}

TEST_F(RedesignTest, DiscardAndCancelSaveNothing) {
  const std::string saved = readFileBytes(database.descriptor().ownFile());
  QPointer<DesignWindow> window = redesign(0);
  change(*window);
  // Cancel is tried first on the same window, since it must leave both the window and the change
  // in place for the discard that follows.
  responder.press(2);
  EXPECT_FALSE(window->closeWindow()) << "Cancel keeps the window";
  ASSERT_FALSE(window.isNull());
  responder.drive([](fw::Dialog& d) {
    fw::setChecked(&d, 103, true);
    fw::pressButton(&d, 1);
  });
  EXPECT_TRUE(window->closeWindow());
  EXPECT_EQ(readFileBytes(database.descriptor().ownFile()), saved);
  // The window edits its own copy of the card: the rectangle added there never reached the design
  // held by the database.
  EXPECT_EQ(database.descriptor().designByIndex(0)->rectangles.size(), 0u);
}

TEST_F(RedesignTest, ExportingARedesignLeavesItChangedAndAFailedSaveKeepsTheWindow) {
  QPointer<DesignWindow> window = redesign(0);
  change(*window);
  responder.choose(zString(dir.file("copy.ctm")));
  EXPECT_EQ(window->exportDesignAs(), 0);
  // In a window on a template file, exporting clears the flag. Here the design belongs to the
  // database, so closing must still offer to save it.
  EXPECT_EQ(window->canvas()->card().modified, 1) << "exporting does not save the design where it belongs";

  // The database's file cannot be written: the user is told and the
  // changes stay for another try.
  database.descriptor().setOwnFile(dir.file("missing/Staff.idc"));
  responder.press(1).press(1);  // Overwrite, then the write error
  EXPECT_FALSE(window->closeWindow());
  ASSERT_FALSE(window.isNull());
  EXPECT_EQ(window->canvas()->card().modified, 1);
  // A revision is logged only for a save that succeeded, so the failed write leaves the list
  // empty.
  EXPECT_TRUE(host.revised.empty());
}

TEST_F(RedesignTest, AddAsNewNeverStoresADesignWithoutAName) {
  const std::string saved = readFileBytes(database.descriptor().ownFile());
  QPointer<DesignWindow> window = redesign(1);
  change(*window);
  responder
      .drive([](fw::Dialog& d) {
        fw::setChecked(&d, 104, true);
        fw::pressButton(&d, 1);
      })
      .drive([](fw::Dialog& d) {
        fw::setControlText(&d, 107, "  ");
        fw::pressButton(&d, 1);  // grayed for a blank name
      });
  // With nothing but blanks as the name, the press on the disabled button accepts nothing. The
  // close is refused, and neither the database in memory nor its file gains a design.
  EXPECT_FALSE(window->closeWindow());
  EXPECT_FALSE(window.isNull()) << "the window keeps the design";
  EXPECT_EQ(database.descriptor().designByIndex(2), nullptr);
  EXPECT_EQ(readFileBytes(database.descriptor().ownFile()), saved);
}

}  // namespace
