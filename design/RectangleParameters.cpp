/*
 * Carries a rectangle's settings between the design's whole units of 0.01 inch and lengths in
 * inches that can be edited. The constructor copies a rectangle out, the setters and fitting
 * methods adjust the copy, and placement() turns it back into units. That placement is then passed
 * to refusal() for checking and to storeInto() for writing, so one taken before a later edit is
 * stale.
 */
#include "design/RectangleParameters.h"

#include "platform/win/FileSystem.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kInchesPerUnit = 0.01f;
}  // namespace

RectangleParameters::RectangleParameters(const DataRectangle& rect, bool background) : background_(background) {
  kind = rect.kind;
  x = static_cast<float>(rect.left) * kInchesPerUnit;
  y = static_cast<float>(rect.top) * kInchesPerUnit;
  // Subtracted in 64 bits, since the edges of a damaged rectangle can lie further apart than int32
  // holds.
  width = static_cast<float>(int64_t{rect.right} - rect.left) * kInchesPerUnit;
  height = static_cast<float>(int64_t{rect.bottom} - rect.top) * kInchesPerUnit;
  border = rect.hasBorder ? 1 : 0;
  borderWidth = border ? static_cast<float>(rect.borderWidth) * kInchesPerUnit : 0.0f;
  textColour = rect.textColour;
  backgroundColour = rect.backgroundColour;
  borderColour = rect.borderColour;
  // The background is always filled: it is the card itself.
  filled = background || rect.filled ? 1 : 0;
  rounded = rect.rounded ? 1 : 0;
  upsideDown = rect.upsideDown ? 1 : 0;
  justification = std::clamp(rect.justification, 0, 2);
  symbology = rect.barcode.symbology;
  checkOption = std::max(0, rect.barcode.checkOption);
  density = rect.barcode.density;
  quietZone = static_cast<float>(rect.barcode.quietZone) * kInchesPerUnit;
  bitmapPath = rect.bitmapPath;
}

int32_t RectangleParameters::toUnits(float inches) {
  // Rounds to the nearest unit, as a plain cast would cut float noise downwards: 0.126 gives
  // floor(13.1) = 13, and 0.124 gives floor(12.9) = 12.
  const double units = std::floor((static_cast<double>(inches) + 0.005) * 100.0);
  // A length typed far beyond any card stays a number the design can hold.
  if (!std::isfinite(units)) return 0;
  // The limit also leaves room for sums: a left edge and a width of 1.0e8 each still add up within
  // int32.
  return static_cast<int32_t>(std::clamp(units, -1.0e8, 1.0e8));
}

// Switching on keeps a width already set and otherwise starts at one unit; switching off forgets
// the width.
void RectangleParameters::setBorder(bool on) {
  border = on ? 1 : 0;
  if (!on)
    borderWidth = 0;
  else if (borderWidth == 0)
    borderWidth = kInchesPerUnit;
}

void RectangleParameters::widthFromPicture(PictureSize picture) {
  if (picture.width <= 0 || picture.height <= 0) return;
  // The proportions apply to the area inside the border. With height 2.2, border 0.1 and a 300 by
  // 200 picture, the inner height 2.0 gives an inner width of 3.0 and a total of 3.2.
  width = 2 * borderWidth + (height - 2 * borderWidth) * static_cast<float>(picture.width) /
                                static_cast<float>(picture.height);
}

void RectangleParameters::heightFromPicture(PictureSize picture) {
  if (picture.width <= 0 || picture.height <= 0) return;
  height = 2 * borderWidth + (width - 2 * borderWidth) * static_cast<float>(picture.height) /
                                 static_cast<float>(picture.width);
}

RectangleParameters::Placement RectangleParameters::placement() const {
  Placement p;
  p.left = toUnits(x);
  p.top = toUnits(y);
  const int32_t w = toUnits(width), h = toUnits(height), m = minimumSide();
  p.right = p.left + std::max(w, m);
  p.bottom = p.top + std::max(h, m);
  // Tells the caller that a side was raised to the minimum, so the placement differs from the size
  // entered.
  p.limited = w < m || h < m;
  return p;
}

// Gives the reference's full size, not the missing part, when either side is too short.
std::optional<StreamSize> RectangleParameters::shortOfReference(const cRect& reference) const {
  const StreamSize needed{reference.width(), reference.height()};
  if (toUnits(width) < needed.width || toUnits(height) < needed.height) return needed;
  return std::nullopt;
}

// Only enlarges: a side that already covers the reference keeps its value.
void RectangleParameters::coverReference(const cRect& reference) {
  if (toUnits(width) < reference.width()) width = static_cast<float>(reference.width()) * kInchesPerUnit;
  if (toUnits(height) < reference.height()) height = static_cast<float>(reference.height()) * kInchesPerUnit;
}

RectangleParameters::Refusal RectangleParameters::refusal(const Placement& placed, const cRect* reference) const {
  if (!background_ && reference) {
    auto inside = [reference](int32_t px, int32_t py) {
      return px >= reference->left && px <= reference->right && py >= reference->top && py <= reference->bottom;
    };
    // Testing two opposite corners is enough for a whole rectangle, and touching the reference's
    // edge counts as inside. Passing the right edge is reported first, even when another edge is
    // passed too.
    if (!inside(placed.left, placed.top) || !inside(placed.right, placed.bottom))
      return placed.right > reference->right ? Refusal::kOutsideRight : Refusal::kOutside;
  }
  if (kind == kKindBitmap && !bitmapPath.empty()) {
    const auto attributes = win::fileAttributes(bitmapPath);
    if (!attributes || attributes->folder) return Refusal::kMissingBitmap;
  }
  // The longer side must hold the quiet zone twice: with a zone of 0.6, a 1.0 by 0.5 rectangle is
  // refused because 1.0 is below 1.2.
  if (kind == kKindBarcode && std::max(width, height) < 2 * quietZone) return Refusal::kQuietZone;
  return Refusal::kNone;
}

StreamSize RectangleParameters::captureSize(const DataRectangle& rect) const {
  const int32_t m = minimumSide();
  int64_t w = toUnits(width), h = toUnits(height);
  // A side at or below the minimum falls back to the size the rectangle already has.
  if (w <= m) w = rect.width();
  if (h <= m) h = rect.height();
  if (border) {
    // The border takes its width from both ends: 300 units with a border of 5 leave 290.
    const int64_t frame = 2 * int64_t{toUnits(borderWidth)};
    w -= frame;
    h -= frame;
  }
  // The capture needs a picture of some size, however wide the border.
  return {static_cast<int32_t>(std::clamp<int64_t>(w, 1, INT32_MAX)),
          static_cast<int32_t>(std::clamp<int64_t>(h, 1, INT32_MAX))};
}

void RectangleParameters::storeInto(DataRectangle& rect, const Placement& placed, const cRect* reference,
                                    uint32_t photoKey) const {
  rect.textColour = textColour;
  rect.backgroundColour = backgroundColour;
  rect.borderColour = borderColour;
  rect.hasBorder = border && borderWidth != 0 ? 1 : 0;
  rect.filled = filled ? 1 : 0;
  // Stored as at least one unit even when no border is drawn; hasBorder alone tells whether there
  // is one.
  rect.borderWidth = static_cast<uint32_t>(std::max(1, toUnits(borderWidth == 0 ? kInchesPerUnit : borderWidth)));
  if (chosenFont) rect.font = std::make_unique<myFontSpec>(*chosenFont);
  // A rectangle that is its own reference keeps its position and size.
  if (reference != &rect) {
    rect.left = placed.left;
    rect.top = placed.top;
    rect.right = placed.right;
    rect.bottom = placed.bottom;
  }
  rect.rounded = rounded ? 1 : 0;
  rect.upsideDown = upsideDown ? 1 : 0;
  rect.kind = kind;
  // Has to follow the general colour assignment above, which it overrides for bar codes.
  if (kind == kKindBarcode) rect.textColour = DisplayColor{0, 0, 0, 0};
  if (kind == kKindPhoto) rect.photoKey = photoKey;
  rect.justification = justification;
  rect.barcode.checkOption = checkOption;
  rect.barcode.symbology = symbology;
  rect.barcode.density = density;
  rect.barcode.quietZone = static_cast<uint32_t>(std::max(0, toUnits(quietZone)));
  rect.bitmapPath = bitmapPath;
}
