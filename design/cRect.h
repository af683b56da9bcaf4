// The geometry base of every design rectangle: four edges in design units
// (1/100 inch) and optional column and row dividers, with the editor's hit
// test.
#pragma once

#include "foundation/Arrays.h"
#include "foundation/ObjectStream.h"

// Hit-test answers.
enum HitCode : int {
  kHitOutside = -1,
  kHitTopEdge = 0,
  kHitTopRight = 1,
  kHitRightEdge = 2,
  kHitBottomRight = 3,
  kHitBottomEdge = 4,
  kHitBottomLeft = 5,
  kHitLeftEdge = 6,
  kHitTopLeft = 7,
  kHitInside = 8,
  kHitColumnDivider = 9,
  kHitRowDivider = 10,
};

class cRect : public zStorable {
  DECLARE_STORABLE(cRect)

 public:
  cRect() = default;
  cRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
  cRect(const cRect& other) : zStorable() { assign(other); }
  cRect& operator=(const cRect& other) {
    assign(other);
    return *this;
  }

  int32_t left = 0, top = 0, right = 0, bottom = 0;
  IntArray columns{1, 0};  // offsets from left
  IntArray rows{1, 0};     // offsets from top
  int32_t columnCount = 0;
  int32_t rowCount = 0;

  // The divider the last hit test found; not stored, not copied.
  struct DividerFound {
    int32_t isColumn = 0;
    int32_t index = -1;
    int32_t x = 0, y = 0;
  } divider;

  // Modulo 2^32 for edges that no design has, so that a damaged file
  // cannot overflow a computation.
  int32_t width() const { return static_cast<int32_t>(int64_t{right} - left); }
  int32_t height() const { return static_cast<int32_t>(int64_t{bottom} - top); }

  int hitTest(StreamPoint p, int32_t tolerance);
  // The area within which the recorded divider may be dragged; 0 when the
  // recorded index is not a divider in use.
  int dividerRange(cRect& out) const;
  int dividerLine(StreamPoint& start, StreamPoint& end) const;
  void keepInside(const cRect& bound);
  StreamSize cornerSize(uint32_t percent) const;
  void assign(const cRect& other);

  void persist(ObjectStream& stream) override;

  static constexpr int32_t kMarker = 999;
  static constexpr int32_t kVersion = 2;
};
