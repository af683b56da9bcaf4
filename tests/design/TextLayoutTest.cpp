// Text layout on a 100-dpi memory display (one design unit is one pixel)
// with the bundled Liberation Sans, so the numbers do not depend on the
// machine's fonts.
#include "design/DisplayZoom.h"
#include "design/TextLayout.h"
#include "tests/design/DrawingSupport.h"
#include "tests/platform/framework/display/GuiTestApp.h"

#include <QPainter>

#include <cstring>
#include <string>
#include <vector>

namespace {

myFontSpec testFont(const zDisplay& d, int32_t tenths) { return myFontSpec(kTestFontFace, 0, tenths, &d); }

// Makes `spec` the rectangle's layout font and selects it, as drawText does
// before it lays out lines.
class LayoutFont {
 public:
  LayoutFont(zDisplay& d, TextLayout& r, const myFontSpec& spec) : d_(d) {
    r.drawFont = spec;
    font_ = make(d, spec);
    d_.selectFont(font_.get());
  }
  ~LayoutFont() { d_.selectFont(nullptr); }
  static std::unique_ptr<DisplayFont> make(zDisplay& d, const myFontSpec& spec) {
    LogFont lf = spec;
    lf.height = spec.heightForDisplay(d.pixelsPerInchY());
    return d.createFont(lf);
  }

 private:
  zDisplay& d_;
  std::unique_ptr<DisplayFont> font_;
};

// Width and height of a text in a font of its own.
DisplaySize extentIn(zDisplay& d, const myFontSpec& spec, const char* text) {
  auto font = LayoutFont::make(d, spec);
  const DisplayFont* old = d.selectFont(font.get());
  const DisplaySize size = d.textExtent(text);
  d.selectFont(old);
  return size;
}

// A text rectangle with the working state of one text drawing in it.
struct TextRect : DataRectangle, TextLayout {
  TextRect(cRect r, const zDisplay& d, int32_t tenths = 140)
      : DataRectangle(kKindText, {r.left, r.top}, StreamPoint{r.right, r.bottom}, 0, 10),
        TextLayout(static_cast<const DataRectangle&>(*this)) {
    font = std::make_unique<myFontSpec>(testFont(d, tenths));
    filled = 0;
  }
  TextRect(const TextRect&) = delete;
  TextRect& operator=(const TextRect&) = delete;
};

}  // namespace

TEST(TextTags, TagsSwitchTheFontOfTheNextCharacterAndTakeNoRoom) {
  MemoryDisplay d(10, 10, 100);
  TextRect r({0, 0, 400, 100}, d);
  LayoutFont font(d, r, *r.font);
  myFontSpec bold = *r.font;
  bold.weight = 700;

  zString text = "<b>Name</b> Smith";
  r.textPosition = 0;
  int32_t descent = -1;
  const DisplaySize line = r.nextLine(d, text, 1000, &descent, false);
  EXPECT_EQ(text, "Name Smith");
  EXPECT_EQ(r.charAttributes.at(0), 1);
  EXPECT_EQ(r.charAttributes.at(4), 2);
  EXPECT_EQ(line.cx, extentIn(d, bold, "Name").cx + extentIn(d, *r.font, " Smith").cx);
  EXPECT_EQ(descent, d.textMetrics().descent);

  // Larger and smaller by whole points: B two points larger than A, C one.
  zString sizes = "A<L><L>B<S>C";
  r.textPosition = 0;
  r.nextLine(d, sizes, 1000, nullptr, false);
  EXPECT_EQ(sizes, "ABC");
  EXPECT_EQ(r.charAttributes.at(1), 2 * 256 + 64);
  EXPECT_EQ(r.charAttributes.at(2), 256 + 128);
  EXPECT_EQ(r.measureSpan(sizes, 1, 2, nullptr, d), extentIn(d, testFont(d, 160), "B"));
  EXPECT_EQ(r.measureSpan(sizes, 2, 3, nullptr, d), extentIn(d, testFont(d, 150), "C"));

  struct Case {
    const char* text;
    const char* visible;
    int32_t firstEntry;
  };
  for (const Case& c : {Case{"a<b", "a<b", 0}, Case{"<x>y", "<x>y", 0}, Case{"x<b>", "x", 0},
                        Case{"</b><b>x", "x", 0}, Case{"<i></i>x", "x", 0}, Case{"<u><i>x", "x", 16 + 4},
                        Case{"<B>x", "<B>x", 0}}) {
    zString t = c.text;
    r.textPosition = 0;
    r.nextLine(d, t, 1000, nullptr, false);
    EXPECT_EQ(t, c.visible) << c.text;
    EXPECT_EQ(r.charAttributes.at(0), c.firstEntry) << c.text;
  }
}

TEST(TextLayout, LinesBreakAtTheLastBlankOrLineBreakThatFits) {
  MemoryDisplay d(10, 10, 100);
  TextRect r({0, 0, 400, 100}, d, 120);
  LayoutFont font(d, r, *r.font);
  const int32_t wordWidth = d.textExtent("alpha beta").cx;

  zString text = "alpha beta gamma";
  r.textPosition = 0;
  DisplaySize first = r.nextLine(d, text, wordWidth, nullptr, false);
  EXPECT_EQ(r.textPosition, 10);
  EXPECT_EQ(first.cx, wordWidth);
  r.nextLine(d, text, wordWidth, nullptr, false);
  EXPECT_EQ(r.textPosition, 16);  // the blank that starts the line is dropped

  // One pixel too narrow for "alpha beta": the blank after "beta" is a break
  // before "beta" is measured, so the word stays whole on its line.
  zString again = "alpha beta gamma";
  r.textPosition = 0;
  r.nextLine(d, again, wordWidth - 1, nullptr, false);
  EXPECT_EQ(r.textPosition, 10);

  // A word longer than the line is cut before the character that overflows.
  zString word = "ABCDEFGHIJ";
  r.textPosition = 0;
  const int32_t four = d.textExtent("ABCD").cx;
  r.nextLine(d, word, four, nullptr, false);
  EXPECT_EQ(r.textPosition, 4);

  // Carriage return and line feed start a new line; an empty line between
  // two pairs takes the height of a blank.
  int32_t length = 0;
  bool fits = false;
  EXPECT_EQ(r.wrapText(d, "One\r\n\r\nTwo", {400, 100}, length, fits), 3);
  EXPECT_TRUE(fits);
  EXPECT_EQ(r.lineHeights.at(1), d.textExtent(" ").cy);
  zString lines = "One\r\n\r\nTwo";
  r.textPosition = 0;
  EXPECT_EQ(r.nextLine(d, lines, 400, nullptr, false).cx, d.textExtent("One").cx);
  EXPECT_EQ(r.nextLine(d, lines, 400, nullptr, false), d.textExtent(" "));
  EXPECT_EQ(r.nextLine(d, lines, 400, nullptr, false).cx, d.textExtent("Two").cx);
  EXPECT_EQ(r.nextLine(d, lines, 400, nullptr, false), (DisplaySize{0, 0}));

  // A rectangle narrower than one character still lays the text out.
  EXPECT_EQ(r.wrapText(d, "WWW", {1, 1000}, length, fits), 3);
  EXPECT_TRUE(fits);
}

// Lines as the layout breaks them: a word that overflows only by its last
// character stays whole (the line is then up to one character wider), only
// a single word longer than the line is cut, and no text is lost.
TEST(TextLayout, WordsStayWholeAndOnlyAWordLongerThanTheLineIsCut) {
  MemoryDisplay d(10, 10, 100);
  TextRect r({0, 0, 400, 100}, d, 140);
  LayoutFont font(d, r, *r.font);
  const auto width = [&d](const char* text) { return d.textExtent(text).cx; };
  struct Case {
    const char* text;
    int32_t lineLength;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Smith Jo", width("Smith") - 1, {"Smith", "Jo"}},
      {"Smith Jo", width("Smith"), {"Smith", "Jo"}},
      // At the end of the text a word that overflows is cut before its last
      // character: the rule keeps a word whole only before a blank.
      {"Jo Smith", width("Smith") - 1, {"Jo", "Smit", "h"}},
      {"Smith Jones", width("Smith Jones"), {"Smith Jones"}},
      {"Smith Jones", width("Smith Jones") - 1, {"Smith", "Jones"}},
      {"alpha beta gamma", width("alpha beta") - 1, {"alpha beta", "gamma"}},
      {"ABCDEFGHIJ", width("ABCD"), {"ABCD", "EFGH", "IJ"}},
      {"One\r\nTwo Three", width("Two Three"), {"One", "Two Three"}},
      // One pixel: every line takes one character and the blank is dropped.
      {"Smith Jones", 1, {"S", "m", "i", "t", "h", "J", "o", "n", "e", "s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.lineLength) + " px");
    zString text = c.text;
    std::vector<std::string> lines;
    r.textPosition = 0;
    for (int guard = 0; guard < 100; ++guard) {
      const int32_t start = r.textPosition;
      if (r.nextLine(d, text, c.lineLength, nullptr, false) == DisplaySize{0, 0}) break;
      std::string line = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(r.textPosition - start));
      line.erase(0, line.find_first_not_of(' '));
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines);
    int32_t length = 0;
    bool fits = false;
    EXPECT_EQ(r.wrapText(d, c.text, {c.lineLength, 1000}, length, fits), static_cast<int>(c.lines.size()));
    EXPECT_TRUE(fits);
  }
}

TEST(TextLayout, ShrinkToFitChoosesTheLargestWholePointSizeThatHoldsEveryCharacter) {
  MemoryDisplay d(300, 200, 100);
  // At 14 point the text needs three lines of 150 units; the rectangle has
  // room for two.
  TextRect r({10, 10, 160, 52}, d);
  const zString text = "Marquellinor badge production system";
  r.drawText(text, r, 0, d, nullptr, false, false);
  EXPECT_EQ(r.drawFont.pointSize, 140);
  EXPECT_EQ(r.lineHeights.count(), 2u);  // the third line is dropped
  EXPECT_LT(r.textPosition, static_cast<int32_t>(text.size()));

  r.shrinkToFit = 1;
  MemoryDisplay shrunk(300, 200, 100);
  r.drawText(text, r, 0, shrunk, nullptr, false, false);
  // At 12 point a word that overflows only by its last character stays on
  // its line, so two lines hold the text.
  EXPECT_EQ(r.drawFont.pointSize, 120);
  EXPECT_EQ(r.textPosition, static_cast<int32_t>(text.size()));
  EXPECT_EQ(r.lineHeights.count(), 2u);
  // Nothing is drawn outside the rectangle's lines.
  const DisplayRect ink = inkBox(shrunk);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.bottom, 52);
}

// A damaged design may ask for characters thousands of pixels high; they are
// made no taller than the text's rectangle, tags included.
TEST(TextLayout, HugeTextSizesAreCutToTheRectangle) {
  struct Case {
    const char* name;
    int16_t pointSize;
    int32_t height;
    const char* text;
  };
  for (const Case& c : {Case{"largest point size", 32767, 0, "W"}, Case{"height field", 0, -2000000000, "W"},
                        Case{"cell height", 0, 2000000000, "W"}, Case{"the least height", 0, INT32_MIN, "W"},
                        Case{"larger by tags", 32767, 0, "<L><L><L>W"}}) {
    MemoryDisplay d(300, 200, 100);
    TextRect r({10, 10, 210, 110}, d);
    r.font->pointSize = c.pointSize;
    r.font->height = c.height;
    r.drawText(c.text, r, 0, d, nullptr, false, false);
    ASSERT_EQ(r.lineHeights.count(), 1u) << c.name;
    EXPECT_GT(r.lineHeights.at(0), 100) << c.name << ": as large as the rectangle allows";
    EXPECT_LT(r.lineHeights.at(0), 300) << c.name;
    const DisplayRect ink = inkBox(d);
    EXPECT_LT(ink.left, ink.right) << c.name << ": still drawn";
  }
}

TEST(TextLayout, TallRectanglesTurnTheTextAndUpsideDownTurnsItFurther) {
  struct Case {
    const char* name;
    cRect rect;
    int32_t upsideDown;
    int32_t escapement;
    bool vertical;
  };
  for (const Case& c : {Case{"upwards", {50, 20, 150, 320}, 0, 900, true},
                        Case{"downwards", {50, 20, 150, 320}, 1, 2700, true},
                        Case{"left to right", {20, 50, 320, 150}, 0, 0, false},
                        Case{"turned", {20, 50, 320, 150}, 1, 1800, false}}) {
    MemoryDisplay d(400, 400, 100);
    TextRect r(c.rect, d, 120);
    r.upsideDown = c.upsideDown;
    r.drawText("Hi", r, 0, d, nullptr, false, false);
    EXPECT_EQ(r.vertical, c.vertical ? 1 : 0) << c.name;
    EXPECT_EQ(r.drawFont.escapement, c.escapement) << c.name;
    EXPECT_EQ(r.upsideDown, c.upsideDown) << c.name << ": drawing changed the stored field";
    // The text starts at the edge its reading direction begins from.
    const DisplayRect ink = inkBox(d);
    const int32_t margin = 30;
    switch (c.escapement) {
      case 900: EXPECT_GT(ink.bottom, c.rect.bottom - margin) << c.name; EXPECT_GT(ink.top, c.rect.top + 100); break;
      case 2700: EXPECT_LT(ink.top, c.rect.top + margin) << c.name; EXPECT_LT(ink.bottom, c.rect.bottom - 100); break;
      case 0: EXPECT_LT(ink.left, c.rect.left + margin) << c.name; EXPECT_LT(ink.right, c.rect.right - 100); break;
      case 1800: EXPECT_GT(ink.right, c.rect.right - margin) << c.name; EXPECT_GT(ink.left, c.rect.left + 100); break;
    }
  }
}

TEST(TextLayout, JustificationPutsLinesAgainstTheMargins) {
  for (int32_t justify : {0, 1, 2}) {
    MemoryDisplay d(400, 100, 100);
    TextRect r({20, 10, 320, 60}, d, 120);
    r.drawText("Il", r, justify, d, nullptr, false, false);
    auto font = LayoutFont::make(d, *r.font);
    d.selectFont(font.get());
    const int32_t margin = d.textMetrics().averageCharWidth / 2;
    const int32_t width = d.textExtent("Il").cx;
    d.selectFont(nullptr);
    const DisplayRect ink = inkBox(d);
    const int32_t lineStart = 20 + margin, lineLength = 300 - 2 * margin;
    const int32_t expectedLeft = lineStart + (justify == 1 ? (lineLength - width) / 2 : justify == 2 ? lineLength - width : 0);
    // Ink of "I" and "l" lies within a pixel or two of the advance box.
    EXPECT_NEAR(ink.left, expectedLeft, 2) << justify;
    EXPECT_NEAR(ink.right, expectedLeft + width, 3) << justify;
    // Vertically centred.
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 35, 4) << justify;
  }
}

// A text is laid out once and drawn again from its layout: a moved
// rectangle shows the same pixels at its new place, and a new text, font or
// zoom lays the text out anew, so that what is shown follows the change.
TEST(TextLayout, ALaidOutTextMovesWithItsRectangleAndFollowsEveryChange) {
  struct Shown {
    zString text = "Name Smith Jones";
    int32_t tenths = 140;
    int32_t zoom = ZoomDisplay::kNoZoom;
    cRect rect{0, 0, 120, 60};
  };
  const auto draw = [](const Shown& s) {
    MemoryDisplay d(400, 200, 100);
    ZoomDisplay zoom(zoomDeviceOf(d));
    zoom.setZoom(s.zoom);
    TextRect r(s.rect, d, s.tenths);
    r.drawText(s.text, r, 0, d, nullptr, false, false);
    return d.image().copy();
  };

  const Shown first;
  const QImage before = draw(first);
  Shown moved = first;
  moved.rect = {37, 21, 157, 81};
  const QImage after = draw(moved);
  QImage expected(before.size(), before.format());
  expected.fill(Qt::white);
  QPainter(&expected).drawImage(37, 21, before);
  EXPECT_EQ(after, expected);

  Shown text = first, font = first, zoom = first;
  text.text = "Name Smith";
  font.tenths = 100;
  zoom.zoom = 1500;
  for (const auto& [name, changed] : {std::pair{"text", text}, {"font", font}, {"zoom", zoom}}) {
    draw(first);
    EXPECT_NE(draw(changed), before) << name;
  }
}

TEST(TextLayout, DesignViewFillsAnEmptyTextRectangleWithProbeDigits) {
  MemoryDisplay d(200, 200, 100);
  TextRect r({0, 0, 100, 80}, d, 120);
  r.drawText("", r, 0, d, nullptr, false, true);
  auto font = LayoutFont::make(d, *r.font);
  d.selectFont(font.get());
  const int32_t lineHeight = d.textExtent("123").cy;
  d.selectFont(nullptr);
  EXPECT_EQ(r.lineHeights.count(), static_cast<uint32_t>(80 / lineHeight));

  LayoutFont selected(d, r, *r.font);
  zString digits;
  const DisplaySize size = r.nextLine(d, digits, 90, nullptr, true);
  EXPECT_EQ(digits, "123456789");
  EXPECT_LE(size.cx, 90);
  EXPECT_GT(d.textExtent(digits + "3").cx, 90);

  // Without the probe flag an empty text draws nothing.
  MemoryDisplay empty(200, 200, 100);
  r.drawText("", r, 0, empty, nullptr, false, false);
  EXPECT_TRUE(inkBox(empty).isEmpty() || inkBox(empty).left == INT32_MAX);
}

TEST(Fonts, FacesThisMachineLacksFallBackInTheDocumentedOrder) {
  MemoryDisplay d(10, 10, 100);
  if (d.faceExists("Arial") || d.faceExists("Times New Roman") || d.faceExists("Courier New"))
    GTEST_SKIP() << "this machine has the Windows faces themselves";
  struct Case {
    const char* named;
    const char* used;
  };
  for (const Case& c : {Case{"Arial", "Liberation Sans"}, Case{"arial", "Liberation Sans"},
                        Case{"Times New Roman", "Liberation Serif"}, Case{"Courier New", "Liberation Mono"},
                        Case{"No Such Face", "Liberation Sans"}, Case{"DejaVu Serif", "DejaVu Serif"}}) {
    EXPECT_EQ(substituteFace(c.named), c.used) << c.named;
    LogFont lf;
    lf.height = -20;
    std::strncpy(lf.faceName, c.named, sizeof lf.faceName - 1);
    EXPECT_EQ(d.createFont(lf)->actualFaceName(), c.used) << c.named;
  }
}
