/*
 * Builds the two vertical button bars of the design editor and keeps their buttons enabled and
 * pressed as the editor's state demands. The edit bar sends each command either to the canvas or
 * to the window; the tool palette handles its own clicks and keeps one tool pressed. Both fill
 * themselves through addGroup when built, and the later calls address buttons by command id.
 */
#include "design/editor/DesignToolBars.h"

#include "resources/Ids.h"

#include <QLayout>
#include <algorithm>
#include <iterator>

DesignToolBar::DesignToolBar(QWidget* parent, std::function<void(int)> onCommand)
    : fw::ToolBar(parent, std::move(onCommand)) {
  setOrientation(Qt::Vertical);
  setFixedWidth(kWidth);
  // The buttons take the bar's whole width: the style's margins around them
  // would push their right edge out of the bar.
  layout()->setContentsMargins(0, 0, 0, 0);
}

// Each pair is a command id and a bitmap id; they differ for the zoom buttons.
void DesignToolBar::addGroup(std::initializer_list<std::pair<int, int>> buttons) {
  addGap(firstGroup_ ? 6 : 3);
  firstGroup_ = false;
  for (const auto& [id, bitmap] : buttons) addButton(id, bitmap);
}

// ---- edit bar --------------------------------------------------------------

namespace {
constexpr int kCanvasCommands[] = {2500, 2501, 2502, 2506, 2507, 2508, 3946, 3951, 3948, 3950};
// The toggles 3948 and 3950 are left out because enable() sets them by rules of their own.
constexpr int kEnabledTogether[] = {2501, 2500, 2502, ids::cmd::kZoomIn, ids::cmd::kZoomOut, ids::cmd::kZoomNormal,
                                    2506, 2507, 2508, 3946, 3951};
}  // namespace

EditToolBar::EditToolBar(QWidget* parent, std::function<void(int)> windowCommand)
    : DesignToolBar(parent, [this](int id) { send(id); }), windowCommand_(std::move(windowCommand)) {
  addGroup({{2501, 2501}, {2500, 2500}, {2502, 2502}});
  addGroup({{ids::cmd::kZoomIn, 2503}, {ids::cmd::kZoomOut, 2504}, {ids::cmd::kZoomNormal, 2505}});
  addGroup({{2506, 2506}});
  addGroup({{2507, 2507}, {2508, 2508}});
  addGroup({{3946, 3946}, {3951, 3951}});
  addGroup({{3948, 3948}, {3950, 3950}});
  // The display toggles stay pressed.
  checkButton(3948, false);
  checkButton(3950, false);
}

void EditToolBar::send(int command) {
  const bool canvasCommand = std::find(std::begin(kCanvasCommands), std::end(kCanvasCommands), command) !=
                             std::end(kCanvasCommands);
  if (canvasCommand) {
    // Without a handler a canvas command is dropped; it does not fall through to the window.
    if (canvasHandler_) canvasHandler_(command);
    return;
  }
  if (windowCommand_) windowCommand_(command);
}

// Sets every button of the bar, so the narrower calls below, such as enableCutCopy, must follow it
// to have a lasting effect.
void EditToolBar::enable(bool flag, bool databaseViewOpen, bool viewHasRecords) {
  for (int id : kEnabledTogether) enableButton(id, flag);
  if (!flag) {
    checkButton(3948, false);
    checkButton(3950, false);
    enableButton(3948, false);
    enableButton(3950, false);
    return;
  }
  enableButton(3950, true);
  enableButton(3948, true);
  // With records to show both toggles are available, but 3948 is locked while 3950 is pressed.
  if (databaseViewOpen && viewHasRecords) {
    if (isButtonChecked(3950)) enableButton(3948, false);
    return;
  }
  // Without records, or without a view, neither toggle may stay pressed. An open view that has no
  // records still leaves 3948 enabled; with no view both are off.
  checkButton(3948, false);
  checkButton(3950, false);
  enableButton(3950, false);
  if (!databaseViewOpen) enableButton(3948, false);
}

void EditToolBar::enableCutCopy(bool flag) {
  enableButton(2501, flag);
  enableButton(2500, flag);
}
void EditToolBar::enablePaste(bool flag) { enableButton(2502, flag); }
void EditToolBar::enableParameters(bool flag) { enableButton(2506, flag); }
void EditToolBar::enableBringToTop(bool flag) { enableButton(2507, flag); }
void EditToolBar::enableSendToBack(bool flag) { enableButton(2508, flag); }

// ---- tool palette ----------------------------------------------------------

ToolPalette::ToolPalette(QWidget* parent)
    : DesignToolBar(parent, [this](int id) { selectTool(id); }) {
  addGroup({{2000, 2000}, {2001, 2001}, {2002, 2002}, {2003, 2003}, {2004, 2004}});
  // Comes after addGroup, because it presses one of the buttons just added.
  selectTool(kSelectTool);
}

// Serves both clicks and calls from code. An id outside 2000 to 2004 is ignored and the current
// tool stays.
void ToolPalette::selectTool(int id) {
  if (id < 2000 || id > 2004) return;
  pressed_ = id;
  // One radio group: exactly one button is pressed.
  for (int tool = 2000; tool <= 2004; ++tool) checkButton(tool, tool == id);
}

// Leaves pressed_ alone, so the chosen tool survives a time of being disabled.
void ToolPalette::enableTools(bool flag) {
  for (int tool = 2000; tool <= 2004; ++tool) enableButton(tool, flag);
}
