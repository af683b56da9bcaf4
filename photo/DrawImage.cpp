#include "photo/DrawImage.h"

DisplayBitmap toDisplayBitmap(const DibImage& picture) {
  if (picture.isNull()) return {};
  const int width = picture.width(), height = picture.height();
  DisplayBitmap bitmap(width, height);
  std::vector<uint32_t> argb = picture.toArgb32();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t p = argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      bitmap.setPixel(x, y, {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), 0});
    }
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
  if (useCorner) key = picture.pixel(0, 0);
  DisplayBitmap bitmap = toDisplayBitmap(picture);
  display.lock();
  display.transparentBitmap(bitmap, {x, y, x + width, y + height}, {0, 0, bitmap.width(), bitmap.height()},
                            {key.red, key.green, key.blue, 0});
  display.unlock();
}

DisplayBitmap bitmapFromBmpFile(const std::string& fileName) {
  // Without palette screens colour reduction keeps 24-bit pictures as they are.
  return toDisplayBitmap(DibImage(fileName, DibImage::kBmp));
}
