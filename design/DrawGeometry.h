// Integer geometry of the drawing that a damaged design cannot overflow:
// results are computed in 64 bits and saturated to the int32 range.
#pragma once

#include "design/cRect.h"
#include "platform/framework/display/Display.h"

#include <algorithm>
#include <cstdint>
#include <limits>

inline int32_t saturated(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The rectangle moved inwards by `by` on every side (outwards when negative).
inline cRect insetBy(const cRect& r, int64_t by) {
  return cRect(saturated(r.left + by), saturated(r.top + by), saturated(r.right - by), saturated(r.bottom - by));
}

inline DisplayRect insetBy(const DisplayRect& r, int64_t dx, int64_t dy) {
  return {saturated(r.left + dx), saturated(r.top + dy), saturated(r.right - dx), saturated(r.bottom - dy)};
}

// Whether two device rectangles share a pixel.
inline bool overlaps(const DisplayRect& a, const DisplayRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
