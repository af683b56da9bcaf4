/*
 * Converts between design units and device pixels under a zoom factor kept per window.
 * Constructors and the destructor count the users of a window's registry entry, and each
 * conversion looks the factor up again, so a change made through one object shows at once in the
 * others of that window. Products are formed in 64 bits and results are limited to the int32
 * range.
 */
#include "foundation/ZoomDisplay.h"

#include <algorithm>
#include <list>

namespace {

struct ZoomEntry {
  int32_t useCount = 0;
  const ZoomDevice* window = nullptr;
  int32_t zoom = ZoomDisplay::kNoZoom;
};

// Built on first use, so a ZoomDisplay constructed during static initialisation finds it ready.
std::list<ZoomEntry>& registry() {
  static std::list<ZoomEntry> entries;
  return entries;
}

// Windows are matched by address, so two devices with equal measures keep separate factors.
ZoomEntry* findEntry(const ZoomDevice& window) {
  for (ZoomEntry& entry : registry())
    if (entry.window == &window) return &entry;
  return nullptr;
}

// Saturates, so an oversize coordinate stays at the end of the range instead of wrapping to the
// other sign.
int32_t clampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

constexpr int32_t kHundredths = 100;
constexpr int32_t kThousandths = 1000;

}  // namespace

ZoomDisplay::ZoomDisplay(const ZoomDevice& window) : window_(window) { registerWindow(window_); }

ZoomDisplay::ZoomDisplay(const ZoomDisplay& other)
    : window_(other.window_), lastRect_(other.lastRect_), lastFractions_(other.lastFractions_) {
  // The copy's destructor will unregister, so the copy must count itself too; otherwise the entry
  // would go while the other object still uses it.
  registerWindow(window_);
}

ZoomDisplay::~ZoomDisplay() { unregisterWindow(window_); }

void ZoomDisplay::registerWindow(const ZoomDevice& window) {
  if (ZoomEntry* entry = findEntry(window)) {
    ++entry->useCount;
    return;
  }
  registry().push_back(ZoomEntry{1, &window, kNoZoom});
}

void ZoomDisplay::unregisterWindow(const ZoomDevice& window) {
  auto& entries = registry();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->window == &window) {
      // erase invalidates the iterator, so the loop must be left right after it.
      if (--it->useCount <= 0) entries.erase(it);
      return;
    }
  }
}

int32_t ZoomDisplay::zoomOf(const ZoomDevice& window) {
  const ZoomEntry* entry = findEntry(window);
  return entry ? entry->zoom : kNoZoom;
}

void ZoomDisplay::setZoomOf(const ZoomDevice& window, int32_t perMille) {
  if (perMille < 1) return;
  if (ZoomEntry* entry = findEntry(window)) entry->zoom = perMille;
}

void ZoomDisplay::setZoom(int32_t perMille) { setZoomOf(window_, perMille); }

int32_t ZoomDisplay::zoom() const { return zoomOf(window_); }

int32_t ZoomDisplay::scale(int32_t v) const { return clampToInt32(int64_t{v} * zoom() / 1000); }

ZoomPoint ZoomDisplay::scalePoint(ZoomPoint p) const { return {scale(p.x), scale(p.y)}; }

// The divisor is at least 1, because entries start at 1000 and setZoomOf refuses less. Truncation
// makes the round trip lossy: at zoom 1500, scale(7) is 10 and unscale(10) is 6.
int32_t ZoomDisplay::unscale(int32_t v) const { return clampToInt32(int64_t{v} * 1000 / zoom()); }

int32_t ZoomDisplay::unitsToPixels(int32_t v, int32_t pixelsPerInch, int32_t unitsPerInch) {
  if (pixelsPerInch <= 0 || unitsPerInch <= 0) return 0;
  const int64_t product = int64_t{v} * pixelsPerInch;
  const int64_t half = unitsPerInch / 2;
  // A negative product is negated before the half is added, so both signs round alike: at 150
  // pixels and 100 units per inch, 1 gives (150 + 50) / 100 = 2 and -1 gives -2.
  const int64_t rounded = product >= 0 ? (product + half) / unitsPerInch : -((-product + half) / unitsPerInch);
  return clampToInt32(rounded);
}

int32_t ZoomDisplay::toDeviceX(int32_t x) const {
  return scale(unitsToPixels(x, window_.pixelsPerInchX(), kHundredths));
}

int32_t ZoomDisplay::toDeviceY(int32_t y) const {
  return scale(unitsToPixels(y, window_.pixelsPerInchY(), kHundredths));
}

// The order of the two steps matters: at zoom 500 and 200 pixels per inch, x = 1 scales to 0 and
// stays 0 here, while toDeviceX gets 2 pixels first and answers 1.
ZoomPoint ZoomDisplay::toDevicePoint(ZoomPoint p) const {
  const ZoomPoint scaled = scalePoint(p);
  return {unitsToPixels(scaled.x, window_.pixelsPerInchX(), kHundredths),
          unitsToPixels(scaled.y, window_.pixelsPerInchY(), kHundredths)};
}

ZoomRect ZoomDisplay::toDeviceRect(ZoomRect r) {
  lastRect_ = {toDevicePoint(r.topLeft), toDevicePoint(r.bottomRight)};
  return lastRect_;
}

int32_t ZoomDisplay::toDeviceXFine(int32_t x) const {
  return scale(unitsToPixels(x, window_.pixelsPerInchX(), kThousandths));
}

int32_t ZoomDisplay::toDeviceYFine(int32_t y) const {
  return scale(unitsToPixels(y, window_.pixelsPerInchY(), kThousandths));
}

ZoomPoint ZoomDisplay::toDevicePointFine(ZoomPoint p) const {
  const ZoomPoint scaled = scalePoint(p);
  return {unitsToPixels(scaled.x, window_.pixelsPerInchX(), kThousandths),
          unitsToPixels(scaled.y, window_.pixelsPerInchY(), kThousandths)};
}

ZoomPoint ZoomDisplay::toUnits(ZoomPoint device, int32_t unitsPerInch) {
  const auto convert = [&](int32_t v, int32_t pixelsPerInch) -> int32_t {
    if (pixelsPerInch <= 0) return 0;
    // The zoom is undone first, then the resolution: 150 pixels at zoom 1500 and 96 pixels per
    // inch give 100, then 100 x 100 / 96 = 104.
    return clampToInt32(int64_t{unscale(v)} * unitsPerInch / pixelsPerInch);
  };
  lastFractions_ = {convert(device.x, window_.pixelsPerInchX()), convert(device.y, window_.pixelsPerInchY())};
  return lastFractions_;
}

ZoomPoint ZoomDisplay::toDesignUnits(ZoomPoint device) { return toUnits(device, kHundredths); }

ZoomPoint ZoomDisplay::toFineUnits(ZoomPoint device) { return toUnits(device, kThousandths); }
