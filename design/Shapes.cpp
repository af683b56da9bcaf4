// Drawn shapes: circle, ellipse, triangles, polygons, stars and divider
// lines (the rectangle shape is the frame itself).
#include "design/DataRectangle.h"
#include "design/DisplayZoom.h"
#include "design/DrawGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The three triangle values must stay consecutive and in this order, because drawShape subtracts
// kTriangleApex from the shape to index its tables of third corners. A value outside the list
// falls through the switch and draws nothing.
enum Shape : int32_t {
  kCircle = 0,
  kEllipse = 1,
  kTriangleApex = 2,
  kTriangleRight = 3,
  kTriangleLeft = 4,
  kRectangleShape = 5,
  kPolygon = 6,
  kStar = 7,
  kDividers = 8,
};

// Bounds the corner loop and its point list. A star adds two points per corner, so its list
// reaches at most 20000.
constexpr uint32_t kMostCorners = 10000;

// Truncates toward zero, so 2.9 gives 2 and -2.9 gives -2. The clamp comes before the cast because
// casting a double outside the int32_t range is undefined; NaN and infinities give 0.
int32_t saturate(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), double{std::numeric_limits<int32_t>::min()},
                                         double{std::numeric_limits<int32_t>::max()}));
}

}  // namespace

// Maps the bounding box of the points onto `inner`, each axis on its own, so proportions may
// change. With x from 10 to 30 and an inner left of 100 and width of 200, x = 20 becomes 10 * 200
// / 20 + 100 = 200. Points without extent on either axis stay as they are, which also avoids
// dividing by zero.
void DataRectangle::fitPoints(std::vector<DisplayPoint>& pts, const DisplayRect& inner) {
  if (pts.empty()) return;
  auto [minX, maxX] = std::minmax_element(pts.begin(), pts.end(), [](auto a, auto b) { return a.x < b.x; });
  auto [minY, maxY] = std::minmax_element(pts.begin(), pts.end(), [](auto a, auto b) { return a.y < b.y; });
  // The minima are copied out first: the iterators point into the vector that the loop below
  // overwrites.
  const int64_t x0 = minX->x, dx = int64_t{maxX->x} - minX->x;
  const int64_t y0 = minY->y, dy = int64_t{maxY->y} - minY->y;
  if (dx == 0 || dy == 0) return;
  for (DisplayPoint& p : pts) {
    p.x = saturated((p.x - x0) * inner.width() / dx + inner.left);
    p.y = saturated((p.y - y0) * inner.height() / dy + inner.top);
  }
}

void DataRectangle::drawShape(zDisplay& display, const DisplayRect& q) const {
  ZoomDisplay zoom(zoomDeviceOf(display));
  DisplayLock lock(display);
  DisplayStateScope state(display);
  const int32_t penWidth = zoom.toDeviceX(static_cast<int32_t>(borderWidth));
  // Half the stroke, at least 1, so that an outline centred on the edge of `inner` reaches out to
  // the edge of `q`. A pen width of 6 gives 3; a width of 0 still gives 1, hence a polygon pen of
  // 2.
  const int32_t half = std::max(1, penWidth / 2);
  const DisplayRect inner = insetBy(q, half, half);

  if (shape == kDividers) {
    // Draws one direction of dividers across the full rectangle. Offsets count from its left or
    // top edge and are scaled to device units before that edge is added.
    auto dividers = [&](bool columnsOf, DisplayColor colour, uint32_t lineWidth) {
      const int32_t w = columnsOf ? zoom.toDeviceX(static_cast<int32_t>(lineWidth))
                                  : zoom.toDeviceY(static_cast<int32_t>(lineWidth));
      if (w <= 0) return;
      display.setPen(PenStyle::Solid, colour, 1);
      display.setBrush(BrushStyle::Solid, colour);
      const IntArray& offsets = columnsOf ? columns : rows;
      const int32_t count = columnsOf ? columnCount : rowCount;
      for (int32_t i = 0; i < count; ++i) {
        const int32_t at = offsets.at(static_cast<uint32_t>(i));
        if (columnsOf) {
          const int32_t x = saturated(int64_t{q.left} + zoom.toDeviceX(at));
          // One pixel needs a line, since w / 2 would be 0 and the rectangle empty. A width of 4
          // spans x - 2 to x + 2.
          if (w == 1) {
            display.moveTo({x, q.top});
            display.lineTo({x, q.bottom});
          } else {
            display.rectangle({saturated(int64_t{x} - w / 2), q.top, saturated(int64_t{x} + w / 2), q.bottom});
          }
        } else {
          const int32_t y = saturated(int64_t{q.top} + zoom.toDeviceY(at));
          if (w == 1) {
            display.moveTo({q.left, y});
            display.lineTo({q.right, y});
          } else {
            display.rectangle({q.left, saturated(int64_t{y} - w / 2), q.right, saturated(int64_t{y} + w / 2)});
          }
        }
      }
    };
    dividers(true, verticalLineColour, verticalLineWidth);
    dividers(false, horizontalLineColour, horizontalLineWidth);
    return;
  }
  if (shape == kRectangleShape || !(hasBorder || filled)) return;
  // Without a border the outline takes the fill colour, so it merges with the filled area.
  const DisplayColor penColour = hasBorder ? borderColour : backgroundColour;
  display.setBrush(filled ? BrushStyle::Solid : BrushStyle::Hollow, backgroundColour);

  switch (shape) {
    case kCircle: {
      // An inside-frame pen keeps its whole width within the bounding box, which is why circle and
      // ellipse use `q` rather than `inner`.
      display.setPen(PenStyle::InsideFrame, penColour, penWidth);
      const int64_t radius = std::min(int64_t{q.right} - q.left, int64_t{q.bottom} - q.top) / 2;
      const int64_t cx = (int64_t{q.left} + q.right) / 2, cy = (int64_t{q.top} + q.bottom) / 2;
      display.ellipse({saturated(cx - radius), saturated(cy - radius), saturated(cx + radius), saturated(cy + radius)});
      break;
    }
    case kEllipse:
      display.setPen(PenStyle::InsideFrame, penColour, penWidth);
      display.ellipse(q);
      break;
    case kTriangleApex:
    case kTriangleRight:
    case kTriangleLeft: {
      display.setPen(PenStyle::Solid, penColour, 2 * half);
      int32_t l = inner.left, t = inner.top, r = inner.right, b = inner.bottom;
      // Swapping top and bottom mirrors the triangle vertically. Only variant 0 is turned this
      // way; the sideways variants ignore upsideDown.
      if (upsideDown && shapeVariant == 0) std::swap(t, b);
      const auto mx = saturated((int64_t{l} + r) / 2), my = saturated((int64_t{t} + b) / 2);
      // Picks the third corner: 0 is the middle of the side opposite the base, 1 and 2 are its
      // ends, which give right-angled triangles. The variant picks the base: right edge for 1,
      // left edge for 2, otherwise the bottom.
      const int which = shape - kTriangleApex;
      std::vector<DisplayPoint> pts;
      switch (shapeVariant) {
        case 1: {
          const DisplayPoint third[] = {{l, my}, {l, t}, {l, b}};
          pts = {{r, b}, {r, t}, third[which]};
          break;
        }
        case 2: {
          const DisplayPoint third[] = {{r, my}, {r, b}, {r, t}};
          pts = {{l, b}, {l, t}, third[which]};
          break;
        }
        default: {
          const DisplayPoint third[] = {{mx, t}, {r, t}, {l, t}};
          pts = {{l, b}, {r, b}, third[which]};
          break;
        }
      }
      display.polygon(pts);
      break;
    }
    case kPolygon:
    case kStar: {
      // More corners than any badge shows come only from a damaged file.
      if (points == 0 || points > kMostCorners) break;
      display.setPen(PenStyle::Solid, penColour, 2 * half);
      const double cx = static_cast<double>((int64_t{q.left} + q.right) / 2);
      const double cy = static_cast<double>((int64_t{q.top} + q.bottom) / 2);
      // Unsigned, as the radii always were; a depth above 100 wraps.
      const uint32_t outer = static_cast<uint32_t>(std::min<int64_t>(q.width(), q.height()) - half) / 2;
      // Depth is the percentage taken off the outer radius: an outer radius of 80 and a depth of
      // 25 give 80 * 75 / 100 = 60.
      const uint32_t innerRadius = outer * (100 - starDepth) / 100;
      const double step = 6.283185307 / points;
      const double start = (startAngle % 360) * 0.017453292519444445;
      std::vector<DisplayPoint> pts;
      for (uint32_t k = 0; k < points; ++k) {
        const double a = start + k * step;
        // Offsets are truncated before the centre is added, so rounding goes toward the centre on
        // all sides.
        pts.push_back({saturate(cx + std::trunc(outer * std::cos(a))), saturate(cy + std::trunc(outer * std::sin(a)))});
        if (shape == kStar) {
          // The inner point lies halfway to the next outer one, so outer and inner points
          // alternate around the outline.
          const double b = a + step / 2;
          pts.push_back({saturate(cx + std::trunc(innerRadius * std::cos(b))),
                         saturate(cy + std::trunc(innerRadius * std::sin(b)))});
        }
      }
      // Stretching replaces the regular outline with one that fills `inner` on both axes. One or
      // two points enclose no area and are left alone.
      if (stretchShape && pts.size() >= 3) fitPoints(pts, inner);
      display.polygon(pts);
      break;
    }
    default:
      break;
  }
}
