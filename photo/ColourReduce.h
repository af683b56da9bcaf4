// Colour reduction to the program's palette layout (up to 236 median-cut
// colours, black up to 235, the 20 static colours at 236-255) and grey copies.
#pragma once

#include "photo/Dib.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr int kMaxBoxColours = 236;
constexpr int kFirstStaticColour = 236;

// The 20 static colours of entries 236 to 255.
extern const std::array<RgbColor, 20> kStaticColours;

// Colour index of 15 bits: blue / 8 in bits 10-14, green / 8 in 5-9, red / 8 in 0-4.
inline unsigned colourIndex(uint8_t red, uint8_t green, uint8_t blue) {
  return (blue / 8u) * 1024u + (green / 8u) * 32u + red / 8u;
}

// One counter per colour index; medianCut turns the counters into the lookup
// from colour index to palette entry.
using ColourHistogram = std::vector<uint32_t>;

// Fills up to maxColours palette entries and answers how many.
int medianCut(ColourHistogram& histogram, std::vector<RgbColor>& palette, int maxColours);

// An 8-bit copy in the palette layout; a 24-bit picture with keep24 set, and
// other depths than 8 and 24, come back as they are (1-, 4- and 16-bit
// pictures as 24-bit ones).
DibBlock colourReduce(const DibBlock& source, bool keep24);

// An 8-bit grey copy of an 8- or 24-bit picture (1-, 4- and 16-bit pictures
// are widened into a copy first and stay as they are; other depths come back
// as they are). A 24-bit source turns grey itself.
DibBlock greyConvert(DibBlock& source);
