// Drawing pictures on displays: stretched into a rectangle, or with every
// pixel of a key colour left out.
#pragma once

#include "photo/DibImage.h"
#include "platform/framework/display/Display.h"

#include <string>

// A display bitmap holding the picture's pixels (empty for an empty picture).
DisplayBitmap toDisplayBitmap(const DibImage& picture);

// Draws the whole picture stretched into (x, y, width, height); an empty
// picture draws nothing.
void drawImage(zDisplay& display, const DibImage& picture, int x, int y, int width, int height);

// The same, leaving out every pixel of the key colour; with useCorner the key
// is the picture's top-left pixel.
void drawImageTransparent(zDisplay& display, const DibImage& picture, int x, int y, int width, int height,
                          RgbColor key, bool useCorner);

// A display bitmap from a BMP file (".bmp" added to a name without '.');
// "Can't open file" when it cannot be opened.
DisplayBitmap bitmapFromBmpFile(const std::string& fileName, PictureRefusal* why = nullptr);
