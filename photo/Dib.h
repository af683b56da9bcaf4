// Packed device-independent bitmaps: a 40-byte info header, the colour
// table (blue, green, red, 0) and the pixel rows from the bottom row up, each
// padded to 4 bytes.
#pragma once

#include "foundation/ObjectStream.h"

#include <cstdint>
#include <string>
#include <vector>

using DibBlock = std::vector<uint8_t>;

struct DibHeader {
  static constexpr uint32_t kSize = 40;

  uint32_t size = kSize;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint32_t colorsUsed = 0;
  uint32_t colorsImportant = 0;

  static DibHeader readFrom(const uint8_t* p);
  void writeTo(uint8_t* p) const;
  // Colour-table entries: colours used, or 2, 16, 256 for 1, 4, 8 bits.
  uint32_t colourCount() const;
};

// Little-endian fields of files and headers.
inline uint16_t getLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t getLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void putLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Bytes of one pixel row, padded to a multiple of 4.
inline std::size_t dibRowSize(int64_t width, int bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

// Pictures read from files are bounded by what memory allows, so that a
// header cannot ask for more than the machine can give: the picture and the
// copies the program works on (24 and 8 bits) take at most half of the
// memory. Every machine takes at least 100 million pixels (a camera's 20-24
// million fit), and none more than a DIB's 32-bit image size can describe.
constexpr int64_t kMinPicturePixelLimit = 100'000'000;
constexpr int64_t kMaxPicturePixelLimit = int64_t{1} << 29;
int64_t maxPicturePixels();
// True when a picture with these (positive) sides has more pixels than
// maxPicturePixels().
bool pictureTooLarge(int64_t width, int64_t height);
// The message that tells the user why such a picture is not loaded.
std::string pictureTooLargeText(int64_t width, int64_t height);

// A view of a packed DIB that has been checked: every offset lies inside it.
class DibView {
 public:
  // Answers an invalid view when the block is not a sound packed DIB with
  // 1, 4, 8, 16, 24 or 32 bits.
  explicit DibView(const DibBlock& block);
  bool valid() const { return valid_; }

  const DibHeader& header() const { return header_; }
  int width() const { return header_.width; }
  int height() const { return header_.height; }
  int bits() const { return header_.bits; }
  std::size_t rowSize() const { return rowSize_; }
  std::size_t tableOffset() const { return header_.size; }
  uint32_t colourCount() const { return colours_; }
  std::size_t pixelOffset() const { return header_.size + 4 * std::size_t{colours_}; }
  // Row y counted from the top of the picture.
  std::size_t rowOffset(int y) const { return pixelOffset() + rowSize_ * static_cast<std::size_t>(height() - 1 - y); }
  // Colour-table entry i; black for entries past the table.
  RgbColor tableColour(const DibBlock& block, uint32_t i) const;

 private:
  DibHeader header_;
  std::size_t rowSize_ = 0;
  uint32_t colours_ = 0;
  bool valid_ = false;
};

// A new block: the header (with its image size computed), a colour table of
// `colours` entries and zeroed pixels.
DibBlock makeDib(DibHeader header, uint32_t colours);

// A 24-bit copy of a 1-, 4-, 8-, 16- or 32-bit picture (an empty block for
// other pictures).
DibBlock convertTo24(const DibBlock& source);

// True for a sound 1-, 4- or 16-bit picture: the depths that the colour
// operations convert to 24 bits first.
bool hasLowDepth(const DibBlock& block);
// Converts 1-, 4- and 16-bit pictures to 24 bits in place.
void widenLowDepths(DibBlock& block);
