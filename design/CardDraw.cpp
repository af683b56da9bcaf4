// Drawing a card's shown side on any display, and the clip chain.
#include "design/BadgeDrawing.h"
#include "design/DisplayZoom.h"
#include "design/DrawGeometry.h"

namespace {

DisplayRect deviceRect(ZoomDisplay& zoom, const cRect& r) {
  const ZoomRect d = zoom.toDeviceRect({{r.left, r.top}, {r.right, r.bottom}});
  return {d.topLeft.x, d.topLeft.y, d.bottomRight.x, d.bottomRight.y};
}

// Sets a zoom for a scope and gives the old one back.
class ZoomScope {
 public:
  ZoomScope(ZoomDisplay& zoom, int32_t perMille) : zoom_(zoom), saved_(zoom.zoom()) { zoom_.setZoom(perMille); }
  ~ZoomScope() { zoom_.setZoom(saved_); }
  ZoomScope(const ZoomScope&) = delete;
  ZoomScope& operator=(const ZoomScope&) = delete;

 private:
  ZoomDisplay& zoom_;
  int32_t saved_;
};

}  // namespace

// ---- clip chain ----------------------------------------------------------

ClipState::ClipState(zDisplay& display) : display_(display), clipBox_(display.clipBox()) {}

ClipState::~ClipState() = default;

DisplayRegion ClipState::clipTo(const cRect& rect, bool rounded, uint32_t roundness, int combine) {
  ZoomDisplay zoom(zoomDeviceOf(display_));
  DisplayRect r = deviceRect(zoom, rect);
  // Our regions are selected in the display's logical coordinates, so the
  // viewport origin is not added here; the offset is.
  r = {saturated(int64_t{r.left} - offset_.x), saturated(int64_t{r.top} - offset_.y),
       saturated(int64_t{r.right} - offset_.x + 1), saturated(int64_t{r.bottom} - offset_.y + 1)};
  // (the frame's right and bottom edge belong to the area)
  DisplayRegion region;
  if (rounded) {
    const cRect device(r.left, r.top, r.right, r.bottom);
    const StreamSize corner = device.cornerSize(roundness);
    region = DisplayRegion::roundRect(r, corner.width, corner.height);
  } else {
    region = DisplayRegion::rect(r);
  }
  if (current_ && combine >= kAnd && combine <= kDiff) {
    static constexpr RegionCombine kModes[] = {RegionCombine::And, RegionCombine::Or, RegionCombine::Xor,
                                               RegionCombine::Diff};
    DisplayRegion combined = *current_;
    combined.combine(region, kModes[combine - kAnd]);
    region = combined;
  }
  display_.selectClipRegion(&region);
  return region;
}

void ClipState::selectCurrent() { display_.selectClipRegion(current_.get()); }

// ---- the card --------------------------------------------------------------

void Card::draw(zDisplay& display, int32_t side, int32_t mode, int32_t flag, const LoadedBadge* loaded) const {
  const DataRectangle* background = side ? back : front;
  if (!background) return;
  ZoomDisplay zoom(zoomDeviceOf(display));
  const DisplayRect shown = deviceRect(zoom, *background);
  const bool window = display.kind() == zDisplay::kWindow;

  // A window gets the badge rendered at 100 % off screen and copied or
  // stretched in one operation, so it never shows a half-drawn badge.
  std::unique_ptr<MemoryDisplay> offscreen;
  if (window) {
    DisplayRect actual;
    {
      ZoomScope full(zoom, ZoomDisplay::kNoZoom);
      actual = deviceRect(zoom, *background);
    }
    if (actual.width() <= 0 || actual.height() <= 0) return;
    offscreen = std::make_unique<MemoryDisplay>(actual.width(), actual.height(), display.pixelsPerInchX(),
                                                DisplayColor{255, 255, 255, 0}, display.devicePixelRatio());
    // A bitmap that cannot be had leaves the window as it is.
    if (offscreen->extent().cx <= 0) return;
  }
  zDisplay& target = window ? static_cast<zDisplay&>(*offscreen) : display;
  {
    DisplayLock lock(target);
    DisplayStateScope state(target);
    ClipState clip(target);
    clip.setCurrent(clip.clipTo(*background, background->rounded, background->roundness, ClipState::kNone));
    background->draw(target, mode, clip, 1, side, loaded);

    const cRect inner = background->hasBorder ? insetBy(*background, background->borderWidth) : cRect(*background);
    // A rectangle off the surface (a repaint of a small area) or on the
    // other side draws nothing: it costs no clip region either.
    ZoomDisplay targetZoom(zoomDeviceOf(target));
    const DisplaySize surface = target.extent();
    const DisplayPoint origin = target.origin();
    const DisplayRect drawable{-origin.x, -origin.y, surface.cx - origin.x, surface.cy - origin.y};
    for (const DataRectangle* r : rectangles) {
      if (r->side != side || !overlaps(deviceRect(targetZoom, *r), drawable)) continue;
      clip.setCurrent(clip.clipTo(inner, background->rounded, background->roundness, ClipState::kNone));
      r->draw(target, mode, clip, flag, side, loaded);
    }
    target.selectClipRegion(nullptr);
  }
  if (window) {
    DisplayLock lock(display);
    const DisplayRect source{0, 0, offscreen->extent().cx, offscreen->extent().cy};
    if (zoom.zoom() == ZoomDisplay::kNoZoom)
      display.stretchDisplay(*offscreen, source, source);
    else
      display.stretchDisplay(*offscreen, {0, 0, shown.width(), shown.height()}, source);
  }
}

void Card::readAheadPhotos(PhotoReadAhead& readAhead, int32_t side, BadgeRecord* record) const {
  for (const DataRectangle* r : rectangles) r->readAheadPhoto(readAhead, side ? 1 : 0, record);
}

// ---- the one entry ---------------------------------------------------------

void drawBadge(const Card& card, zDisplay& display, const BadgeView& view) {
  DisplayStateScope state(display);
  display.setOrigin(view.topLeft);
  card.draw(display, view.side ? 1 : 0, view.mode, view.flag, view.loaded);
}
