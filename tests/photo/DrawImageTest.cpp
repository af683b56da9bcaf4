/*
 * Draws a 2 x 2 picture into memory displays and reads the pixels back, plain and with a key
 * colour left out, then loads a BMP file as a display bitmap and compares it with the same file
 * read by DibImage. The displays start in a colour the picture lacks, so untouched pixels can be
 * told apart.
 */
#include "photo/DrawImage.h"

#include "tests/photo/PhotoTestSupport.h"
#include "tests/support/QtApp.h"
#include "windows/capture/PictureMessages.h"

#include <gtest/gtest.h>

namespace {

// 2 x 2: red, green / blue, white (top row first).
DibImage fourColours() {
  DibImage picture(2, 2, 24);
  DibView view(picture.block());
  const RgbColor colours[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = picture.block().data() + view.rowOffset(y) + 3 * x;
      p[0] = colours[y][x].blue, p[1] = colours[y][x].green, p[2] = colours[y][x].red;
    }
  return picture;
}

DisplayColor rgb(const RgbColor& c) { return {c.red, c.green, c.blue, 0}; }

TEST(DrawImage, StretchesIntoTheRectangle) {
  MemoryDisplay display(20, 20, 96, {10, 10, 10, 0});
  DibImage picture = fourColours();
  drawImage(display, picture, 2, 4, 8, 6);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      DisplayColor expected{10, 10, 10, 0};
      // Each source pixel covers 8 / 2 = 4 columns and 6 / 2 = 3 rows: display pixel (7, 8) shows
      // source pixel (1, 1).
      if (x >= 2 && x < 10 && y >= 4 && y < 10) expected = rgb(picture.pixel((x - 2) / 4, (y - 4) / 3));
      ASSERT_TRUE(display.pixel(x, y).sameRgb(expected)) << x << "," << y;
    }
  drawImage(display, DibImage(), 0, 0, 20, 20);  // an empty picture draws nothing
  EXPECT_TRUE(display.pixel(0, 0).sameRgb({10, 10, 10, 0}));
}

TEST(DrawImage, KeyColourShowsWhatWasBelow) {
  DibImage picture = fourColours();
  for (bool useCorner : {false, true}) {
    SCOPED_TRACE(useCorner);
    MemoryDisplay display(4, 4, 96, {10, 20, 30, 0});
    // In the corner case (1, 2, 3) occurs nowhere in the picture, so a missing red quarter shows
    // that the key came from the top left pixel.
    drawImageTransparent(display, picture, 0, 0, 4, 4, useCorner ? RgbColor{1, 2, 3} : RgbColor{255, 0, 0}, useCorner);
    EXPECT_TRUE(display.pixel(0, 0).sameRgb({10, 20, 30, 0}));
    EXPECT_TRUE(display.pixel(1, 1).sameRgb({10, 20, 30, 0}));
    EXPECT_TRUE(display.pixel(2, 0).sameRgb({0, 255, 0, 0}));
    EXPECT_TRUE(display.pixel(3, 3).sameRgb({255, 255, 255, 0}));
  }
}

TEST(DrawImage, BitmapFromBmpFile) {
  DisplayBitmap bitmap = bitmapFromBmpFile(fixture("pal8.bmp"));
  DibImage picture(fixture("pal8.bmp"), DibImage::kBmp);
  ASSERT_EQ(bitmap.width(), 19);
  ASSERT_EQ(bitmap.height(), 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 19; ++x) ASSERT_TRUE(bitmap.pixel(x, y).sameRgb(rgb(picture.pixel(x, y))));
  RecordingUi ui;
  PictureRefusal why;
  // The refusal is stored in why and shown by tellPictureRefusal, so loading stays silent. Its
  // message carries the name with .bmp added.
  EXPECT_EQ(bitmapFromBmpFile(fixture("missing"), &why).width(), 0);
  EXPECT_TRUE(ui.messages().empty());
  tellPictureRefusal(why);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0].message, fixture("missing.bmp"));
}

}  // namespace
