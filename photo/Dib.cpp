/*
 * Checks, builds and converts packed bitmaps that live in one byte vector. DibView copies and
 * tests a block's header, then hands out offsets rather than pointers, so it must be used with the
 * block it was built from, unchanged in size and header. makeDib lays out a new zeroed block;
 * convertTo24 reads the source through one view and fills such a block through a second. The pixel
 * limit is worked out once from the machine's memory, and the PCX and JPEG readers test against it
 * before they allocate.
 */
#include "photo/Dib.h"

#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <algorithm>
#include <string>
#include <unistd.h>

DibHeader DibHeader::readFrom(const uint8_t* p) {
  DibHeader h;
  h.size = getLe32(p);
  h.width = static_cast<int32_t>(getLe32(p + 4));
  h.height = static_cast<int32_t>(getLe32(p + 8));
  h.planes = getLe16(p + 12);
  h.bits = getLe16(p + 14);
  h.compression = getLe32(p + 16);
  h.imageSize = getLe32(p + 20);
  h.xPelsPerMeter = static_cast<int32_t>(getLe32(p + 24));
  h.yPelsPerMeter = static_cast<int32_t>(getLe32(p + 28));
  h.colorsUsed = getLe32(p + 32);
  h.colorsImportant = getLe32(p + 36);
  return h;
}

void DibHeader::writeTo(uint8_t* p) const {
  putLe32(p, size);
  putLe32(p + 4, static_cast<uint32_t>(width));
  putLe32(p + 8, static_cast<uint32_t>(height));
  putLe16(p + 12, planes);
  putLe16(p + 14, bits);
  putLe32(p + 16, compression);
  putLe32(p + 20, imageSize);
  putLe32(p + 24, static_cast<uint32_t>(xPelsPerMeter));
  putLe32(p + 28, static_cast<uint32_t>(yPelsPerMeter));
  putLe32(p + 32, colorsUsed);
  putLe32(p + 36, colorsImportant);
}

// A nonzero count wins at every depth, so a 16-, 24- or 32-bit picture may carry a table too,
// which pixelOffset() then skips.
uint32_t DibHeader::colourCount() const {
  if (colorsUsed != 0) return colorsUsed;
  return bits <= 8 ? 1u << bits : 0;
}

DibView::DibView(const DibBlock& block) {
  if (block.size() < DibHeader::kSize) return;
  header_ = DibHeader::readFrom(block.data());
  // rowOffset() counts rows from the bottom up, so a negative height, the mark of a top-down
  // bitmap, is turned away here.
  if (header_.size != DibHeader::kSize || header_.width <= 0 || header_.height <= 0) return;
  switch (header_.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return;
  }
  colours_ = header_.colourCount();
  if (colours_ > 256) return;
  rowSize_ = dibRowSize(header_.width, header_.bits);
  // Summed in 64 bits, so large sides cannot wrap round to a small need. A 10 x 2 picture of 24
  // bits has rows of 32 bytes and needs 40 + 64 = 104.
  uint64_t need = uint64_t{pixelOffset()} + uint64_t{rowSize_} * static_cast<uint64_t>(header_.height);
  valid_ = need <= block.size();
}

// Ask a valid view only: one rejected for its table size still holds the header's count, which the
// block may not contain.
RgbColor DibView::tableColour(const DibBlock& block, uint32_t i) const {
  if (i >= colours_) return {};
  const uint8_t* e = block.data() + tableOffset() + 4 * std::size_t{i};
  return {e[2], e[1], e[0]};
}

int64_t maxPicturePixels() {
  static const int64_t limit = [] {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return kMinPicturePixelLimit;
    constexpr int64_t kBytesPerPixel = 3 + 3 + 1;
    // 4 GiB give 4294967296 / 2 / 7, about 306 million pixels; 1 GiB gives about 76 million and is
    // raised to the minimum.
    const int64_t fromMemory = int64_t{pages} * pageSize / 2 / kBytesPerPixel;
    return std::clamp(fromMemory, kMinPicturePixelLimit, kMaxPicturePixelLimit);
  }();
  return limit;
}

bool pictureTooLarge(int64_t width, int64_t height) {
  // The sides are tested first, so the product is formed only from two numbers within the limit
  // and cannot overflow.
  return width > maxPicturePixels() || height > maxPicturePixels() || width * height > maxPicturePixels();
}

std::string pictureTooLargeText(int64_t width, int64_t height) {
  return fillText(fw::loadString(ids::str::kPictureTooLarge),
                  {std::to_string(width), std::to_string(height), std::to_string(maxPicturePixels() / 1'000'000)});
}

// `colours` only sizes the block. It must agree with header.colourCount(), from which a DibView
// later derives where the pixels start.
DibBlock makeDib(DibHeader header, uint32_t colours) {
  header.size = DibHeader::kSize;
  header.imageSize = static_cast<uint32_t>(dibRowSize(header.width, header.bits) * static_cast<std::size_t>(header.height));
  DibBlock block(DibHeader::kSize + 4 * std::size_t{colours} + header.imageSize, 0);
  header.writeTo(block.data());
  return block;
}

DibBlock convertTo24(const DibBlock& source) {
  DibView in(source);
  if (!in.valid() || in.bits() == 24) return {};
  DibHeader h = in.header();
  h.bits = 24;
  h.compression = 0;
  // The new block has no table; a count left over from the source would move the view's pixel
  // offset.
  h.colorsUsed = 0;
  h.colorsImportant = 0;
  DibBlock out = makeDib(h, 0);
  DibView view(out);
  const bool bitFields = in.header().compression != 0;
  for (int y = 0; y < in.height(); ++y) {
    const uint8_t* src = source.data() + in.rowOffset(y);
    uint8_t* dst = out.data() + view.rowOffset(y);
    for (int x = 0; x < in.width(); ++x, dst += 3) {
      RgbColor c;
      switch (in.bits()) {
        // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5.
        case 1: c = in.tableColour(source, (src[x / 8] >> (7 - x % 8)) & 1); break;
        case 4: c = in.tableColour(source, x % 2 ? src[x / 2] & 15 : src[x / 2] >> 4); break;
        case 8: c = in.tableColour(source, src[x]); break;
        case 16: {
          unsigned p = getLe16(src + 2 * x);
          // Five bits move to the top of the byte, so the largest value, 31, becomes 248.
          c.blue = static_cast<uint8_t>((p & 31) << 3);
          if (bitFields) {
            c.green = static_cast<uint8_t>(((p >> 5) & 63) << 2);
            c.red = static_cast<uint8_t>(((p >> 11) & 31) << 3);
          } else {
            c.green = static_cast<uint8_t>(((p >> 5) & 31) << 3);
            c.red = static_cast<uint8_t>(((p >> 10) & 31) << 3);
          }
          break;
        }
        case 32: c = {src[4 * x + 2], src[4 * x + 1], src[4 * x]}; break;
      }
      dst[0] = c.blue;
      dst[1] = c.green;
      dst[2] = c.red;
    }
  }
  return out;
}

bool hasLowDepth(const DibBlock& block) {
  DibView view(block);
  return view.valid() && (view.bits() == 1 || view.bits() == 4 || view.bits() == 16);
}

// Blocks of other depths and unsound ones stay untouched. After a conversion, views and offsets
// taken earlier no longer fit the block.
void widenLowDepths(DibBlock& block) {
  if (hasLowDepth(block)) block = convertTo24(block);
}
