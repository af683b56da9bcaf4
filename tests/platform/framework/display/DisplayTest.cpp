/*
 * Draws on memory, window and printer displays and checks the outcome by pixels, by measured text
 * sizes or by the PDF written. The usual path is to make a display of a given resolution, select a
 * pen, brush, font or clip region, draw in device coordinates, and read back with isColor or
 * inkBox or compare whole images. A fresh display is white, which inkBox counts on. Fonts are
 * selected by raw pointer while the test owns them, so they must live as long as the drawing that
 * uses them. One printer test also changes the file size limit of the whole process.
 */
#include "platform/framework/display/Display.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/PdfPages.h"
#include "tests/support/TempDir.h"

#include <QImage>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

const DisplayColor kWhite{255, 255, 255, 0};
const DisplayColor kBlack{0, 0, 0, 0};
const DisplayColor kRed{255, 0, 0, 0};
const DisplayColor kBlue{0, 0, 255, 0};

bool isColor(const MemoryDisplay& d, int x, int y, DisplayColor c) { return d.pixel(x, y).sameRgb(c); }

// Bounding box of all pixels that are not white.
DisplayRect inkBox(const MemoryDisplay& d) {
  // The box starts inside out, so the first pixel found sets all four sides. Without any ink it is
  // returned like this, and a left side of INT32_MAX means that nothing was drawn.
  DisplayRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const DisplaySize size = d.extent();
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      if (!isColor(d, x, y, kWhite)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        // Right and bottom lie one past the last pixel, so a single pixel at 5,7 gives {5, 7, 6,
        // 8}.
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

// Escapement counts tenths of a degree, so 900 is a quarter turn counter-clockwise. As in GDI, a
// positive height is that of the whole cell and a negative one that of the characters. A width of
// 0 leaves the face its natural width.
LogFont logFont(const char* face, int height, int width = 0, int escapement = 0) {
  LogFont lf;
  lf.height = height;
  lf.width = width;
  lf.escapement = escapement;
  lf.weight = 400;
  std::strncpy(lf.faceName, face, sizeof lf.faceName - 1);
  return lf;
}

}  // namespace

TEST(Measures, MulDivRoundsHalfAwayFromZero) {
  struct Case { int a, b, c, expected; };
  // -1*1/2 is -0.5 and becomes -1, away from zero, and -3*1/-2 is 1.5 and becomes 2. A divisor of
  // zero gives -1, as the Windows function MulDiv does.
  for (const Case& k : {Case{150, 96, 100, 144}, Case{-50, 96, 100, -48}, Case{1, 1, 2, 1},
                        Case{-1, 1, 2, -1}, Case{3, 1, 2, 2}, Case{-3, 1, -2, 2}, Case{7, 5, 0, -1}})
    EXPECT_EQ(mulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
  // At 300 dots per inch a design unit is 3 pixels, a fine unit 0.3 and a tenth of a point
  // 300/720, so 90 tenths make 37.5.
  MemoryDisplay d(10, 10, 300);
  EXPECT_EQ(d.designToPixelsX(1), 3);     // 3.0
  EXPECT_EQ(d.fineToPixelsY(5), 2);       // 1.5 rounds up
  EXPECT_EQ(d.pointsToPixelsY(90), 38);   // 37.5 rounds up
  EXPECT_EQ(d.pointsToPixelsY(-90), -38);
}

TEST(Shapes, RectanglesExcludeRightAndBottomAndPensFrameAsGdi) {
  MemoryDisplay d(60, 60, 100);
  d.setPen(PenStyle::Solid, kBlue, 1);
  d.setBrush(BrushStyle::Solid, kRed);
  d.rectangle({10, 10, 20, 15});
  struct Probe { int x, y; DisplayColor c; };
  // The rectangle covers columns 10 to 19 and rows 10 to 14. The pen takes the outermost ring of
  // these pixels, which leaves 11,11 to 18,13 to the brush.
  for (const Probe& p : {Probe{10, 10, kBlue}, Probe{19, 14, kBlue}, Probe{11, 11, kRed}, Probe{18, 13, kRed},
                         Probe{20, 14, kWhite}, Probe{19, 15, kWhite}, Probe{9, 10, kWhite}})
    EXPECT_TRUE(isColor(d, p.x, p.y, p.c)) << p.x << "," << p.y;

  // Inside-frame pens stay inside; wider plain pens straddle the edge.
  d.setPen(PenStyle::InsideFrame, kBlue, 3);
  // Three pixels inwards from the edge are 30 to 32, so the brush starts at 33, and 49 is the last
  // column drawn.
  d.rectangle({30, 30, 50, 50});
  EXPECT_TRUE(isColor(d, 32, 32, kBlue));
  EXPECT_TRUE(isColor(d, 33, 33, kRed));
  EXPECT_TRUE(isColor(d, 29, 29, kWhite));
  EXPECT_TRUE(isColor(d, 49, 49, kBlue));
  EXPECT_TRUE(isColor(d, 50, 50, kWhite));
  d.setPen(PenStyle::Solid, kBlue, 3);
  // The same pen width is now centred on the edge pixel 30 and covers 29 to 31.
  d.rectangle({30, 30, 50, 50});
  EXPECT_TRUE(isColor(d, 29, 29, kBlue));
  EXPECT_TRUE(isColor(d, 28, 28, kWhite));

  // Null pen and hollow brush: nothing at all.
  MemoryDisplay e(20, 20, 100);
  e.setPen(PenStyle::Null);
  e.setBrush(BrushStyle::Hollow);
  e.rectangle({2, 2, 18, 18});
  EXPECT_EQ(inkBox(e).left, INT32_MAX);
}

TEST(Shapes, OriginMovesDrawingAndClipBox) {
  MemoryDisplay d(40, 30, 100);
  d.setOrigin({5, 7});
  d.fillRect({0, 0, 1, 1}, kBlack);
  EXPECT_TRUE(isColor(d, 5, 7, kBlack));
  EXPECT_EQ(inkBox(d), (DisplayRect{5, 7, 6, 8}));
  // The clip box is given in the moved coordinates: 0 - 5 and 0 - 7 at the top left, 40 - 5 and 30
  // - 7 at the bottom right. The extent does not move with the origin.
  EXPECT_EQ(d.clipBox(), (DisplayRect{-5, -7, 35, 23}));
  EXPECT_EQ(d.extent(), (DisplaySize{40, 30}));
}

TEST(Shapes, HatchedBrushLeavesBackgroundBetweenLines) {
  MemoryDisplay d(40, 40, 100);
  d.setPen(PenStyle::Null);
  d.setBrush(BrushStyle::DiagonalCross, kBlack);
  d.setBackgroundColor(kRed);
  d.rectangle({0, 0, 40, 40});
  int black = 0, red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      black += isColor(d, x, y, kBlack);
      red += isColor(d, x, y, kRed);
    }
  // The exact hatch is left open: there must be clearly more than one line of black, and more gap
  // than line.
  EXPECT_GT(black, 40);
  EXPECT_GT(red, black);
  // All 40 * 40 pixels are one colour or the other, so no white shows through and no line is
  // blended with its background.
  EXPECT_EQ(black + red, 1600);
}

TEST(Regions, RoundedAndCombinedRegionsClip) {
  MemoryDisplay d(100, 100, 100);
  DisplayRegion region = DisplayRegion::roundRect({0, 0, 100, 100}, 40, 40);
  region.combine(DisplayRegion::rect({40, 40, 60, 60}), RegionCombine::Diff);
  EXPECT_FALSE(region.contains({1, 1}));
  EXPECT_TRUE(region.contains({50, 5}));
  EXPECT_FALSE(region.contains({50, 50}));
  d.selectClipRegion(&region);
  d.fillRect({0, 0, 100, 100}, kBlack);
  EXPECT_TRUE(isColor(d, 1, 1, kWhite));      // rounded corner
  EXPECT_TRUE(isColor(d, 98, 98, kWhite));
  EXPECT_TRUE(isColor(d, 50, 2, kBlack));
  EXPECT_TRUE(isColor(d, 50, 50, kWhite));    // the hole
  // The clip box is the rectangle around the region, so neither the rounded corners nor the hole
  // show in it.
  EXPECT_EQ(d.clipBox(), (DisplayRect{0, 0, 100, 100}));
  // Without a region the clip is lifted, and the pixel in the former hole can be painted.
  d.selectClipRegion(nullptr);
  d.fillRect({50, 50, 51, 51}, kBlack);
  EXPECT_TRUE(isColor(d, 50, 50, kBlack));
}

TEST(Xor, OutlinesDrawnTwiceVanishAndPrintersIgnoreThem) {
  WindowDisplay d(50, 50, 100);
  EXPECT_EQ(d.kind(), zDisplay::kWindow);
  d.fillRect({0, 0, 25, 50}, kRed);
  // A deep copy, so the drawing that follows cannot reach the image it is compared with.
  const QImage before = d.image().copy();
  d.xorFrame({10, 10, 40, 30});
  EXPECT_FALSE(isColor(d, 10, 10, kRed));
  EXPECT_TRUE(isColor(d, 10, 10, DisplayColor{0, 255, 255, 0}));  // red xor white
  EXPECT_TRUE(isColor(d, 39, 29, kBlack));                       // white xor white
  EXPECT_TRUE(isColor(d, 20, 20, kRed));                         // inside untouched
  d.xorLine({0, 45}, {49, 45});
  // Xor with the same value twice restores a pixel, whatever was under it, so repeating both
  // outlines must bring back the image exactly, across the red and the white half.
  d.xorFrame({10, 10, 40, 30});
  d.xorLine({0, 45}, {49, 45});
  EXPECT_EQ(d.image(), before);
}

TEST(Bitmaps, StretchIsNearestNeighbourAndKeyColourIsLeftOut) {
  DisplayBitmap b(2, 2);
  b.setPixel(0, 0, kRed);
  b.setPixel(1, 0, kBlue);
  b.setPixel(0, 1, kBlack);
  b.setPixel(1, 1, DisplayColor{0, 255, 0, 0});
  MemoryDisplay d(10, 10, 100);
  d.stretchBitmap(b, {0, 0, 8, 8}, {0, 0, 2, 2});
  // Two source pixels spread over eight, so each fills a block of 4 by 4, and x / 4 finds its
  // source. Any blending at the block borders would fail here.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_TRUE(isColor(d, x, y, b.pixel(x / 4, y / 4))) << x << "," << y;
  EXPECT_TRUE(isColor(d, 8, 8, kWhite));

  MemoryDisplay t(10, 10, 100, kWhite);
  // Each source pixel covers 2 by 2. The red one at 0,0 is the key, so the white below it stays,
  // while blue begins at column 2 and black at row 2.
  t.transparentBitmap(b, {0, 0, 4, 4}, {0, 0, 2, 2}, kRed);
  EXPECT_TRUE(isColor(t, 0, 0, kWhite));
  EXPECT_TRUE(isColor(t, 1, 1, kWhite));
  EXPECT_TRUE(isColor(t, 2, 0, kBlue));
  EXPECT_TRUE(isColor(t, 0, 3, kBlack));
}

// A display of twice the pixels draws at the same device coordinates: every
// shape and picture lands on the pixels of the plain drawing scaled by two,
// copies between such displays keep their pixels, and text has twice the
// pixels rather than doubled ones.
TEST(HighDensity, TwiceThePixelsAreThePlainDrawingScaledAndTextIsFiner) {
  DisplayBitmap picture(2, 2);
  picture.setPixel(0, 0, kRed);
  picture.setPixel(1, 1, kBlue);
  const auto draw = [&](zDisplay& d) {
    DisplayLock lock(d);
    d.fillRect({2, 3, 17, 11}, kRed);
    d.setPen(PenStyle::InsideFrame, kBlue, 2);
    d.setBrush(BrushStyle::Hollow);
    d.rectangle({20, 4, 37, 21});
    d.stretchBitmap(picture, {5, 22, 13, 30}, {0, 0, 2, 2});
    d.xorFrame({1, 1, 39, 31});
  };
  MemoryDisplay plain(40, 32, 96);
  // The last argument is the number of image pixels per device pixel: the extent stays 40 by 32
  // while the image has 80 by 64.
  MemoryDisplay dense(40, 32, 96, kWhite, 2.0);
  draw(plain);
  draw(dense);
  EXPECT_EQ(dense.extent(), plain.extent());
  EXPECT_EQ(dense.image().size(), plain.image().size() * 2);
  // QImage finds images of different formats unequal, so both are brought to one format first.
  // FastTransformation repeats pixels without smoothing, which makes each plain pixel a block of 2
  // by 2.
  EXPECT_EQ(dense.image().convertToFormat(QImage::Format_RGB32),
            plain.image().scaled(80, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32));

  // A window copies a dense drawing pixel for pixel.
  WindowDisplay window(40, 32, 96, nullptr, 2.0);
  EXPECT_EQ(window.devicePixelRatio(), 2.0);
  window.stretchDisplay(dense, {0, 0, 40, 32}, {0, 0, 40, 32});
  EXPECT_EQ(window.image().convertToFormat(QImage::Format_RGB32), dense.image().convertToFormat(QImage::Format_RGB32));
  // A part of it lands at its place.
  WindowDisplay part(40, 32, 96, nullptr, 2.0);
  part.stretchDisplay(dense, {2, 3, 17, 11}, {2, 3, 17, 11});
  EXPECT_TRUE(isColor(part, 2, 3, kRed));
  // The display's pixel() takes device coordinates but the image's own takes image pixels, so 2,3
  // is found at 4,6.
  EXPECT_EQ(part.image().pixel(4, 6), dense.image().pixel(4, 6));
  EXPECT_TRUE(isColor(part, 1, 3, kWhite));

  // Text measures the same and is drawn with glyph edges a doubled drawing
  // cannot have: some row or column of the dense image differs from its
  // pair.
  const LogFont lf = logFont("Liberation Sans", -14);
  MemoryDisplay plainText(60, 20, 96), denseText(60, 20, 96, kWhite, 2.0);
  std::vector<DisplaySize> measured;
  for (MemoryDisplay* d : {&plainText, &denseText}) {
    auto font = d->createFont(lf);
    d->selectFont(font.get());
    measured.push_back(d->textExtent("Rs"));
    d->textOut(2, 2, "Rs");
    // The font ends with this pass of the loop while the display lives on, so it is deselected
    // first.
    d->selectFont(nullptr);
  }
  EXPECT_EQ(measured[0], measured[1]);
  EXPECT_NEAR(inkBox(denseText).left, inkBox(plainText).left, 1);
  const QImage& image = denseText.image();
  bool finer = false;
  // Walks the image in blocks of 2 by 2. In a drawing that was merely doubled the pixels of a
  // block are equal, so one that differs from its right or lower neighbour is proof enough and
  // ends the search.
  for (int y = 0; y + 1 < image.height() && !finer; y += 2)
    for (int x = 0; x + 1 < image.width() && !finer; x += 2)
      finer = image.pixel(x, y) != image.pixel(x + 1, y) || image.pixel(x, y) != image.pixel(x, y + 1);
  EXPECT_TRUE(finer);
}

TEST(Fonts, FacesAreFoundAndMetricsComeFromTheDevice) {
  MemoryDisplay d100(10, 10, 100), d300(10, 10, 300);
  EXPECT_TRUE(d100.faceExists(kTestFontFace));
  EXPECT_TRUE(d100.faceExists("liberation sans"));
  EXPECT_FALSE(d100.faceExists("No Such Face 123"));
  // An unknown face still yields a font, and its actual name tells that another face was taken.
  auto missing = d100.createFont(logFont("No Such Face 123", -20));
  EXPECT_NE(missing->actualFaceName(), "No Such Face 123");

  // A height in tenths of a point scales with the device; pixel heights do not.
  auto f100 = d100.createFont(logFont(kTestFontFace, -d100.pointsToPixelsY(120)));
  auto f300 = d300.createFont(logFont(kTestFontFace, -d300.pointsToPixelsY(120)));
  EXPECT_EQ(f100->actualFaceName(), kTestFontFace);
  d100.selectFont(f100.get());
  d300.selectFont(f300.get());
  const TextMetrics m100 = d100.textMetrics(), m300 = d300.textMetrics();
  EXPECT_EQ(m100.height, m100.ascent + m100.descent);
  EXPECT_NEAR(m300.height, 3 * m100.height, 3);
  const DisplaySize e100 = d100.textExtent("Marquellinor"), e300 = d300.textExtent("Marquellinor");
  EXPECT_NEAR(e300.cx, 3 * e100.cx, 3 * e100.cx / 20);

  // Positive heights are cell heights: ascent + descent.
  auto cell = d100.createFont(logFont(kTestFontFace, 30));
  d100.selectFont(cell.get());
  EXPECT_NEAR(d100.textMetrics().height, 30, 1);

  // Width stretches against the natural average width.
  auto natural = d100.createFont(logFont(kTestFontFace, -20));
  d100.selectFont(natural.get());
  // Measured before the wide font is made, because the width that one asks for is twice this
  // average.
  const int avg = d100.textMetrics().averageCharWidth;
  const int w1 = d100.textExtent("HHHHHHHHHH").cx;
  auto wide = d100.createFont(logFont(kTestFontFace, -20, 2 * avg));
  d100.selectFont(wide.get());
  // The play of w1 / 10 is five percent of the expected width.
  EXPECT_NEAR(d100.textExtent("HHHHHHHHHH").cx, 2 * w1, w1 / 10);
}

TEST(Text, TextIsDrawnAtTopOrBaselineAndRotatedByEscapement) {
  MemoryDisplay d(200, 200, 100);
  auto font = d.createFont(logFont(kTestFontFace, -30));
  d.selectFont(font.get());
  d.setTransparentBackground(true);
  d.setTextColor(kBlack);
  d.textOut(20, 20, "HH");
  const DisplayRect top = inkBox(d);
  const TextMetrics m = d.textMetrics();
  EXPECT_GE(top.top, 20);
  // The letter H stands on the baseline, so its ink ends at the ascent below the top of the cell.
  // One more pixel is allowed for a soft edge.
  EXPECT_LE(top.bottom, 20 + m.ascent + 1);
  EXPECT_GE(top.left, 20);
  EXPECT_GT(top.width(), top.height() / 2);

  MemoryDisplay b(200, 200, 100);
  b.selectFont(font.get());
  b.setTransparentBackground(true);
  // From here on text stands with its baseline on the current position and moves that position on.
  // The coordinates given to textOut are then not used: the text starts at 20,100, not at 0,0.
  b.setTextAlign(true, true);
  b.moveTo({20, 100});
  b.textOut(0, 0, "HH");
  EXPECT_NEAR(inkBox(b).bottom, 100, 1);
  EXPECT_EQ(b.currentPosition(), (DisplayPoint{20 + b.textExtent("HH").cx, 100}));

  // 90 degrees counter-clockwise: the text runs upwards, its top to the left.
  MemoryDisplay r(200, 200, 100);
  auto up = r.createFont(logFont(kTestFontFace, -30, 0, 900));
  r.selectFont(up.get());
  r.setTransparentBackground(true);
  r.textOut(100, 150, "HHHH");
  const DisplayRect box = inkBox(r);
  EXPECT_GT(box.height(), box.width());
  // The text starts at y 150 and runs upwards from there, so nothing may lie below, give or take a
  // pixel.
  EXPECT_LE(box.bottom, 151);
  EXPECT_GE(box.left, 99);

  // An opaque background fills the text cell; cp1252 bytes are drawn as such.
  MemoryDisplay o(200, 60, 100);
  o.selectFont(font.get());
  o.setBackgroundColor(kRed);
  // Byte 80 hex is the euro sign in Windows-1252. Drawing a question mark in the same way below
  // shows that the byte was not replaced by one.
  o.textOut(0, 0, "\x80");
  EXPECT_TRUE(isColor(o, 0, 0, kRed));
  MemoryDisplay q(200, 60, 100);
  q.selectFont(font.get());
  q.setBackgroundColor(kRed);
  q.textOut(0, 0, "?");
  EXPECT_NE(o.image(), q.image());
}

// Fonts made again from the same fields share their making, yet each keeps
// its own turn.
TEST(Fonts, FontsMadeAgainKeepTheirOwnTurn) {
  MemoryDisplay d(200, 200, 100);
  // The upright font is made first, so a turned one that took over everything from it would come
  // out upright and fail the box check.
  auto upright = d.createFont(logFont(kTestFontFace, 30));
  auto turned = d.createFont(logFont(kTestFontFace, 30, 0, 900));
  d.selectFont(turned.get());
  d.setTransparentBackground(true);
  d.textOut(100, 150, "HHHH");
  const DisplayRect box = inkBox(d);
  EXPECT_GT(box.height(), box.width());
  const DisplaySize turnedExtent = d.textExtent("HHHH");
  d.selectFont(upright.get());
  // Text is measured along its own direction, so the turn does not change the extent.
  EXPECT_EQ(d.textExtent("HHHH"), turnedExtent);
  EXPECT_NEAR(d.textMetrics().height, 30, 1);
}

TEST(BarFaces, GlyphsDrawAsBarsInEveryQuarterTurn) {
  auto face = std::make_shared<BarFace>();
  face->name = "Test Bars";
  face->nominalModules = 4;
  face->bearings = {{200, 9}, {58, 2}};  // 8 pixels at 100 dpi are 58 tenths
  // In a glyph a 1 is a bar, a 0 a space and an h a half bar, each one module wide.
  face->glyphs['A'] = "1101";
  face->glyphs['B'] = "h0";
  // Registration belongs to no single display, so the ones made below all find the face by its
  // name. It has to come before the first createFont for that name.
  registerBarFace(face);

  MemoryDisplay probe(10, 10, 100);
  EXPECT_TRUE(probe.faceExists("TEST BARS"));
  auto font = probe.createFont(logFont("Test Bars", -5, 8));  // module 2 pixels
  EXPECT_EQ(font->actualFaceName(), "Test Bars");
  probe.selectFont(font.get());
  // Two glyphs of four modules at 2 pixels are 16, and a bearing of 2 on either side makes 20. An
  // empty text gets no bearings and measures 0, but keeps the height.
  EXPECT_EQ(probe.textExtent("AA"), (DisplaySize{2 + (4 + 4) * 2 + 2, 5}));
  EXPECT_EQ(probe.textExtent(""), (DisplaySize{0, 5}));

  // Along the text: bearing 2 px, "11" 4 px bar, "0" 2 px space, "1" 2 px bar.
  struct Case { int escapement, x, y; DisplayRect firstBar, lastBar; };
  // Unturned, the first bar lies 2 to 6 pixels along the text and the last 8 to 10. At 900 these
  // count upwards from y 30, which gives rows 24 to 28 and 20 to 22. At 1800 they count to the
  // left and at 2700 downwards, and the cell's height of 5 turns along with them.
  const Case cases[] = {
      {0, 10, 10, {12, 10, 16, 15}, {18, 10, 20, 15}},
      {900, 10, 30, {10, 24, 15, 28}, {10, 20, 15, 22}},
      {1800, 30, 30, {24, 25, 28, 30}, {20, 25, 22, 30}},
      {2700, 30, 10, {25, 12, 30, 16}, {25, 18, 30, 20}},
  };
  for (const Case& k : cases) {
    MemoryDisplay d(40, 40, 100);
    auto f = d.createFont(logFont("Test Bars", -5, 8, k.escapement));
    d.selectFont(f.get());
    d.textOut(k.x, k.y, "A");
    MemoryDisplay expected(40, 40, 100);
    expected.fillRect(k.firstBar, kBlack);
    expected.fillRect(k.lastBar, kBlack);
    // Comparing whole images also rules out soft bar edges and stray ink, which a scanner could
    // misread.
    EXPECT_EQ(d.image(), expected.image()) << "escapement " << k.escapement;
  }

  // Half bars stand on the bottom of the cell.
  MemoryDisplay h(20, 20, 100);
  auto tall = h.createFont(logFont("Test Bars", -10, 4));
  h.selectFont(tall.get());
  h.textOut(0, 0, "B");
  // A width of 4 makes the module one pixel, so the half bar fills only column 2, after the
  // bearing, and rows 6 to 9 of the ten.
  EXPECT_EQ(inkBox(h), (DisplayRect{2, 6, 3, 10}));
}

TEST(Printer, WritesPdfPagesAndPassthroughBytes) {
  TempDir dir;
  const std::string pdf = dir.file("out.pdf");
  {
    PrinterDisplay p(pdf, 300, 1.0, 1.0);
    EXPECT_EQ(p.kind(), zDisplay::kPrinter);
    EXPECT_EQ(p.extent(), (DisplaySize{300, 300}));
    p.startPage();
    p.lock();
    p.fillRect({0, 0, 150, 300}, kBlack);
    p.xorFrame({0, 0, 300, 300});  // no raster operations on paper
    p.passthrough("%T1");
    p.unlock();
    p.startPage();
    p.lock();
    p.fillRect({150, 0, 300, 300}, kBlack);
    p.passthrough("%T2");
    p.unlock();
    EXPECT_TRUE(p.endDocument());
  }
  // The passthrough bytes are gathered in a file beside the PDF, in the order they were sent and
  // with nothing between the pages.
  EXPECT_EQ(readFileBytes(pdf + ".passthrough"), "%T1%T2");
  // Drawn at 100 dots per inch, the page of one inch is 100 pixels wide and its halves meet at 50.
  // The probes at 10 and 90 keep well away from that edge.
  const QImage page1 = pdfPageImage(pdf, 1, 100, dir.file("page-1"));
  const QImage page2 = pdfPageImage(pdf, 2, 100, dir.file("page-2"));
  ASSERT_EQ(page1.size(), QSize(100, 100));
  ASSERT_EQ(page2.size(), QSize(100, 100));
  EXPECT_EQ(qGray(page1.pixel(10, 50)), 0);
  EXPECT_EQ(qGray(page1.pixel(90, 50)), 255);
  EXPECT_EQ(qGray(page2.pixel(10, 50)), 255);
  EXPECT_EQ(qGray(page2.pixel(90, 50)), 0);
}

// A PDF file takes the place of an older one only when it was written whole:
// a size limit that cuts it short (as a full disk does), a link planted at
// its name and a folder that is not there each fail with a reason, leave
// the older file and the link's target as they were, and no temporary.
TEST(Printer, APdfTakesItsPlaceOnlyWhenWrittenWhole) {
  namespace fs = std::filesystem;
  std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
  TempDir dir;
  const std::string pdf = dir.file("out.pdf"), victim = dir.file("victim.txt");
  auto writeText = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
  const struct {
    const char* name;
    std::string path;
    rlim_t sizeLimit;  // 0: none
    bool link;
    bool written;
  } cases[] = {
      {"whole", pdf, 0, false, true},
      {"cut short", pdf, 4096, false, false},
      {"planted link", pdf, 0, true, false},
      {"no folder", dir.file("gone/out.pdf"), 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes a link itself and not its target, so each row starts with a new file or link at this
    // name.
    fs::remove(pdf);
    writeText(victim, "victim");
    if (c.link)
      fs::create_symlink(victim, pdf);
    else
      writeText(pdf, "older");
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    bool started = false, ended = false;
    std::string reason;
    {
      PrinterDisplay p(c.path, 300, 8.5, 11);
      if (c.sizeLimit) {
        rlimit small = old;
        // Only the soft limit is lowered. The hard one stays, so the process may raise its limit
        // again without special rights.
        small.rlim_cur = c.sizeLimit;
        setrlimit(RLIMIT_FSIZE, &small);
      }
      started = p.startDocument("test");
      // A bad target may be refused here or only in endDocument. Pages are drawn only after a good
      // start, but endDocument is called either way, and both results count below.
      if (started) {
        p.startPage();
        auto font = p.createFont(logFont(kTestFontFace, -40));
        p.selectFont(font.get());
        // The page must come to more than 4096 bytes for the "cut short" row to reach its limit.
        for (int line = 0; line < 40; ++line) p.textOut(10, 10 + 60 * line, "The quick brown fox " + std::to_string(line));
        p.selectFont(nullptr);
        p.unlock();
      }
      ended = p.endDocument();
      // The limit holds for all files the process writes, so it is restored before anything else
      // is written.
      setrlimit(RLIMIT_FSIZE, &old);
      // Read inside the block, since the display ends with it.
      reason = p.outputError();
    }
    EXPECT_EQ(started && ended, c.written);
    EXPECT_EQ(reason.empty(), c.written) << reason;
    EXPECT_EQ(readFileBytes(victim), "victim");
    if (c.written) {
      EXPECT_EQ(readFileBytes(pdf).substr(0, 5), "%PDF-");
      EXPECT_EQ(pdfPageCount(pdf), 1);
    } else if (c.link) {
      // The link must still be a link, and the check of its target above shows that nothing was
      // written through it.
      EXPECT_TRUE(fs::is_symlink(pdf));
    } else {
      EXPECT_EQ(readFileBytes(pdf), "older");
    }
    int files = 0;
    // Each entry counts once, as a file or as a link. The two expected are the victim and whatever
    // stands at the PDF's name.
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file() || entry.is_symlink();
    EXPECT_EQ(files, 2) << "a temporary was left behind";
  }
}

TEST(Fonts, WeightUnderlineAndStrikeOutChangeTheInk) {
  auto render = [](int weight, bool underline, bool strikeOut) {
    auto d = std::make_unique<MemoryDisplay>(200, 60, 100);
    LogFont lf = logFont(kTestFontFace, -30);
    lf.weight = weight;
    lf.underline = underline;
    lf.strikeOut = strikeOut;
    auto font = d->createFont(lf);
    d->selectFont(font.get());
    d->setTransparentBackground(true);
    d->textOut(5, 5, "HHHH");
    return d;
  };
  auto ink = [](const MemoryDisplay& d) {
    int count = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) count += !isColor(d, x, y, kWhite);
    return count;
  };
  const auto plain = render(400, false, false);
  const auto bold = render(700, false, false);
  const auto under = render(400, true, false);
  const auto struck = render(400, false, true);
  // Bold must add more than a fifth, so a few changed edge pixels do not pass for it.
  EXPECT_GT(ink(*bold), ink(*plain) * 6 / 5);
  // H has no ink below its baseline, so an underline moves the bottom of the box down. A
  // strike-out crosses the letters and fills the gaps between them, which adds ink but leaves the
  // bottom where it was.
  EXPECT_GT(inkBox(*under).bottom, inkBox(*plain).bottom);
  EXPECT_GT(ink(*struck), ink(*plain));
  EXPECT_EQ(inkBox(*struck).bottom, inkBox(*plain).bottom);
}
