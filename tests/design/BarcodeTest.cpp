/*
 * Bar codes are drawn or measured on memory, printer and window displays and then checked as
 * pictures, as module patterns or as layout numbers. For pictures, render() translates the data
 * and draws it only if that succeeded, and the finished display goes either to the ZXing reader in
 * decode() or to readModules(), which samples bars from the edge of the ink found by inkBox(). The
 * sizing, refusal and data tests stop after translate() and look at the painter's layout and
 * error. Pictures are also written to a test-output folder, so that a failing code can be looked
 * at.
 */
#include "design/Barcode.h"
#include "platform/framework/Resources.h"
#include "platform/framework/display/Display.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/TempDir.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The painter is given only the two flags, one through the shape of the rectangle and one through
// `upsideDown`. `degrees` serves file names, messages and the sampling direction, so the three
// values in a row must agree.
struct Orientation {
  int degrees;
  bool vertical;
  bool upsideDown;
};
constexpr Orientation kOrientations[] = {{0, false, false}, {90, true, false}, {180, false, true}, {270, true, true}};

// A memory display at 300 dpi with the bar code drawn into a rectangle of
// `length` x `breadth` design units, one inch from the edges.
struct Rendered {
  std::unique_ptr<MemoryDisplay> display;
  cRect rect;
  // Both results start at -1, so a value that was never set cannot pass for 0, which means
  // success.
  int result = -1;
  int32_t error = -1;
};

Rendered render(int32_t symbology, const std::string& data, int32_t option, const Orientation& o,
                int dpi = 300, int32_t length = 500, int32_t breadth = 60, int32_t density = 2) {
  Rendered r;
  // Swapping the sides is what turns the code: a rectangle taller than wide makes the painter
  // choose a vertical layout.
  const int32_t w = o.vertical ? breadth : length, h = o.vertical ? length : breadth;
  r.rect = cRect(100, 100, 100 + w, 100 + h);
  // The extra 200 units leave 100 on each side. With the defaults, the display is (500 + 200) x
  // 300 / 100 = 2100 pixels wide and 780 high.
  r.display = std::make_unique<MemoryDisplay>((w + 200) * dpi / 100, (h + 200) * dpi / 100, dpi);
  BarcodeData settings(symbology, option, density, 1);
  BarcodePainter painter(&settings, r.display.get());
  painter.upsideDown = o.upsideDown;
  // With a null display the painter works for the one it was constructed with.
  r.result = painter.translate(nullptr, data, r.rect);
  // Drawing depends on the layout that translate() leaves in the painter, so it is skipped after a
  // failure and `result` keeps the first failing value.
  if (r.result == 0) r.result = painter.draw(nullptr, r.rect, 1);
  r.error = painter.error;
  return r;
}

std::string fileName(int32_t symbology, int degrees) {
  std::string name = symbologyInfo(symbology).name;
  // tolower() is undefined for negative values, hence the cast through unsigned char. A name "A B"
  // at 90 degrees becomes "a-b-90.png".
  for (char& c : name) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + "-" + std::to_string(degrees) + ".png";
}

void keepImage(const MemoryDisplay& d, const std::string& name) {
  // Without the variable the folder is made under the current directory. Pictures from an earlier
  // run are overwritten.
  const char* build = std::getenv("MARQ_BUILD_DIR");
  const std::filesystem::path dir = std::filesystem::path(build ? build : ".") / "test-output";
  std::filesystem::create_directories(dir);
  d.savePng((dir / name).string());
}

std::string decode(const MemoryDisplay& d, ZXing::BarcodeFormat format) {
  const QImage& image = d.image();
  // The view refers to the image's pixels without copying them, so the display must outlive the
  // read. The row length in bytes is passed because it need not follow from the width.
  ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::XRGB,
                        static_cast<int>(image.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  hints.setTryHarder(true);
  // Needed for the vertical codes at 90 and 270 degrees.
  hints.setTryRotate(true);
  // Extended Code 39 writes some characters as pairs. This option turns them back, so "Ab-1" is
  // returned with its small letter.
  hints.setTryCode39ExtendedMode(true);
  // Keeps the start and stop letters in the result, which is why the Codabar case expects A and B
  // around its digits.
  hints.setReturnCodabarStartEnd(true);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  // An unread code returns a visible text, so the comparison fails with a clear message rather
  // than an empty string.
  return result.isValid() ? std::string(result.text()) : std::string("<unread>");
}

DisplayRect inkBox(const MemoryDisplay& d) {
  // Starting from the extremes lets the first dark pixel set all four sides. If there is none the
  // box stays inverted, so callers check that drawing succeeded before using its size.
  DisplayRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const QImage& image = d.image();
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qGray(line[x]) < 128) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        // Right and bottom are one past the last dark pixel, so width and height are plain
        // differences.
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  }
  return box;
}

// The modules along the reading direction through the bars, from the first
// bar to the last, sampled in the middle of each module of `module` pixels.
// `across` picks the line: a fraction of the bar height from the bars' top
// as the code is read (0 top, 1 foot).
std::string readModules(const MemoryDisplay& d, const Orientation& o, int module, double across) {
  const DisplayRect box = inkBox(d);
  const QImage& image = d.image();
  const int along = o.vertical ? box.height() : box.width();
  const int breadth = o.vertical ? box.width() : box.height();
  // The clamp keeps an `across` of 1 on the last line of the bars instead of one beyond it.
  const int offset = std::clamp(static_cast<int>(across * breadth), 0, breadth - 1);
  std::string modules;
  for (int k = 0; k * module < along; ++k) {
    // With modules of 3 pixels the samples fall on pixels 1, 4, 7 and so on, a pixel away from
    // either edge of the module.
    const int s = k * module + module / 2;
    int x = 0, y = 0;
    // Each case starts at the first bar as a reader meets it. At 180 degrees the walk runs from
    // right to left and the bars' top is at the bottom; at 90 it runs upward with the top at the
    // left, and at 270 downward with the top at the right.
    switch (o.degrees) {
      case 0: x = box.left + s; y = box.top + offset; break;
      case 180: x = box.right - 1 - s; y = box.bottom - 1 - offset; break;
      case 90: x = box.left + offset; y = box.bottom - 1 - s; break;
      case 270: x = box.right - 1 - offset; y = box.top + s; break;
    }
    modules += qGray(image.pixel(x, y)) < 128 ? '1' : '0';
  }
  return modules;
}

}  // namespace

TEST(BarcodeDrawing, ScannersReadEveryReadableSymbologyInFourOrientations) {
  struct Case {
    int32_t symbology;
    std::string data;
    int32_t option;
    ZXing::BarcodeFormat format;
    std::string expected;  // with its check characters
  };
  // Expected texts include what the painter adds. UPC-A 03600029145 sums to 3 x 14 + 16 = 58, so
  // its check digit is 2. Code 39 data is raised to capitals, and CODE39 sums to 75, which leaves
  // 32 modulo 43, the letter W.
  const Case cases[] = {
      {kCode39, "code39", 1, ZXing::BarcodeFormat::Code39, "CODE39W"},
      {kCode39Extended, "Ab-1", 0, ZXing::BarcodeFormat::Code39, "Ab-1"},
      {kInterleaved2of5, "1234567", 1, ZXing::BarcodeFormat::ITF, "12345670"},
      {kCode93, "CODE93", 0, ZXing::BarcodeFormat::Code93, "CODE93"},
      {kCode93Extended, "Code 93!", 0, ZXing::BarcodeFormat::Code93, "Code 93!"},
      {kUpcA, "03600029145", 0, ZXing::BarcodeFormat::UPCA, "036000291452"},
      {kUpcE, "123456", 0, ZXing::BarcodeFormat::UPCE, "01234565"},
      {kEan13, "400638133393", 0, ZXing::BarcodeFormat::EAN13, "4006381333931"},
      {kEan8, "9638507", 0, ZXing::BarcodeFormat::EAN8, "96385074"},
      {kCode128, "Marq-128 ok", 0, ZXing::BarcodeFormat::Code128, "Marq-128 ok"},
      // A=16 4 0 1 5 6 B=17 sum to 49: the modulus 16 check is 15, '+'.
      {kCodabar, "40156", 1, ZXing::BarcodeFormat::Codabar, "A40156+B"},
  };
  for (const Case& k : cases)
    for (const Orientation& o : kOrientations) {
      const Rendered r = render(k.symbology, k.data, k.option, o);
      // Stops the whole test, since there is no picture to decode. A wrong text below only marks a
      // failure, so the remaining codes are still tried.
      ASSERT_EQ(r.result, 0) << symbologyInfo(k.symbology).name << " error " << r.error;
      keepImage(*r.display, fileName(k.symbology, o.degrees));
      EXPECT_EQ(decode(*r.display, k.format), k.expected)
          << symbologyInfo(k.symbology).name << " at " << o.degrees << " degrees";
    }
}

TEST(BarcodeDrawing, MsiAndPostnetDrawTheModulesOfTheirStandards) {
  // MSI Plessey: start 110, each digit as four bits (1 = 110, 0 = 100),
  // stop 1001. 1234567 with one modulus 10 check digit is 12345674.
  std::string msi = "110";
  for (char c : std::string("12345674"))
    for (int bit = 3; bit >= 0; --bit) msi += (((c - '0') >> bit) & 1) ? "110" : "100";
  // The whole pattern is 3 + 8 x 12 + 4 = 103 modules.
  msi += "1001";
  // POSTNET: frame bar, five bars per digit (two full), check digit making
  // the sum a multiple of ten, frame bar; bar and space one module each.
  const char* const kBars[10] = {"11000", "00011", "00101", "00110", "01001",
                                 "01010", "01100", "10001", "10010", "10100"};
  // The frame bar opens the pattern without a space. Each later bar is added as a space followed
  // by the bar, so the strings end on a bar, as readModules() does.
  std::string fullBars = "1", allBars = "1";
  const std::string zip = "12345";
  const std::string withCheck = zip + "5";  // 1+2+3+4+5 = 15, and 5 makes 20
  for (char c : withCheck)
    for (const char* b = kBars[c - '0']; *b; ++b) {
      // Near the top a short bar reads as blank. Digit 1, "00011", gives 0000000101 there and
      // 0101010101 near the foot, where every bar is present.
      fullBars += *b == '1' ? "01" : "00";
      allBars += "01";
    }
  fullBars += "01";
  allBars += "01";

  for (const Orientation& o : kOrientations) {
    const Rendered m = render(kMsiPlessey, "1234567", 0, o);
    ASSERT_EQ(m.result, 0) << m.error;
    keepImage(*m.display, fileName(kMsiPlessey, o.degrees));
    EXPECT_EQ(readModules(*m.display, o, 3, 0.5), msi) << o.degrees;

    const Rendered p = render(kPostnet, zip, 0, o);
    ASSERT_EQ(p.result, 0) << p.error;
    keepImage(*p.display, fileName(kPostnet, o.degrees));
    // Sampling at 5 percent of the height meets only the full bars, and at 95 percent both kinds,
    // because short bars stand on the same foot as full ones.
    EXPECT_EQ(readModules(*p.display, o, 3, 0.05), fullBars) << o.degrees;
    EXPECT_EQ(readModules(*p.display, o, 3, 0.95), allBars) << o.degrees;
  }
}

TEST(BarcodeDrawing, SizingFollowsTheRectangleTheDeviceAndTheFactor) {
  BarcodeData code128(kCode128, 0, 2, 1);
  const cRect rect(0, 0, 300, 50);
  TempDir dir;
  PrinterDisplay printer(dir.file("sizing.pdf"), 300, 4, 2);
  BarcodePainter onPrinter(&code128, &printer);
  ASSERT_EQ(onPrinter.translate(nullptr, "12345678", rect), 0);
  EXPECT_FALSE(onPrinter.layout.vertical);
  // The rectangle is 50 units high, half an inch or 36 points, so the height is held in tenths of
  // a point.
  EXPECT_EQ(onPrinter.layout.fontHeight, 360);
  EXPECT_EQ(onPrinter.layout.fontWidth, 90);

  WindowDisplay screen(400, 100, 96);
  BarcodePainter onScreen(&code128, &screen);
  ASSERT_EQ(onScreen.translate(nullptr, "12345678", rect), 0);
  EXPECT_EQ(onScreen.layout.fontHeight, 350);  // (48 x 72 / 10 + 5) / 10 x 10

  // The factor takes effect only when the data is translated again.
  onScreen.factor = 1.5f;
  ASSERT_EQ(onScreen.translate(nullptr, "12345678", rect), 0);
  EXPECT_EQ(onScreen.layout.fontWidth, 125);  // 90 - trunc(-0.5 x 70)

  // Density 0 widens between low and medium.
  BarcodeData low(kCode128, 0, 0, 1);
  BarcodePainter lowPainter(&low, &screen);
  lowPainter.factor = 1.5f;
  ASSERT_EQ(lowPainter.translate(nullptr, "1", rect), 0);
  // The low width is 260, and the half step beyond a factor of 1 adds 50.
  EXPECT_EQ(lowPainter.layout.fontWidth, 260 + 50);

  // A tall rectangle gives a vertical code.
  BarcodePainter tall(&code128, &screen);
  ASSERT_EQ(tall.translate(nullptr, "1", cRect(0, 0, 100, 300)), 0);
  EXPECT_TRUE(tall.layout.vertical);
}

TEST(BarcodeDrawing, OnlyWindowDisplaysRefuseCodesLongerThanTheirRectangle) {
  BarcodeData code39(kCode39, 0, 0, 1);  // low density: wide bars
  const cRect small(0, 0, 120, 40);
  WindowDisplay screen(300, 100, 96);
  BarcodePainter painter(&code39, &screen);
  EXPECT_EQ(painter.translate(nullptr, "ABCDEFGH", small), 1);
  EXPECT_EQ(painter.error, kBarcodeTooSmall);
  MemoryDisplay memory(300, 100, 96);
  // The display passed here takes the place of the screen given to the constructor. The same data
  // and rectangle are then accepted, and the earlier error is cleared.
  EXPECT_EQ(painter.translate(&memory, "ABCDEFGH", small), 0);
  EXPECT_EQ(painter.error, 0);
  // The quiet zone counts on the screen: the code alone fits in 200, not
  // with 25 design units at each end.
  BarcodeData quiet(kCode128, 0, 2, 1);
  BarcodePainter q(&quiet, &screen);
  // Measuring for the memory display gives the code's length without the screen's refusal getting
  // in the way.
  ASSERT_EQ(q.translate(&memory, "12", cRect(0, 0, 300, 40)), 0);
  // Converts pixels to design units. The division cuts off, so 1 is added to keep the result from
  // being too short: 97 pixels give 101 + 1 = 102.
  const int32_t codeUnits = q.layout.codeLength * 100 / 96 + 1;
  // Ten spare units hold the bars but not the 2 x 25 of quiet zone. The 52 in the next check hold
  // it, with 2 left for rounding.
  EXPECT_EQ(q.translate(nullptr, "12", cRect(0, 0, codeUnits + 10, 40)), 1);
  EXPECT_EQ(q.translate(nullptr, "12", cRect(0, 0, codeUnits + 52, 40)), 0);
}

TEST(BarcodeDrawing, CodesAreCentredInEveryOrientation) {
  // On a screen the bearings of the faces equal the drawing rule's, so the
  // bars sit in the middle of the rectangle whichever way they read.
  for (int32_t symbology : {kCode39, kCode128, kEan13})
    for (const Orientation& o : kOrientations) {
      // EAN-13 takes digits only, and these 12 leave the check digit to the painter.
      const std::string data = symbology == kEan13 ? "400638133393" : "AB12";
      const Rendered r = render(symbology, data, 0, o, 96, 400, 60, 1);
      ASSERT_EQ(r.result, 0) << r.error;
      const DisplayRect ink = inkBox(*r.display);
      const int32_t along0 = o.vertical ? r.display->designToPixelsY(r.rect.top) : r.display->designToPixelsX(r.rect.left);
      const int32_t along1 =
          o.vertical ? r.display->designToPixelsY(r.rect.bottom) : r.display->designToPixelsX(r.rect.right);
      const int32_t inkStart = o.vertical ? ink.top : ink.left, inkEnd = o.vertical ? ink.bottom : ink.right;
      // Compares the gap before the first bar with the gap after the last, allowing 2 pixels for
      // rounding. Only the reading direction is checked, not the position across the bars.
      EXPECT_NEAR(inkStart - along0, along1 - inkEnd, 2) << symbologyInfo(symbology).name << " " << o.degrees;
    }
}

TEST(BarcodeDrawing, DataIsCheckedBeforeTranslation) {
  MemoryDisplay d(100, 100, 300);
  struct Case { int32_t symbology; std::string data; int32_t error; };
  const Case cases[] = {
      {kCode39, "abc123", 0},
      {kCode39, "AB-12", kBarcodeIllegalCharacter},
      {kCode93, "x y", kBarcodeIllegalCharacter},
      {kCode39Extended, "AB-12", 0},
      {kUpcA, "0123456789", 32500},
      {kCode128, std::string(300, 'a'), 32510},  // cut to 255, still too many symbols
      {kPostnet, "1234", 32506},
  };
  for (const Case& k : cases) {
    BarcodeData settings(k.symbology, 0, 2, 1);
    BarcodePainter painter(&settings, &d);
    // The rectangle is far too small for these codes, but a memory display does not refuse them
    // for that, so an error here comes from the data.
    painter.translate(nullptr, k.data, cRect(0, 0, 30, 10));
    EXPECT_EQ(painter.error, k.error) << k.data;
    // Every error the painter reports must have a text in the resources that can be shown to the
    // user.
    if (k.error) EXPECT_TRUE(fw::hasString(k.error)) << k.error;
  }
  zString text = "abc123";
  EXPECT_EQ(BarcodeData::validate(kCode39, text), 0);
  // validate() changes the text in place, which is how small letters become acceptable to plain
  // Code 39.
  EXPECT_EQ(text, "ABC123");
  BarcodeData settings(kCode39, 0, 2, 1);
  BarcodePainter painter(&settings, &d);
  // Empty data is not an error: translate() succeeds and leaves the error at 0.
  EXPECT_EQ(painter.translate(nullptr, "", cRect(0, 0, 30, 10)), 0);
  EXPECT_EQ(painter.error, 0);
  // Settings a damaged file may hold are refused, not looked up.
  BarcodeData broken(40, 0, 7, 1);
  BarcodePainter brokenPainter(&broken, &d);
  // Symbology 40 and density 7 must end in the ordinary failure result of 1.
  EXPECT_EQ(brokenPainter.translate(nullptr, "1", cRect(0, 0, 30, 10)), 1);
}
