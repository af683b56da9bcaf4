// The bytes of a stored design rectangle, built by hand from the field
// table of the design format, for the tests of design files and of the
// rectangle clipboard.
#pragma once

#include "tests/support/ByteBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

// The stored fields of a rectangle, as a new one has them.
struct Fields {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t kind = 0;
  bool font = false;
  uint8_t text[3] = {0, 0, 0}, background[3] = {255, 255, 255}, border[3] = {0, 0, 255};
  std::string merge;
  int32_t rounded = 0;
  int32_t symbology = 0, checkOption = 0, density = 2;
  uint32_t quietZone = 25;
  std::string bitmap;
  std::vector<std::string> files, values;
  int32_t justification = 0, filled = 1, hasBorder = 0, upsideDown = 0;
  uint32_t borderWidth = 1, photoKey = 0, roundness = 10;
  int32_t side = 0;
  int16_t greyWash = -1, tolerance = -1;
  int32_t hidden = 0, reserved1 = 0;
  uint8_t replacement[3] = {255, 255, 255};
  int32_t transparent = 0, fromCorner = 1;
  uint8_t transparentColour[3] = {0, 0, 0};
  int32_t reserved2 = 0, shrink = 0, shape = 0, variant = 0;
  uint8_t vLine[3] = {0, 0, 255}, hLine[3] = {0, 0, 255};
  uint32_t vWidth = 1, hWidth = 1, points = 5, startAngle = 0;
  int32_t stretch = 0;
  uint32_t starDepth = 50;
};

inline void colour(ByteBuilder& b, const uint8_t (&c)[3]) { b.rgb(c[0], c[1], c[2]); }

inline void emptyArray(ByteBuilder& b) { b.u32(0).u32(1); }

inline void stringArray(ByteBuilder& b, const std::vector<std::string>& items) {
  b.u32(static_cast<uint32_t>(items.size())).u32(1);
  for (const auto& s : items) b.str(s);
}

inline void fontRecord(ByteBuilder& b) {
  b.i32(-17).i32(0).i32(0).i32(0).i32(700).raw({1, 0, 0, 0, 0, 0, 0, 0}).fixed("Arial", 32).i16(120);
}

// A rectangle in the current form (cRect version 2, DataRectangle 13);
// `fontIndex` is the table index its font reference takes.
inline void currentRectangle(ByteBuilder& b, const Fields& f, int32_t fontIndex = 0) {
  b.i32(999).i32(999).i32(2).i32(f.left).i32(f.top).i32(f.right).i32(f.bottom);
  emptyArray(b);
  b.i32(0);
  emptyArray(b);
  b.i32(0);
  b.i32(-9999).i32(13).i32(f.kind).i32(f.font ? 1 : 0);
  if (f.font) {
    b.firstRef(fontIndex, "myFontSpec");
    fontRecord(b);
  }
  colour(b, f.text);
  colour(b, f.background);
  colour(b, f.border);
  b.str(f.merge).i32(f.rounded);
  b.i32(-3).i32(f.symbology).i32(f.checkOption).i32(f.density).i32(0).u32(f.quietZone);
  b.str(f.bitmap);
  stringArray(b, f.files);
  stringArray(b, f.values);
  b.i32(f.justification).i32(f.filled).i32(f.hasBorder).i32(f.upsideDown).u32(f.borderWidth).u32(f.photoKey);
  b.u32(f.roundness).i32(f.side).i16(f.greyWash).i16(f.tolerance).i32(f.hidden).i32(f.reserved1).i32(0);
  colour(b, f.replacement);
  b.i32(f.transparent).i32(f.fromCorner);
  colour(b, f.transparentColour);
  b.i32(f.reserved2).i32(f.shrink).i32(f.shape).i32(f.variant);
  colour(b, f.vLine);
  colour(b, f.hLine);
  b.u32(f.vWidth).u32(f.hWidth).u32(f.points).u32(f.startAngle).i32(f.stretch).u32(f.starDepth);
}
