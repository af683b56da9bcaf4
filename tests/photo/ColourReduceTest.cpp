/*
 * Runs small pictures and hand-filled histograms through colour reduction, grey conversion and the
 * picture effects, and compares the results with worked values. Reduction counts pixels by 15-bit
 * colour index, medianCut divides the used indexes into at most 236 boxes, and the 20 static
 * colours fill the table from entry 236 on. Each example is a named function in one table, run by
 * a single test.
 */
#include "photo/ColourReduce.h"
#include "photo/DibImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// Calls colour for every pixel and stores the answer through rowOffset, so an example can speak of
// x and y without minding how rows are ordered or padded.
DibImage makePicture(int width, int height, const std::function<RgbColor(int, int)>& colour) {
  DibImage picture(width, height, 24);
  DibView view(picture.block());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      RgbColor c = colour(x, y);
      uint8_t* p = picture.block().data() + view.rowOffset(y) + 3 * static_cast<std::size_t>(x);
      p[0] = c.blue, p[1] = c.green, p[2] = c.red;
    }
  return picture;
}

RgbColor entry(const DibBlock& block, uint32_t i) { return DibView(block).tableColour(block, i); }

// Reads the palette index itself, one byte per pixel. DibImage::pixel gives the colour, which
// would hide two entries of equal colour being mixed up.
uint8_t index8(const DibBlock& block, int x, int y) {
  DibView view(block);
  return block[view.rowOffset(y) + static_cast<std::size_t>(x)];
}

// The colour of the 15-bit index i, each channel its 5-bit value x 8.
RgbColor indexColour(unsigned i) {
  // Red has the lowest five bits and blue the highest: index 1 is (8, 0, 0), index 1024 is (0, 0,
  // 8).
  return {static_cast<uint8_t>((i & 31) * 8), static_cast<uint8_t>((i >> 5 & 31) * 8),
          static_cast<uint8_t>((i >> 10 & 31) * 8)};
}

struct Example {
  const char* name;
  std::function<void()> check;
};

const Example kExamples[] = {
    {"a one-colour picture keeps one box colour",
     [] {
       DibBlock out = colourReduce(makePicture(4, 3, [](int, int) { return RgbColor{13, 100, 250}; }).block(), false);
       // Each channel falls to a multiple of 8: 13 to 8, 100 to 96, 250 to 248.
       EXPECT_EQ(entry(out, 0), (RgbColor{8, 96, 248}));
       for (uint32_t i = 1; i < 236; ++i) EXPECT_EQ(entry(out, i), (RgbColor{})) << i;
       for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(entry(out, 236 + i), kStaticColours[i]);
       for (int y = 0; y < 3; ++y)
         for (int x = 0; x < 4; ++x) EXPECT_EQ(index8(out, x, y), 0);
     }},
    {"65536 pixels of one colour are still counted",
     [] {
       // 65536 is one more than 16 bits can hold. A count wrapping to 0 would make the colour look
       // unused and leave it without a box.
       DibBlock out = colourReduce(makePicture(256, 256, [](int, int) { return RgbColor{200, 100, 48}; }).block(), false);
       EXPECT_EQ(entry(out, 0), (RgbColor{200, 96, 48}));
       EXPECT_EQ(index8(out, 17, 200), 0);
     }},
    {"the pixel (192, 220, 192) maps to 244",
     [] {
       DibBlock out = colourReduce(
           makePicture(3, 1, [](int x, int) { return x == 1 ? RgbColor{192, 220, 192} : RgbColor{192, 216, 192}; })
               .block(),
           false);
       // Both colours share one 15-bit index, since 220 and 216 both give 27 when divided by 8.
       // The static colour must therefore be matched on the full channels: entry 236 + 8 = 244 for
       // the equal pixel, box 0 for the other.
       EXPECT_EQ(index8(out, 1, 0), 244);
       EXPECT_EQ(index8(out, 0, 0), 0);
     }},
    {"300 colour indexes give 236 boxes",
     [] {
       ColourHistogram histogram(32768, 0);
       for (unsigned i = 0; i < 300; ++i) histogram[i * 97 % 32768] = 1 + i % 5;
       std::vector<RgbColor> palette;
       EXPECT_EQ(medianCut(histogram, palette, 236), 236);
       EXPECT_EQ(palette.size(), 236u);
     }},
    {"fewer indexes give one box each, mapped to themselves",
     [] {
       ColourHistogram histogram(32768, 0);
       for (unsigned i = 0; i < 50; ++i) histogram[i * 613] = 3;
       std::vector<RgbColor> palette;
       ASSERT_EQ(medianCut(histogram, palette, 236), 50);
       // medianCut overwrites the histogram: a used index holds its box number afterwards and no
       // longer its count.
       for (unsigned i = 0; i < 50; ++i) EXPECT_EQ(palette[histogram[i * 613]], indexColour(i * 613));
     }},
    {"an 8-bit picture of 256 colours maps to its nearest box or an equal static colour",
     [] {
       DibImage picture(16, 16, 8);
       DibBlock& block = picture.block();
       DibView view(block);
       for (uint32_t i = 0; i < 256; ++i) {
         uint8_t* e = block.data() + 40 + 4 * i;
         e[0] = static_cast<uint8_t>(i * 37), e[1] = static_cast<uint8_t>(i * 11), e[2] = static_cast<uint8_t>(255 - i);
         if (i == 7) e[0] = 0, e[1] = 255, e[2] = 255;  // static colour 251 (255, 255, 0)
         block[view.rowOffset(static_cast<int>(i / 16)) + i % 16] = static_cast<uint8_t>(i);
       }
       DibBlock out = colourReduce(block, false);
       std::set<uint8_t> used;
       for (uint32_t i = 0; i < 256; ++i) {
         uint8_t mapped = index8(out, static_cast<int>(i % 16), static_cast<int>(i / 16));
         used.insert(mapped);
         RgbColor c = entry(block, i);
         auto equalStatic = std::find(kStaticColours.begin(), kStaticColours.end(), c);
         if (i == 7) {
           EXPECT_EQ(mapped, 251);
         }
         if (equalStatic != kStaticColours.end()) {
           EXPECT_EQ(mapped, 236 + (equalStatic - kStaticColours.begin()));
           continue;
         }
         ASSERT_LT(mapped, 236);
         RgbColor got = entry(out, mapped);
         auto distance = [&](RgbColor p) {
           // Distance is taken from the colour cut to multiples of 8, because mapping goes by the
           // 15-bit index and all boxed colours sharing an index get the same box. Measured from
           // the full colour, another box could seem nearer.
           int r = p.red - c.red / 8 * 8, g = p.green - c.green / 8 * 8, b = p.blue - c.blue / 8 * 8;
           return r * r + g * g + b * b;
         };
         for (uint32_t e = 0; e < 236; ++e)
           if (entry(out, e) != RgbColor{} || e == mapped) {
             EXPECT_LE(distance(got), distance(entry(out, e)));
           }
       }
       EXPECT_LE(used.size(), 237u);
     }},
    {"background tolerance 0 changes nothing, 100 everything",
     [] {
       auto stripes = [](int x, int y) { return RgbColor{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 90), 7}; };
       DibImage zero = makePicture(6, 3, stripes), all = makePicture(6, 3, stripes);
       DibBlock before = zero.block();
       zero.replaceBackground(0, 255, 0, 0);
       EXPECT_EQ(zero.block(), before);
       all.replaceBackground(0, 255, 0, 100);
       for (int y = 0; y < 3; ++y)
         for (int x = 0; x < 6; ++x) EXPECT_EQ(all.pixel(x, y), (RgbColor{0, 255, 0}));
     }},
    {"background is replaced from both ends up to the first other pixel",
     [] {
       const RgbColor sky{10, 10, 200}, face{200, 150, 120};
       DibImage picture = makePicture(7, 1, [&](int x, int) { return x == 2 || x == 4 ? face : sky; });
       picture.replaceBackground(255, 255, 255, 10);
       const RgbColor white{255, 255, 255};
       // The sky pixel at x = 3 stays: it lies between two face pixels, and each scan stops at the
       // first one it meets.
       const RgbColor expected[] = {white, white, face, sky, face, white, white};
       for (int x = 0; x < 7; ++x) EXPECT_EQ(picture.pixel(x, 0), expected[x]) << x;
     }},
    {"grey wash 100, 50 and 0 of pure red",
     [] {
       // Full wash turns red 255 into its grey 76. At 50 percent the result lies halfway between
       // 76 and white, 165.5, given as 166; at 0 it is white.
       for (auto [percent, grey] : {std::pair{100, 76}, std::pair{50, 166}, std::pair{0, 255}}) {
         DibImage picture = makePicture(1, 1, [](int, int) { return RgbColor{255, 0, 0}; });
         picture.greyWash(percent);
         auto g = static_cast<uint8_t>(grey);
         EXPECT_EQ(picture.pixel(0, 0), (RgbColor{g, g, g})) << percent;
       }
     }},
    {"grey wash of an 8-bit picture washes its colour table",
     [] {
       DibImage picture(1, 1, 8);
       picture.block()[40 + 4 * 0 + 2] = 255;
       picture.greyWash(50);
       EXPECT_EQ(picture.pixel(0, 0), (RgbColor{166, 166, 166}));
     }},
    {"contrast stretch spreads the greys over 0 to 255",
     [] {
       DibImage picture = makePicture(3, 1, [](int x, int) {
         auto v = static_cast<uint8_t>(100 + 20 * x);
         return RgbColor{v, v, v};
       });
       picture.stretchContrast();
       EXPECT_EQ(picture.pixel(0, 0), (RgbColor{0, 0, 0}));
       // (120 - 100) * 255 / (140 - 100) = 127.5, cut to 127.
       EXPECT_EQ(picture.pixel(1, 0), (RgbColor{127, 127, 127}));
       EXPECT_EQ(picture.pixel(2, 0), (RgbColor{255, 255, 255}));
       DibImage flat = makePicture(2, 1, [](int, int) { return RgbColor{9, 9, 9}; });
       flat.stretchContrast();
       // Lowest and highest grey are equal here; the zero range must not be divided by, and the
       // result is black.
       EXPECT_EQ(flat.pixel(1, 0), (RgbColor{0, 0, 0}));
     }},
    {"flip with both flags turns by 180 degrees",
     [] {
       auto colour = [](int x, int y) { return RgbColor{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 1}; };
       DibImage picture = makePicture(5, 3, colour);
       picture.flip(true, true);
       for (int y = 0; y < 3; ++y)
         for (int x = 0; x < 5; ++x) EXPECT_EQ(picture.pixel(x, y), colour(4 - x, 2 - y));
     }},
    {"crop (10, 20, 110, 70) of 200 x 100",
     [] {
       auto colour = [](int x, int y) { return RgbColor{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 3}; };
       DibImage picture = makePicture(200, 100, colour);
       // Right and bottom are exclusive: 110 - 10 = 100 columns and 70 - 20 = 50 rows, the last
       // pixel coming from (109, 69).
       ASSERT_EQ(picture.cropTo(10, 20, 110, 70), 0);
       EXPECT_EQ(picture.size(), (PictureSize{100, 50}));
       EXPECT_EQ(picture.pixel(0, 0), colour(10, 20));
       EXPECT_EQ(picture.pixel(99, 49), colour(109, 69));
     }},
    {"a crop reaching outside is clamped; one wholly outside fails",
     [] {
       auto colour = [](int x, int y) { return RgbColor{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 3}; };
       DibImage picture = makePicture(20, 10, colour);
       // The left edge moves from -5 to 0, and right and bottom stop at 20 and 10, which leaves
       // rows 4 to 9.
       ASSERT_EQ(picture.cropToExtent(-5, 4, 100, 100), 0);
       EXPECT_EQ(picture.size(), (PictureSize{20, 6}));
       EXPECT_EQ(picture.pixel(0, 0), colour(0, 4));
       EXPECT_EQ(picture.cropTo(30, 0, 40, 5), 1);
       EXPECT_EQ(picture.size(), (PictureSize{20, 6}));
     }},
    {"box colours are single-precision means",
     [] {
       // One box: 30 colours of red 248, 65535 pixels each, and one pixel of
       // red 240. The mean 247.999996 is 248 in single precision.
       ColourHistogram histogram(32768, 0);
       for (uint8_t g = 0; g < 30; ++g) histogram[colourIndex(248, static_cast<uint8_t>(8 * g), 0)] = 65535;
       // This pixel pulls the mean about 0.000004 below 248. Floats there are about 0.000015
       // apart, so single precision rounds to 248, while double would stay below and become 247
       // when cut to a whole number.
       histogram[colourIndex(240, 0, 0)] = 1;
       std::vector<RgbColor> palette;
       ASSERT_EQ(medianCut(histogram, palette, 1), 1);
       EXPECT_EQ(palette[0].red, 248);
     }},
    {"grey copy of a 24-bit picture turns the source grey too",
     [] {
       DibImage picture = makePicture(2, 1, [](int x, int) { return x ? RgbColor{0, 0, 255} : RgbColor{255, 0, 0}; });
       // The grey value serves as the palette index, entry 28 being (28, 28, 28). The block passed
       // in is changed as well, so a caller that needs the colours must copy it first.
       DibBlock grey = greyConvert(picture.block());
       EXPECT_EQ(index8(grey, 0, 0), 76);
       EXPECT_EQ(index8(grey, 1, 0), 28);
       EXPECT_EQ(entry(grey, 28), (RgbColor{28, 28, 28}));
       EXPECT_EQ(picture.pixel(0, 0), (RgbColor{76, 76, 76}));
     }},
};

TEST(ColourReduction, WorkedExamples) {
  for (const Example& example : kExamples) {
    SCOPED_TRACE(example.name);
    example.check();
  }
}

TEST(ColourReduction, EffectsLeaveEmptyPicturesAlone) {
  DibImage empty;
  empty.flip(true, true);
  empty.greyWash(50);
  empty.stretchContrast();
  empty.replaceBackground(1, 2, 3, 50);
  EXPECT_EQ(empty.cropTo(0, 0, 1, 1), 1);
  EXPECT_TRUE(empty.isNull());
  EXPECT_TRUE(colourReduce(DibBlock{}, false).empty());
}

}  // namespace
