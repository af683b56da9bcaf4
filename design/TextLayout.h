// The working state of laying out and drawing one text in a rectangle:
// turned or upright, the tag events of its characters, the heights of its
// lines, where the next line starts and the font it is drawn in. A text
// drawing makes its own, so drawing leaves the rectangle as it was.
#pragma once

#include "design/DataRectangle.h"

#include <limits>
#include <memory>

class TextLayout {
 public:
  explicit TextLayout(const DataRectangle& rect) : rect_(rect) {}

  void drawText(const zString& text, const cRect& rect, int32_t justify, zDisplay& display, ClipState* clip,
                bool defaultFont, bool probe);
  int wrapText(zDisplay& display, const zString& text, DisplaySize available, int32_t& lineLength, bool& fits);
  DisplaySize nextLine(zDisplay& display, zString& text, int32_t lineLength, int32_t* descent, bool probe);
  DisplaySize measureSpan(const zString& text, int32_t start, int32_t end, int32_t* descent, zDisplay& display);
  void drawSpan(DisplayPoint point, const zString& text, int32_t start, int32_t end, zDisplay& display);

  int32_t vertical = 0;
  IntArray charAttributes;
  IntArray lineHeights;
  int32_t textPosition = 0;
  myFontSpec drawFont;

  struct LaidOut;

 private:
  std::shared_ptr<const LaidOut> layOut(const zString& text, const myFontSpec& base, DisplaySize rectSize,
                                        int32_t justify, bool turned, zDisplay& display, bool probe);

  const DataRectangle& rect_;
  // The tallest character the drawn text may have, in device pixels.
  int32_t largestFontPixels_ = std::numeric_limits<int32_t>::max();
};
