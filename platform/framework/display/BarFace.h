// Bar-code faces: built-in fonts whose glyphs are bar patterns. The bar-code
// kit registers them; the displays find them by face name like any font and
// draw their glyphs as bars.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>
#include <memory>
#include <string>
#include <string_view>

struct BarFace {
  std::string name;
  // Modules in the face's nominal character width: a font `width` pixels
  // wide draws one module as round(width / nominalModules) pixels (at least 1).
  int nominalModules = 10;
  // Blank pixels before the first and after the last glyph of a text, by the
  // font's width in tenths of a point: a font takes the entry of the nearest
  // width. The blank depends on the width the font was asked for, as the
  // hinted side bearings of an outline bar-code font do.
  std::vector<std::pair<int32_t, int32_t>> bearings;
  // Per character code, one symbol per module: '1' full bar, 'h' half bar
  // (standing on the cell's bottom), '0' space. Empty: the code draws nothing.
  std::array<std::string, 256> glyphs;
};

// Registering a face of an existing name replaces it.
void registerBarFace(std::shared_ptr<const BarFace> face);
// The face whose name equals `name` without regard to case, or null.
std::shared_ptr<const BarFace> findBarFace(std::string_view name);
