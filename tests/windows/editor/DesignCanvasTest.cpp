/*
 * Drives a design canvas with synthetic mouse, key and tool bar input and checks the rectangles on
 * its card, the selection, the outlines and the drawn image. Most tests first set callbacks in the
 * shared services, then make the canvas, add rectangles directly to its card and send gestures to
 * its viewport. Copy, delete and paste meet in one clipboard file inside the test's own folder, so
 * its bytes can be compared or replaced. The tool bars stand alone and reach the canvas through
 * the handlers it attaches.
 */
#include "windows/editor/DesignCanvas.h"
#include "windows/editor/DesignToolBars.h"
#include "windows/editor/RectangleClipboard.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"
#include "tests/design/RectangleBytes.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// A plain value for four edges, so that expected positions can be written as lists and compared
// whole. Right and bottom are coordinates, not sizes: {10, 20, 60, 40} is 50 wide and 20 high.
struct Box {
  int32_t left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

Box boxOf(const cRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Lets a failed comparison print the edges; it stands in the namespace of Box, where the test
// library's lookup finds it.
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

// A canvas of a horizontal credit card (338 x 213 units) at 100 pixels per
// inch, so that a pixel is a design unit at full size; the clipboard file
// goes to a folder of the test.
class CanvasTest : public ::testing::Test {
 protected:
  CanvasTest() {
    // Set before any canvas exists, because the canvas places its clipboard file below this
    // folder; otherwise the tests would use the user's own.
    env.set("XDG_RUNTIME_DIR", dir.path().string());
    services.dpi = 100;
    services.editBar = &editBar;
    services.palette = &palette;
  }

  // Callbacks in services have to be set before this call, which hands them to the canvas. A
  // second call builds the new canvas before the old one is destroyed, and attaches the tool bars
  // only after that.
  DesignCanvas& makeCanvas(int32_t cardType = kHorizontalCreditCard) {
    canvas = std::make_unique<DesignCanvas>(nullptr, cardType, 0, services);
    canvas->resize(420, 260);
    canvas->show();
    canvas->attachToolBarHandlers();
    return *canvas;
  }

  // Appends a rectangle, so it lies on top of the earlier ones, and repaints because the card was
  // changed behind the canvas's back. The card keeps the rectangle; the reference is good only
  // until it is removed or the canvas is replaced.
  DataRectangle& add(int32_t kind, Box b) {
    auto* r = new DataRectangle(kind, StreamPoint{b.left, b.top}, StreamPoint{b.right, b.bottom}, 0, 10);
    canvas->card().addRectangle(r);
    canvas->repaintAll();
    return *r;
  }

  void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* view = canvas->viewport();
    const QPointF local(x, y);
    // Follows Qt's rules for the two button values: a press names its button and counts it as
    // held, a release names it but no longer holds it, and a move names none while the button
    // stays held. Without the held button a move would not look like a drag.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, local, view->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                      modifiers);
    QApplication::sendEvent(view, &event);
  }
  void press(int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, modifiers);
  }
  void moveTo(int x, int y) { mouse(QEvent::MouseMove, x, y); }
  void release(int x, int y) { mouse(QEvent::MouseButtonRelease, x, y); }
  // Presses at the start, moves through each point and releases at the last one. The points
  // between matter: a gesture may depend on where the mouse was before it left the card.
  void drag(QPoint from, const std::vector<QPoint>& path) {
    press(from.x(), from.y());
    QPoint last = from;
    for (QPoint p : path) moveTo((last = p).x(), p.y());
    release(last.x(), last.y());
  }
  // Keys go to the canvas itself, whereas mouse events go to its viewport.
  void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
    QApplication::sendEvent(canvas.get(), &event);
  }

  std::string clipboard() const { return dir.file("vellacard/____RECT.TMP"); }

  TempDir dir;
  ScopedEnv env;
  EditToolBar editBar{nullptr};
  ToolPalette palette{nullptr};
  CanvasServices services;
  // Declared last and so destroyed first, while the tool bars it is attached to and the folder
  // with its clipboard file still exist.
  std::unique_ptr<DesignCanvas> canvas;
};

// ---- gestures --------------------------------------------------------------

TEST_F(CanvasTest, GesturesMoveAndResizeWithinTheirLimits) {
  struct Case {
    const char* gesture;
    QPoint from;
    std::vector<QPoint> path;
    Box result;
  };
  // Each row starts from {100, 50, 200, 100} on the 338 x 213 card. A move to x = 300 asks for 150
  // more, but the left edge stops at 338 - 100 = 238. At x = 400 the mouse is off the card, so the
  // outline stays at the last good shift of 10. An edge pulled past its opposite stops 2 units
  // short: 200 - 2 = 198.
  const Case cases[] = {
      {"move", {150, 75}, {{160, 80}}, {110, 55, 210, 105}},
      {"top edge", {150, 50}, {{150, 30}}, {100, 30, 200, 100}},
      {"top-right corner", {200, 50}, {{210, 45}}, {100, 45, 210, 100}},
      {"right edge", {200, 75}, {{230, 75}}, {100, 50, 230, 100}},
      {"bottom-right corner", {200, 100}, {{220, 130}}, {100, 50, 220, 130}},
      {"bottom edge", {150, 100}, {{150, 120}}, {100, 50, 200, 120}},
      {"bottom-left corner", {100, 100}, {{95, 110}}, {95, 50, 200, 110}},
      {"left edge", {100, 75}, {{90, 75}}, {90, 50, 200, 100}},
      {"top-left corner", {100, 50}, {{90, 40}}, {90, 40, 200, 100}},
      {"left edge past the right edge stops at right - 2", {100, 75}, {{250, 75}}, {198, 50, 200, 100}},
      {"bottom edge above the top leaves a height of 2", {150, 100}, {{150, 20}}, {100, 50, 200, 52}},
      {"top edge below the bottom stops at bottom - 2", {150, 50}, {{150, 200}}, {100, 98, 200, 100}},
      {"move beyond the card's right edge stops at it", {150, 75}, {{300, 75}}, {238, 50, 338, 100}},
      {"move beyond the card's top-left stops at it", {150, 75}, {{20, 10}}, {0, 0, 100, 50}},
      {"the mouse outside the card freezes the outline", {150, 75}, {{160, 75}, {400, 75}}, {110, 50, 210, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gesture);
    // A new canvas for each row, so that no rectangle, selection or modified mark of the last
    // gesture is carried over.
    makeCanvas();
    DataRectangle& r = add(kKindText, {100, 50, 200, 100});
    drag(c.from, c.path);
    EXPECT_EQ(boxOf(r), c.result);
    EXPECT_EQ(canvas->trackedRectangles().size(), 1u);
    EXPECT_EQ(boxOf(canvas->trackedRectangles().front()), c.result);
    EXPECT_EQ(canvas->card().modified, 1);
    EXPECT_FALSE(canvas->dragging());
  }
}

TEST_F(CanvasTest, DividersOfALineShapeMoveAlongTheirOwnAxisOnly) {
  bool active = false;
  // Reads the variable each time it is asked, so the same canvas can be tried first as inactive
  // and then as active.
  services.isActive = [&] { return active; };
  makeCanvas();
  DataRectangle& grid = add(kKindShape, {100, 50, 200, 150});
  grid.shape = 8;
  // Dividers are offsets from the rectangle's own left and top: column 40 is drawn at x = 140 and
  // row 30 at y = 80, which is where the drags below take hold.
  grid.columnCount = 1, grid.columns[0] = 40;
  grid.rowCount = 1, grid.rows[0] = 30;
  drag({140, 100}, {{160, 120}});
  EXPECT_TRUE(canvas->selection().empty()) << "the window is not the active one";

  active = true;
  // The mouse moves 20 both ways, but the column takes only the sideways part, 40 + 20 = 60. The
  // later drag on the row takes only the 15 downwards, 30 + 15 = 45.
  drag({140, 100}, {{160, 120}});
  EXPECT_EQ(grid.columns.at(0), 60);
  EXPECT_EQ(grid.rows.at(0), 30);
  drag({120, 80}, {{130, 95}});
  EXPECT_EQ(grid.rows.at(0), 45);
  EXPECT_EQ(grid.columns.at(0), 60);
  // Taking hold of a divider inside the rectangle must not move the rectangle.
  EXPECT_EQ(boxOf(grid), (Box{100, 50, 200, 150}));
}

// Rulers with a horizontal step of 0.25 inch and no vertical step.
class QuarterInchSnap : public SnapControl {
 public:
  StreamPoint mousePoint(DisplayPoint p) override { return {p.x, p.y}; }  // 100 dpi, full size
  void scrolled(int32_t, int32_t) override {}
  // Whole-number division drops the remainder, so a position goes back to the multiple of 25
  // before it: 262 gives 250, and 125 stays.
  int32_t snapX(int32_t x) const override { return x / 25 * 25; }
  int32_t snapY(int32_t y) const override { return y; }
  void toggleSnap() override {}
  void setSnap() override {}
  bool hasSnapSteps() const override { return true; }
  bool snapOn() const override { return true; }
};

TEST_F(CanvasTest, SnappingPutsMovedAndResizedEdgesOnTheGrid) {
  services.makeSnapControl = [](QWidget*, QWidget*, int thickness, std::function<ZoomDisplay*()>) {
    EXPECT_EQ(thickness, 38);
    return std::make_unique<QuarterInchSnap>();
  };
  makeCanvas();
  // The factory runs here and not when the canvas is made, so without this call the drags would
  // not snap.
  canvas->createSnapControl(nullptr, nullptr);
  ASSERT_TRUE(canvas->hasSnapSteps());
  DataRectangle& r = add(kKindText, {103, 50, 203, 100});
  // The left edge goes to 103 + 22 = 125, already on the grid, and the height follows the mouse by
  // 5, as there is no vertical step. In the next drag the right edge is pulled to 262 and snaps
  // back to 250, while the left edge stays.
  drag({150, 75}, {{172, 80}});
  EXPECT_EQ(boxOf(r), (Box{125, 55, 225, 105})) << "left on a multiple of 25, the same shift at the right";
  drag({225, 75}, {{262, 75}});
  EXPECT_EQ(boxOf(r), (Box{125, 55, 250, 105}));
}

TEST_F(CanvasTest, ToolInsertsTwentyByTwentyOnAClickAndAtLeastTwoByTwoOnADrag) {
  makeCanvas();
  palette.clickButton(2001);
  ASSERT_EQ(palette.currentKind(), kKindText);
  // The tool is given up as soon as the button goes down, so the next press selects again unless a
  // tool is clicked anew.
  press(50, 60);
  EXPECT_EQ(palette.currentKind(), -1) << "the palette returns to the selection tool";
  EXPECT_TRUE(palette.isButtonChecked(2000));
  EXPECT_FALSE(palette.isButtonChecked(2001));
  release(50, 60);
  ASSERT_EQ(canvas->card().rectangles.size(), 1u);
  const DataRectangle& text = *canvas->card().rectangles[0];
  EXPECT_EQ(text.kind, kKindText);
  EXPECT_EQ(boxOf(text), (Box{50, 60, 70, 80}));
  EXPECT_EQ(canvas->selection(), std::vector<DataRectangle*>{canvas->card().rectangles[0]});

  palette.clickButton(2004);
  // One unit across and none down is less than the smallest size, so both sides become 2.
  drag({100, 100}, {{101, 100}});
  ASSERT_EQ(canvas->card().rectangles.size(), 2u);
  EXPECT_EQ(canvas->card().rectangles[1]->kind, kKindPhoto);
  EXPECT_EQ(boxOf(*canvas->card().rectangles[1]), (Box{100, 100, 102, 102}));

  palette.clickButton(2002);
  drag({120, 30}, {{180, 70}});
  EXPECT_EQ(boxOf(*canvas->card().rectangles.back()), (Box{120, 30, 180, 70}));

  palette.clickButton(2003);
  // The card ends at x = 338, so nothing is inserted here, yet the tool is used up all the same.
  press(380, 60);  // beside the card
  release(380, 60);
  EXPECT_EQ(canvas->card().rectangles.size(), 3u);
  EXPECT_EQ(palette.currentKind(), -1);
}

TEST_F(CanvasTest, ClicksShiftClicksAndABandSelect) {
  makeCanvas();
  DataRectangle& a = add(kKindText, {10, 10, 60, 40});
  DataRectangle& b = add(kKindText, {100, 10, 150, 40});
  DataRectangle& c = add(kKindBarcode, {10, 100, 150, 150});
  using Selection = std::vector<DataRectangle*>;

  press(30, 20), release(30, 20);
  EXPECT_EQ(canvas->selection(), Selection{&a});
  press(120, 20, Qt::ShiftModifier), release(120, 20);
  EXPECT_EQ(canvas->selection(), (Selection{&a, &b}));
  press(20, 120, Qt::ShiftModifier), release(20, 120);
  EXPECT_EQ(canvas->selection(), (Selection{&a, &b, &c}));
  // Shift on a rectangle already selected takes it out and leaves the order of the others.
  press(30, 20, Qt::ShiftModifier), release(30, 20);
  EXPECT_EQ(canvas->selection(), (Selection{&b, &c}));
  EXPECT_TRUE(editBar.isButtonEnabled(2500));
  EXPECT_FALSE(editBar.isButtonEnabled(2507)) << "stacking needs exactly one";

  // Dragging one of several moves them all.
  drag({120, 20}, {{125, 22}});
  EXPECT_EQ(boxOf(b), (Box{105, 12, 155, 42}));
  EXPECT_EQ(boxOf(c), (Box{15, 102, 155, 152}));
  // This one was taken out of the selection before the drag, so it stays in place.
  EXPECT_EQ(boxOf(a), (Box{10, 10, 60, 40}));

  // Ctrl on empty card area keeps the selection; a plain press clears it.
  press(300, 200, Qt::ControlModifier), release(300, 200);
  EXPECT_EQ(canvas->selection().size(), 2u);
  press(300, 200), release(300, 200);
  EXPECT_TRUE(canvas->selection().empty());
  EXPECT_FALSE(editBar.isButtonEnabled(2500));

  // A band selects the rectangles wholly inside it.
  drag({5, 5}, {{100, 60}, {170, 60}});
  // The band ends at (170, 60), so it holds the first rectangle and the second, now at {105, 12,
  // 155, 42}; the bar code reaches down to 152 and is left out. The middle point of the drag
  // covers only the first, so the last position decides.
  EXPECT_EQ(canvas->selection(), (Selection{&a, &b}));
  EXPECT_EQ(canvas->currentRectangle(), &b);
}

TEST_F(CanvasTest, NudgeMovesTheSelectionOneUnitUnlessAnyRectangleIsAtTheCardEdge) {
  makeCanvas();
  DataRectangle& a = add(kKindText, {1, 10, 60, 40});
  // Its right edge already lies on the card's edge at 338, so it blocks every move to the right
  // while it is selected.
  DataRectangle& b = add(kKindText, {100, 10, 338, 40});
  press(30, 20), release(30, 20);
  // Cleared so that the check after the first key shows that the nudge itself marks the card as
  // changed.
  canvas->card().modified = 0;

  key(Qt::Key_Left);
  EXPECT_EQ(boxOf(a), (Box{0, 10, 59, 40}));
  EXPECT_EQ(canvas->card().modified, 1);
  key(Qt::Key_Left);
  EXPECT_EQ(boxOf(a), (Box{0, 10, 59, 40})) << "refused at the left edge";
  canvas->command(ids::cmd::kMoveDown);
  canvas->command(ids::cmd::kMoveRight);
  EXPECT_EQ(boxOf(a), (Box{1, 11, 60, 41}));
  EXPECT_EQ(boxOf(canvas->trackedRectangles().front()), boxOf(a)) << "the outline follows";

  press(200, 20, Qt::ShiftModifier), release(200, 20);
  ASSERT_EQ(canvas->selection().size(), 2u);
  // The first rectangle has room to the right, but the second has none. Neither moves, which keeps
  // the distance between them.
  canvas->command(ids::cmd::kMoveRight);
  EXPECT_EQ(boxOf(a), (Box{1, 11, 60, 41})) << "the whole move is refused";
  EXPECT_EQ(boxOf(b), (Box{100, 10, 338, 40}));
  canvas->command(ids::cmd::kMoveUp);
  EXPECT_EQ(boxOf(a), (Box{1, 10, 60, 40}));
  EXPECT_EQ(boxOf(b), (Box{100, 9, 338, 39}));
}

TEST_F(CanvasTest, NextAndPreviousWrapOnTheShownSideOnly) {
  makeCanvas();
  // A false result means the canvas does not handle the command, leaving it to the caller.
  EXPECT_FALSE(canvas->command(130)) << "zoom is the window's";
  canvas->command(ids::cmd::kNextRectangle);
  EXPECT_TRUE(canvas->selection().empty()) << "a side without rectangles";
  DataRectangle& a = add(kKindText, {10, 10, 60, 40});
  DataRectangle& back = add(kKindText, {10, 10, 60, 40});
  // Placed between the two others in the list but on the other side, so going from one to the next
  // has to pass over it.
  back.side = 1;
  DataRectangle& b = add(kKindText, {100, 10, 150, 40});
  canvas->command(ids::cmd::kNextRectangle);
  EXPECT_EQ(canvas->currentRectangle(), &a);
  canvas->command(ids::cmd::kNextItem);
  EXPECT_EQ(canvas->currentRectangle(), &b);
  canvas->command(ids::cmd::kNextRectangle);
  EXPECT_EQ(canvas->currentRectangle(), &a) << "wraps to the first";
  canvas->command(ids::cmd::kPreviousRectangle);
  EXPECT_EQ(canvas->currentRectangle(), &b) << "wraps to the last";
  EXPECT_EQ(canvas->selection(), std::vector<DataRectangle*>{&b});
}

TEST_F(CanvasTest, StackingMovesTheSelectedRectangleInTheList) {
  makeCanvas();
  DataRectangle& a = add(kKindText, {10, 10, 60, 40});
  DataRectangle& b = add(kKindText, {20, 20, 70, 50});
  // The point (15, 15) lies in the first rectangle only, since the second starts at (20, 20);
  // where they overlap, the upper one would be selected.
  press(15, 15), release(15, 15);
  ASSERT_EQ(canvas->selection(), std::vector<DataRectangle*>{&a});
  editBar.clickButton(ids::cmd::kBringToTop);
  // The last entry of the list is the top one, so bringing to the top moves the rectangle to the
  // end and sending to the back moves it to the start.
  EXPECT_EQ(canvas->card().rectangles, (std::vector<DataRectangle*>{&b, &a}));
  editBar.clickButton(ids::cmd::kSendToBack);
  EXPECT_EQ(canvas->card().rectangles, (std::vector<DataRectangle*>{&a, &b}));
}

// ---- the rectangle clipboard ----------------------------------------------

Fields storedFields(Box b, int32_t kind) {
  // Whatever is not set here keeps the default of Fields, so the expected bytes fit only
  // rectangles whose other members the test has not changed.
  Fields f;
  f.left = b.left, f.top = b.top, f.right = b.right, f.bottom = b.bottom;
  f.kind = kind;
  return f;
}

TEST_F(CanvasTest, CopyWritesTheSelectionToThePrivateClipboardFile) {
  makeCanvas();
  add(kKindText, {10, 20, 60, 40});
  add(kKindBarcode, {100, 120, 200, 160});
  canvas->command(ids::cmd::kCopyRectangle);
  EXPECT_FALSE(std::filesystem::exists(clipboard())) << "nothing selected";

  press(20, 30), release(20, 30);
  press(150, 140, Qt::ShiftModifier), release(150, 140);
  editBar.clickButton(ids::cmd::kCopyRectangle);
  ByteBuilder expected;
  // The file starts with 6484258 and the number of rectangles, followed by the rectangles in turn.
  // The number given to firstRef goes up by one for each.
  expected.i32(6484258).u32(2).firstRef(0, "DataRectangle");
  currentRectangle(expected, storedFields({10, 20, 60, 40}, kKindText));
  expected.firstRef(1, "DataRectangle");
  currentRectangle(expected, storedFields({100, 120, 200, 160}, kKindBarcode));
  EXPECT_EQ(hexBytes(readFileBytes(clipboard())), hexBytes(expected.bytes()));
  EXPECT_EQ(DesignCanvas::clipboardPath(), clipboard());

  struct stat folder {};
  ASSERT_EQ(stat(dir.file("vellacard").c_str(), &folder), 0);
  // The mask leaves only the permission bits, since st_mode also holds the kind of file.
  EXPECT_EQ(folder.st_mode & 0777, 0700u) << "only the user may read what was copied";
  EXPECT_TRUE(editBar.isButtonEnabled(ids::cmd::kPasteRectangle));

  // A copy with nothing selected leaves the file as it was.
  press(300, 200), release(300, 200);
  canvas->command(ids::cmd::kCopy);
  EXPECT_EQ(hexBytes(readFileBytes(clipboard())), hexBytes(expected.bytes()));
}

TEST_F(CanvasTest, DeleteReplacesTheClipboardAndPasteBringsTheRectangleBackAtTheOrigin) {
  makeCanvas();
  add(kKindText, {10, 20, 60, 40});
  add(kKindPhoto, {100, 120, 200, 160});
  press(20, 30), release(20, 30);
  // Puts the text on the clipboard first, so that the later delete of the photo is seen to replace
  // it and not to add to it.
  canvas->command(ids::cmd::kCopy);
  press(150, 140), release(150, 140);
  canvas->card().modified = 0;
  canvas->command(ids::cmd::kDelete);
  ASSERT_EQ(canvas->card().rectangles.size(), 1u);
  EXPECT_EQ(canvas->currentRectangle(), nullptr);
  EXPECT_TRUE(canvas->selection().empty());
  EXPECT_EQ(canvas->card().modified, 1);
  ByteBuilder expected;
  expected.i32(6484258).u32(1).firstRef(0, "DataRectangle");
  currentRectangle(expected, storedFields({100, 120, 200, 160}, kKindPhoto));
  EXPECT_EQ(hexBytes(readFileBytes(clipboard())), hexBytes(expected.bytes()));

  canvas->command(ids::cmd::kPaste);
  ASSERT_EQ(canvas->card().rectangles.size(), 2u);
  const DataRectangle& pasted = *canvas->card().rectangles.back();
  EXPECT_EQ(pasted.kind, kKindPhoto);
  // Pasting keeps the size and moves the top-left corner to the origin: {100, 120, 200, 160}
  // becomes 100 by 40 at (0, 0).
  EXPECT_EQ(boxOf(pasted), (Box{0, 0, 100, 40}));
  EXPECT_TRUE(canvas->selection().empty()) << "pasted rectangles are not selected";
  // The outline is on the pasted rectangle although the selection is empty, so the two lists must
  // not be taken for the same thing.
  EXPECT_EQ(boxOf(canvas->trackedRectangles().front()), (Box{0, 0, 100, 40}));

  // Pasting again gives another copy.
  editBar.clickButton(ids::cmd::kPasteRectangle);
  EXPECT_EQ(canvas->card().rectangles.size(), 3u);
}

TEST_F(CanvasTest, PasteReadsBothFormsAndNothingOfADamagedFile) {
  makeCanvas();
  std::filesystem::create_directories(dir.file("vellacard"));
  ByteBuilder rect;
  rect.firstRef(0, "DataRectangle");
  currentRectangle(rect, storedFields({50, 60, 90, 80}, kKindText));
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Box> pasted;
  };
  ByteBuilder wide;  // lies beyond the card: kept inside it
  wide.i32(6484258).u32(1).firstRef(0, "DataRectangle");
  currentRectangle(wide, storedFields({0, 0, 500, 50}, kKindText));
  // The one-rectangle form starts with 4426215 and has no count; the counted form starts with
  // 6484258. A sound rectangle of 40 by 20 lands at the origin, and one 500 wide is cut to the
  // card's 338. With a count of 2 and one rectangle present nothing is pasted, not even the whole
  // one.
  const Case cases[] = {
      {"the one-rectangle form", ByteBuilder().i32(4426215).raw(rect.bytes()).bytes(), {{0, 0, 40, 20}}},
      {"the counted form", ByteBuilder().i32(6484258).u32(1).raw(rect.bytes()).bytes(), {{0, 0, 40, 20}}},
      {"a rectangle wider than the card", wide.bytes(), {{0, 0, 338, 50}}},
      {"another first value", ByteBuilder().i32(1).u32(1).raw(rect.bytes()).bytes(), {}},
      {"a count beyond the file", ByteBuilder().i32(6484258).u32(2).raw(rect.bytes()).bytes(), {}},
      {"a cut rectangle", ByteBuilder().i32(6484258).u32(1).raw(rect.bytes().substr(0, 60)).bytes(), {}},
      {"an empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Walks over a copy of the list, because removeRectangle changes the card's own list during
    // the loop.
    for (DataRectangle* r : std::vector<DataRectangle*>(canvas->card().rectangles)) canvas->card().removeRectangle(r);
    ByteBuilder().raw(c.bytes).writeTo(clipboard());
    canvas->paste();
    std::vector<Box> pasted;
    for (const DataRectangle* r : canvas->card().rectangles) pasted.push_back(boxOf(*r));
    EXPECT_EQ(pasted, c.pasted);
  }
  std::filesystem::remove(clipboard());
  canvas->paste();
  EXPECT_TRUE(canvas->card().rectangles.empty()) << "no file";
}

TEST_F(CanvasTest, EveryCanvasStartsAndEndsWithoutAClipboardFile) {
  makeCanvas();
  add(kKindText, {10, 20, 60, 40});
  press(20, 30), release(20, 30);
  canvas->command(ids::cmd::kCopyRectangle);
  ASSERT_TRUE(std::filesystem::exists(clipboard()));
  // Destroying the canvas is what removes the file, so copied rectangles do not outlast it.
  canvas.reset();
  EXPECT_FALSE(std::filesystem::exists(clipboard()));
}

// ---- the display -----------------------------------------------------------

TEST_F(CanvasTest, OutlinesComeAndGoWithoutTouchingTheDrawing) {
  makeCanvas();
  add(kKindText, {100, 50, 200, 100});
  // Takes the pixels as they are now, to be compared after the canvas has drawn and removed its
  // outlines.
  const QImage plain = canvas->display().image().copy();
  press(150, 75), release(150, 75);
  const QImage selected = canvas->display().image().copy();
  EXPECT_NE(selected, plain);
  // The frame and a corner handle are drawn.
  EXPECT_NE(selected.pixel(100, 75), plain.pixel(100, 75));
  // The point (101, 53) is inside the frame and belongs to the handle at the top-left corner,
  // while (100, 75) is on the left edge; the middle of the rectangle must not change.
  EXPECT_NE(selected.pixel(101, 53), plain.pixel(101, 53));
  EXPECT_EQ(selected.pixel(150, 75), plain.pixel(150, 75));
  press(300, 200), release(300, 200);
  EXPECT_EQ(canvas->display().image(), plain);
}

// Overlapping rectangles, and rectangles so small that their handles stand
// out of them.
TEST_F(CanvasTest, ARepaintOfTheChangedAreaShowsWhatAFullRepaintShows) {
  // Each pair is a zoom in thousandths and a rectangle size. The rectangles stand 30 apart across
  // and 15 down, so a size of 50 makes neighbours overlap, and a size of 3 leaves them smaller
  // than their handles.
  for (const auto& [zoom, size] : {std::pair{1000, 50}, {2000, 50}, {1000, 3}, {2000, 3}}) {
    SCOPED_TRACE(testing::Message() << zoom << " " << size);
    makeCanvas();
    if (zoom != 1000) {
      canvas->changeZoom(1.0f, zoom / 1000.0f);
      canvas->applyScroll();
    }
    for (int i = 0; i < 10; ++i)
      add(i % 2 ? kKindText : kKindPhoto, {10 + 30 * i, 10 + 15 * i, 10 + size + 30 * i, 10 + size + 15 * i});
    canvas->command(ids::cmd::kNextRectangle);
    // The second step selects the second rectangle, which at size 50 has one neighbour below it
    // and one above, so a partial repaint has to restore both.
    canvas->command(ids::cmd::kNextRectangle);
    for (int id : {ids::cmd::kMoveRight, ids::cmd::kMoveDown, ids::cmd::kMoveRight, ids::cmd::kMoveLeft})
      canvas->command(id);
    // Has to be copied before repaintAll, which draws the whole image anew and would hide anything
    // the partial repaints had left wrong.
    const QImage partial = canvas->display().image().copy();
    canvas->repaintAll();
    EXPECT_TRUE(partial == canvas->display().image());
  }
}

TEST_F(CanvasTest, ZoomScalesTheCardAndKeepsTheCentreOfTheView) {
  makeCanvas();
  EXPECT_EQ(canvas->cardExtent(), (DisplaySize{338, 213}));
  const int halfWidth = canvas->viewport()->width() / 2;
  // The first value is the zoom in force and the second the new one, so a later call has to start
  // from 4. The scroll bars are checked only after applyScroll.
  canvas->changeZoom(1.0f, 4.0f);
  canvas->applyScroll();
  EXPECT_EQ(canvas->zoomPerMille(), 4000);
  EXPECT_EQ(canvas->cardExtent(), (DisplaySize{1352, 852}));
  // The view's centre stays: (0 + hw x 3 / 4) x 4 = hw x 3.
  EXPECT_EQ(canvas->horizontalScrollBar()->value(), halfWidth * 3);
  canvas->changeZoom(4.0f, 0.0625f);
  canvas->applyScroll();
  // At one sixteenth, 338 and 213 give 21.1 and 13.3, cut to 21 and 13. So small a card fits the
  // view, and the scroll position returns to 0.
  EXPECT_EQ(canvas->cardExtent(), (DisplaySize{21, 13}));
  EXPECT_EQ(canvas->horizontalScrollBar()->value(), 0);
}

// ---- parameters, modes, tool bars -----------------------------------------

TEST_F(CanvasTest, EnlargingTheBackgroundShiftsTheDesignAndMakesACustomCard) {
  int relayouts = 0;
  services.relayout = [&] { ++relayouts; };
  services.editParameters = [](DataRectangle& r, const cRect&, bool background, int photoHolders) {
    EXPECT_TRUE(background);
    EXPECT_EQ(photoHolders, 0);
    // Stands for the user widening the card from 338 to 400 and accepting; the true result tells
    // the canvas to apply the change.
    r.right = 400;
    return true;
  };
  makeCanvas();
  ASSERT_EQ(canvas->card().size(), (StreamSize{338, 213}));
  DataRectangle& a = add(kKindText, {10, 20, 60, 40});
  DataRectangle& b = add(kKindText, {100, 90, 200, 110});
  mouse(QEvent::MouseButtonPress, 300, 200, Qt::RightButton);  // empty card area
  mouse(QEvent::MouseButtonRelease, 300, 200, Qt::RightButton);
  // Sideways the design moves by half the growth, (400 - 338) / 2 = 31. Downwards the box of both
  // rectangles is 90 high, so its top goes to (213 - 90) / 2 = 61, a shift of 41 from 20. The
  // shift is common to both, so their arrangement is kept.
  EXPECT_EQ(boxOf(a), (Box{41, 61, 91, 81})) << "31 right, box (20..110) centred in 213";
  EXPECT_EQ(boxOf(b), (Box{131, 131, 231, 151}));
  EXPECT_EQ(canvas->card().cardType, kUserSizeBadge);
  EXPECT_EQ(canvas->card().size(), (StreamSize{400, 213}));
  EXPECT_EQ(boxOf(*canvas->card().back), (Box{0, 0, 400, 213}));
  EXPECT_EQ(relayouts, 1);
  EXPECT_EQ(canvas->cardExtent(), (DisplaySize{400, 213}));
  EXPECT_EQ(canvas->card().modified, 1);
}

TEST_F(CanvasTest, ThePopupOffersOnlyWhatIsThere) {
  int parameters = 0, assignments = 0;
  services.editParameters = [&](DataRectangle&, const cRect&, bool background, int) {
    EXPECT_FALSE(background);
    ++parameters;
    return false;
  };
  // Counts the call and returns false, so the canvas is told that nothing was changed.
  services.editFieldAssignment = [&](DataRectangle&) { return ++assignments, false; };
  bool viewOpen = false;
  services.databaseViewOpen = [&] { return viewOpen; };
  makeCanvas();
  add(kKindPhoto, {10, 20, 60, 40});
  add(kKindText, {100, 20, 160, 40});
  std::vector<std::pair<bool, bool>> offered;
  int choice = 0;
  // Takes the place of the menu on screen: it notes which of the first two items are enabled and
  // returns the prepared choice, even when that item is disabled.
  canvas->runPopup = [&](QMenu& menu, const QPoint&) {
    const auto items = menu.actions();
    offered.emplace_back(items[0]->isEnabled(), items[1]->isEnabled());
    return choice;
  };
  choice = kPopupFieldAssignments;
  mouse(QEvent::MouseButtonPress, 20, 30, Qt::RightButton);  // a photo
  viewOpen = true;
  mouse(QEvent::MouseButtonPress, 20, 30, Qt::RightButton);
  mouse(QEvent::MouseButtonPress, 120, 30, Qt::RightButton);  // a text
  choice = kPopupParameters;
  mouse(QEvent::MouseButtonPress, 120, 30, Qt::RightButton);
  EXPECT_EQ(offered, (std::vector<std::pair<bool, bool>>{{true, false}, {true, false}, {true, true}, {true, true}}));
  // Field assignments were chosen three times, but twice on the photo, where the item is disabled.
  // Only the choice on the text reaches the callback.
  EXPECT_EQ(assignments, 1);
  EXPECT_EQ(parameters, 1);
}

TEST_F(CanvasTest, TheEditBarFollowsTheSelectionAndTheDisplayModes) {
  makeCanvas();
  editBar.enable(true, false, false);
  EXPECT_FALSE(editBar.isButtonEnabled(ids::cmd::kAssignmentMode)) << "no database";
  EXPECT_FALSE(editBar.isButtonEnabled(ids::cmd::kActualDisplay));
  editBar.enable(true, true, true);
  // Enabling the bar does not tell it what is selected; the canvas has to bring the buttons that
  // depend on its selection up to date.
  canvas->updateToolBar();
  EXPECT_FALSE(editBar.isButtonEnabled(ids::cmd::kRectangleParameters)) << "the parameters dialog is not there";
  EXPECT_FALSE(editBar.isButtonEnabled(ids::cmd::kCutRectangle));
  EXPECT_FALSE(editBar.isButtonEnabled(ids::cmd::kPasteRectangle));

  add(kKindText, {10, 20, 60, 40});
  press(20, 30), release(20, 30);
  editBar.clickButton(ids::cmd::kAssignmentMode);
  EXPECT_TRUE(canvas->assignmentMode());
  EXPECT_TRUE(canvas->selection().empty()) << "the assignment display clears the selection";
  editBar.clickButton(ids::cmd::kActualDisplay);
  EXPECT_TRUE(canvas->actualDisplay());
  EXPECT_FALSE(editBar.isButtonEnabled(ids::cmd::kAssignmentMode));
  editBar.clickButton(ids::cmd::kActualDisplay);
  EXPECT_FALSE(canvas->actualDisplay());
  EXPECT_TRUE(editBar.isButtonEnabled(ids::cmd::kAssignmentMode));

  // Another window's canvas attaches before this one detaches.
  DesignCanvas other(nullptr, kHorizontalCreditCard, 0, services);
  other.attachToolBarHandlers();
  // The bar already belongs to the other canvas, so detaching this one must leave the new handler
  // in place; otherwise the click below would reach neither.
  canvas->detachToolBarHandlers();
  editBar.clickButton(ids::cmd::kActualDisplay);
  EXPECT_FALSE(canvas->actualDisplay()) << "a detached canvas hears nothing";
  EXPECT_TRUE(other.actualDisplay());
  other.detachToolBarHandlers();
  EXPECT_FALSE(editBar.hasCanvasHandler());

  editBar.enable(false);
  for (int id : {2501, 2500, 2502, 130, 131, 132, 2506, 2507, 2508, 3946, 3951, 3948, 3950})
    EXPECT_FALSE(editBar.isButtonEnabled(id)) << id;
  EXPECT_FALSE(editBar.isButtonChecked(ids::cmd::kAssignmentMode));
}

TEST(DesignToolBars, ButtonsStandInGroupsOfTheirOwnOrder) {
  EditToolBar edit(nullptr);
  // Each pair is a button's id and its extent; id 0 marks a gap, 6 at the start and 3 between
  // groups. The order is that of the layout and not of the ids, as 2501 comes before 2500.
  const std::vector<std::pair<int, int>> editItems = {
      {0, 6},    {2501, 25}, {2500, 25}, {2502, 25}, {0, 3},    {130, 25},  {131, 25},
      {132, 25}, {0, 3},     {2506, 25}, {0, 3},     {2507, 25}, {2508, 25}, {0, 3},
      {3946, 25}, {3951, 25}, {0, 3},     {3948, 25}, {3950, 25}};
  EXPECT_EQ(edit.layoutItems(), editItems);
  ToolPalette palette(nullptr);
  EXPECT_EQ(palette.layoutItems(),
            (std::vector<std::pair<int, int>>{{0, 6}, {2000, 25}, {2001, 25}, {2002, 25}, {2003, 25}, {2004, 25}}));
  EXPECT_EQ(palette.currentKind(), -1);
  std::vector<int> zoomed;
  // Zoom commands go to the window's callback and work without a canvas, while 2500 needs an
  // attached canvas and is otherwise dropped.
  EditToolBar withWindow(nullptr, [&](int id) { zoomed.push_back(id); });
  withWindow.clickButton(130);
  withWindow.clickButton(2500);  // no canvas attached: nothing
  EXPECT_EQ(zoomed, std::vector<int>{130});
}

TEST_F(CanvasTest, ATemplateThatCannotBeReadLeavesTheCanvasUnloaded) {
  const std::string path = dir.file("broken.ctm");
  ByteBuilder().i32(12345).writeTo(path);
  {
    // Answers the error that the failed read shows while the canvas is being constructed, so it
    // has to exist first.
    fw::ScriptedResponder responder;
    DesignCanvas broken(nullptr, zString(path), 0, services);
    EXPECT_FALSE(broken.loaded());
    EXPECT_EQ(responder.messages().size(), 1u);
  }

  makeCanvas();
  add(kKindText, {10, 20, 60, 40});
  canvas->card().modified = 1;
  // The folder does not exist, so the write fails. The modified mark may be cleared only by a save
  // that succeeded, or the user's changes could be lost without a question.
  EXPECT_FALSE(canvas->saveDesignFile(dir.file("no/such/folder/a.ctm")));
  EXPECT_EQ(canvas->card().modified, 1) << "a failed write keeps the changes marked";
  ASSERT_TRUE(canvas->saveDesignFile(dir.file("a.ctm")));
  EXPECT_EQ(canvas->card().modified, 0);
  // Opening the saved file in a second canvas shows that the rectangle itself was stored, not only
  // that the save reported success.
  DesignCanvas reopened(nullptr, zString(dir.file("a.ctm")), 0, services);
  ASSERT_TRUE(reopened.loaded());
  ASSERT_EQ(reopened.card().rectangles.size(), 1u);
  EXPECT_EQ(boxOf(*reopened.card().rectangles[0]), (Box{10, 20, 60, 40}));
}

}  // namespace
