// What the design canvas asks of the windows around it and of the design
// dialogs that plug in later. Each member is one narrow interface; a missing
// one means the feature is not there yet (its menu item stays grayed).
#pragma once

#include "design/DataRectangle.h"
#include "platform/framework/display/Display.h"

#include <functional>
#include <memory>

class BadgeRecord;
class EditToolBar;
class QWidget;
class ToolPalette;
class ZoomDisplay;

// The rulers with their snap grid: they follow the mouse and answer its
// point in design units, and snap edges to the grid while snapping is on.
class SnapControl {
 public:
  virtual ~SnapControl() = default;
  // The device point plus the scroll positions, answered in design units.
  virtual StreamPoint mousePoint(DisplayPoint scrolledDevicePoint) = 0;
  virtual void scrolled(int32_t x, int32_t y) = 0;
  // Grid positions of a horizontal (x) or vertical (y) design coordinate.
  virtual int32_t snapX(int32_t x) const = 0;
  virtual int32_t snapY(int32_t y) const = 0;
  virtual void toggleSnap() = 0;
  virtual void setSnap() = 0;
  virtual bool hasSnapSteps() const = 0;
  virtual bool snapOn() const = 0;
};

struct CanvasServices {
  // Pixels per inch of the canvas's display; 0: the screen's.
  int dpi = 0;
  // The shared design tool bars (none in a window without them).
  EditToolBar* editBar = nullptr;
  ToolPalette* palette = nullptr;

  // Events are served only while this answers true (the canvas's window is
  // the active child); none: always.
  std::function<bool()> isActive;
  // The status bar's position field, in inches.
  std::function<void(double x, double y)> showPosition;
  // Whether a database view is open, and its current badge record (for the
  // actual badge display).
  std::function<bool()> databaseViewOpen;
  std::function<BadgeRecord*()> currentRecord;
  // The window lays itself out again (the card changed its size).
  std::function<void()> relayout;
  // Asks the size of a new user-size card (the typed Card constructor's
  // question); none: the custom size stays as it is.
  std::function<bool(StreamSize& size)> askCustomSize;

  // The Rectangle Parameters dialog: edits the rectangle (or, with the
  // background flag, a side's background) within `bounds`; true on OK.
  std::function<bool(DataRectangle& rect, const cRect& bounds, bool background, int photoHolders)> editParameters;
  // The Database Field Assignment dialog: edits a text or bar-code
  // rectangle's merge text; true on OK.
  std::function<bool(DataRectangle& rect)> editFieldAssignment;
  // Makes the rulers with their snap grid on the two ruler strips; they
  // measure through the canvas's zoom display, which `zoom` answers (it is
  // made again when the canvas changes its size).
  std::function<std::unique_ptr<SnapControl>(QWidget* topRuler, QWidget* leftRuler, int thickness,
                                             std::function<ZoomDisplay*()> zoom)>
      makeSnapControl;
};
