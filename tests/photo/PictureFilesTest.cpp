/*
 * Checks reading and saving of PCX, BMP, PNG and JPEG pictures. Small files are laid out byte by
 * byte or taken from fixtures, loaded through DibImage or PhotoCodec, and their pixels compared
 * with hand-worked values or ImageMagick's decoding; saved files are read back and decoded the
 * same way. The readers show no box themselves: they fill a refusal, which a test passes to
 * tellPictureRefusal or tellPhotoProblem while a RecordingUi lives, so that object has to exist
 * before the telling. Later tests cover picture size limits, pipes, memory use and failed saves.
 * ImageMagick, pngcheck and the fixture directory have to be present.
 */
#include "photo/ColourReduce.h"
#include "photo/DibImage.h"
#include "photo/PhotoCodec.h"

#include "tests/photo/PhotoTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "windows/capture/PictureMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <functional>
#include <zlib.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

// A PCX header as the file format lays it out.
ByteBuilder pcxHeader(int width, int height, int bytesPerLine, int version = 5, int bits = 8, int planes = 1,
                      int xMin = 0) {
  // The pieces add up to the fixed 128 bytes: 4 + 8 + 53 + 1 + 2 + 60. The format stores inclusive
  // corners, hence the - 1: width 3 from xMin 0 gives an x maximum of 2. The casts keep the low 16
  // bits, so a width of 60000 is written as 59999 = EA5F hex, which a reader must take as
  // unsigned.
  ByteBuilder b;
  b.u8(10).u8(static_cast<uint8_t>(version)).u8(1).u8(static_cast<uint8_t>(bits));
  b.i16(static_cast<int16_t>(xMin)).i16(0).i16(static_cast<int16_t>(xMin + width - 1)).i16(static_cast<int16_t>(height - 1));
  b.zeros(53).u8(static_cast<uint8_t>(planes)).i16(static_cast<int16_t>(bytesPerLine)).zeros(60);
  return b;
}

// Codes one line on its own, so that the tests below see the run bytes without a header or palette
// around them.
std::string encoded(std::string_view line) {
  std::vector<uint8_t> out;
  encodePcxLine(reinterpret_cast<const uint8_t*>(line.data()), line.size(), out);
  return std::string(out.begin(), out.end());
}

TEST(PcxFile, LinesAreRunLengthCoded) {
  // A run is C0 hex plus its length, then the value. The length has six bits and so ends at 63:
  // ten times 41 gives CA 41, and 70 zeros split into 63 (FF 00) and 7 (C7 00).
  EXPECT_EQ(hexBytes(encoded(std::string(10, '\x41') + std::string(70, '\0'))), "CA 41 FF 00 C7 00");
  // A single byte with both top bits set would read as a run count, so it has to be written as a
  // run of one. Smaller single values, like the 01 in the next check, stand for themselves.
  EXPECT_EQ(hexBytes(encoded("\xC5")), "C1 C5");
  EXPECT_EQ(hexBytes(encoded("\x01\x02\x02")), "01 C2 02");
}

TEST(PcxFile, ReadsRowsAndPaletteFromTheTopDown) {
  TempDir dir;
  // 3 x 2, 4 bytes a line: top row entries 1 2 1, bottom row 2 2 2 as one run
  // that runs past the line's end and is cut there.
  ByteBuilder file = pcxHeader(3, 2, 4);
  // The first line decodes to 1 2 1 0; its fourth byte only pads the 3 pixels to 4 bytes a line
  // and must not show up as a pixel. The run of 6 then fills the second line with 2s, leaving two
  // over.
  file.raw({0x01, 0xC1, 0x02, 0x01, 0x00}).raw({0xC6, 0x02});
  // The palette ends the file: the marker 12 and 256 entries of three bytes. Three entries are
  // given and 253 are zero, 9 + 759 = 768 bytes. Unlike a BMP palette, the order is red, green,
  // blue.
  file.u8(12).rgb(0, 0, 0).rgb(200, 16, 40).rgb(8, 96, 248).zeros(3 * 253);
  file.writeTo(dir.file("a.pcx"));
  DibImage picture(dir.file("a.pcx"), DibImage::kPcx);
  ASSERT_EQ(picture.size(), (PictureSize{3, 2}));
  EXPECT_EQ(picture.bits(), 24);
  const RgbColor red{200, 16, 40}, blue{8, 96, 248};
  EXPECT_EQ(picture.pixel(0, 0), red);
  EXPECT_EQ(picture.pixel(1, 0), blue);
  EXPECT_EQ(picture.pixel(2, 0), red);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(picture.pixel(x, 1), blue);
}

TEST(PcxFile, MissingPaletteAndShortFilesGiveBlack) {
  TempDir dir;
  ByteBuilder file = pcxHeader(5, 4, 8);
  // The run covers 8 bytes of entry 7, the whole first line. With neither the other three lines
  // nor a palette present, the size must still come from the header and each pixel must be black.
  file.raw({0xC8, 0x07});  // one line, then the file ends
  file.writeTo(dir.file("a.pcx"));
  DibImage picture(dir.file("a.pcx"), DibImage::kPcx);
  ASSERT_EQ(picture.size(), (PictureSize{5, 4}));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(picture.pixel(x, y), (RgbColor{0, 0, 0}));
}

TEST(PcxFile, RefusesOtherKindsWithoutMessage) {
  struct Case {
    const char* name;
    ByteBuilder bytes;
  };
  // Each entry departs from a readable header in one respect. In the fourth, width -2 from xMin 5
  // gives an x maximum of 5 - 2 - 1 = 2, below the minimum. The last has only 4 of the 128 header
  // bytes.
  const Case cases[] = {
      {"version 3", pcxHeader(2, 2, 4, 3)},
      {"4 bits", pcxHeader(2, 2, 4, 5, 4)},
      {"3 planes", pcxHeader(2, 2, 4, 5, 8, 3)},
      {"x maximum below x minimum", pcxHeader(-2, 2, 4, 5, 8, 1, 5)},
      {"short header", ByteBuilder().raw({10, 5, 1, 8})},
  };
  RecordingUi ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.bytes.writeTo(dir.file("a.pcx"));
    EXPECT_TRUE(DibImage(dir.file("a.pcx"), DibImage::kPcx).isNull());
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST(PcxFile, SavedFileHoldsTheReducedPictureExactly) {
  TempDir dir;
  DibImage picture(5, 3, 24);
  const RgbColor colours[] = {{8, 16, 24}, {248, 0, 128}, {0, 200, 64}, {192, 220, 192}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const RgbColor& c = colours[(x + y) % 4];
      // Pixels are stored bottom row first after the 40-byte header, each row padded to a multiple
      // of 4. For 5 pixels that is 15 bytes padded to 16, so the top row (y = 0) begins at 40 + 16
      // * 2 = 72. Within a pixel the order is blue, green, red.
      uint8_t* p = picture.block().data() + 40 + dibRowSize(5, 24) * static_cast<std::size_t>(2 - y) + 3 * x;
      p[0] = c.blue, p[1] = c.green, p[2] = c.red;
    }
  ASSERT_EQ(picture.savePcx(dir.file("a.pcx"), false), 1);
  std::string bytes = readFileBytes(dir.file("a.pcx"));
  // A width of 5 is expected to be saved with 8 bytes a line, so the header records the padded
  // line length and not the pixel count.
  ByteBuilder header = pcxHeader(5, 3, 8);
  EXPECT_EQ(hexBytes(bytes.substr(0, 128)), hexBytes(header.bytes()));
  ASSERT_GE(bytes.size(), 769u);
  // Counted from the end, the palette's 768 bytes and the marker before them make 769; the
  // compressed pixels in front have no fixed length.
  EXPECT_EQ(bytes[bytes.size() - 769], '\x0C');
  // Colours on the 8-step grid survive reduction; ImageMagick sees the same.
  EXPECT_EQ(magickPixels(dir.file("a.pcx")), ourPixels(picture));
  EXPECT_EQ(ourPixels(DibImage(dir.file("a.pcx"), DibImage::kPcx)), ourPixels(picture));
}

TEST(PcxFile, ImageMagickFileMatchesItsDecoding) {
  DibImage picture(fixture("pal8.pcx"), DibImage::kPcx);
  ASSERT_EQ(picture.size(), (PictureSize{19, 11}));
  // Colour reduction moves each colour at most to its 5-bit cell's mean.
  EXPECT_LE(largestDifference(ourPixels(picture), magickPixels(fixture("pal8.pcx"))), 7);
}

TEST(PcxFile, GreySaveAndUnwritableTarget) {
  TempDir dir;
  DibImage picture(2, 1, 24);
  uint8_t* p = picture.block().data() + 40;
  p[0] = 0, p[1] = 0, p[2] = 255;  // red
  ASSERT_EQ(picture.savePcx(dir.file("g.pcx"), true), 1);
  EXPECT_EQ(magickPixels(dir.file("g.pcx")).substr(0, 3), std::string(3, '\x4C'));  // 30 % of 255 = 76
  // The directory "none" does not exist, so the file can't be created. Both this and saving an
  // empty picture are reported as 0, where success is 1.
  EXPECT_EQ(picture.savePcx(dir.file("none/g.pcx"), false), 0);
  EXPECT_EQ(DibImage().savePcx(dir.file("e.pcx"), false), 0);
}

// BMP

ByteBuilder bmpInfoHeader(int width, int height, int bits, uint32_t compression = 0, uint32_t colours = 0) {
  // The header comes to 40 bytes and has no file header in front, so on its own it begins a bare
  // DIB. The image size is left 0, and the colour count goes into both the used and the important
  // field; 0 there stands for the full palette of the depth.
  ByteBuilder b;
  b.u32(40).i32(width).i32(height).i16(1).i16(static_cast<int16_t>(bits)).u32(compression).u32(0);
  b.i32(0).i32(0).u32(colours).u32(colours);
  return b;
}

TEST(BmpFile, ReadsHandBuiltVariants) {
  struct Case {
    const char* name;
    ByteBuilder bytes;
    int bits;  // depth kept after loading
    std::vector<RgbColor> topRow;
  };
  // A bare DIB (no file header), 2 x 2, 8 bits, two colours.
  ByteBuilder bare = bmpInfoHeader(2, 2, 8, 0, 2);
  // Palette entries are blue, green, red and a spare byte, so entry 0 is the colour (10, 20, 30).
  // The bottom row comes first: 0 0, then the top row 1 0, each padded from 2 to 4 bytes. The top
  // row therefore shows entry 1 before entry 0.
  bare.raw({30, 20, 10, 0, 60, 50, 40, 0}).raw({0, 0, 0, 0}).raw({1, 0, 0, 0});
  // OS/2: 12-byte header, 3-byte palette entries (blue, green, red), 1 bit.
  ByteBuilder os2;
  os2.raw("BM").u32(14 + 12 + 6 + 8).u32(0).u32(14 + 12 + 6);
  os2.u32(12).i16(3).i16(2).i16(1).i16(1).raw({255, 0, 0, 0, 0, 255});
  // A0 hex is 1010 0000 in bits, read from the highest: entries 1 0 1, which are red, blue, red.
  os2.raw({0x00, 0, 0, 0}).raw({0xA0, 0, 0, 0});  // bottom: 0 0 0, top: 1 0 1
  // 16 bits 5-5-5 and 5-6-5 (bit fields), one row of 2 pixels.
  ByteBuilder rgb555 = bmpInfoHeader(2, 1, 16);
  // Five bits of red, all set, give 31 * 8 = 248 and not 255: the value is shifted up and the low
  // bits stay 0. In the 5-6-5 case below, green has six bits and reaches 63 * 4 = 252.
  rgb555.i16(0x7C00).i16(0x03E0);
  ByteBuilder rgb565;
  rgb565.raw("BM").u32(14 + 40 + 12 + 4).u32(0).u32(14 + 40 + 12);
  rgb565.raw(bmpInfoHeader(2, 1, 16, 3).bytes()).u32(0xF800).u32(0x07E0).u32(0x001F);
  rgb565.i16(static_cast<int16_t>(0xF800)).i16(0x07E0);
  // 32 bits become 24.
  ByteBuilder rgb32 = bmpInfoHeader(1, 1, 32);
  rgb32.raw({1, 2, 3, 99});
  // A file header whose pixel offset leaves a gap; colours used 0 means all 16.
  ByteBuilder gap;
  gap.raw("BM").u32(0).u32(0).u32(14 + 40 + 64 + 10);
  // Two entries and 56 zero bytes make the 64-byte palette of 16 colours, and 10 more bytes form
  // the gap. A reader that ignored the offset would take its pixels from the gap and see entry 0
  // twice. In the byte 10 hex the left pixel is the high half: entry 1, then entry 0.
  gap.raw(bmpInfoHeader(2, 1, 4).bytes()).raw({0, 0, 0, 0, 0, 0, 255, 0}).zeros(56).zeros(10).raw({0x10, 0, 0, 0});

  // The expected depths differ by design: 8 and 32 bits are turned into 24 on loading, while 1, 4
  // and 16 bits keep their depth.
  const Case cases[] = {
      {"bare 8-bit DIB", bare, 24, {{40, 50, 60}, {10, 20, 30}}},
      {"OS/2 1-bit", os2, 1, {{255, 0, 0}, {0, 0, 255}, {255, 0, 0}}},
      {"16-bit 5-5-5", rgb555, 16, {{248, 0, 0}, {0, 248, 0}}},
      {"16-bit 5-6-5", rgb565, 16, {{248, 0, 0}, {0, 252, 0}}},
      {"32-bit", rgb32, 24, {{3, 2, 1}}},
      {"4-bit with pixel offset", gap, 4, {{255, 0, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.bytes.writeTo(dir.file("a.bmp"));
    DibImage picture(dir.file("a.bmp"), DibImage::kBmp);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.bits(), c.bits);
    for (std::size_t x = 0; x < c.topRow.size(); ++x) EXPECT_EQ(picture.pixel(static_cast<int>(x), 0), c.topRow[x]);
  }
}

TEST(BmpFile, RefusalsAndMessages) {
  struct Case {
    const char* name;
    ByteBuilder bytes;
    bool message;
  };
  ByteBuilder rle = bmpInfoHeader(2, 2, 8, 1, 2);
  rle.zeros(8).raw({2, 1, 0, 1});
  ByteBuilder v4 = ByteBuilder().u32(108).zeros(104);
  // Only run-length compression is told to the user; the other refusals stay silent even when
  // passed to tellPictureRefusal. 300 colours are more than the 256 that 8-bit pixels can address.
  const Case cases[] = {
      {"run-length pixels", rle, true},
      {"ImageMagick's run-length file", ByteBuilder().raw(readFileBytes(fixture("rle8.bmp"))), true},
      {"header of 108 bytes", v4, false},
      {"3 bits a pixel", bmpInfoHeader(2, 2, 3), false},
      {"negative width", bmpInfoHeader(-2, 2, 24), false},
      {"300 colours", bmpInfoHeader(2, 2, 8, 0, 300), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.bytes.writeTo(dir.file("a.bmp"));
    // A fresh recorder for each case keeps the counts below from including an earlier case's box.
    RecordingUi ui;
    PictureRefusal why;
    EXPECT_TRUE(DibImage(dir.file("a.bmp"), DibImage::kBmp, &why).isNull());
    EXPECT_TRUE(ui.messages().empty()) << "the reader answers; the window tells";
    tellPictureRefusal(why);
    ASSERT_EQ(ui.messages().size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(ui.messages()[0].header, "Can't open file");
    }
  }
}

TEST(BmpFile, MissingFilesAndOtherTypes) {
  TempDir dir;
  RecordingUi ui;
  // The name has no extension, and the messages show the one added for each type. A missing PNG
  // gives no box, so three attempts lead to two messages.
  for (int type : {DibImage::kBmp, DibImage::kPcx, DibImage::kPng}) {
    PictureRefusal why;
    EXPECT_TRUE(DibImage(dir.file("photo"), type, &why).isNull());
    tellPictureRefusal(why);
  }
  const auto messages = ui.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].header, "Can't open file");
  EXPECT_EQ(messages[0].message, dir.file("photo.bmp"));
  EXPECT_EQ(messages[1].message, dir.file("photo.pcx"));
  // A type that is none of the known kinds gives a blank picture of one pixel rather than a null
  // one.
  DibImage blank(dir.file("photo"), 7);
  EXPECT_EQ(blank.size(), (PictureSize{1, 1}));
  EXPECT_EQ(blank.bits(), 24);
}

TEST(BmpFile, FixturesMatchImageMagick) {
  for (const char* name : {"rgb24.bmp", "pal8.bmp", "pal4.bmp", "mono1.bmp", "os2rgb24.bmp", "os2pal8.bmp"}) {
    SCOPED_TRACE(name);
    DibImage picture(fixture(name), DibImage::kBmp);
    ASSERT_EQ(picture.size(), (PictureSize{19, 11}));
    EXPECT_EQ(ourPixels(picture), magickPixels(fixture(name)));
  }
}

TEST(BmpFile, SavedFilesReadBackAndDecodeElsewhere) {
  TempDir dir;
  DibImage picture(fixture("rgb24.bmp"), DibImage::kBmp);
  ASSERT_EQ(picture.saveBmp(dir.file("a.bmp"), 24, false), 1);
  std::string bytes = readFileBytes(dir.file("a.bmp"));
  ByteBuilder fileHeader;
  // The first pixel byte lies at 54, after the 14-byte file header and the 40-byte info header, as
  // a 24-bit file has no palette.
  fileHeader.raw("BM").u32(static_cast<uint32_t>(bytes.size())).u32(0).u32(54);
  EXPECT_EQ(hexBytes(bytes.substr(0, 14)), hexBytes(fileHeader.bytes()));
  EXPECT_EQ(ourPixels(DibImage(dir.file("a.bmp"), DibImage::kBmp)), ourPixels(picture));
  EXPECT_EQ(magickPixels(dir.file("a.bmp")), ourPixels(picture));

  ASSERT_EQ(picture.saveBmp(dir.file("b.bmp"), 8, false), 1);
  DibImage eight(dir.file("b.bmp"), DibImage::kBmp);
  // Reduction to 8 bits may move colours, so ImageMagick is compared with our reading of the saved
  // file and not with the source picture. The offset checked next includes a full palette of 256 *
  // 4 = 1024 bytes.
  EXPECT_EQ(magickPixels(dir.file("b.bmp")), ourPixels(eight));
  EXPECT_EQ(readFileBytes(dir.file("b.bmp")).substr(10, 4), ByteBuilder().u32(14 + 40 + 1024).bytes());

  ASSERT_EQ(picture.saveBmp(dir.file("c.bmp"), 24, true), 1);  // the picture itself turns grey
  RgbColor c = DibImage(dir.file("c.bmp"), DibImage::kBmp).pixel(4, 4);
  EXPECT_TRUE(c.red == c.green && c.green == c.blue);
  EXPECT_EQ(picture.pixel(4, 4), c);
  EXPECT_EQ(picture.saveBmp(dir.file("none/c.bmp"), 24, false), 0);
}

// PNG

TEST(PngFile, FixturesMatchImageMagick) {
  struct Case {
    const char* name;
    int tolerance;  // 16-bit channels: libpng cuts, ImageMagick rounds
  };
  const Case cases[] = {{"base.png", 0},   {"pal.png", 0},  {"grey8.png", 0}, {"grey2.png", 0},
                        {"grey16.png", 1}, {"rgb16.png", 1}, {"rgba.png", 0}, {"greyalpha.png", 1},
                        {"trns.png", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DibImage picture(fixture(c.name), DibImage::kPng);
    ASSERT_EQ(picture.size(), (PictureSize{19, 11}));
    EXPECT_EQ(picture.bits(), 24);
    EXPECT_LE(largestDifference(ourPixels(picture), magickPixels(fixture(c.name))), c.tolerance);
  }
}

TEST(PngFile, BackgroundChunkComposesAndGammaCorrects) {
  DibImage composed(fixture("bkgd.png"), DibImage::kPng);
  std::string rgba = magickPixels(fixture("bkgd.png"), "rgba");
  ASSERT_EQ(rgba.size(), 19u * 11u * 4u);
  std::string expected;
  const int background[3] = {0x33, 0x66, 0xCC};
  // Each channel is mixed by its alpha: a value of 200 at alpha 128 over 33 hex (51) gives (200 *
  // 128 + 51 * 127) / 255 = 125.8, so 126. The tolerance of 1 allows for another way of rounding.
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    int alpha = static_cast<unsigned char>(rgba[i + 3]);
    for (int ch = 0; ch < 3; ++ch)
      expected += static_cast<char>(
          std::lround((static_cast<unsigned char>(rgba[i + ch]) * alpha + background[ch] * (255 - alpha)) / 255.0));
  }
  EXPECT_LE(largestDifference(ourPixels(composed), expected), 1);

  // The file holds the base picture's values, marked as gamma 1.0; on a
  // screen of gamma 2.2 they are raised to the power 1 / 2.2.
  DibImage corrected(fixture("gama.png"), DibImage::kPng);
  std::string stored = magickPixels(fixture("base.png"));
  expected.clear();
  // A stored 64 becomes 255 * (64 / 255) ^ (1 / 2.2) = 136. The cast to unsigned char matters,
  // since a plain char may be signed and pow of a negative base with this exponent is not a
  // number.
  for (char v : stored)
    expected += static_cast<char>(std::lround(255.0 * std::pow(static_cast<unsigned char>(v) / 255.0, 1 / 2.2)));
  EXPECT_LE(largestDifference(ourPixels(corrected), expected), 1);
  // The corrected pixels must also differ clearly from the stored ones, which shows that the gamma
  // chunk had an effect.
  EXPECT_GT(largestDifference(ourPixels(corrected), magickPixels(fixture("base.png"))), 10);
}

TEST(PngFile, SavedFilePassesPngcheckAndDecodesElsewhere) {
  TempDir dir;
  DibImage picture(fixture("rgb24.bmp"), DibImage::kBmp);
  ASSERT_EQ(picture.savePng(dir.file("a.png")), 1);
  // commandOutput leaves the status alone when it can't start a shell, so beginning at -1 makes
  // that count as a failure.
  int status = -1;
  std::string report = commandOutput("pngcheck -v '" + dir.file("a.png") + "'", &status);
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("24-bit RGB, non-interlaced"), std::string::npos) << report;
  EXPECT_EQ(magickPixels(dir.file("a.png")), ourPixels(picture));
  EXPECT_EQ(ourPixels(DibImage(dir.file("a.png"), DibImage::kPng)), ourPixels(picture));
}

TEST(PngFile, NotPngGivesEmptyPicture) {
  TempDir dir;
  // The signature is right but no IHDR chunk follows it; the other file fails at the signature
  // itself. Both must give a null picture and no box.
  ByteBuilder().raw("\x89PNG\r\n\x1a\n").zeros(20).writeTo(dir.file("cut.png"));
  ByteBuilder().raw("GIF89a").zeros(20).writeTo(dir.file("gif.png"));
  RecordingUi ui;
  EXPECT_TRUE(DibImage(dir.file("cut.png"), DibImage::kPng).isNull());
  EXPECT_TRUE(DibImage(dir.file("gif.png"), DibImage::kPng).isNull());
  EXPECT_TRUE(ui.messages().empty());
}

TEST(DibImageTest, SizesAndBlankPictures) {
  EXPECT_EQ(DibImage(40000, 2, 24).size(), (PictureSize{}));
  EXPECT_EQ(DibImage().size(), (PictureSize{}));
  DibImage eight(3, 2, 8);
  EXPECT_EQ(eight.size(), (PictureSize{3, 2}));
  EXPECT_EQ(eight.bits(), 8);
  // An 8-bit block holds the 40-byte header, 256 palette entries of 4 bytes, and two rows of 3
  // pixels padded to 4 bytes.
  EXPECT_EQ(eight.block().size(), 40u + 1024u + 8u);
}

TEST(DibImageTest, ArgbPixelsLeaveTheKeyColourOut) {
  DibImage picture(fixture("pal4.bmp"), DibImage::kBmp);
  RgbColor corner = picture.pixel(0, 0);
  std::vector<uint32_t> argb = picture.toArgb32(corner);
  ASSERT_EQ(argb.size(), 19u * 11u);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 19; ++x) {
      RgbColor c = picture.pixel(x, y);
      // Pixels are matched by colour, not position: wherever the corner's colour occurs the result
      // is 0, fully transparent, and other pixels get alpha FF. The result runs from the top row
      // down without row padding, hence the index y * 19 + x.
      uint32_t expected = c == corner ? 0u : 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
      EXPECT_EQ(argb[static_cast<std::size_t>(y * 19 + x)], expected);
    }
}

}  // namespace

// Saving in grey may turn a 24- or 8-bit picture grey (the program's own
// rule), but a 1-, 4- or 16-bit picture is widened into a copy and stays as
// it was.
TEST(GreySave, LowDepthPicturesStayAsTheyWere) {
  ByteBuilder oneBit = bmpInfoHeader(2, 1, 1, 0, 2);
  // 40 hex is 0100 0000 in bits, so the pixels are entry 0 and entry 1. The 4-bit picture says the
  // same with 01 hex, one entry to each half byte.
  oneBit.raw({0, 0, 255, 0, 255, 0, 0, 0}).raw({0x40, 0, 0, 0});  // red, then blue
  ByteBuilder fourBit = bmpInfoHeader(2, 1, 4, 0, 2);
  fourBit.raw({0, 0, 255, 0, 255, 0, 0, 0}).raw({0x01, 0, 0, 0});
  ByteBuilder sixteenBit = bmpInfoHeader(2, 1, 16);
  sixteenBit.i16(0x7C00).i16(0x001F);
  struct Save {
    const char* name;
    std::function<int(DibImage&, const std::string&)> save;
    const char* file;
  };
  const Save saves[] = {
      {"PCX", [](DibImage& p, const std::string& f) { return p.savePcx(f, true); }, "g.pcx"},
      {"8-bit BMP", [](DibImage& p, const std::string& f) { return p.saveBmp(f, 8, true); }, "g8.bmp"},
      {"24-bit BMP", [](DibImage& p, const std::string& f) { return p.saveBmp(f, 24, true); }, "g24.bmp"},
  };
  for (const ByteBuilder* bytes : {&oneBit, &fourBit, &sixteenBit}) {
    TempDir dir;
    bytes->writeTo(dir.file("in.bmp"));
    for (const Save& s : saves) {
      // Loaded anew for each saver, so that a change made by one can't hide in the comparison of
      // the next.
      DibImage picture(dir.file("in.bmp"), DibImage::kBmp);
      ASSERT_FALSE(picture.isNull());
      SCOPED_TRACE(std::string(s.name) + " of " + std::to_string(picture.bits()) + " bits");
      const DibBlock before = picture.block();
      std::string grey;
      for (int x = 0; x < 2; ++x) {
        const RgbColor c = picture.pixel(x, 0);
        // Worked out before the save, from the colours as loaded, with the division cutting the
        // fraction: red 255 gives 76 and blue 255 gives 28. The 16-bit picture reaches only 248,
        // which gives 74 and 27.
        grey += std::string(3, static_cast<char>((c.green * 59 + c.red * 30 + c.blue * 11) / 100));
      }
      ASSERT_EQ(s.save(picture, dir.file(s.file)), 1);
      EXPECT_EQ(picture.block(), before);
      EXPECT_EQ(hexBytes(magickPixels(dir.file(s.file))), hexBytes(grey));
    }
  }
}

// Picture limits: a camera's 24 million pixels load; a picture beyond what
// memory allows is refused with a message that says so, by every reader.
ByteBuilder& be32(ByteBuilder& b, uint32_t v) { return b.u8(v >> 24).u8(v >> 16 & 255).u8(v >> 8 & 255).u8(v & 255); }

// The length counts the data alone, while the checksum covers type and data. An empty IDAT is thus
// 12 bytes: a zero length, the four letters and their CRC. A wrong checksum would let a reader
// refuse the file for that reason instead of the one under test.
ByteBuilder pngChunk(const char* type, const std::string& data) {
  ByteBuilder b;
  be32(b, static_cast<uint32_t>(data.size())).raw(type).raw(data);
  const std::string crcd = std::string(type) + data;
  return be32(b, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(crcd.data()),
                                             static_cast<uInt>(crcd.size()))));
}

ByteBuilder pngHeaderOnly(uint32_t width, uint32_t height) {
  ByteBuilder ihdr;
  be32(ihdr, width);
  be32(ihdr, height).raw({8, 2, 0, 0, 0});
  // The empty IDAT ends the part that libpng reads as header information, so the size can be
  // judged without pixel data.
  return ByteBuilder().raw("\x89PNG\r\n\x1a\n").raw(pngChunk("IHDR", ihdr.bytes()).bytes()).raw(pngChunk("IDAT", "").bytes());
}

// A baseline JPEG header of one component up to its scan; no image data.
ByteBuilder jpegHeaderOnly(uint16_t width, uint16_t height) {
  // The frame header states the height before the width. Its length of 11 and the scan header's 8
  // each include the two length bytes, as JPEG segments require.
  return ByteBuilder()
      .raw({0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8})
      .u8(height >> 8).u8(height & 255).u8(width >> 8).u8(width & 255)
      .raw({1, 1, 0x11, 0, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});
}

TEST(PictureLimits, CameraPicturesLoadAndLargerOnesAreRefusedWithAReason) {
  EXPECT_GE(maxPicturePixels(), 100'000'000);
  TempDir dir;
  // 6000 x 4000: a header and one row; the rest of the picture stays 0.
  ByteBuilder camera;
  // One row is 6000 * 3 = 18000 bytes, already a multiple of 4, so it needs no padding.
  camera.raw(bmpInfoHeader(6000, 4000, 24).bytes()).zeros(18000);
  camera.writeTo(dir.file("camera.bmp"));
  {
    RecordingUi ui;
    EXPECT_EQ(DibImage(dir.file("camera.bmp"), DibImage::kBmp).size(), (PictureSize{6000, 4000}));
    EXPECT_TRUE(ui.messages().empty());
  }
  ASSERT_EQ(std::system(("'" + convertProgram() + "' -size 6000x4000 xc:'#336699' -quality 50 '" +
                         dir.file("camera.jpg") + "'").c_str()), 0);
  {
    std::FILE* file = std::fopen(dir.file("camera.jpg").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    PictureRefusal why;
    DibBlock block = readJpegFile(file, &why);
    EXPECT_FALSE(block.empty()) << why.detail;
    std::fclose(file);
    EXPECT_EQ(DibImage(std::move(block)).size(), (PictureSize{6000, 4000}));
  }

  struct Case {
    const char* name;
    ByteBuilder bytes;
    int type;  // a DibImage type, or -1 for a JPEG photo
    // 60000 x 60000 is 3,600,000,000 pixels, more than a signed 32-bit integer holds, so the sizes
    // are kept in 64 bits.
    int64_t width, height;
  };
  const int64_t side = 32767;  // more pixels than any machine's limit
  const Case cases[] = {
      {"BMP", ByteBuilder().raw(bmpInfoHeader(side, side, 24).bytes()), DibImage::kBmp, side, side},
      {"PCX", pcxHeader(60000, 60000, 60000), DibImage::kPcx, 60000, 60000},
      {"PNG", pngHeaderOnly(side, side), DibImage::kPng, side, side},
      {"JPEG", jpegHeaderOnly(60000, 60000), -1, 60000, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The three DibImage cases share the name large.pic, so the type argument and not the
    // extension has to choose the reader.
    const std::string path = dir.file(std::string("large.") + (c.type < 0 ? "JPG" : "pic"));
    c.bytes.writeTo(path);
    RecordingUi ui;
    PhotoProblem problem;
    if (c.type < 0) {
      std::unique_ptr<DibImage> out;
      PhotoCodec codec(false);
      EXPECT_EQ(codec.loadPhoto(path, PhotoCodec::kJpeg, out), 1);
      problem = codec.problem();
    } else {
      // DibImage fills only the picture part of the problem, so the reason is set here by hand;
      // the codec supplies both. Either way the same tellPhotoProblem call words the message.
      problem.reason = PhotoProblem::kPictureRefused;
      EXPECT_TRUE(DibImage(path, c.type, &problem.picture).isNull());
    }
    EXPECT_TRUE(ui.messages().empty());
    tellPhotoProblem(problem);
    ASSERT_EQ(ui.messages().size(), 1u);
    const std::string reason = pictureTooLargeText(c.width, c.height);
    // Checks the wording itself first. Without this, an empty reason would be found in whatever
    // message is shown and the next check would prove nothing.
    EXPECT_NE(reason.find(std::to_string(c.width) + " x " + std::to_string(c.height) + " pixels"), std::string::npos);
    EXPECT_NE(ui.messages()[0].message.find(reason), std::string::npos) << ui.messages()[0].message;
    EXPECT_EQ(ui.messages()[0].headerId, 25045);
  }
}

// A pipe named like a photo would hold a reader until something writes to
// it; readers open plain files only. Should one wait anyway, a writer comes
// after a few seconds, so the fault shows as a failure and not as a hang.
TEST(PictureFiles, APipeInAPicturesPlaceIsNotOpened) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> readsNothing;
  };
  const Case cases[] = {
      {"P1.PCX", [](const std::string& p) { return DibImage(p, DibImage::kPcx).isNull(); }},
      {"P2.BMP", [](const std::string& p) { return DibImage(p, DibImage::kBmp).isNull(); }},
      {"P3.PNG", [](const std::string& p) { return PhotoCodec::readQuietly(p, PhotoCodec::kPng).empty(); }},
      {"P4.JPG", [](const std::string& p) { return PhotoCodec::readQuietly(p, PhotoCodec::kJpeg).empty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pipe = dir.file(c.name);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::atomic<bool> finished{false};
    std::thread writer([&] {
      // Waits up to 50 * 100 ms = 5 s, looking at the flag between sleeps. That is longer than the
      // 4 s allowed below, so a reader released only by this thread fails the time check.
      for (int i = 0; i < 50 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (finished) return;
      // Without O_NONBLOCK this open would itself hang when nobody reads the pipe; with it, the
      // call fails at once. Opening and closing is enough to free a waiting reader, which then
      // sees the end of the file.
      const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    });
    RecordingUi ui;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.readsNothing(pipe));
    // Has to come before the join, or the writer would sleep out its 5 s and the time check would
    // fail for a reader that never waited. The join is part of the measured time but adds only
    // about one sleep of 100 ms.
    finished = true;
    writer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "the reader waited on the pipe";
  }
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARQ_ALLOCATION_HOOKS 1
#endif
#endif

#ifdef MARQ_ALLOCATION_HOOKS
std::atomic<bool> watchingAllocations{false};
std::atomic<std::size_t> largestAllocation{0};

// Keeps the largest request seen while the flag is set. It runs inside the allocator and possibly
// on several threads, so it uses atomics and must not allocate. When another thread gets in first,
// the failed exchange reloads seen: with 500 to record and 800 just stored, the loop ends and 800
// stays.
void noteAllocation(const volatile void*, std::size_t size) {
  if (!watchingAllocations) return;
  std::size_t seen = largestAllocation;
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
}
// The sanitizer takes its hooks as a pair, so an empty one stands in for frees.
void noteFree(const volatile void*) {}
#endif

// A PNG chunk may claim up to 2 GB; a side chunk that claims 1 GB is refused
// before anything of that size is allocated or read.
TEST(PngFile, AChunkClaimingAGigabyteIsRefusedWithoutTakingTheMemory) {
#ifndef MARQ_ALLOCATION_HOOKS
  GTEST_SKIP() << "allocations are watched through the sanitizer's hooks";
#else
  // The hooks stay in place for the rest of the process, so they are installed once even if the
  // test is repeated; watchingAllocations decides when they count.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
  ASSERT_TRUE(installed);
  ByteBuilder ihdr;
  be32(ihdr, 1);
  be32(ihdr, 1).raw({8, 2, 0, 0, 0});
  ByteBuilder png = ByteBuilder().raw("\x89PNG\r\n\x1a\n").raw(pngChunk("IHDR", ihdr.bytes()).bytes());
  // The length claims 40000000 hex = 1,073,741,824 bytes, but only 71 follow. The bound of 16 MB
  // below lies far under the claim and still leaves room for a reader's ordinary buffers.
  be32(png, 0x40000000).raw("sPLT").raw("palette").zeros(64);
  TempDir dir;
  png.writeTo(dir.file("splt.png"));
  largestAllocation = 0;
  // Set only around the load, so that allocations of the test itself and of the checks below don't
  // count.
  watchingAllocations = true;
  const bool empty = DibImage(dir.file("splt.png"), DibImage::kPng).isNull();
  watchingAllocations = false;
  EXPECT_TRUE(empty);
  EXPECT_LT(largestAllocation.load(), std::size_t{16} << 20);
#endif
}

// Every picture saver writes a new file beside the target and renames it
// into place: a link planted at the name is not written through, and a write
// that fails (here past the process's file size limit) keeps the old file.
TEST(PictureFiles, SaversNeitherFollowLinksNorCutTheOldFile) {
  struct Case {
    const char* name;
    // True means saved. The lambdas even out the return values: the DibImage savers answer 1 for
    // success, savePhoto answers 0. savePhoto is also given the name without its four-character
    // extension.
    std::function<bool(DibImage&, const std::string&)> save;
  };
  const Case cases[] = {
      {"P1.PCX", [](DibImage& p, const std::string& f) { return p.savePcx(f, false) == 1; }},
      {"P1.BMP", [](DibImage& p, const std::string& f) { return p.saveBmp(f, 24, false) == 1; }},
      {"P1.PNG", [](DibImage& p, const std::string& f) { return p.savePng(f) == 1; }},
      {"P1.JPG", [](DibImage& p, const std::string& f) {
         return PhotoCodec(false).savePhoto(p, f.substr(0, f.size() - 4), PhotoCodec::kJpeg) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    DibImage picture(300, 300, 24);
    const std::string victim = dir.file("victim.txt");
    ByteBuilder().raw("keep").writeTo(victim);
    std::filesystem::create_symlink(victim, dir.file(c.name));
    RecordingUi ui;
    // With a link at the target name the save has to report failure, and the file the link points
    // to must keep its contents.
    EXPECT_FALSE(c.save(picture, dir.file(c.name)));
    EXPECT_EQ(readFileBytes(victim), "keep");

    // This removes the link and not the file behind it. Left in place, it would send the "old
    // photo" bytes into the victim file.
    std::filesystem::remove(dir.file(c.name));
    ByteBuilder().raw("old photo").writeTo(dir.file(c.name));
    {
      // 300 x 300 pixels need more than 64 bytes in each format (a PCX header alone takes 128), so
      // the write fails partway. The inner block ends the limit before the old file is read back
      // and the next case begins.
      FileSizeLimit full(64);
      EXPECT_FALSE(c.save(picture, dir.file(c.name)));
    }
    EXPECT_EQ(readFileBytes(dir.file(c.name)), "old photo");
  }
}
