/*
 * Turns pictures into display bitmaps and draws them. Each drawing call converts the whole picture
 * to 32-bit pixels first and then holds the display's lock only for the drawing itself. Scaling is
 * left to the display, which gets the target as a rectangle of edges, not sides.
 */
#include "photo/DrawImage.h"

#include <QImage>


DisplayBitmap toDisplayBitmap(const DibImage& picture) {
  if (picture.isNull()) return {};
  DisplayBitmap bitmap(picture.width(), picture.height());
  // Straight into the bitmap's rows: every photo of every printed badge
  // passes through here.
  QImage& image = bitmap.image();
  // The row step is passed in pixels, hence bytes per line divided by 4.
  if (!picture.toArgb32(reinterpret_cast<uint32_t*>(image.bits()), static_cast<std::size_t>(image.bytesPerLine()) / 4))
    return {};
  return bitmap;
}

void drawImage(zDisplay& display, const DibImage& picture, int x, int y, int width, int height) {
  if (picture.isNull()) return;
  DisplayBitmap bitmap = toDisplayBitmap(picture);
  display.lock();
  display.stretchBitmap(bitmap, {x, y, x + width, y + height}, {0, 0, bitmap.width(), bitmap.height()});
  display.unlock();
}

void drawImageTransparent(zDisplay& display, const DibImage& picture, int x, int y, int width, int height,
                          RgbColor key, bool useCorner) {
  if (picture.isNull()) return;
  // Replaces the caller's key.
  if (useCorner) key = picture.pixel(0, 0);
  DisplayBitmap bitmap = toDisplayBitmap(picture);
  display.lock();
  // The bitmap was converted without a key and is opaque; the display does the leaving out.
  display.transparentBitmap(bitmap, {x, y, x + width, y + height}, {0, 0, bitmap.width(), bitmap.height()},
                            {key.red, key.green, key.blue, 0});
  display.unlock();
}

DisplayBitmap bitmapFromBmpFile(const std::string& fileName, PictureRefusal* why) {
  // Without palette screens colour reduction keeps 24-bit pictures as they are.
  return toDisplayBitmap(DibImage(fileName, DibImage::kBmp, why));
}
