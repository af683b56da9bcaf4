// Badge drawing checked pixel by pixel at 100 dpi, where one design unit is
// one device pixel.
#include "design/BadgeDrawing.h"
#include "design/DisplayZoom.h"
#include "tests/design/DrawingSupport.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/TempDir.h"

namespace {

// Expected pixel positions in these tests are design coordinates used unchanged, so another value
// here would shift nearly all of them.
constexpr int kDpi = 100;

// Draws the card once into a new display the caller owns. `loaded` is only borrowed for the call.
// Tests keep the returned pointer in a named variable because they go on to use a reference into
// it.
std::unique_ptr<MemoryDisplay> drawn(const Card& card, int32_t mode, int width = 200, int height = 150,
                                     DisplayColor fill = kWhite, const LoadedBadge* loaded = nullptr) {
  // `fill` is the colour of the display before the badge is drawn, so it shows wherever the badge
  // leaves pixels untouched.
  auto d = std::make_unique<MemoryDisplay>(width, height, kDpi, fill);
  BadgeView view;
  view.mode = mode;
  view.loaded = loaded;
  drawBadge(card, *d, view);
  return d;
}

// A loaded badge holding a picture for the photo rectangle.
LoadedBadge withPhoto(const DataRectangle& photo, DibImage picture) {
  LoadedBadge loaded;
  // The picture goes into the part that belongs to `photo`, so the same rectangle must be used to
  // look it up again with of().
  loaded.partOf(photo).setPicture(std::make_unique<DibImage>(std::move(picture)));
  return loaded;
}

// The returned reference points into the card. Changes made through it after this call, such as a
// border or a line width, show in the next drawing.
DataRectangle& filledRect(Card& card, int32_t kind, cRect r, DisplayColor colour) {
  DataRectangle& rect = addRectangle(card, kind, r);
  rect.backgroundColour = colour;
  return rect;
}

// The default side of 101 gives a true middle pixel: columns 0 to 100 have 50 on each side of
// column 50.
DataRectangle& shapeRect(Card& card, int32_t shape, cRect r = {0, 0, 101, 101}) {
  DataRectangle& rect = filledRect(card, kKindShape, r, kBlack);
  rect.shape = shape;
  return rect;
}

}  // namespace

TEST(BadgeDraw, BordersLieInsideTheFrameAndContentIsClippedInsideThem) {
  Card card = plainCard(200, 150);
  DataRectangle& text = filledRect(card, kKindText, {20, 20, 100, 80}, kRed);
  text.hasBorder = 1;
  text.borderWidth = 3;
  text.borderColour = kBlue;
  text.mergeText = "WWWWWWWW WWWWWWWW";
  text.font = std::make_unique<myFontSpec>(kTestFontFace, 0, 400, nullptr);
  const auto dDrawn = drawn(card, kBadgeView);
  MemoryDisplay& d = *dDrawn;

  // The right edge is excluded. A border of 3 on 20 to 100 covers columns 20 to 22 and 97 to 99,
  // and column 100 is already paper.
  for (int x : {20, 21, 22, 97, 98, 99}) EXPECT_TRUE(isColor(d, x, 50, kBlue)) << x;
  for (int y : {20, 22, 77, 79}) EXPECT_TRUE(isColor(d, 60, y, kBlue)) << y;
  EXPECT_TRUE(isColor(d, 19, 50, kWhite));
  EXPECT_TRUE(isColor(d, 100, 50, kWhite));
  EXPECT_TRUE(isColor(d, 60, 80, kWhite));
  // The text far wider than the rectangle leaves nothing outside the frame,
  // and the border is drawn again over it.
  EXPECT_EQ(inkBox(d), (DisplayRect{20, 20, 100, 80}));
  // The searched area is the frame less its border: 20 + 3 = 23, 100 - 3 = 97 and 80 - 3 = 77.
  // Border pixels therefore cannot satisfy the check.
  EXPECT_FALSE(inkBox(d, kRed, {23, 23, 97, 77}).isEmpty());

  // A border of width 0 is no border and takes no room; without fill and
  // border no frame is drawn at all.
  Card thin = plainCard(200, 150);
  DataRectangle& zero = filledRect(thin, kKindSignature, {20, 20, 60, 60}, kRed);
  zero.hasBorder = 1;
  zero.borderWidth = 0;
  DataRectangle& bare = filledRect(thin, kKindSignature, {100, 20, 140, 60}, kRed);
  // The red background colour stays set, so this shows that the flag alone must keep the fill
  // away.
  bare.filled = 0;
  const auto tDrawn = drawn(thin, kBadgeView);
  MemoryDisplay& t = *tDrawn;
  EXPECT_TRUE(isColor(t, 20, 20, kRed));
  EXPECT_TRUE(isColor(t, 59, 59, kRed));
  // The area reaches 5 units beyond the rectangle on each side, so a frame drawn slightly outside
  // would be caught too. An empty box and one whose left is INT32_MAX both count as nothing found.
  EXPECT_TRUE(inkBox(t, kWhite, {95, 15, 145, 65}).isEmpty() || inkBox(t, kWhite, {95, 15, 145, 65}).left == INT32_MAX);
}

TEST(BadgeDraw, ARoundedCardClipsEveryRectangleAndHiddenRectanglesLeaveTheBadge) {
  // Grey differs from the card and from both rectangles, so a grey pixel proves that nothing was
  // drawn there.
  const DisplayColor grey{128, 128, 128, 0};
  Card card = plainCard(200, 150);
  card.front->rounded = 1;
  card.front->roundness = 20;  // corner ellipse of 40 x 40
  filledRect(card, kKindSignature, {0, 0, 200, 150}, kRed);
  DataRectangle& hidden = filledRect(card, kKindSignature, {80, 60, 120, 90}, kGreen);
  hidden.hiddenOnBadge = 1;

  const auto badgeDrawn = drawn(card, kBadgeView, 200, 150, grey);
  MemoryDisplay& badge = *badgeDrawn;
  EXPECT_TRUE(isColor(badge, 0, 0, grey));
  // The corner arc has its centre at (20, 20) and radius 20. Pixel (3, 3) is 17 away both ways,
  // about 24 in all, so it lies outside the curve.
  EXPECT_TRUE(isColor(badge, 3, 3, grey));
  EXPECT_TRUE(isColor(badge, 199, 149, grey));
  EXPECT_TRUE(isColor(badge, 20, 20, kRed));
  EXPECT_TRUE(isColor(badge, 100, 0, kRed));
  // The hidden rectangle covers this point and was added last, so red here means it was skipped
  // and the one below shows through.
  EXPECT_TRUE(isColor(badge, 100, 75, kRed));  // hidden on the badge

  // The other two views do draw the hidden rectangle, while the rounded corner still cuts the
  // content.
  for (int32_t mode : {kDesignView, kAssignmentView}) {
    const auto viewDrawn = drawn(card, mode, 200, 150, grey);
    MemoryDisplay& view = *viewDrawn;
    EXPECT_TRUE(isColor(view, 100, 62, kGreen)) << mode;
    EXPECT_TRUE(isColor(view, 0, 0, grey)) << mode;
  }
}

TEST(BadgeDraw, StarsAndPolygons) {
  Card card = plainCard(300, 120);
  DataRectangle& star = shapeRect(card, 7);
  star.points = 5;
  star.starDepth = 50;
  // The left edge at 150 puts the centre at (200, 50), clear of the star, which ends at 100.
  DataRectangle& hexagon = shapeRect(card, 6, {150, 0, 251, 101});
  hexagon.points = 6;
  hexagon.startAngle = 90;
  const auto dDrawn = drawn(card, kBadgeView, 300, 120);
  MemoryDisplay& d = *dDrawn;

  // Star: centre (50, 50), outer radius 49, inner 24, first tip at 0 degrees.
  auto at = [](int radius, double degrees, int cx = 50) {
    const double a = degrees * 3.14159265358979 / 180;
    // Adding the sine to y makes angles turn clockwise on the display. The casts cut toward zero,
    // which moves a point toward the centre by less than a pixel: radius 44 at 72 degrees gives
    // (63, 91).
    return DisplayPoint{cx + static_cast<int>(radius * std::cos(a)), 50 + static_cast<int>(radius * std::sin(a))};
  };
  for (double tip : {0.0, 72.0, 144.0, 216.0, 288.0}) {
    // Tips are 360 / 5 = 72 degrees apart. Radius 44 is 5 short of the tip, which keeps the sample
    // off the edge.
    const DisplayPoint p = at(44, tip);
    EXPECT_TRUE(isColor(d, p.x, p.y, kBlack)) << "tip " << tip;
    // Halfway between two tips the outline falls back to the inner radius of 24, so radius 36 must
    // be paper and radius 19 ink.
    const DisplayPoint gap = at(36, tip + 36);
    EXPECT_TRUE(isColor(d, gap.x, gap.y, kWhite)) << "between tips " << tip;
    const DisplayPoint inner = at(19, tip + 36);
    EXPECT_TRUE(isColor(d, inner.x, inner.y, kBlack)) << "inside " << tip;
  }
  // Hexagon, first corner straight below the centre (device y grows down):
  // corners at 90, 150, 210, 270, 330 and 30 degrees, flat sides left and right.
  EXPECT_TRUE(isColor(d, 200, 96, kBlack));
  EXPECT_TRUE(isColor(d, 200, 4, kBlack));
  // With a radius of 49 the flat sides lie 49 x cos 30, about 42, from the centre. So 38 to the
  // right is inside, and 46 to either side is outside.
  EXPECT_TRUE(isColor(d, 238, 50, kBlack));
  EXPECT_TRUE(isColor(d, 246, 50, kWhite));
  EXPECT_TRUE(isColor(d, 154, 50, kWhite));
}

TEST(BadgeDraw, TrianglesFollowTheirVariantTable) {
  struct Case {
    int32_t shape, variant, upsideDown;
    DisplayPoint filled, empty;
  };
  // Each pair of points tells directions apart. Shape 2 in variant 0 is narrow near the top, so 10
  // down it covers the middle but not x = 5. Upside down, the same holds near the bottom. The last
  // case repeats the points of {2, 1, 0}, because a flip from top to bottom leaves that triangle
  // in place.
  const Case cases[] = {
      {2, 0, 0, {50, 10}, {5, 10}},  {3, 0, 0, {95, 10}, {5, 10}},  {4, 0, 0, {5, 10}, {95, 10}},
      {2, 1, 0, {10, 50}, {10, 5}},  {3, 1, 0, {20, 10}, {10, 90}}, {4, 1, 0, {20, 90}, {10, 5}},
      {2, 2, 0, {90, 50}, {90, 5}},  {3, 2, 0, {10, 90}, {90, 10}}, {4, 2, 0, {10, 10}, {90, 90}},
      {2, 0, 1, {50, 90}, {5, 90}},  {2, 1, 1, {10, 50}, {10, 5}},
  };
  for (const Case& c : cases) {
    // A new card for each case keeps earlier triangles out of the drawing.
    Card card = plainCard(120, 120);
    DataRectangle& t = shapeRect(card, c.shape);
    t.shapeVariant = c.variant;
    t.upsideDown = c.upsideDown;
    const auto dDrawn = drawn(card, kBadgeView, 120, 120);
    MemoryDisplay& d = *dDrawn;
    EXPECT_TRUE(isColor(d, c.filled.x, c.filled.y, kBlack)) << c.shape << "/" << c.variant << "/" << c.upsideDown;
    EXPECT_TRUE(isColor(d, c.empty.x, c.empty.y, kWhite)) << c.shape << "/" << c.variant << "/" << c.upsideDown;
  }
}

TEST(BadgeDraw, DividerLinesAreHairlinesOrBars) {
  Card card = plainCard(200, 150);
  DataRectangle& bars = shapeRect(card, 8, {10, 10, 190, 140});
  // shapeRect sets a black background. Without the fill, the pixels beside the lines stay white
  // and the line widths can be measured.
  bars.filled = 0;
  bars.columnCount = 2;
  // Offsets count from the rectangle's own left and top, so the columns lie at 10 + 30 = 40 and 10
  // + 60 = 70, and the row at 10 + 40 = 50.
  bars.columns[0] = 30;
  bars.columns[1] = 60;
  bars.rowCount = 1;
  bars.rows[0] = 40;
  bars.verticalLineColour = kRed;
  bars.horizontalLineColour = kGreen;
  bars.verticalLineWidth = 1;
  bars.horizontalLineWidth = 3;
  const auto hairDrawn = drawn(card, kBadgeView);
  MemoryDisplay& hair = *hairDrawn;
  EXPECT_TRUE(isColor(hair, 40, 100, kRed));
  EXPECT_TRUE(isColor(hair, 39, 100, kWhite));
  EXPECT_TRUE(isColor(hair, 41, 100, kWhite));
  EXPECT_TRUE(isColor(hair, 70, 100, kRed));
  // Width 3: bars 2 pixels wide (3 / 2 = 1 on each side, right edge excluded).
  EXPECT_TRUE(isColor(hair, 120, 49, kGreen));
  EXPECT_TRUE(isColor(hair, 120, 50, kGreen));
  EXPECT_TRUE(isColor(hair, 120, 51, kWhite));
  EXPECT_TRUE(isColor(hair, 120, 48, kWhite));

  // The same halving now applies to the columns: the line at 40 covers pixels 39 and 40.
  bars.verticalLineWidth = 3;
  bars.horizontalLineWidth = 0;  // no row lines
  const auto wideDrawn = drawn(card, kBadgeView);
  MemoryDisplay& wide = *wideDrawn;
  EXPECT_TRUE(isColor(wide, 39, 100, kRed));
  EXPECT_TRUE(isColor(wide, 40, 100, kRed));
  EXPECT_TRUE(isColor(wide, 41, 100, kWhite));
  EXPECT_TRUE(isColor(wide, 120, 50, kWhite));
}

TEST(BadgeDraw, PhotosKeepTheirAspectFromTheTopLeftCorner) {
  Card card = plainCard(200, 250);
  DataRectangle& photo = addRectangle(card, kKindPhoto, {20, 10, 120, 210});
  const LoadedBadge loaded = withPhoto(photo, solidPicture(30, 40, {0, 255, 0}));
  const DibImage* picture = loaded.of(photo)->picture.get();
  const cRect fitted = photo.photoAspectRect(picture, false);
  // The width of 100 is the limit: 100 x 40 / 30 = 133, so the bottom is 10 + 133 = 143.
  EXPECT_EQ(std::make_tuple(fitted.left, fitted.top, fitted.right, fitted.bottom), std::make_tuple(20, 10, 120, 143));
  const cRect centred = photo.photoAspectRect(picture, true);
  // Of the 200 units of height 67 are spare. Half of that, cut to 33, moves the top to 43 and the
  // bottom to 43 + 133 = 176.
  EXPECT_EQ(std::make_tuple(centred.top, centred.bottom), std::make_tuple(43, 176));

  const auto dDrawn = drawn(card, kBadgeView, 200, 250, kWhite, &loaded);
  MemoryDisplay& d = *dDrawn;
  EXPECT_EQ(inkBox(d), (DisplayRect{20, 10, 120, 143}));
  EXPECT_TRUE(isColor(d, 70, 80, kGreen));

  // With a border the photo sits inside it.
  photo.hasBorder = 1;
  photo.borderWidth = 4;
  photo.borderColour = kBlue;
  const auto borderedDrawn = drawn(card, kBadgeView, 200, 250, kWhite, &loaded);
  MemoryDisplay& bordered = *borderedDrawn;
  EXPECT_TRUE(isColor(bordered, 21, 50, kBlue));
  // The border of 4 takes columns 20 to 23, so column 24 is the first of the photo.
  EXPECT_TRUE(isColor(bordered, 24, 50, kGreen));
}

TEST(BadgeDraw, AMissingPictureShowsItsPlaceholderAndKeepsItsPath) {
  TempDir dir;
  Card card = plainCard(200, 150);
  DataRectangle& bitmap = addRectangle(card, kKindBitmap, {10, 10, 190, 140});
  // The folder is new and nothing has been saved in it yet, so the path names a missing file.
  bitmap.bitmapPath = dir.file("logo.bmp");
  const auto dDrawn = drawn(card, kDesignView);
  MemoryDisplay& d = *dDrawn;
  EXPECT_FALSE(inkBox(d).isEmpty());  // the "Bitmap" placeholder
  EXPECT_EQ(bitmap.bitmapPath, dir.file("logo.bmp"));

  // Once the file is back it is drawn.
  DibImage logo = solidPicture(18, 13, {255, 0, 0});
  // At 18 x 13 the picture has exactly the proportions of the 180 x 130 rectangle, so it can fill
  // it completely.
  ASSERT_EQ(logo.saveBmp(dir.file("logo.bmp"), 24, false), 1);
  // The card is the one that was drawn without the file, so the earlier failure must not stop the
  // file from being read now.
  const auto backDrawn = drawn(card, kDesignView);
  MemoryDisplay& back = *backDrawn;
  EXPECT_EQ(inkBox(back), (DisplayRect{10, 10, 190, 140}));
  EXPECT_TRUE(isColor(back, 100, 75, kRed));
}

TEST(BadgeDraw, AZoomedWindowShowsTheBadgeDrawnAtOneHundredPercentStretched) {
  TempDir dir;
  Card card = plainCard(160, 120);
  card.front->hasBorder = 1;
  card.front->borderWidth = 2;
  DataRectangle& text = addRectangle(card, kKindText, {10, 10, 150, 40});
  text.mergeText = "Ada Lovelace";
  text.font = std::make_unique<myFontSpec>(kTestFontFace, 0, 140, nullptr);
  DataRectangle& star = shapeRect(card, 7, {10, 50, 60, 100});
  star.hasBorder = 1;
  star.borderColour = kRed;
  DataRectangle& photo = addRectangle(card, kKindPhoto, {90, 50, 150, 110});
  // The two colours meet inside the photo, where any smoothing during the stretch would show as a
  // difference.
  const LoadedBadge loaded = withPhoto(photo, solidPicture(30, 40, {0, 128, 255}, 15, {255, 255, 0}));

  const auto referenceDrawn = drawn(card, kBadgeView, 160, 120, kWhite, &loaded);
  MemoryDisplay& reference = *referenceDrawn;
  for (int32_t perMille : {1000, 2000}) {
    const int scale = perMille / 1000;
    WindowDisplay window(160 * scale, 120 * scale, kDpi);
    ZoomDisplay zoom(zoomDeviceOf(window));
    // Zoom is in thousandths and must be set before drawing. The badge is then drawn on the window
    // itself, not on `zoom`.
    zoom.setZoom(perMille);
    BadgeView view;
    view.loaded = &loaded;
    drawBadge(card, window, view);
    int differing = 0;
    for (int y = 0; y < 120 * scale; ++y)
      for (int x = 0; x < 160 * scale; ++x)
        if (!window.pixel(x, y).sameRgb(reference.pixel(x / scale, y / scale))) ++differing;
    // Each reference pixel must become a block of `scale` x `scale` equal pixels: at 2000 the
    // window pixel (3, 5) is compared with (1, 2). No tolerance is given, even along glyph edges.
    EXPECT_EQ(differing, 0) << perMille;
  }
}
