// A picture in memory: one packed DIB (see Dib.h), read from and written to
// BMP, PCX and PNG files by the program itself.
#pragma once

#include "photo/Dib.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct PictureRefusal;

struct PictureSize {
  int width = 0;
  int height = 0;
  bool operator==(const PictureSize&) const = default;
};

class DibImage {
 public:
  enum FileType { kBmp = 0, kPcx = 1, kPng = 2 };

  // An empty picture.
  DibImage() = default;
  // Takes a packed DIB (a scanner's block); empty when the block is not sound.
  explicit DibImage(DibBlock block);
  // Loads a picture file of type 0 BMP/DIB, 1 PCX, 2 PNG; other types give a
  // blank 1 x 1 24-bit picture. A name without '.' gets the type's extension.
  // An empty picture where the file was refused; `why` says why (a PNG file
  // that cannot be opened is simply no picture).
  DibImage(const std::string& fileName, int type, PictureRefusal* why = nullptr);
  // A blank picture of 24 bits, or of 8 bits with 256 colours for other bits.
  DibImage(int width, int height, int bits);

  bool isNull() const { return block_.empty(); }
  // (0, 0) without a picture or when a side exceeds 32767.
  PictureSize size() const;
  int width() const;
  int height() const;
  int bits() const;

  // Savers answer 1 when written, 0 otherwise (the partly written file is
  // deleted).
  int saveBmp(const std::string& fileName, int bits, bool grey);
  int savePcx(const std::string& fileName, bool grey);
  int savePng(const std::string& fileName);

  // Effects, in place; 1-, 4- and 16-bit pictures are widened to 24 bits
  // first, and only 8- and 24-bit uncompressed pictures change.
  void flip(bool mirror, bool upsideDown);
  // Keeps the part from (left, top), right and bottom excluded; the rectangle
  // is clamped to the picture. Answer 0 when done, 1 when nothing is left.
  int cropTo(int left, int top, int right, int bottom);
  int cropToExtent(int left, int top, int width, int height);
  void replaceBackground(int red, int green, int blue, int tolerance);
  void greyWash(int percent);
  void stretchContrast();

  const DibBlock& block() const { return block_; }
  DibBlock& block() { return block_; }
  // The colour of pixel (x, y), y counted from the top; black outside.
  RgbColor pixel(int x, int y) const;
  // The pixels as 0xAARRGGBB from the top row down, for drawing; pixels of
  // the key colour are transparent (0).
  std::vector<uint32_t> toArgb32(std::optional<RgbColor> key = std::nullopt) const;
  // The same into rows of `rowPixels` pixels at `out`, which holds the
  // picture; false for a picture that is not sound.
  bool toArgb32(uint32_t* out, std::size_t rowPixels, std::optional<RgbColor> key = std::nullopt) const;

 private:
  DibBlock block_;
};

// Why a reader refused a file, where the user is told.
struct PictureRefusal {
  enum Reason {
    kNone,
    kCompression,  // a BMP with run-length or other compressed pixels
    kTooLarge,     // more pixels than maxPicturePixels()
    kDamaged,      // not a picture of the format, or a damaged one
    kUnopenable,   // the file could not be opened
  };
  Reason reason = kNone;
  int64_t width = 0, height = 0;  // the sides a refused picture declares
  std::string detail;             // the decoding library's own message, when it gave one
  std::string file;               // the file refused, where a picture file was loaded by name
};

// Readers over an open file (left open), one file each (Pcx.cpp, Bmp.cpp,
// Png.cpp, Jpeg.cpp); each answers an empty block for a file it refuses, and
// sets `why` when it is given. PCX pictures come back colour-reduced and
// widened to 24 bits, BMP pictures of 8 and 32 bits widened to 24 bits, PNG
// and JPEG pictures as 24 bits (grey JPEG files too).
DibBlock readPcxFile(std::FILE* file, PictureRefusal* why = nullptr);
DibBlock readBmpFile(std::FILE* file, PictureRefusal* why = nullptr);
DibBlock readPngFile(std::FILE* file, PictureRefusal* why = nullptr);
DibBlock readJpegFile(std::FILE* file, PictureRefusal* why = nullptr, bool showProgress = false);

// Run-length codes one PCX line.
void encodePcxLine(const uint8_t* line, std::size_t n, std::vector<uint8_t>& out);
