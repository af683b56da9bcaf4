// PCX files: 8-bit run-length pictures with a 256-colour palette at the end.
#include "photo/ColourReduce.h"
#include "photo/DibImage.h"
#include "photo/PhotoFile.h"
#include "photo/PictureFileIo.h"

#include <vector>

using namespace picture_io;

namespace {

constexpr std::size_t kPcxHeaderSize = 128;
constexpr uint8_t kPcxPaletteMarker = 12;

// Byte-wise reading through a buffer of one piece.
class ByteReader {
 public:
  explicit ByteReader(std::FILE* file) : file_(file), buffer_(kPiece) {}
  // Gives 0 to 255, or -1 at the end of the file or on a read error. The buffer reads ahead, so
  // the file's own position is no guide to how far decoding has come.
  int next() {
    if (pos_ == count_) {
      count_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      pos_ = 0;
      if (count_ == 0) return -1;
    }
    return buffer_[pos_++];
  }

 private:
  std::FILE* file_;
  std::vector<uint8_t> buffer_;
  std::size_t pos_ = 0, count_ = 0;
};

}  // namespace

// Runs stop at the end of the line, so each line can be decoded by itself. The bytes 5, 5, 5, 0xC1
// become 0xC3, 5, 0xC1, 0xC1.
void encodePcxLine(const uint8_t* line, std::size_t n, std::vector<uint8_t>& out) {
  std::size_t i = 0;
  while (i < n) {
    uint8_t value = line[i];
    std::size_t run = 1;
    while (i + run < n && run < 63 && line[i + run] == value) ++run;
    // A count byte has its two top bits set and the count, at most 63, in the other six. A single
    // value from 0xC0 up would read as a count, so it gets a count of 1.
    if (run > 1 || value >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(value);
    i += run;
  }
}

DibBlock readPcxFile(std::FILE* file, PictureRefusal* why) {
  if (why) *why = {};
  uint8_t h[kPcxHeaderSize];
  if (std::fread(h, 1, kPcxHeaderSize, file) != kPcxHeaderSize) return refuse(why, PictureRefusal::kDamaged);
  if (h[1] != 5 || h[3] != 8 || h[65] != 1) return refuse(why, PictureRefusal::kDamaged);
  // The header holds inclusive corners: 0 and 639 make 640 pixels. Reversed corners give zero or
  // less and are refused below.
  int64_t width = int64_t{getLe16(h + 8)} - getLe16(h + 4) + 1;
  int64_t height = int64_t{getLe16(h + 10)} - getLe16(h + 6) + 1;
  if (width <= 0 || height <= 0) return refuse(why, PictureRefusal::kDamaged);
  if (pictureTooLarge(width, height)) return refuse(why, PictureRefusal::kTooLarge, width, height);
  const std::size_t bytesPerLine = getLe16(h + 66);

  DibHeader header;
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(height);
  header.bits = 8;
  header.colorsUsed = header.colorsImportant = 256;
  DibBlock block = makeDib(header, 256);
  DibView view(block);

  // The palette is the last 769 bytes: the marker and 256 triples of red, green, blue. If it is
  // not found, the table from makeDib stays black.
  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    uint8_t palette[769];
    if (size >= 769 && std::fseek(file, size - 769, SEEK_SET) == 0 && std::fread(palette, 1, 769, file) == 769 &&
        palette[0] == kPcxPaletteMarker) {
      for (int i = 0; i < 256; ++i) {
        uint8_t* e = block.data() + view.tableOffset() + 4 * static_cast<std::size_t>(i);
        e[0] = palette[1 + 3 * i + 2];
        e[1] = palette[1 + 3 * i + 1];
        e[2] = palette[1 + 3 * i];
      }
    }
  }

  // The palette search moved the file position, so decoding goes back to just behind the header.
  if (std::fseek(file, kPcxHeaderSize, SEEK_SET) == 0) {
    ByteReader in(file);
    bool ended = false;
    for (int y = 0; y < view.height() && !ended; ++y) {
      uint8_t* row = block.data() + view.rowOffset(y);
      std::size_t pos = 0;
      // The file's line length may differ from the bitmap's row. Surplus bytes are consumed but
      // not stored, and missing ones stay 0; a run reaching past the line is cut there.
      while (pos < bytesPerLine) {
        int b = in.next();
        if (b < 0) break;
        int count = 1;
        if ((b & 0xC0) == 0xC0) {
          count = b & 0x3F;
          b = in.next();
          if (b < 0) break;
        }
        for (; count > 0 && pos < bytesPerLine; --count, ++pos)
          if (pos < view.rowSize()) row[pos] = static_cast<uint8_t>(b);
      }
      // A file that ends early keeps the rows decoded so far; the rest keep colour index 0.
      ended = pos < bytesPerLine;
    }
  }
  DibBlock reduced = colourReduce(block, true);
  return convertTo24(reduced);
}

int DibImage::savePcx(const std::string& fileName, bool grey) {
  if (isNull()) return 0;
  PictureOutput output(fileName);
  if (!output.file()) return 0;
  DibBlock eight = grey ? greyConvert(block_) : colourReduce(block_, false);
  DibView view(eight);
  // Once the output is open, failures too go through finish().
  if (!view.valid() || view.bits() != 8) return output.finish(false);

  uint8_t h[kPcxHeaderSize] = {};
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  // The first corner stays 0, so the second is the side minus 1.
  putLe16(h + 8, static_cast<uint32_t>(view.width() - 1));
  putLe16(h + 10, static_cast<uint32_t>(view.height() - 1));
  h[65] = 1;
  // Lines are written with their padding: a width of 10 gives 12 bytes.
  putLe16(h + 66, static_cast<uint32_t>(view.rowSize()));
  std::vector<uint8_t> out(h, h + kPcxHeaderSize);
  for (int y = 0; y < view.height(); ++y) encodePcxLine(eight.data() + view.rowOffset(y), view.rowSize(), out);
  out.push_back(kPcxPaletteMarker);
  // A shorter table is filled up with black, keeping the palette at the fixed length readPcxFile
  // looks for.
  for (uint32_t i = 0; i < 256; ++i) {
    RgbColor c = view.tableColour(eight, i);
    out.insert(out.end(), {c.red, c.green, c.blue});
  }
  bool ok = writeAll(output.file(), out.data(), out.size());
  return output.finish(ok);
}

