// The same drawing path prints: a badge drawn through the printer display
// to PDF and rasterised with pdftoppm matches the memory drawing, and a
// printed badge carries its text, a readable bar code and its photo.
#include "design/BadgeDrawing.h"
#include "photo/PhotoCodec.h"
#include "tests/design/DrawingSupport.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/PdfPages.h"
#include "tests/support/TempDir.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QImage>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

void keepImage(const QImage& image, const std::string& name) {
  const char* build = std::getenv("MARQ_BUILD_DIR");
  const std::filesystem::path dir = std::filesystem::path(build ? build : ".") / "test-output";
  std::filesystem::create_directories(dir);
  image.save(QString::fromStdString((dir / name).string()));
}

// A badge of every kind of content but pictures read from files.
struct SampleBadge {
  explicit SampleBadge(const std::filesystem::path& photoFolder) : record(photoFolder) {
    card.front->hasBorder = 1;
    card.front->borderWidth = 3;
    card.front->borderColour = kBlue;
    DataRectangle& name = addRectangle(card, kKindText, {15, 15, 320, 55});
    name.mergeText = "<b>" + field("FIRST") + "</b> " + field("LAST");
    name.font = std::make_unique<myFontSpec>(kTestFontFace, 0, 160, nullptr);
    DataRectangle& role = addRectangle(card, kKindText, {15, 55, 200, 80});
    role.mergeText = "Engineer";
    role.justification = 2;
    role.font = std::make_unique<myFontSpec>(kTestFontFace, 0, 100, nullptr);
    DataRectangle& code = addRectangle(card, kKindBarcode, {15, 140, 215, 195});
    code.barcode = BarcodeData(kCode128, 0, 1, 1);
    code.mergeText = field("ID");
    DataRectangle& star = addRectangle(card, kKindShape, {230, 150, 280, 200});
    star.shape = 7;
    star.backgroundColour = {200, 0, 0, 0};
    DataRectangle& frame = addRectangle(card, kKindSignature, {15, 90, 200, 130});
    frame.hasBorder = 1;
    frame.borderWidth = 2;
    frame.rounded = 1;
    frame.roundness = 20;
    frame.backgroundColour = {230, 230, 80, 0};
    photo = &addRectangle(card, kKindPhoto, {240, 60, 320, 145});
    record.fields = {{"FIRST", "Ada"}, {"LAST", "Lovelace"}, {"ID", "MQ0042"}};
    record.photo = "PHOTO";
    record.type = PhotoCodec::kPng;
    std::filesystem::create_directories(photoFolder);
    DibImage picture = solidPicture(60, 80, {0, 128, 255}, 30, {255, 200, 0});
    picture.savePng((photoFolder / "PHOTO.PNG").string());
  }
  Card card = plainCard(338, 213);
  DataRectangle* photo = nullptr;
  FixedRecord record;
};

void drawOn(SampleBadge& badge, zDisplay& display) {
  const LoadedBadge loaded = loadBadge(badge.card, 0, &badge.record, display);
  BadgeView view;
  view.loaded = &loaded;
  drawBadge(badge.card, display, view);
}

bool printTo(SampleBadge& badge, const std::string& pdf, int dpi) {
  PrinterDisplay printer(pdf, dpi, 3.5, 2.5);  // whole points: the PDF page is exact
  printer.startPage();
  drawOn(badge, printer);
  return printer.endDocument();
}

}  // namespace

TEST(BadgePrint, APrinterPageMatchesTheMemoryDrawingPixelForPixel) {
  TempDir dir;
  SampleBadge onScreen(dir.path() / "photos");
  MemoryDisplay memory(1050, 750, 300);
  drawOn(onScreen, memory);

  SampleBadge printed(dir.path() / "photos");
  ASSERT_TRUE(printTo(printed, dir.file("badge.pdf"), 300));
  const QImage page = pdfPageImage(dir.file("badge.pdf"), 1, 300, dir.file("page"));
  ASSERT_EQ(page.size(), memory.image().size());
  keepImage(memory.image(), "badge-memory-300.png");
  keepImage(page, "badge-printer-300.png");

  // Glyphs are rasterised by two font engines, and a printer scales a photo
  // on the device, which may blend its colours where they meet. Pixels may
  // differ only along glyph edges (a pixel whose memory neighbourhood holds
  // both text ink and paper) and along colour edges inside the photo's place.
  // Everything else - fills, borders, shapes, bars, the photo's own colour
  // areas - is the same.
  const QImage& mem = memory.image();
  auto neighbourhood = [&](int x, int y, int radius, auto&& visit) {
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < mem.width() && ny < mem.height()) visit(mem.pixel(nx, ny) & 0xFFFFFF);
      }
  };
  auto isGlyphEdge = [&](int x, int y) {
    bool dark = false, light = false;
    neighbourhood(x, y, 1, [&](QRgb p) { (qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60 ? dark : light) = true; });
    return dark && light;
  };
  const QRect photoPlace(240 * 3, 60 * 3, 80 * 3, 85 * 3);  // its rectangle in units of 0.01 in at 300 dpi
  auto isPhotoColourEdge = [&](int x, int y) {
    if (!photoPlace.contains(x, y)) return false;
    const QRgb own = mem.pixel(x, y) & 0xFFFFFF;
    bool mixed = false;
    // Within one picture pixel (about 3 device pixels here) of another colour.
    neighbourhood(x, y, 4, [&](QRgb p) { mixed = mixed || p != own; });
    return mixed;
  };
  int edgeDifferences = 0, photoEdgeDifferences = 0, otherDifferences = 0, ink = 0;
  for (int y = 0; y < mem.height(); ++y)
    for (int x = 0; x < mem.width(); ++x) {
      if (qGray(mem.pixel(x, y)) < 60) ++ink;
      if ((mem.pixel(x, y) & 0xFFFFFF) == (page.pixel(x, y) & 0xFFFFFF)) continue;
      if (isGlyphEdge(x, y)) ++edgeDifferences;
      else if (isPhotoColourEdge(x, y)) ++photoEdgeDifferences;
      else ++otherDifferences;
    }
  RecordProperty("glyph_edge_differences", edgeDifferences);
  std::printf("memory vs printer at 300 dpi: %d of %d pixels differ, %d at glyph edges (%d dark pixels), %d at the "
              "photo's colour edges\n",
              edgeDifferences + photoEdgeDifferences + otherDifferences, mem.width() * mem.height(), edgeDifferences,
              ink, photoEdgeDifferences);
  EXPECT_EQ(otherDifferences, 0);
  EXPECT_LT(edgeDifferences, ink / 4);
  // The photo's one colour edge (a column) blends over about one picture pixel.
  EXPECT_LE(photoEdgeDifferences, 4 * photoPlace.height());
}

TEST(BadgePrint, APrintedBadgeCarriesItsTextBarCodeAndPhoto) {
  TempDir dir;
  SampleBadge badge(dir.path() / "photos");
  ASSERT_TRUE(printTo(badge, dir.file("badge.pdf"), 600));

  const std::string text = pdfPageText(dir.file("badge.pdf"), 1);
  EXPECT_NE(text.find("Ada Lovelace"), std::string::npos) << text;
  EXPECT_NE(text.find("Engineer"), std::string::npos) << text;

  const QImage page = pdfPageImage(dir.file("badge.pdf"), 1, 600, dir.file("page"));
  ASSERT_EQ(page.size(), QSize(2100, 1500));
  keepImage(page, "badge-printer-600.png");
  ZXing::ImageView view(page.constBits(), page.width(), page.height(), ZXing::ImageFormat::XRGB,
                        static_cast<int>(page.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::Code128);
  hints.setTryHarder(true);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  ASSERT_TRUE(result.isValid());
  EXPECT_EQ(result.text(), "MQ0042");

  // The photo (60 x 80, 3:4) fills its place of 80 x 85 units from the
  // top-left corner: 63 x 85, the left half blue, the right half yellow.
  auto at = [&](int x, int y) { return page.pixel(x * 6, y * 6) & 0xFFFFFF; };
  EXPECT_EQ(at(250, 100), 0x0080FFu);
  EXPECT_EQ(at(295, 100), 0xFFC800u);
  EXPECT_EQ(at(295, 64), 0xFFC800u);
  EXPECT_EQ(at(310, 100), 0xFFFFFFu);  // right of the fitted photo
}
