// PCX, BMP and PNG files.
#include "photo/ColourReduce.h"
#include "photo/DibImage.h"
#include "photo/PhotoFile.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>

namespace {

// The header has a fixed size, so the reader seeks straight to this offset for the first coded
// line.
constexpr std::size_t kPcxHeaderSize = 128;
// Stands in front of the 768 palette bytes at the end of the file. Without it readPcxFile leaves
// the colour table as makeDib made it.
constexpr uint8_t kPcxPaletteMarker = 12;
constexpr std::size_t kPiece = 32 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Byte-wise reading through a 32 KB buffer.
class ByteReader {
 public:
  // Borrows the file and never closes it. Reading runs ahead by up to one buffer, so the file must
  // stand at the first wanted byte before next() is called, and its position afterwards says
  // nothing about the bytes handed out.
  explicit ByteReader(std::FILE* file) : file_(file), buffer_(kPiece) {}
  // Answers a byte as 0 to 255, or -1 at the end of the file and on a read error alike.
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

// Writes the bytes; answers false on failure.
DibBlock refuse(PictureRefusal* why, PictureRefusal::Reason reason, int64_t width = 0, int64_t height = 0) {
  // The size goes along with the reason, so a caller that passed `why` can tell how large the
  // refused picture was.
  if (why) *why = {reason, width, height};
  return {};
}

bool writeAll(std::FILE* file, const uint8_t* data, std::size_t n) {
  while (n > 0) {
    std::size_t piece = std::min(n, kPiece);
    if (std::fwrite(data, 1, piece, file) != piece) return false;
    data += piece;
    n -= piece;
  }
  return true;
}

// Closes the file; on failure (or when `ok` is false) deletes it. Answers 1 or 0.
int finishFile(File file, const std::string& path, bool ok) {
  // release() gives up ownership first, or the deleter would close the file a second time. Closing
  // writes out what is still buffered, so a full disk may show only here.
  if (std::fclose(file.release()) != 0) ok = false;
  if (!ok) removeProgramFile(path);
  return ok ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- PCX

void encodePcxLine(const uint8_t* line, std::size_t n, std::vector<uint8_t>& out) {
  // Three bytes 05 and one C1 become C3 05 C1 C1: a count byte of 0xC0 plus the run, then the
  // value.
  std::size_t i = 0;
  while (i < n) {
    uint8_t value = line[i];
    std::size_t run = 1;
    while (i + run < n && run < 63 && line[i + run] == value) ++run;
    // Six bits hold the count, hence the limit of 63. A single value from 0xC0 up needs a count of
    // 1 in front, or a reader would take it for a count byte.
    if (run > 1 || value >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(value);
    i += run;
  }
}

// Takes one plane of eight bits only. The palette is fetched from the end of the file before the
// lines are decoded, and a file that ends early still gives a picture with the lines read so far.
DibBlock readPcxFile(std::FILE* file, PictureRefusal* why) {
  if (why) *why = {};
  uint8_t h[kPcxHeaderSize];
  if (std::fread(h, 1, kPcxHeaderSize, file) != kPcxHeaderSize) return {};
  if (h[1] != 5 || h[3] != 8 || h[65] != 1) return {};
  // The header holds the first and last column, both inside the picture: 0 and 319 make 320. The
  // 64-bit sum lets a last column before the first come out as zero or less, which is refused
  // below.
  int64_t width = int64_t{getLe16(h + 8)} - getLe16(h + 4) + 1;
  int64_t height = int64_t{getLe16(h + 10)} - getLe16(h + 6) + 1;
  if (width <= 0 || height <= 0) return {};
  if (pictureTooLarge(width, height)) return refuse(why, PictureRefusal::kTooLarge, width, height);
  // The length of a coded line may differ from the DIB's row size. It governs how much is decoded,
  // while the row size governs how much is stored.
  const std::size_t bytesPerLine = getLe16(h + 66);

  DibHeader header;
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(height);
  header.bits = 8;
  header.colorsUsed = header.colorsImportant = 256;
  DibBlock block = makeDib(header, 256);
  DibView view(block);

  if (std::fseek(file, 0, SEEK_END) == 0) {
    long size = std::ftell(file);
    uint8_t palette[769];
    // 769 is the marker and 256 entries of three bytes, counted back from the end of the file.
    if (size >= 769 && std::fseek(file, size - 769, SEEK_SET) == 0 && std::fread(palette, 1, 769, file) == 769 &&
        palette[0] == kPcxPaletteMarker) {
      for (int i = 0; i < 256; ++i) {
        uint8_t* e = block.data() + view.tableOffset() + 4 * static_cast<std::size_t>(i);
        // The file holds red, green, blue; a DIB entry holds blue, green, red.
        e[0] = palette[1 + 3 * i + 2];
        e[1] = palette[1 + 3 * i + 1];
        e[2] = palette[1 + 3 * i];
      }
    }
  }

  // The palette search has moved the file position, so it is set back to the first coded line.
  if (std::fseek(file, kPcxHeaderSize, SEEK_SET) == 0) {
    ByteReader in(file);
    bool ended = false;
    for (int y = 0; y < view.height() && !ended; ++y) {
      uint8_t* row = block.data() + view.rowOffset(y);
      std::size_t pos = 0;
      while (pos < bytesPerLine) {
        int b = in.next();
        if (b < 0) break;
        int count = 1;
        // Both high bits set mean a count in the low six bits and the value in the next byte, so
        // C3 05 gives three times 05. A count of 0 uses up its value byte and stores nothing.
        if ((b & 0xC0) == 0xC0) {
          count = b & 0x3F;
          b = in.next();
          if (b < 0) break;
        }
        // What is left of a run at the end of the line is dropped, not carried into the next one.
        // Bytes past the row size are counted but not stored.
        for (; count > 0 && pos < bytesPerLine; --count, ++pos)
          if (pos < view.rowSize()) row[pos] = static_cast<uint8_t>(b);
      }
      // The line falls short only when the input has run out, so the remaining rows are not tried.
      ended = pos < bytesPerLine;
    }
  }
  DibBlock reduced = colourReduce(block, true);
  return convertTo24(reduced);
}

int DibImage::savePcx(const std::string& fileName, bool grey) {
  if (isNull()) return 0;
  File file(openProgramFile(fileName, "wb"));
  if (!file) return 0;
  DibBlock eight = grey ? greyConvert(block_) : colourReduce(block_, false);
  DibView view(eight);
  // From here on a failure goes through finishFile, which removes the file already opened.
  if (!view.valid() || view.bits() != 8) return finishFile(std::move(file), fileName, false);

  // The first column and row stay zero, so the last ones written below are the width and height
  // less one.
  uint8_t h[kPcxHeaderSize] = {};
  h[0] = 10;
  h[1] = 5;
  h[2] = 1;
  h[3] = 8;
  putLe16(h + 8, static_cast<uint32_t>(view.width() - 1));
  putLe16(h + 10, static_cast<uint32_t>(view.height() - 1));
  h[65] = 1;
  // The same row size is given to encodePcxLine for each row, so the header and the coded lines
  // agree. Coding row by row also keeps a run from crossing into the next line.
  putLe16(h + 66, static_cast<uint32_t>(view.rowSize()));
  std::vector<uint8_t> out(h, h + kPcxHeaderSize);
  for (int y = 0; y < view.height(); ++y) encodePcxLine(eight.data() + view.rowOffset(y), view.rowSize(), out);
  out.push_back(kPcxPaletteMarker);
  // All 256 entries are written whatever the picture uses, as the reader finds the palette by its
  // fixed distance from the end.
  for (uint32_t i = 0; i < 256; ++i) {
    RgbColor c = view.tableColour(eight, i);
    out.insert(out.end(), {c.red, c.green, c.blue});
  }
  bool ok = writeAll(file.get(), out.data(), out.size());
  return finishFile(std::move(file), fileName, ok);
}

// ---------------------------------------------------------------- BMP

DibBlock readBmpFile(std::FILE* file, PictureRefusal* why) {
  if (why) *why = {};
  uint8_t fh[14];
  // Without the "BM" header the file is taken as a bare DIB and read again from its first byte.
  bool fileHeader = std::fread(fh, 1, 14, file) == 14 && fh[0] == 'B' && fh[1] == 'M';
  if (!fileHeader && std::fseek(file, 0, SEEK_SET) != 0) return {};

  uint8_t ih[40] = {};
  if (std::fread(ih, 1, 4, file) != 4) return {};
  DibHeader header;
  bool core = false;
  uint32_t headerSize = getLe32(ih);
  // Only the 40-byte info header and the 12-byte core header are known; another size answers an
  // empty picture.
  if (headerSize == 40) {
    if (std::fread(ih + 4, 1, 36, file) != 36) return {};
    header = DibHeader::readFrom(ih);
  } else if (headerSize == 12) {
    if (std::fread(ih + 4, 1, 8, file) != 8) return {};
    core = true;
    header.width = static_cast<int16_t>(getLe16(ih + 4));
    header.height = static_cast<int16_t>(getLe16(ih + 6));
    header.planes = getLe16(ih + 8);
    header.bits = getLe16(ih + 10);
    header.compression = 0;
    // A core header has no colour count, so it follows from the depth: 4 bits give 16 colours, 24
    // bits none.
    header.colorsUsed = header.colorsImportant = header.bits <= 8 ? 1u << header.bits : 0;
  } else {
    return {};
  }
  header.size = 40;

  switch (header.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return {};
  }
  // Compression 3 means colour masks, which belong to 16 and 32 bits only. With other depths it is
  // refused like a packed file.
  const bool bitFields = header.compression == 3 && (header.bits == 16 || header.bits == 32);
  if (header.compression != 0 && !bitFields) return refuse(why, PictureRefusal::kCompression);
  // A negative height, which marks rows stored top first, is refused here too.
  if (header.width <= 0 || header.height <= 0) return {};
  if (pictureTooLarge(header.width, header.height))
    return refuse(why, PictureRefusal::kTooLarge, header.width, header.height);
  // A count of zero stands for the full table of the depth, 256 entries at 8 bits. The limit below
  // bounds the table before makeDib gets its size.
  if (header.colorsUsed == 0) header.colorsUsed = header.bits <= 8 ? 1u << header.bits : 0;
  if (header.colorsUsed > 256) return {};

  DibBlock block = makeDib(header, header.colorsUsed);
  DibView view(block);
  for (uint32_t i = 0; i < header.colorsUsed; ++i) {
    // Core entries have three bytes, the others four. Only the three colours are copied, and a
    // table cut short keeps the entries read.
    uint8_t entry[4] = {};
    if (std::fread(entry, 1, core ? 3 : 4, file) != (core ? 3u : 4u)) break;
    std::memcpy(block.data() + view.tableOffset() + 4 * std::size_t{i}, entry, 3);
  }
  if (fileHeader) {
    // Bytes 10 to 13 of the file header say where the pixels start, which need not be right behind
    // the table.
    if (std::fseek(file, static_cast<long>(getLe32(fh + 10)), SEEK_SET) != 0) return {};
  } else if (bitFields && !core) {
    std::fseek(file, 12, SEEK_CUR);  // the three colour masks of a bare DIB
  }
  // The amount to read comes from the block built for the checked size, not from the file, so a
  // longer file cannot overrun it. A shorter one keeps the pixels that were read.
  std::size_t pixelBytes = block.size() - view.pixelOffset();
  uint8_t* pixels = block.data() + view.pixelOffset();
  for (std::size_t done = 0; done < pixelBytes;) {
    std::size_t got = std::fread(pixels + done, 1, std::min(kPiece, pixelBytes - done), file);
    if (got == 0) break;
    done += got;
  }
  // Pictures of 1, 4, 16 and 24 bits keep their depth.
  if (header.bits == 8 || header.bits == 32) block = convertTo24(block);
  return block;
}

int DibImage::saveBmp(const std::string& fileName, int bits, bool grey) {
  if (isNull()) return 0;
  DibBlock copy;
  // Points at the picture itself until a branch below needs a changed copy. `copy` must live as
  // long as `data` is used.
  const DibBlock* data = &block_;
  if (bits == 8) {
    copy = grey ? greyConvert(block_) : colourReduce(block_, false);
    data = &copy;
  } else if (bits == 24) {
    if (grey && hasLowDepth(block_)) {
      // Only a 24-bit copy turns grey; the picture keeps its depth and colours.
      DibImage wide(convertTo24(block_));
      wide.greyWash(100);
      copy = std::move(wide.block());
      data = &copy;
    } else {
      if (grey) greyWash(100);
      if (DibView(block_).bits() == 8) {
        copy = convertTo24(block_);
        data = &copy;
      }
    }
  }
  // Checked before the file is opened, so a block that cannot be written leaves an existing file
  // alone.
  DibView view(*data);
  if (!view.valid()) return 0;
  File file(openProgramFile(fileName, "wb"));
  if (!file) return 0;
  uint8_t fh[14] = {'B', 'M'};
  putLe32(fh + 2, static_cast<uint32_t>(data->size() + 14));
  // The pixel offset counts from the start of the file: 14 + 40 = 54 without a colour table, 14 +
  // 40 + 1024 = 1078 with 256 colours.
  putLe32(fh + 10, static_cast<uint32_t>(14 + view.pixelOffset()));
  bool ok = writeAll(file.get(), fh, 14) && writeAll(file.get(), data->data(), data->size());
  return finishFile(std::move(file), fileName, ok);
}

// ---------------------------------------------------------------- PNG

namespace {

// The library requires that its error function does not return. The jump lands at the setjmp of
// the running read or write.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

DibBlock readPngFile(std::FILE* file, PictureRefusal* why) {
  if (why) *why = {};
  uint8_t signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return {};
  }
  // Built before setjmp, so that a jump passes over no constructor and the return after it frees
  // them as usual.
  DibBlock block;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> image;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_set_user_limits(png, 0x7fff, 0x7fff);
  png_init_io(png, file);
  // The eight signature bytes are already taken from the file, and the library must not look for
  // them again.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  int colourType = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  if (pictureTooLarge(width, height)) {
    // The reason is stored first, since png_error does not come back: it jumps to the clean-up
    // above.
    refuse(why, PictureRefusal::kTooLarge, width, height);
    png_error(png, "picture too large");
  }

  // These steps bring each kind of PNG to eight bits a sample and three or four channels, whatever
  // its palette, grey levels or depth.
  if (depth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_color_16p background = nullptr;
  // A background named in the file is blended under transparent pixels. Without one the alpha
  // channel stays, and the copy loop skips it.
  if (png_get_bKGD(png, info, &background)) png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
  double gamma = 0;
  if (png_get_gAMA(png, info, &gamma)) png_set_gamma(png, 2.2, gamma);
  // Must follow the settings above, because the channel count and row length asked for next
  // describe the converted rows.
  png_read_update_info(png, info);

  const std::size_t channels = png_get_channels(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if ((channels != 3 && channels != 4) || rowBytes < channels * width) png_error(png, "unexpected layout");
  image.resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 i = 0; i < height; ++i) rows[i] = image.data() + rowBytes * i;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  DibHeader header;
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(height);
  block = makeDib(header, 0);
  putLe32(block.data() + 20, 0);  // image size stays 0, as in the PNG header
  DibView view(block);
  for (png_uint_32 i = 0; i < height; ++i) {
    const uint8_t* src = rows[i];
    uint8_t* dst = block.data() + view.rowOffset(static_cast<int>(i));
    // Turns red, green, blue into the DIB's blue, green, red. Stepping by the channel count passes
    // over an alpha byte.
    for (png_uint_32 x = 0; x < width; ++x, src += channels, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return block;
}

int DibImage::savePng(const std::string& fileName) {
  if (isNull()) return 0;
  // Set once: a pointer changed before setjmp may be lost by longjmp.
  const bool wide = DibView(block_).bits() == 24;
  const DibBlock copy = wide ? DibBlock{} : convertTo24(block_);
  const DibBlock* const data = wide ? &block_ : &copy;
  DibView view(*data);
  if (!view.valid()) return 0;
  File file(openProgramFile(fileName, "wb"));
  if (!file) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failures, as `info` is also null when `png` could not be made.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return finishFile(std::move(file), fileName, false);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(view.height()));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return finishFile(std::move(file), fileName, false);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(view.width()), static_cast<png_uint_32>(view.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rows are stored blue first; the library swaps them while writing, so no converted copy is
  // needed.
  png_set_bgr(png);
  for (int y = 0; y < view.height(); ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(data->data() + view.rowOffset(y));
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return finishFile(std::move(file), fileName, true);
}
