// Text layout: rotation of tall rectangles, word wrap, vertical centring,
// justification, shrink-to-fit and the inline tags <b> </b> <i> </i> <u>
// </u> <L> <S>. Works in device pixels of the display it draws on.
#include "design/BadgeDrawing.h"
#include "design/DisplayZoom.h"
#include "design/DrawGeometry.h"
#include "design/TextLayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Tag events of a visible character (the tags right before it).
enum TagBits : int32_t {
  kBoldOn = 1,
  kBoldOff = 2,
  kItalicOn = 4,
  kItalicOff = 8,
  kUnderlineOn = 16,
  kUnderlineOff = 32,
  kLarger = 64,
  kSmaller = 128,
  kCountUnit = 256,  // entry / 256: how many <L> and <S> stand here
};

struct Tag {
  std::string_view text;
  int32_t on, off;  // the pair a tag toggles; 0 for <L> and <S>
  int32_t size;     // kLarger or kSmaller
};
constexpr Tag kTags[] = {
    {"<b>", kBoldOn, kBoldOff, 0},          {"</b>", kBoldOff, kBoldOn, 0},
    {"<i>", kItalicOn, kItalicOff, 0},      {"</i>", kItalicOff, kItalicOn, 0},
    {"<u>", kUnderlineOn, kUnderlineOff, 0}, {"</u>", kUnderlineOff, kUnderlineOn, 0},
    {"<L>", 0, 0, kLarger},                 {"<S>", 0, 0, kSmaller},
};

constexpr char kBlank = ' ';
constexpr char kReturn = '\r';
constexpr char kLineFeed = '\n';

// The font a font record names, made on a display: the point size gives the
// height, at most `largestPixels` either way.
std::unique_ptr<DisplayFont> makeFont(zDisplay& display, const myFontSpec& spec, int32_t largestPixels) {
  LogFont lf = static_cast<const LogFont&>(spec);
  lf.height = std::clamp(spec.heightForDisplay(display.pixelsPerInchY()), -largestPixels, largestPixels);
  lf.width = std::clamp(spec.widthForDisplay(), -largestPixels, largestPixels);
  return display.createFont(lf);
}

// The tag events of one position applied to a working font.
void applyTagEvents(int32_t entry, myFontSpec& spec) {
  const int32_t count = entry / kCountUnit;
  if (entry & kBoldOn) spec.weight = 700;
  if (entry & kBoldOff) spec.weight = 400;
  if (entry & kLarger) spec.pointSize = static_cast<int16_t>(spec.pointSize + count * 10);
  if (entry & kSmaller) spec.pointSize = static_cast<int16_t>(spec.pointSize - count * 10);
  if (entry & (kItalicOn | kItalicOff)) spec.italic = (entry & kItalicOn) ? 1 : 0;
  if (entry & (kUnderlineOn | kUnderlineOff)) spec.underline = (entry & kUnderlineOn) ? 1 : 0;
}

// The font of a span while tags switch it: the font made last stays
// selected until the next switch; the display's own selection comes back.
class SpanFont {
 public:
  SpanFont(zDisplay& display, const myFontSpec& start, int32_t largestPixels)
      : display_(display), spec_(start), original_(display.selectedFont()), largestPixels_(largestPixels) {}
  ~SpanFont() { display_.selectFont(original_); }
  void apply(int32_t entry) {
    applyTagEvents(entry, spec_);
    auto next = makeFont(display_, spec_, largestPixels_);
    display_.selectFont(next.get());
    made_ = std::move(next);
  }

 private:
  zDisplay& display_;
  myFontSpec spec_;
  const DisplayFont* original_;
  int32_t largestPixels_;
  std::unique_ptr<DisplayFont> made_;
};

}  // namespace

myFontSpec DataRectangle::defaultTextFont(const zDisplay& display) {
  myFontSpec spec("Arial", 0, 120, &display);
  spec.pitchAndFamily = 2;  // variable pitch
  spec.charSet = 0;         // ANSI
  return spec;
}

// What laying a text out found: the font size, the lines' heights and the
// places where their texts start, from the top-left corner of the text's
// rectangle.
struct TextLayout::LaidOut {
  struct Line {
    DisplayPoint at;
    int32_t start = 0, end = 0;  // the span of `visible`
    zString digits;              // the probe digits of the line
  };
  myFontSpec drawFont;
  IntArray charAttributes, lineHeights;
  zString visible;
  int32_t textPosition = 0;
  std::vector<Line> lines;
};

namespace {

template <typename T>
void appendBytes(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Everything a layout depends on: the text, the font, the rectangle's size
// in device pixels (the zoom) and how the display measures.
std::string layoutKey(const zString& text, const myFontSpec& font, DisplaySize size, int32_t largestPixels,
                      int32_t justify, bool vertical, bool shrinkToFit, bool probe, const zDisplay& display) {
  std::string key;
  const LogFont& lf = font;
  for (int32_t v : {lf.height, lf.width, lf.escapement, lf.orientation, lf.weight, int32_t{font.pointSize},
                    int32_t{lf.italic}, int32_t{lf.underline}, int32_t{lf.strikeOut}, int32_t{lf.charSet},
                    int32_t{lf.outPrecision}, int32_t{lf.clipPrecision}, int32_t{lf.quality},
                    int32_t{lf.pitchAndFamily}, size.cx, size.cy, largestPixels, justify, int32_t{vertical},
                    int32_t{shrinkToFit}, int32_t{probe}, static_cast<int32_t>(display.kind()),
                    display.pixelsPerInchX(), display.pixelsPerInchY()})
    appendBytes(key, v);
  appendBytes(key, display.devicePixelRatio());
  key.append(lf.faceName, ::strnlen(lf.faceName, sizeof lf.faceName));
  key += '\0';
  key += text;
  return key;
}

// Texts laid out before: a repaint draws the same texts again. Each thread
// keeps its own; a full cache starts again.
constexpr std::size_t kMostLaidOutTexts = 512;
std::unordered_map<std::string, std::shared_ptr<const TextLayout::LaidOut>>& laidOutTexts() {
  thread_local std::unordered_map<std::string, std::shared_ptr<const TextLayout::LaidOut>> texts;
  return texts;
}

}  // namespace

void TextLayout::drawText(const zString& text, const cRect& rect, int32_t justify, zDisplay& display,
                             ClipState*, bool useDefaultFont, bool probe) {
  vertical = 0;
  if (!probe && text.empty()) return;
  if (rect_.kind == kKindText || rect_.kind == kKindBarcode) vertical = rect.width() < rect.height() ? 1 : 0;

  myFontSpec base = (rect_.font && !useDefaultFont) ? *rect_.font : DataRectangle::defaultTextFont(display);
  // Every display here turns characters, so text is never forced upright
  // and the stored upsideDown stays as it is.
  const bool turned = rect_.upsideDown != 0;
  base.escapement = base.orientation = vertical ? (turned ? 2700 : 900) : (turned ? 1800 : 0);

  DisplayLock lock(display);
  DisplayStateScope state(display);
  display.setTextColor(rect_.textColour);

  ZoomDisplay zoom(zoomDeviceOf(display));
  const ZoomRect device = zoom.toDeviceRect({{rect.left, rect.top}, {rect.right, rect.bottom}});
  // The text is clipped to its rectangle on the badge: a character taller
  // than both shows nothing more, and would only cost its glyph's memory.
  const DisplaySize surface = display.extent();
  largestFontPixels_ = static_cast<int32_t>(std::max<int64_t>(
      1, std::min<int64_t>({std::max<int64_t>(int64_t{device.bottomRight.x} - device.topLeft.x,
                                              int64_t{device.bottomRight.y} - device.topLeft.y),
                            std::max(surface.cx, surface.cy), std::numeric_limits<int16_t>::max()})));

  const DisplaySize size{saturated(int64_t{device.bottomRight.x} - device.topLeft.x),
                         saturated(int64_t{device.bottomRight.y} - device.topLeft.y)};
  const std::string key = layoutKey(text, base, size, largestFontPixels_, justify, vertical != 0,
                                    rect_.shrinkToFit != 0, probe, display);
  auto& texts = laidOutTexts();
  std::shared_ptr<const LaidOut> laidOut;
  if (const auto found = texts.find(key); found != texts.end()) {
    laidOut = found->second;
  } else {
    laidOut = layOut(text, base, size, justify, turned, display, probe);
    if (texts.size() >= kMostLaidOutTexts) texts.clear();
    texts.emplace(key, laidOut);
  }
  drawFont = laidOut->drawFont;
  charAttributes = laidOut->charAttributes;
  lineHeights = laidOut->lineHeights;
  textPosition = laidOut->textPosition;

  const auto font = makeFont(display, drawFont, largestFontPixels_);
  display.selectFont(font.get());
  display.setTransparentBackground(true);
  for (const LaidOut::Line& line : laidOut->lines) {
    const DisplayPoint at{saturated(int64_t{device.topLeft.x} + line.at.x),
                          saturated(int64_t{device.topLeft.y} + line.at.y)};
    if (probe)
      display.textOut(at.x, at.y, line.digits);
    else
      drawSpan(at, laidOut->visible, line.start, line.end, display);
  }
  display.selectFont(nullptr);
}

// Lays the text out in a rectangle of `rectSize` device pixels whose
// top-left corner is (0, 0), measuring on the display.
std::shared_ptr<const TextLayout::LaidOut> TextLayout::layOut(const zString& text, const myFontSpec& base,
                                                              DisplaySize rectSize, int32_t justify, bool turned,
                                                              zDisplay& display, bool probe) {
  int64_t size = base.pointSize;
  if (size == 0)
    size = mulDiv(static_cast<int32_t>(std::min<int64_t>(std::abs(int64_t{base.height}), largestFontPixels_)), 720,
                  display.pixelsPerInchY());
  const int64_t largestTenths = int64_t{largestFontPixels_} * 720 / std::max(1, display.pixelsPerInchY());
  size = std::clamp<int64_t>(size, std::numeric_limits<int16_t>::min(),
                             std::min<int64_t>(largestTenths, std::numeric_limits<int16_t>::max()));
  std::unique_ptr<DisplayFont> selected;
  DisplayRect area;
  int32_t lineLength = 0, extent = 0, lines = 0;
  for (;;) {
    drawFont = base;
    drawFont.pointSize = static_cast<int16_t>(size);
    auto next = makeFont(display, drawFont, largestFontPixels_);
    display.selectFont(next.get());
    selected = std::move(next);
    const int32_t margin = display.textMetrics().averageCharWidth / 2;
    area = {0, 0, rectSize.cx, rectSize.cy};
    if (vertical) {
      area.top += margin;
      area.bottom -= margin;
      lineLength = area.height();
      extent = area.width();
    } else {
      area.left += margin;
      area.right -= margin;
      lineLength = area.width();
      extent = area.height();
    }
    bool fits = true;
    int32_t outLength = 0;
    lines = wrapText(display, text, {lineLength, extent}, outLength, fits);
    if (!fits && size > 10 && rect_.shrinkToFit) {
      size -= 10;
      continue;
    }
    break;
  }

  auto laidOut = std::make_shared<LaidOut>();
  int32_t total = 0;
  for (int32_t i = 0; i < lines; ++i) total += lineHeights.at(static_cast<uint32_t>(i));
  int32_t y = std::max(0, (extent - total) / 2);
  textPosition = 0;
  zString visible = text;
  for (int32_t i = 0; i < lines; ++i) {
    const int32_t start = textPosition;
    int32_t descent = 0;
    const DisplaySize line = nextLine(display, visible, lineLength, &descent, probe);
    const int32_t height = lineHeights.at(static_cast<uint32_t>(i));
    if (!probe) y += height - descent;
    const int32_t x = justify == 1 ? (lineLength - line.cx) / 2 : justify == 2 ? lineLength - line.cx : 0;
    DisplayPoint at;
    if (!vertical)
      at = turned ? DisplayPoint{area.right - x, area.bottom - y} : DisplayPoint{area.left + x, area.top + y};
    else
      at = turned ? DisplayPoint{area.right - y, area.top + x} : DisplayPoint{area.left + y, area.bottom - x};
    if (probe) {
      laidOut->lines.push_back({at, 0, 0, visible});
      y += height;
    } else {
      laidOut->lines.push_back({at, start, textPosition, {}});
      y += descent;
    }
  }
  laidOut->drawFont = drawFont;
  laidOut->charAttributes = charAttributes;
  laidOut->lineHeights = lineHeights;
  laidOut->visible = probe ? zString() : visible;
  laidOut->textPosition = textPosition;
  display.selectFont(nullptr);
  return laidOut;
}

int TextLayout::wrapText(zDisplay& display, const zString& text, DisplaySize available, int32_t& lineLength,
                            bool& fits) {
  zString copy = text;
  lineHeights = IntArray(1);
  lineLength = available.cx;
  const int32_t extent = available.cy;
  fits = true;
  if (copy.empty()) {
    const int32_t h = std::max(1, display.textExtent("123").cy);
    // No design has more rows than this; a damaged one must not draw forever.
    constexpr int32_t kMostProbeRows = 4096;
    const int32_t n = std::clamp(extent / h, 1, kMostProbeRows);
    for (int32_t i = 0; i < n; ++i) lineHeights[static_cast<uint32_t>(i)] = h;
    return n;
  }
  textPosition = 0;
  DisplaySize line = nextLine(display, copy, lineLength, nullptr, false);
  int32_t n = 1;
  lineHeights[0] = line.cy;
  int32_t room = extent - line.cy;
  while (line.cx > 0 && room > 0) {
    line = nextLine(display, copy, lineLength, nullptr, false);
    room -= line.cy;
    if (line.cx > 0) {
      if (room < 0) {
        fits = false;
        return n;
      }
      lineHeights[static_cast<uint32_t>(n++)] = line.cy;
    } else if (room < 0) {
      fits = false;
      return n;
    }
  }
  fits = textPosition >= static_cast<int32_t>(copy.size());
  return n;
}

DisplaySize TextLayout::nextLine(zDisplay& display, zString& text, int32_t lineLength, int32_t* descent,
                                    bool probe) {
  if (descent) *descent = 0;
  if (probe) {
    // The longest run of digits that fits the line. A run grows no narrower
    // as digits are added, so halving finds the run that adding digits one
    // by one would, in few measurements; a font whose digits take no room
    // (a damaged design) stops at the longest run drawn.
    static constexpr char kDigits[] = "1234567890";
    constexpr std::size_t kMostProbeDigits = 4096;
    const auto run = [](std::size_t n) {
      zString digits;
      for (std::size_t i = 0; i < n; ++i) digits += kDigits[i % 10];
      return digits;
    };
    std::size_t fits = 0;
    DisplaySize size = display.textExtent(zString());
    std::size_t low = 1, high = std::min<std::size_t>(kMostProbeDigits, lineLength > 0 ? lineLength : 0);
    while (low <= high) {
      const std::size_t middle = low + (high - low) / 2;
      const DisplaySize s = display.textExtent(run(middle));
      if (s.cx > lineLength) {
        high = middle - 1;
      } else {
        fits = middle;
        size = s;
        low = middle + 1;
      }
    }
    text = run(fits);
    return size;
  }

  int32_t p = textPosition;
  if (p == 0) {
    // The tags become events of the next visible character.
    charAttributes = IntArray(1);
    zString visible;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const Tag* found = nullptr;
      if (text[i] == '<')
        for (const Tag& tag : kTags)
          if (std::string_view(text).substr(i, tag.text.size()) == tag.text) found = &tag;
      if (!found) {
        visible += text[i];
        continue;
      }
      int32_t& entry = charAttributes[static_cast<uint32_t>(visible.size())];
      if (found->size) {
        entry = (entry + kCountUnit) | found->size;
      } else if (entry == found->off) {
        entry &= ~found->off;  // a closing tag right before its opening one cancels out
      } else {
        entry |= found->on;
      }
      i += found->text.size() - 1;
    }
    text = visible;
  }
  const auto n = static_cast<int32_t>(text.size());
  if (p >= n) return {0, 0};
  while (p < n && text[static_cast<std::size_t>(p)] == kBlank) ++p;
  const int32_t c = p;
  // The common case first: the rest up to the next line break fits, so no
  // character overflows and the line ends there.
  const auto lineEnd = static_cast<int32_t>(std::min(text.find(kReturn, static_cast<std::size_t>(c)), text.size()));
  const DisplaySize whole = measureSpan(text, c, lineEnd, descent, display);
  if (whole.cx <= lineLength) {
    textPosition = lineEnd < n ? lineEnd + 2 : lineEnd;
    return whole;
  }
  // A blank is a break before the text up to it is measured: a word that
  // overflows only by its last character stays whole on its line, which is
  // then up to one character wider than the line.
  int32_t lineBreak = -1;
  bool overflow = false;
  while (p < n) {
    const char ch = text[static_cast<std::size_t>(p)];
    if (ch == kBlank || ch == kReturn) lineBreak = p;
    if (ch == kReturn || measureSpan(text, c, p, nullptr, display).cx > lineLength) {
      overflow = true;
      break;
    }
    ++p;
  }
  if (overflow) {
    --p;  // cut before the character that overflowed
    if (lineBreak >= 0) p = lineBreak;
  } else if (measureSpan(text, c, n, nullptr, display).cx > lineLength) {
    p = n - 1;
    if (lineBreak >= 0) p = lineBreak;
  }
  // Without a break the first word is longer than the line: it is cut, but
  // the line takes at least one character, so that a rectangle narrower than
  // one character cannot stop the layout.
  if (lineBreak < 0 && p <= c) p = std::min(n, c + 1);
  const DisplaySize size = measureSpan(text, c, p, descent, display);
  if (p < n && text[static_cast<std::size_t>(p)] == kReturn) p += 2;
  textPosition = p;
  return size;
}

DisplaySize TextLayout::measureSpan(const zString& text, int32_t start, int32_t end, int32_t* descent,
                                       zDisplay& display) {
  SpanFont spanFont(display, drawFont, largestFontPixels_);
  DisplaySize total{0, 0};
  int32_t deepest = 0;
  const std::string_view view(text);
  auto measure = [&](int32_t from, int32_t to) {
    const DisplaySize s = display.textExtent(view.substr(static_cast<std::size_t>(from),
                                                         static_cast<std::size_t>(to - from)));
    total.cx += s.cx;
    total.cy = std::max(total.cy, s.cy);
    if (descent) deepest = std::max(deepest, display.textMetrics().descent);
  };
  int32_t switchAt = start;
  for (int32_t j = 0; j < end; ++j) {
    const int32_t entry = charAttributes.at(static_cast<uint32_t>(j));
    if (entry == 0) continue;
    if (j > switchAt) {
      measure(switchAt, j);
      switchAt = j;
    }
    spanFont.apply(entry);
  }
  if (switchAt < end) measure(switchAt, end);
  if (total.cy == 0) {
    total = display.textExtent(" ");
    if (descent) deepest = display.textMetrics().descent;
  }
  if (descent) *descent = deepest;
  return total;
}

void TextLayout::drawSpan(DisplayPoint point, const zString& text, int32_t start, int32_t end,
                             zDisplay& display) {
  DisplayStateScope state(display);
  SpanFont spanFont(display, drawFont, largestFontPixels_);
  display.setTextAlign(true, true);
  display.moveTo(point);
  while (start < end && text[static_cast<std::size_t>(start)] == kBlank) ++start;
  auto write = [&](int32_t from, int32_t to) {
    zString run;
    for (int32_t i = std::max(from, start); i < to; ++i) {
      const char ch = text[static_cast<std::size_t>(i)];
      if (ch != kReturn && ch != kLineFeed) run += ch;  // line breaks are not glyphs
    }
    if (!run.empty()) display.textOut(0, 0, run);
  };
  int32_t switchAt = start;
  for (int32_t j = 0; j < end; ++j) {
    const int32_t entry = charAttributes.at(static_cast<uint32_t>(j));
    if (entry == 0) continue;
    if (j > switchAt) {
      write(switchAt, j);
      switchAt = j;
    }
    spanFont.apply(entry);
  }
  if (switchAt < end) write(switchAt, end);
}
