/*
 * Builds the two vertical bars of the design windows and decides where a press on them goes. The
 * edit bar sorts commands by a table: those listed go to the handler of the attached canvas, the
 * rest to the function given at construction. The palette sends nothing on; it records the pressed
 * tool, which other code reads through currentKind(). Both bars are filled through addGroup(), and
 * their button states are set from outside as windows and selections change.
 */
#include "windows/editor/DesignToolBars.h"

#include "resources/Ids.h"

#include <QLayout>
#include <algorithm>
#include <iterator>

using namespace ids::cmd;

DesignToolBar::DesignToolBar(QWidget* parent, std::function<void(int)> onCommand)
    : fw::ToolBar(parent, std::move(onCommand)) {
  setOrientation(Qt::Vertical);
  setFixedWidth(kWidth);
  // The buttons take the bar's whole width: the style's margins around them
  // would push their right edge out of the bar.
  layout()->setContentsMargins(0, 0, 0, 0);
}

// The first group sits 6 pixels from the top and each later one 3 pixels below its predecessor, so
// the calls must come in the order shown on the bar.
void DesignToolBar::addGroup(std::initializer_list<std::pair<int, int>> buttons) {
  addGap(firstGroup_ ? 6 : 3);
  firstGroup_ = false;
  for (const auto& [id, bitmap] : buttons) addButton(id, bitmap);
}

// ---- edit bar --------------------------------------------------------------

namespace {
constexpr int kCanvasCommands[] = {kCopyRectangle,  kCutRectangle,  kPasteRectangle, kRectangleParameters,
                                   kBringToTop,     kSendToBack,    kNextRectangle,  kPreviousRectangle,
                                   kAssignmentMode, kActualDisplay};
// The two display toggles are left out because enable() sets them by the database state.
constexpr int kEnabledTogether[] = {kCutRectangle,  kCopyRectangle,       kPasteRectangle, kZoomIn,
                                    kZoomOut,       kZoomNormal,          kRectangleParameters,
                                    kBringToTop,    kSendToBack,          kNextRectangle, kPreviousRectangle};
}  // namespace

// The base class gets a lambda instead of the function itself, because windowCommand_ is not
// constructed until after the base. Nothing may be sent through it before then.
EditToolBar::EditToolBar(QWidget* parent, std::function<void(int)> windowCommand)
    : DesignToolBar(parent, [this](int id) { send(id); }), windowCommand_(std::move(windowCommand)) {
  addGroup({{kCutRectangle, 2501}, {kCopyRectangle, 2500}, {kPasteRectangle, 2502}});
  addGroup({{kZoomIn, 2503}, {kZoomOut, 2504}, {kZoomNormal, 2505}});
  addGroup({{kRectangleParameters, 2506}});
  addGroup({{kBringToTop, 2507}, {kSendToBack, 2508}});
  addGroup({{kNextRectangle, 3946}, {kPreviousRectangle, 3951}});
  addGroup({{kAssignmentMode, 3948}, {kActualDisplay, 3950}});
  // The display toggles stay pressed.
  checkButton(kAssignmentMode, false);
  checkButton(kActualDisplay, false);
}

void EditToolBar::send(int command) {
  const bool canvasCommand = std::find(std::begin(kCanvasCommands), std::end(kCanvasCommands), command) !=
                             std::end(kCanvasCommands);
  if (canvasCommand) {
    // Without an attached canvas the command is dropped; it does not fall through to the window's
    // function.
    if (canvasHandler_) canvasHandler_(command);
    return;
  }
  if (windowCommand_) windowCommand_(command);
}

void EditToolBar::enable(bool flag, bool databaseViewOpen, bool viewHasRecords) {
  for (int id : kEnabledTogether) enableButton(id, flag);
  if (!flag) {
    checkButton(kAssignmentMode, false);
    checkButton(kActualDisplay, false);
    enableButton(kAssignmentMode, false);
    enableButton(kActualDisplay, false);
    return;
  }
  enableButton(kActualDisplay, true);
  enableButton(kAssignmentMode, true);
  if (databaseViewOpen && viewHasRecords) {
    // The assignment toggle stays locked while the actual display is pressed.
    if (isButtonChecked(kActualDisplay)) enableButton(kAssignmentMode, false);
    return;
  }
  checkButton(kAssignmentMode, false);
  checkButton(kActualDisplay, false);
  enableButton(kActualDisplay, false);
  // With a view open but no records, both toggles are released, yet assignment mode stays
  // available; without a view both are disabled.
  if (!databaseViewOpen) enableButton(kAssignmentMode, false);
}

void EditToolBar::enableCutCopy(bool flag) {
  enableButton(kCutRectangle, flag);
  enableButton(kCopyRectangle, flag);
}
void EditToolBar::enablePaste(bool flag) { enableButton(kPasteRectangle, flag); }
void EditToolBar::enableParameters(bool flag) { enableButton(kRectangleParameters, flag); }
void EditToolBar::enableBringToTop(bool flag) { enableButton(kBringToTop, flag); }
void EditToolBar::enableSendToBack(bool flag) { enableButton(kSendToBack, flag); }

// ---- tool palette ----------------------------------------------------------

ToolPalette::ToolPalette(QWidget* parent)
    : DesignToolBar(parent, [this](int id) { selectTool(id); }) {
  addGroup({{kSelectTool, 2000}, {kTextTool, 2001}, {kBarcodeTool, 2002}, {kImageTool, 2003}, {kPhotoTool, 2004}});
  selectTool(kSelectTool);
}

void ToolPalette::selectTool(int id) {
  // An id outside the tool range leaves the pressed tool as it was. The test and the loops here
  // rely on the tool ids being consecutive from kSelectTool to kPhotoTool.
  if (id < kSelectTool || id > kPhotoTool) return;
  pressed_ = id;
  // One radio group: exactly one button is pressed.
  for (int tool = kSelectTool; tool <= kPhotoTool; ++tool) checkButton(tool, tool == id);
}

void ToolPalette::enableTools(bool flag) {
  for (int tool = kSelectTool; tool <= kPhotoTool; ++tool) enableButton(tool, flag);
}
