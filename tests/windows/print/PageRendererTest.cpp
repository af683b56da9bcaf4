// The page renderer and the badge pane on real badge databases: the badge
// on the screen, pages of badges printed to PDF (pages counted by pdfinfo,
// cells and crop marks found on pages rasterised by pdftoppm, header lines
// by pdftotext), magnetic data per printed card, the preview's cells against
// a printed page, and the clearing of the Changed flags after a run.
#include "print/PageRenderer.h"
#include "windows/print/BadgePagePane.h"
#include "windows/print/PagePreview.h"
#include "windows/print/PrintRun.h"
#include "print/PrintRunGeometry.h"

#include "design/BadgeDrawing.h"
#include "foundation/ZoomDisplay.h"
#include "photo/PhotoCodec.h"
#include "tests/database/RecordFixture.h"
#include "tests/design/DrawingSupport.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/PdfPages.h"

#include <QDateTime>
#include <QImage>

#include <climits>
#include <functional>

namespace {

constexpr int kDpi = 50;
const DisplayColor kFront{0, 160, 0, 0};
const DisplayColor kBack{200, 0, 0, 0};

QImage pageImage(const std::string& pdf, int page, const TempDir& dir) {
  return pdfPageImage(pdf, page, kDpi, dir.file("page" + std::to_string(page)));
}

bool near(QRgb pixel, DisplayColor c) {
  return std::abs(qRed(pixel) - c.red) < 40 && std::abs(qGreen(pixel) - c.green) < 40 &&
         std::abs(qBlue(pixel) - c.blue) < 40;
}

// Dark pixels within a rectangle of the page.
int inkIn(const QImage& page, DisplayRect r) {
  int ink = 0;
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, page.height()); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, page.width()); ++x)
      if (qGray(page.pixel(x, y)) < 80) ++ink;
  return ink;
}

class PagePane : public RecordFixture {
 protected:
  PagePane() {
    Card card = plainCard(338, 213);
    card.cardType = kHorizontalCreditCard;
    card.sizes[kHorizontalCreditCard] = {338, 213};
    card.front->backgroundColour = kFront;
    card.back->backgroundColour = kBack;
    DataRectangle& name = addRectangle(card, kKindText, {20, 120, 330, 200});
    name.mergeText = field("First Name");
    name.font = std::make_unique<myFontSpec>(kTestFontFace, 0, 200, nullptr);
    name.backgroundColour = {255, 255, 255, 0};
    DataRectangle& backName = addRectangle(card, kKindText, {20, 120, 330, 200});
    *static_cast<cRect*>(&backName) = *static_cast<cRect*>(&name);
    backName.mergeText = "B-" + field("First Name");
    backName.font = std::make_unique<myFontSpec>(kTestFontFace, 0, 200, nullptr);
    backName.backgroundColour = {255, 255, 255, 0};
    backName.side = 1;
    db.descriptor().setDesign(0, card);
  }

  // `count` records named R01, R02 ..., selected.
  void addRecords(int count, bool changed = false) {
    createAndBind();
    for (int i = 1; i <= count; ++i) addRow(i, QString::asprintf("R%02d", i).toStdString());
    // Before the selection: SQLite lets no other connection write under a cursor.
    if (changed) sql("UPDATE " + quoted(kTable) + " SET " + quoted("Changed") + " = 'X'");
    ASSERT_EQ(db.table().selectAll(), 1);
  }

  // A page of `columns` x `rows` badges with crop marks, fronts only.
  PageLayout layout(int columns, int rows) const {
    PageLayout l;
    l.originX = kDpi;
    l.originY = kDpi / 2;
    l.badgeWidth = 338 * kDpi / 100;
    l.badgeHeight = 213 * kDpi / 100;
    l.horizontalGap = kDpi / 2;
    l.verticalGap = kDpi / 10;
    l.pageWidth = 17 * kDpi / 2;
    l.pageHeight = 11 * kDpi;
    l.columns = columns;
    l.rows = rows;
    l.firstPosition = 1;
    l.cropMarks = 1;
    l.setCropMarkMeasures(kDpi, kDpi);
    l.printFronts = 1;
    l.headerY = kDpi / 5;
    l.footerY = l.pageHeight - kDpi / 2;
    l.headerFont = l.footerFont = myFontSpec(kTestFontFace, 0, 100, nullptr);
    return l;
  }

  // The print state of a run over the selection from record 1.
  static void startRun(PageRenderer& pages, int count, int pageCount = 0) {
    const PageLayout& l = pages.layout();
    PrintState& s = pages.state();
    s.fetchMode = 1;
    s.remainingCount = count;
    s.pageCount = pageCount;
    s.savedRecordNumber = 1;
    s.positionCounter = s.pageStartPosition = 1;
    s.printSide = l.printFronts ? 0 : 1;
    s.pageNumber = 1;
    s.firstPosition = l.firstPosition;
    s.firstPageCapacity = l.columns * l.rows - l.firstPosition + 1;
    s.laterPageCapacity = l.firstPositionOnPageOneOnly ? l.columns * l.rows : s.firstPageCapacity;
  }

  // Prints pages until the renderer says the run is complete; answers the
  // passthrough bytes of each page.
  std::vector<std::string> print(PageRenderer& pages, const std::string& pdf) {
    PrinterDisplay printer(pdf, kDpi, 8.5, 11);
    std::vector<std::string> passthrough;
    {
      DisplayLock lock(printer);
      int count = 0;
      do {
        printer.startPage();
        pages.printPage(printer);
      } while (pages.morePages() && ++count < 40);
      passthrough = printer.passthroughPages();
    }
    EXPECT_TRUE(printer.endDocument());
    return passthrough;
  }

  DisplayRect cell(const PageRenderer& pages, int row, int column, int side = 0) const {
    return page::cellRect(pages.layout(), row, column, side);
  }
  bool holdsBadge(const QImage& page, const DisplayRect& c, DisplayColor colour = kFront) const {
    return near(page.pixel(c.left + 8, c.top + 8), colour) && near(page.pixel(c.right - 8, c.top + 8), colour);
  }
  bool isEmpty(const QImage& page, const DisplayRect& c) const {
    return inkIn(page, {c.left + 2, c.top + 2, c.right - 2, c.bottom - 2}) == 0 &&
           near(page.pixel(c.left + 8, c.top + 8), kWhite);
  }
  // Ink of the crop mark drawn `toward` one side of a cell's corner.
  int markInk(const QImage& page, const DisplayRect& c, char side, bool farCorner) const {
    const PageLayout& l = layout(1, 1);
    const int reach = l.cropOffsetX + l.cropLengthX;
    switch (side) {
      case 'L': {
        const int y = farCorner ? c.bottom : c.top;
        return inkIn(page, {c.left - reach, y - 1, c.left - l.cropOffsetX, y + 2});
      }
      case 'R': {
        const int y = farCorner ? c.bottom : c.top;
        return inkIn(page, {c.right + l.cropOffsetX, y - 1, c.right + reach, y + 2});
      }
      case 'T': {
        const int x = farCorner ? c.right : c.left;
        return inkIn(page, {x - 1, c.top - reach, x + 2, c.top - l.cropOffsetY});
      }
      default: {
        const int x = farCorner ? c.right : c.left;
        return inkIn(page, {x - 1, c.bottom + l.cropOffsetY, x + 2, c.bottom + reach});
      }
    }
  }

  QWidget view;
};

TEST_P(PagePane, ShowsTheCurrentBadgeAtTheViewsZoom) {
  addRecords(2);
  BadgePagePane pane(&view, db.descriptor(), db.table(), db.merge(), 500);
  EXPECT_EQ(pane.designSize(), (StreamSize{338, 213}));
  const int dpi = pane.windowDisplay().pixelsPerInchX();
  // Scaled to half first (338 x 213 -> 169 x 106), then to pixels.
  EXPECT_EQ(pane.windowSize(),
            QSize(ZoomDisplay::unitsToPixels(169, dpi, 100), ZoomDisplay::unitsToPixels(106, dpi, 100)));
  pane.reloadBadge();
  QImage shown = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(near(shown.pixel(3, 3), kFront));
  pane.setReverseSide(1);
  pane.reloadBadge();
  shown = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(near(shown.pixel(3, 3), kBack));
  EXPECT_EQ(pane.designAt(-2), db.descriptor().designByIndex(0));
  EXPECT_EQ(pane.currentDesignNumber(), 0);
}

// The view's badge drawn again between the pages of a run shows the record
// it showed before the run: its name, photo, bar code and multi-bitmap
// picture, although the run moved the cursor over the other records.
TEST_P(PagePane, TheViewsBadgeKeepsItsRecordWhileARunPrintsOthers) {
  createAndBind();
  db.descriptor().setCompressionType(PhotoCodec::kPng);
  const RgbColor colours[] = {{200, 0, 0}, {0, 0, 200}, {200, 200, 0}, {0, 200, 200}};
  for (int i = 1; i <= 4; ++i) {
    const std::string photo = "P" + std::to_string(i);
    addRow(i, QString::asprintf("R%02d", i).toStdString(), "NULL", photo);
    ASSERT_EQ(solidPicture(30, 40, colours[i - 1]).savePng(dir.file("Staff.~~~") + "/" + photo + ".PNG"), 1);
  }
  ASSERT_EQ(solidPicture(10, 10, {0, 120, 0}).savePng(dir.file("r01.png")), 1);
  ASSERT_EQ(solidPicture(10, 10, {120, 0, 120}).savePng(dir.file("r02.png")), 1);
  ASSERT_EQ(db.table().selectAll(), 1);
  Card& card = *db.descriptor().designByIndex(0);
  addRectangle(card, kKindPhoto, {240, 10, 330, 110});
  DataRectangle& code = addRectangle(card, kKindBarcode, {20, 10, 220, 60});
  code.barcode = BarcodeData(kCode128, 0, 1, 1);
  code.mergeText = field("First Name");
  DataRectangle& multi = addRectangle(card, kKindMultiBitmap, {20, 62, 120, 110});
  multi.mergeText = field("First Name");
  multi.multiValues[0] = "R01";
  multi.multiValues[1] = "R02";
  multi.multiFiles[0] = dir.file("r01.png");
  multi.multiFiles[1] = dir.file("r02.png");

  ASSERT_EQ(db.table().gotoRecord(2), 1);
  BadgePagePane pane(&view, db.descriptor(), db.table(), db.merge(), 1000);
  pane.reloadBadge();
  const QImage before = pane.grab().toImage();
  PageRenderer pages(db.descriptor(), db.table(), db.merge());
  pages.layout() = layout(1, 1);
  startRun(pages, 4);
  MemoryDisplay sheet(8 * kDpi, 11 * kDpi, kDpi);
  DisplayLock lock(sheet);
  int printed = 0;
  do {
    pages.printPage(sheet);
    ++printed;
    EXPECT_TRUE(pane.grab().toImage() == before) << "after page " << printed;
  } while (pages.morePages() && printed < 10);
  EXPECT_EQ(printed, 4);
}

TEST_P(PagePane, TheCurrentRecordPrintsAloneInItsCell) {
  addRecords(3);
  ASSERT_EQ(db.table().gotoRecord(2), 1);
  PageRenderer pages(db.descriptor(), db.table(), db.merge());
  pages.layout() = layout(2, 3);
  pages.layout().firstPosition = 5;
  PrintState& s = pages.state();
  s.fetchMode = 0;
  s.remainingCount = -1;
  s.firstPosition = 5;
  s.savedRecordNumber = 2;

  const std::string pdf = dir.file("current.pdf");
  print(pages, pdf);
  EXPECT_EQ(pdfPageCount(pdf), 1);
  EXPECT_NE(pdfPageText(pdf, 1).find("R02"), std::string::npos);
  const QImage page = pageImage(pdf, 1, dir);
  ASSERT_FALSE(page.isNull());
  for (int n = 1; n <= 6; ++n) {
    const DisplayRect c = cell(pages, (n - 1) / 2, (n - 1) % 2);
    if (n == 5)
      EXPECT_TRUE(holdsBadge(page, c)) << n;
    else
      EXPECT_TRUE(isEmpty(page, c)) << n;
  }
  // Marks for cells 1 to 5; the page was done before cell 6.
  EXPECT_GT(markInk(page, cell(pages, 0, 0), 'T', false), 0);
  EXPECT_GT(markInk(page, cell(pages, 1, 1), 'R', false), 0);
  EXPECT_GT(markInk(page, cell(pages, 2, 0), 'B', false), 0);
  EXPECT_GT(markInk(page, cell(pages, 2, 0), 'L', true), 0);
  EXPECT_EQ(markInk(page, cell(pages, 2, 1), 'R', false), 0);
  EXPECT_EQ(markInk(page, cell(pages, 2, 1), 'B', true), 0);
}

TEST_P(PagePane, ARunFillsItsCellsWithCropMarksOnlyAtTheOuterEdges) {
  addRecords(3);
  PageRenderer pages(db.descriptor(), db.table(), db.merge());
  pages.layout() = layout(2, 4);
  startRun(pages, 3);

  const std::string pdf = dir.file("three.pdf");
  print(pages, pdf);
  EXPECT_EQ(pdfPageCount(pdf), 1);
  const QImage page = pageImage(pdf, 1, dir);
  ASSERT_FALSE(page.isNull());
  for (int n = 1; n <= 8; ++n) {
    const DisplayRect c = cell(pages, (n - 1) / 2, (n - 1) % 2);
    EXPECT_EQ(holdsBadge(page, c), n <= 3) << n;
  }
  const std::string text = pdfPageText(pdf, 1);
  for (const char* name : {"R01", "R02", "R03"}) EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_EQ(pages.fetches(), 3) << "each record fetched once, photos read ahead";

  // Every outer corner has its marks; the gaps between badges have no ink.
  const PageLayout& l = pages.layout();
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(markInk(page, cell(pages, i, 0), 'L', false), 0) << i;
    EXPECT_GT(markInk(page, cell(pages, i, 1), 'R', true), 0) << i;
  }
  for (int j = 0; j < 2; ++j) {
    EXPECT_GT(markInk(page, cell(pages, 0, j), 'T', true), 0) << j;
    EXPECT_GT(markInk(page, cell(pages, 3, j), 'B', false), 0) << j;
  }
  const DisplayRect first = cell(pages, 0, 0), last = cell(pages, 3, 1);
  EXPECT_EQ(inkIn(page, {first.right + 1, first.top - 1, first.right + l.horizontalGap - 1, last.bottom + 1}), 0);
  for (int i = 0; i < 3; ++i) {
    const DisplayRect c = cell(pages, i, 0);
    EXPECT_EQ(inkIn(page, {first.left - 1, c.bottom + 1, last.right + 1, c.bottom + l.verticalGap - 1}), 0) << i;
  }
}

TEST_P(PagePane, FrontsAndMirroredBacksAlternateAndEncodeOnFronts) {
  addRecords(10);
  MagneticData settings = magneticProfileAt(3);  // passthrough, one buffer per card
  settings.tracks[0].assignedText = field("First Name");
  settings.tracks[0].fillCharacter.clear();
  db.descriptor().setMagnetic(settings);
  PageRenderer pages(db.descriptor(), db.table(), db.merge());
  pages.layout() = layout(2, 2);
  pages.layout().printBacks = 1;
  pages.layout().mirrorBacks = 1;
  pages.layout().magneticEncoding = 1;
  pages.layout().headerText = "Page #";
  startRun(pages, 10);

  const std::string pdf = dir.file("sides.pdf");
  const std::vector<std::string> passthrough = print(pages, pdf);
  ASSERT_EQ(pdfPageCount(pdf), 6);
  EXPECT_EQ(pages.fetches(), 10) << "a back takes the records of its front";
  const char* names[][4] = {{"R01", "R02", "R03", "R04"}, {"R05", "R06", "R07", "R08"}, {"R09", "R10"}};
  for (int sheet = 0; sheet < 3; ++sheet) {
    const std::string front = pdfPageText(pdf, 2 * sheet + 1), back = pdfPageText(pdf, 2 * sheet + 2);
    EXPECT_NE(front.find("Page " + std::to_string(2 * sheet + 1)), std::string::npos) << front;
    EXPECT_NE(back.find("Page " + std::to_string(2 * sheet + 2)), std::string::npos) << back;
    for (const char* name : names[sheet]) {
      if (!name) continue;
      EXPECT_NE(front.find(name), std::string::npos) << name;
      EXPECT_NE(back.find(std::string("B-") + name), std::string::npos) << name;
    }
  }
  // The back of the first card stands behind its front: at the right.
  const QImage back = pageImage(pdf, 2, dir);
  EXPECT_TRUE(holdsBadge(back, cell(pages, 0, 0, 1), kBack));
  EXPECT_GT(cell(pages, 0, 0, 1).left, cell(pages, 0, 1, 1).left);
  const QImage lastBack = pageImage(pdf, 6, dir);
  EXPECT_TRUE(holdsBadge(lastBack, cell(pages, 0, 1, 1), kBack));
  EXPECT_TRUE(isEmpty(lastBack, cell(pages, 1, 0, 1)));

  // Stripe data goes with the fronts only, one buffer per card.
  ASSERT_EQ(passthrough.size(), 6u);
  auto cards = [](std::initializer_list<const char*> list) {
    ByteBuilder b;
    for (const char* name : list) {
      const std::string text = std::string("[ (#1") + name + ") 2 option [ 0 3 option ";
      b.i16(static_cast<int16_t>(text.size())).raw(text);
    }
    return b.bytes();
  };
  EXPECT_EQ(passthrough[0], cards({"R01", "R02", "R03", "R04"}));
  EXPECT_EQ(passthrough[1], "");
  EXPECT_EQ(passthrough[2], cards({"R05", "R06", "R07", "R08"}));
  EXPECT_EQ(passthrough[4], cards({"R09", "R10"}));
  EXPECT_EQ(passthrough[5], "");

  // Backs alone: the run starts on the back side and encodes there.
  ASSERT_EQ(db.table().selectAll(), 1);
  pages.layout().printFronts = 0;
  startRun(pages, 6);
  const std::vector<std::string> backsOnly = print(pages, dir.file("backs.pdf"));
  ASSERT_EQ(pdfPageCount(dir.file("backs.pdf")), 2);
  EXPECT_NE(pdfPageText(dir.file("backs.pdf"), 2).find("B-R06"), std::string::npos);
  ASSERT_EQ(backsOnly.size(), 2u);
  EXPECT_EQ(backsOnly[0], cards({"R01", "R02", "R03", "R04"}));
  EXPECT_EQ(backsOnly[1], cards({"R05", "R06"}));
}

TEST_P(PagePane, HeaderAndFooterLinesCarryPageNumbersAndTheDate) {
  addRecords(7);
  PageRenderer pages(db.descriptor(), db.table(), db.merge());
  pages.layout() = layout(1, 1);
  pages.layout().headerText = "Page # of ^|\\#@";
  pages.layout().footerText = "Footer";
  startRun(pages, 7, 7);

  const std::string pdf = dir.file("header.pdf");
  print(pages, pdf);
  ASSERT_EQ(pdfPageCount(pdf), 7);
  const std::string text = pdfPageText(pdf, 3);
  EXPECT_NE(text.find("Page 3 of 7"), std::string::npos) << text;
  EXPECT_NE(text.find("#" + QDate::currentDate().toString("MM/dd/yy").toStdString()), std::string::npos) << text;
  EXPECT_NE(text.find("Footer"), std::string::npos) << text;
  EXPECT_NE(text.find("R03"), std::string::npos) << text;
}

TEST_P(PagePane, ARunThatRunsOutOfRecordsStopsInsteadOfPrintingBlankSheets) {
  addRecords(5);
  PageRenderer pages(db.descriptor(), db.table(), db.merge());
  pages.layout() = layout(2, 2);
  startRun(pages, 12);  // the selection holds 5: another program deleted rows

  const std::string pdf = dir.file("short.pdf");
  print(pages, pdf);
  EXPECT_EQ(pdfPageCount(pdf), 2);
  EXPECT_NE(pdfPageText(pdf, 2).find("R05"), std::string::npos);
  EXPECT_EQ(pages.state().pageNumber, 1);
}

// The print dialog's preview shows each badge in the cell where the page
// renderer prints it: for the layout examples, the preview drawn at 100
// pixels per inch and pages printed on a 100 dpi display hold the same cells,
// edge for edge, mirrored backs included.
TEST_P(PagePane, ThePreviewsCellsAreThePrintedPagesCells) {
  addRecords(6);
  const PrinterPage paper{250, 250, 11000, 8500, 10500, 8000};
  PrintGeometry g;
  g.currentWidth = g.largestWidth = 338;
  g.currentHeight = g.largestHeight = 213;
  g.compute(paper, true);
  g.layout.leftMargin = 0.3f;
  g.layout.topMargin = 0.5f;
  g.layout.horizontalGap = 0.1f;
  g.layout.verticalGap = 0.2f;
  const DisplayRect area{0, 0, 1112, 900};
  const DisplayRect sheet = PagePreviewPane::pageRect(area, g);
  ASSERT_EQ(PagePreviewPane::scaleOf(sheet, g), 100.0);
  page::DeviceScale dpi100;
  dpi100.x = dpi100.y = [](int32_t fine) { return mulDiv(fine, 100, 1000); };
  dpi100.pixelsPerInchX = dpi100.pixelsPerInchY = 100;

  const struct {
    int32_t rows, columns, firstPosition, selection, arrangement, mirror;
  } cases[] = {
      {2, 3, 4, PrintLayout::kAllSelected, PrintLayout::kFrontsOnly, 0},
      {2, 3, 4, PrintLayout::kCurrentBadge, PrintLayout::kFrontsOnly, 0},
      {2, 3, 1, PrintLayout::kAllSelected, PrintLayout::kBacksOnly, 1},
      {2, 3, 2, PrintLayout::kAllSelected, PrintLayout::kAlternatePages, 1},
      {2, 2, 1, PrintLayout::kAllSelected, PrintLayout::kAlternatePages, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns << " from " << c.firstPosition << " selection "
                                      << c.selection << " arrangement " << c.arrangement << " mirror " << c.mirror);
    g.layout.rows = c.rows;
    g.layout.columns = c.columns;
    g.layout.firstPosition = c.firstPosition;
    g.layout.selection = c.selection;
    g.layout.backArrangement = c.arrangement;
    g.layout.mirrorBacks = c.mirror;
    const bool current = c.selection == PrintLayout::kCurrentBadge;
    const auto plan = planRun(g.layout, current ? -1 : 6);
    ASSERT_TRUE(plan);
    ASSERT_EQ(db.table().gotoRecord(1), 1);

    PageRenderer pages(db.descriptor(), db.table(), db.merge());
    pages.layout() = page::layoutOf(g, paper, dpi100);
    PrintState& s = pages.state();
    s.fetchMode = current ? 0 : 1;
    s.remainingCount = current ? -1 : 6;
    s.positionCounter = s.pageStartPosition = 1;
    s.firstPosition = c.firstPosition;
    s.firstPageCapacity = plan->firstCapacity;
    s.laterPageCapacity = plan->laterCapacity;
    s.printSide = pages.layout().printFronts ? 0 : 1;
    // Each side of the first sheet, as the run prints it and as the preview shows it.
    const bool bothSides = c.arrangement == PrintLayout::kAlternatePages;
    for (int32_t sheetSide = 0; sheetSide < (bothSides ? 2 : 1); ++sheetSide) {
      if (sheetSide == 1) ASSERT_TRUE(pages.morePages());
      const int32_t side = s.printSide;
      MemoryDisplay printed(1050, 800, 100);
      {
        DisplayLock lock(printed);
        pages.printPage(printed);
      }
      const DisplayColor badge = side ? kBack : kFront;
      auto isBadge = [&](int x, int y) { return printed.pixel(x, y).sameRgb(badge); };
      int shown = 0, counted = 0;
      for (const PagePreviewPane::Cell& cell : PagePreviewPane::cells(sheet, g, side)) {
        // From the preview's sheet to the printable area the renderer draws on.
        const int32_t left = cell.rect.left - sheet.left - 25, top = cell.rect.top - sheet.top - 25;
        const int32_t right = left + cell.rect.width() - 1, bottom = top + cell.rect.height() - 1;
        counted += isBadge(left + 40, top + 40);
        if (!cell.printed) {
          EXPECT_FALSE(isBadge(left + 40, top + 40)) << left << "," << top;
          continue;
        }
        ++shown;
        EXPECT_TRUE(isBadge(left, top) && isBadge(right, bottom)) << left << "," << top;
        EXPECT_FALSE(isBadge(left - 1, top) || isBadge(left, top - 1)) << left << "," << top;
        EXPECT_FALSE(isBadge(right + 1, bottom) || isBadge(right, bottom + 1)) << right << "," << bottom;
      }
      EXPECT_EQ(counted, shown) << "side " << side;
      EXPECT_GT(shown, 0) << "side " << side;
    }
  }
}

// A connection lost in the middle of a run (a server restarted under the
// selection): the run connects again and goes on from where it was to its
// end. A run whose records stop coming fails (the print run's tests).
TEST_P(PagePane, ARunGoesOnAfterItsConnectionWasLost) {
  if (!postgres()) GTEST_SKIP() << "a connection to end under the cursor";
  createAndBind();
  // More rows than the driver reads at once (100 a fetch).
  sql("INSERT INTO " + quoted(kTable) + " (" + quoted("Datakey") + "," + quoted("PhotoFile") + "," +
      quoted("Template") + "," + quoted("Changed") + "," + quoted("First Name") +
      ") SELECT g, '', 0, '', 'R' || g FROM generate_series(1, 150) AS g");
  ASSERT_EQ(db.table().selectAll(), 1);
  PageRenderer pages(db.descriptor(), db.table(), db.merge());
  pages.layout() = layout(2, 2);
  startRun(pages, 150);
  MemoryDisplay sheet(8 * kDpi, 11 * kDpi, kDpi);
  DisplayLock lock(sheet);
  pages.printPage(sheet);
  ASSERT_TRUE(pages.morePages());
  sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
      "pg_backend_pid()");
  int printed = 1;
  do {
    pages.printPage(sheet);
    ++printed;
  } while (pages.morePages() && printed < 60);
  EXPECT_FALSE(pages.stoppedByError());
  EXPECT_EQ(printed, 38) << "150 records, 4 a page";
}

// Prints pages of a run, from the first or after the last printed, up to
// `count` of them.
void printPages(PageRenderer& pages, bool fromFirst = true, int count = INT_MAX) {
  MemoryDisplay sheet(8 * kDpi, 11 * kDpi, kDpi);
  DisplayLock lock(sheet);
  if (fromFirst && count-- > 0) pages.printPage(sheet);
  while (count-- > 0 && pages.morePages()) pages.printPage(sheet);
}

TEST_P(PagePane, AfterARunTheChangedFlagsAreClearedAndTheViewRefreshed) {
  // The current record only: a cancelled run keeps its flag.
  addRecords(7, true);
  ASSERT_EQ(db.table().gotoRecord(3), 1);
  {
    PageRenderer pages(db.descriptor(), db.table(), db.merge());
    pages.layout() = layout(1, 1);
    pages.state().fetchMode = 0;
    pages.state().remainingCount = -1;
    printPages(pages);
    endBadgePrinting(pages, false, {});
    EXPECT_EQ(rows(quoted("Changed") + " = 'X'"), 7);
    endBadgePrinting(pages, true, {});
    EXPECT_EQ(rows(quoted("Changed") + " = 'X'"), 6);
    EXPECT_EQ(rows(quoted("Changed") + " = 'X' AND " + quoted("Datakey") + " = 3"), 0);
  }

  // A run over the selection clears every flag, with a progress box above 6.
  for (int count : {6, 7}) {
    SCOPED_TRACE(count);
    db.table().closeTable();
    db.connection().dropTable(kTable, source());
    addRecords(count, true);
    ASSERT_EQ(db.table().gotoRecord(count), 1);
    int refreshed = 0;
    PageRenderer pages(db.descriptor(), db.table(), db.merge());
    pages.layout() = layout(2, 2);
    startRun(pages, count);
    printPages(pages);
    pages.state().savedRecordNumber = 3;
    auto boxes = [&] {
      int n = 0;
      for (const auto& asked : ui.responder.messages()) n += asked.kind == "modeless";
      return n;
    };
    const int boxesBefore = boxes();
    endBadgePrinting(pages, true, [&] { ++refreshed; });
    EXPECT_EQ(rows(quoted("Changed") + " = 'X'"), 0);
    EXPECT_EQ(db.table().currentRecord(), 3);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(boxes() - boxesBefore, count == 7 ? 1 : 0);
  }
}

// A server lost while the flags of a run are cleared: the run's clearing
// stands or falls whole, and the view comes back to its record.
TEST_P(PagePane, ALostServerWhileFlagsAreClearedLeavesThemWhole) {
  if (!postgres()) GTEST_SKIP() << "a connection to end";
  addRecords(7, true);
  PageRenderer pages(db.descriptor(), db.table(), db.merge());
  pages.layout() = layout(2, 2);
  startRun(pages, 7);
  printPages(pages);
  pages.state().savedRecordNumber = 3;
  sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
      "pg_backend_pid()");
  endBadgePrinting(pages, true, {});
  const int64_t left = rows(quoted("Changed") + " = 'X'");
  EXPECT_TRUE(left == 0 || left == 7) << left;
  EXPECT_EQ(db.table().currentRecord(), 3);
}

// A record another workstation changes while the run prints keeps its
// Changed flag, so that its new values are printed by the next run: both
// when it changed after its page was printed and when the run printed the
// current record alone. More records than the PostgreSQL driver fetches at
// once, so that the flags are cleared while its cursor has rows to fetch.
TEST_P(PagePane, ARecordChangedDuringTheRunKeepsItsChangedFlag) {
  addRecords(130, true);
  PageRenderer pages(db.descriptor(), db.table(), db.merge());
  pages.layout() = layout(2, 2);
  startRun(pages, 130);
  printPages(pages, true, 1);
  // Record 2 is on the first page, record 100 on a later one.
  for (int key : {2, 100})
    inOtherProcess(source(), "UPDATE " + quoted(kTable) + " SET " + quoted("LastName") + " = 'Theirs' WHERE " +
                                 quoted("Datakey") + " = " + std::to_string(key));
  printPages(pages, false);
  endBadgePrinting(pages, true, {});
  EXPECT_EQ(rows(quoted("Changed") + " = 'X'"), 1);
  EXPECT_EQ(rows(quoted("Changed") + " = 'X' AND " + quoted("Datakey") + " = 2"), 1);

  ASSERT_EQ(db.table().gotoRecord(5), 1);
  PageRenderer current(db.descriptor(), db.table(), db.merge());
  current.layout() = layout(1, 1);
  current.state().fetchMode = 0;
  current.state().remainingCount = -1;
  ASSERT_EQ(db.table().setChangedFlag(true), 1);
  printPages(current);
  inOtherProcess(source(), "UPDATE " + quoted(kTable) + " SET " + quoted("LastName") + " = 'Theirs' WHERE " +
                               quoted("Datakey") + " = 5");
  endBadgePrinting(current, true, {});
  EXPECT_EQ(rows(quoted("Changed") + " = 'X' AND " + quoted("Datakey") + " = 5"), 1);
}

INSTANTIATE_FOR_BOTH_DRIVERS(PagePane);

}  // namespace
