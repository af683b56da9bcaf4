/*
 * Holds one packed bitmap and gives access to its pixels. The constructors leave the block either
 * empty or filled by a reader or makeDib, and the accessors build a fresh DibView on each call, so
 * they follow changes made through block(). Single pixels are decoded in place where the depth
 * allows; whole pictures go through toArgb32, which widens to 24 bits first.
 */
#include "photo/DibImage.h"

#include "foundation/Filename.h"
#include "photo/PhotoFile.h"
#include "photo/PictureFileIo.h"

#include <memory>

namespace {

using picture_io::File;

}  // namespace

DibImage::DibImage(DibBlock block) {
  if (DibView(block).valid()) block_ = std::move(block);
}

DibImage::DibImage(const std::string& fileName, int type, PictureRefusal* why) {
  static const char* const kExtensions[] = {".bmp", ".pcx", ".png"};
  // `type` indexes kExtensions below, so it is checked first; `why` is left untouched on this
  // path.
  if (type < kBmp || type > kPng) {
    *this = DibImage(1, 1, 24);
    return;
  }
  std::string name = fileName;
  Filename parts(name);
  if (parts.name().find('.') == std::string::npos && parts.extension().empty()) name += kExtensions[type];
  PictureRefusal refusal;
  File file(openProgramFile(name, "rb"));
  if (!file) {
    if (type != kPng) refusal.reason = PictureRefusal::kUnopenable;
  } else if (type == kBmp) {
    block_ = readBmpFile(file.get(), &refusal);
  } else if (type == kPcx) {
    block_ = readPcxFile(file.get(), &refusal);
  } else {
    block_ = readPngFile(file.get(), &refusal);
  }
  // Set after the reading, because a reader resets the whole refusal when it starts.
  refusal.file = name;
  if (why) *why = std::move(refusal);
}

DibImage::DibImage(int width, int height, int bits) {
  if (width <= 0 || height <= 0) return;
  DibHeader header;
  header.width = width;
  header.height = height;
  // The 8-bit table and the pixels are zeroed, so a blank picture is black at both depths.
  header.bits = bits == 24 ? 24 : 8;
  if (header.bits == 8) header.colorsUsed = header.colorsImportant = 256;
  block_ = makeDib(header, header.colorsUsed);
}

PictureSize DibImage::size() const {
  DibView view(block_);
  // width() and height() still give the real sides of a picture that is too long for this answer.
  if (!view.valid() || view.width() > 32767 || view.height() > 32767) return {};
  return {view.width(), view.height()};
}

int DibImage::width() const { return DibView(block_).valid() ? DibView(block_).width() : 0; }
int DibImage::height() const { return DibView(block_).valid() ? DibView(block_).height() : 0; }
int DibImage::bits() const { return DibView(block_).valid() ? DibView(block_).bits() : 0; }

RgbColor DibImage::pixel(int x, int y) const {
  DibView view(block_);
  if (!view.valid() || x < 0 || y < 0 || x >= view.width() || y >= view.height()) return {};
  const uint8_t* row = block_.data() + view.rowOffset(y);
  switch (view.bits()) {
    case 1: return view.tableColour(block_, (row[x / 8] >> (7 - x % 8)) & 1);
    case 4: return view.tableColour(block_, x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
    case 8: return view.tableColour(block_, row[x]);
    case 24: return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    case 32: return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    // Only 16 bits get here, since a valid view has no other depth. The whole picture is converted
    // for one pixel; the copy has 24 bits, so the call nests just once.
    default: {
      DibBlock wide = convertTo24(block_);
      return DibImage(std::move(wide)).pixel(x, y);
    }
  }
}

// `out` needs rowPixels * height() elements with rowPixels at least width(); elements past the
// width of a row are not written.
bool DibImage::toArgb32(uint32_t* out, std::size_t rowPixels, std::optional<RgbColor> key) const {
  DibBlock wide;
  const DibBlock* data = &block_;
  DibView probe(block_);
  if (!probe.valid()) return false;
  if (probe.bits() != 24) {
    wide = convertTo24(block_);
    data = &wide;
  }
  DibView view(*data);
  if (!view.valid()) return false;
  for (int y = 0; y < view.height(); ++y) {
    const uint8_t* p = data->data() + view.rowOffset(y);
    uint32_t* row = out + static_cast<std::size_t>(y) * rowPixels;
    for (int x = 0; x < view.width(); ++x, p += 3) {
      // The key is compared after widening, so for a 16-bit picture it must be the widened colour,
      // as pixel() gives it.
      const bool transparent = key && key->red == p[2] && key->green == p[1] && key->blue == p[0];
      row[x] = transparent ? 0u : 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  }
  return true;
}

std::vector<uint32_t> DibImage::toArgb32(std::optional<RgbColor> key) const {
  const auto rowPixels = static_cast<std::size_t>(std::max(width(), 0));
  std::vector<uint32_t> out(rowPixels * static_cast<std::size_t>(std::max(height(), 0)));
  // Without a picture both sides are 0 and the vector is empty.
  if (out.empty() || !toArgb32(out.data(), rowPixels, key)) return {};
  return out;
}
