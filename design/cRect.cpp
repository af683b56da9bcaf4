/*
 * Finds which part of a rectangle a point touches, limits where a divider may be dragged, and
 * reads and writes the rectangle. hitTest records the divider it finds in `divider`; dividerRange
 * and dividerLine work from that record, so they need a divider hit first. Dividers are offsets
 * from the left or top edge, and columnCount and rowCount, not the array lengths, say how many are
 * in use.
 */
#include "design/cRect.h"

#include <algorithm>
#include <cstdlib>

DEFINE_STORABLE(cRect)

namespace {

// Distances in 64 bits: edges read from files may lie anywhere.
int64_t distance(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

bool near(StreamPoint p, int64_t x, int64_t y, int32_t t) {
  return distance(p.x, x) <= t && distance(p.y, y) <= t;
}

// The tolerance counts only across the line, not past its ends; min and max let the ends come in
// either order.
bool onVertical(StreamPoint p, int64_t x, int32_t y0, int32_t y1, int32_t t) {
  return distance(p.x, x) <= t && p.y >= std::min(y0, y1) && p.y <= std::max(y0, y1);
}

bool onHorizontal(StreamPoint p, int64_t y, int32_t x0, int32_t x1, int32_t t) {
  return distance(p.y, y) <= t && p.x >= std::min(x0, x1) && p.x <= std::max(x0, x1);
}

// An index past the stored offsets answers the array's default element, so a count larger than its
// array neither grows it nor fails.
int32_t element(const IntArray& a, int32_t i) { return i >= 0 ? a.at(static_cast<uint32_t>(i)) : 0; }

int32_t shifted(int32_t edge, int32_t offset) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{edge} + offset, INT32_MIN, INT32_MAX));
}

}  // namespace

// The order settles ties: corners win over the edges that meet there, and edges come before the
// outside test so that a near miss still counts. With t = 5 and a rectangle from 0 to 100, (-3,
// 50) is the left edge and (-6, 50) is outside. Between dividers, columns win over rows and the
// lower index wins.
int cRect::hitTest(StreamPoint p, int32_t t) {
  if (near(p, left, top, t)) return kHitTopLeft;
  if (near(p, left, bottom, t)) return kHitBottomLeft;
  if (near(p, right, top, t)) return kHitTopRight;
  if (near(p, right, bottom, t)) return kHitBottomRight;
  if (onHorizontal(p, top, left, right, t)) return kHitTopEdge;
  if (onVertical(p, left, top, bottom, t)) return kHitLeftEdge;
  if (onVertical(p, right, top, bottom, t)) return kHitRightEdge;
  if (onHorizontal(p, bottom, left, right, t)) return kHitBottomEdge;
  if (p.x < left || p.x > right || p.y < top || p.y > bottom) return kHitOutside;
  for (int32_t i = 0; i < columnCount; ++i) {
    const int64_t x = int64_t{left} + element(columns, i);
    if (onVertical(p, x, top, bottom, t)) {
      divider = {1, i, static_cast<int32_t>(x), divider.y};
      return kHitColumnDivider;
    }
  }
  for (int32_t i = 0; i < rowCount; ++i) {
    const int64_t y = int64_t{top} + element(rows, i);
    if (onHorizontal(p, y, left, right, t)) {
      divider = {0, i, divider.x, static_cast<int32_t>(y)};
      return kHitRowDivider;
    }
  }
  return kHitInside;
}

// A divider moves between its neighbours, or up to the rectangle's edge at either end. With left
// 100, right 200 and columns at 20, 50 and 80, divider 1 may move from 120 to 180.
int cRect::dividerRange(cRect& out) const {
  const int32_t i = divider.index;
  const int32_t count = divider.isColumn ? columnCount : rowCount;
  if (i < 0 || i >= count) return 0;
  if (divider.isColumn) {
    const int32_t low = i == 0 ? left : std::max(left, shifted(left, element(columns, i - 1)));
    const int32_t high = i == count - 1 ? right : std::min(right, shifted(left, element(columns, i + 1)));
    out.left = low;
    out.right = high;
    out.top = top;
    out.bottom = bottom;
  } else {
    const int32_t low = i == 0 ? top : std::max(top, shifted(top, element(rows, i - 1)));
    const int32_t high = i == count - 1 ? bottom : std::min(bottom, shifted(top, element(rows, i + 1)));
    out.top = low;
    out.bottom = high;
    out.left = left;
    out.right = right;
  }
  return 1;
}

int cRect::dividerLine(StreamPoint& start, StreamPoint& end) const {
  const int32_t count = divider.isColumn ? columnCount : rowCount;
  if (divider.index < 0 || divider.index >= count) return 0;
  if (divider.isColumn) {
    // The position comes from the record, not from the offsets, so it is as old as the last
    // divider hit.
    start = {divider.x, top};
    end = {divider.x, bottom};
  } else {
    start = {left, divider.y};
    end = {right, divider.y};
  }
  return 1;
}

// Moves single edges, not the rectangle. Within 0 to 100, a span of 80 to 120 becomes 80 to 100,
// while 120 to 150, wholly outside, becomes the full 0 to 100.
void cRect::keepInside(const cRect& b) {
  if (right < b.left || right > b.right) right = b.right;
  if (left < b.left || left > b.right) left = b.left;
  if (top < b.top || top > b.bottom) top = b.top;
  if (bottom < b.top || bottom > b.bottom) bottom = b.bottom;
}

StreamSize cRect::cornerSize(uint32_t percent) const {
  if (percent == 0) return {0, 0};
  const uint32_t w = static_cast<uint32_t>(width()), h = static_cast<uint32_t>(height());
  // The larger result serves both directions, so the corner is square: 10 percent of 300 by 200
  // gives 30 by 30.
  const auto s = static_cast<int32_t>(std::max(percent * w / 100, percent * h / 100));
  return {s, s};
}

void cRect::assign(const cRect& other) {
  if (this == &other) return;
  left = other.left;
  top = other.top;
  right = other.right;
  bottom = other.bottom;
  columnCount = other.columnCount;
  rowCount = other.rowCount;
  columns.assign(other.columns);
  rows.assign(other.rows);
}

void cRect::persist(ObjectStream& stream) {
  zStorable::persist(stream);
  if (stream.isWriting()) {
    stream.writeInt(kMarker);
    stream.writeInt(kMarker);
    stream.writeInt(kVersion);
    stream.writeInt(left);
    stream.writeInt(top);
    stream.writeInt(right);
    stream.writeInt(bottom);
    writeIntArray(stream, columns);
    stream.writeInt(columnCount);
    writeIntArray(stream, rows);
    stream.writeInt(rowCount);
    return;
  }
  // Version 1 has no marker and starts with the edges themselves, so two values must be read
  // before the form is known.
  int32_t first = 0, second = 0;
  stream.readInt(first);
  stream.readInt(second);
  if (first != kMarker || second != kMarker) {
    // Version 1: the two values were the top-left corner.
    left = first;
    top = second;
    stream.readInt(right);
    stream.readInt(bottom);
    // Counts of 0 are enough to put the dividers out of use; the arrays keep what they held.
    columnCount = rowCount = 0;
    return;
  }
  int32_t version = 0;
  stream.readInt(version);
  stream.readInt(left);
  stream.readInt(top);
  stream.readInt(right);
  stream.readInt(bottom);
  readIntArray(stream, columns);
  stream.readInt(columnCount);
  readIntArray(stream, rows);
  stream.readInt(rowCount);
}
