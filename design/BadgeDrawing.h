// The one way a badge is drawn: a card's side, at a place on any display
// (window, memory bitmap, printer), in one of the drawing modes, with a
// record's data loaded by loadBadge or none. What draws through drawBadge:
// - the design canvas: the design, its assignment view, or the current
//   record's data (loaded) in the actual display; whole, or one part at a
//   time through a memory bitmap;
// - the Field Assignments window: the assignment view, with the record only
//   to name the fields (nothing loaded);
// - the database view's badge pane, with the current record loaded;
// - the page renderer, for every badge a print run prints, with that
//   record loaded;
// - the new-database wizard's preview of a design: the design view alone.
// The print dialog's page preview draws cells, not badges.
#pragma once

#include "design/Card.h"
#include "design/LoadedBadge.h"
#include "platform/framework/display/Display.h"

#include <memory>

struct BadgeView {
  int32_t side = 0;        // 0 front, 1 back
  DisplayPoint topLeft;    // device position of the card's top-left corner
  // The record's data for the side (see above); without it the badge view
  // shows texts as their merge texts stand, and no photos or bar codes.
  const LoadedBadge* loaded = nullptr;
  int32_t mode = kBadgeView;
  // Design view with a record: photo placeholders name their holder. None
  // of the callers above sets it.
  int32_t flag = 0;
};

// Draws the side of the card; the design and the loaded badge stay as they
// are, and the display's origin is given back afterwards.
void drawBadge(const Card& card, zDisplay& display, const BadgeView& view);

// The clip chain of one card drawing: the card's region, and each
// rectangle's area combined with it. The card's and its rectangles' own
// drawing share it; callers of drawBadge never see it.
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
