// The one way a badge is drawn: a card's side, at a place on any display
// (window, memory bitmap, printer), with a record's data or none, in one of
// the drawing modes. The design canvas, the field-assignment view, the page
// pane, the preview and the print run all come through drawBadge, after
// loading the record's data with loadBadge.
#pragma once

#include "design/Card.h"
#include "design/LoadedBadge.h"
#include "platform/framework/display/Display.h"

#include <memory>

struct BadgeView {
  int32_t side = 0;        // 0 front, 1 back
  DisplayPoint topLeft;    // device position of the card's top-left corner
  // The record's data loaded for the side (loadBadge); none in the design
  // view, and a badge without record data shows its merge texts as they stand.
  const LoadedBadge* loaded = nullptr;
  int32_t mode = kBadgeView;
  int32_t flag = 0;        // design view: photo placeholders name their holder
};

// Draws the side of the card; the design and the loaded badge stay as they
// are, and the display's origin is given back afterwards.
void drawBadge(const Card& card, zDisplay& display, const BadgeView& view);

// The clip chain of one card drawing: the card's region, and each
// rectangle's area combined with it.
class ClipState {
 public:
  explicit ClipState(zDisplay& display);
  ~ClipState();
  ClipState(const ClipState&) = delete;
  ClipState& operator=(const ClipState&) = delete;

  enum Combine { kNone = 0, kAnd = 1, kOr = 2, kXor = 3, kDiff = 4 };
  // The design rectangle in device pixels (right and bottom edge included),
  // rounded or not, combined with the current region; selected on the
  // display and answered.
  DisplayRegion clipTo(const cRect& rect, bool rounded, uint32_t roundness, int combine);
  void setCurrent(const DisplayRegion& region) { current_ = std::make_unique<DisplayRegion>(region); }
  // Selects the current region again (no clip without one).
  void selectCurrent();
  zDisplay& display() const { return display_; }
  const DisplayRect& clipBox() const { return clipBox_; }

 private:
  zDisplay& display_;
  DisplayRect clipBox_;
  std::unique_ptr<DisplayRegion> current_;
  DisplayPoint offset_;
};
