// The Badge Printing dialog driven through its controls on the PDF file
// printer with known unprintable edges: the default layout, the checks of
// Print and Close, the first-position list, copies, the default layout file,
// the page information and the preview.
#include "windows/print/PagePreview.h"
#include "windows/print/PrintDialog.h"

#include "foundation/Measure.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Responder.h"
#include "print/LayoutFile.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/print/PrintTestDatabase.h"

#include <QComboBox>

#include <fstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr int kLeftMargin = 101, kRows = 105, kColumns = 109, kFirstPosition = 116;
constexpr int kCentreHorizontally = 121, kCopies = 512, kPrinterName = 505;

class PrintDialogTest : public ::testing::Test {
 protected:
  PrintDialogTest() {
    // Letter with a quarter inch unprintable at the left, top and right and
    // half an inch at the bottom, at a resolution that holds them exactly.
    options.pdfPrinter.margins[0] = options.pdfPrinter.margins[1] = options.pdfPrinter.margins[2] = 0.25;
    options.pdfPrinter.margins[3] = 0.5;
    options.pdfPrinter.dpi = 200;
    data.db.descriptor().setOwnFile(data.dir.file("Badges.idc"));
    {
      DescriptorOptions options = data.db.descriptor().options();
      options.randomId = 77;
      data.db.descriptor().setOptions(options);
    }
    data.db.descriptor().setSelectedDesign(0);
  }
  ~PrintDialogTest() override { setMetricFlag(0); }

  std::unique_ptr<PrintDialog> open() {
    auto d = std::make_unique<PrintDialog>(nullptr, data.db.descriptor(), data.db.table(), StreamSize{350, 200}, options);
    d->showControls();
    return d;
  }
  static zString text(fw::Dialog* page, int id) { return fw::controlText(page, id); }
  std::vector<int> askedIds() const {
    std::vector<int> ids;
    for (const auto& m : responder.messages()) ids.push_back(m.headerId);
    return ids;
  }

  PrintTestDatabase data;
  PrintDialogOptions options;
  fw::ScriptedResponder responder;
};

TEST_F(PrintDialogTest, WithoutADefaultLayoutTheLargestGridIsCentred) {
  auto d = open();
  ASSERT_TRUE(d->constructed());
  EXPECT_EQ(d->printer().deviceName(), kPdfPrinterName);
  EXPECT_EQ(text(d->page(0), kPrinterName), kPdfPrinterName);
  const PrinterPage page = d->printerPage();
  EXPECT_EQ(page.offsetX, 250);
  EXPECT_EQ(page.offsetY, 250);
  EXPECT_EQ(page.physicalWidth, 8500);
  EXPECT_EQ(page.printableHeight, 10250);
  EXPECT_EQ(d->layout().rows, 5);
  EXPECT_EQ(d->layout().columns, 2);
  EXPECT_FLOAT_EQ(d->layout().topMargin, 0.5f);
  EXPECT_FLOAT_EQ(d->layout().horizontalGap, 1.0f);
  EXPECT_EQ(text(d->page(1), kRows), "5");
  EXPECT_EQ(text(d->page(1), kLeftMargin), "0.250");
  // The page information.
  const std::pair<int, const char*> shown[] = {{500, "0.250"}, {503, " 5"}, {505, " 2"},  {511, " 1"},
                                               {506, "8.000"}, {509, "11.000"}, {502, "3.500"}};
  for (auto [id, expected] : shown) EXPECT_EQ(text(d->page(2), id), expected) << id;
  setMetricFlag(1);
  d->computeGeometry(false);
  EXPECT_EQ(text(d->page(2), 500), "6.35");

  // Two header lines of 12-point Arial measured on the printer: about a
  // third of an inch, which centring keeps clear of the badges.
  fw::setControlText(d->page(0), 130, "Staff|Page # of ^");
  EXPECT_NEAR(d->geometry().headerHeight, 2 * 12 * 1.15 / 72, 0.08);
  fw::pressButton(d->page(1), 122);
  EXPECT_GE(d->layout().topMargin, d->geometry().headerHeight + 0.25f);
}

TEST_F(PrintDialogTest, NoRowsNeverPassEvenAfterAYesToAMarginQuestion) {
  auto d = open();
  fw::setControlText(d->page(1), kLeftMargin, "0.1");
  fw::setControlText(d->page(1), kRows, "0");
  responder.press(IDYES);
  fw::pressButton(d.get(), PrintDialog::kPrint);
  EXPECT_EQ(askedIds(), (std::vector<int>{25057, 25028}));
  EXPECT_FALSE(d->accepted());
  EXPECT_FALSE(d->hasEnded());
  EXPECT_EQ(text(d->page(1), kRows), "0");  // the values stay as typed

  // More rows than fit stay as typed; the question lets them pass.
  fw::setControlText(d->page(1), kLeftMargin, "0.25");
  fw::setControlText(d->page(1), kRows, "9");
  EXPECT_EQ(d->layout().rows, 9);
  responder.press(IDYES);
  fw::pressButton(d.get(), PrintDialog::kPrint);
  EXPECT_EQ(askedIds().back(), 25092);
  EXPECT_TRUE(d->accepted());
  EXPECT_TRUE(fs::exists(layoutfile::defaultLayoutPath(data.db.descriptor(), true)));
}

// Header and footer lines print at the printable area's top and bottom: a
// grid they would fall on is centred again between them, and one whose
// place the user typed is questioned before it prints.
TEST_F(PrintDialogTest, HeaderAndFooterLinesStayClearOfTheBadges) {
  auto d = open();
  ASSERT_EQ(d->layout().rows, 5);
  ASSERT_FLOAT_EQ(d->layout().topMargin, 0.5f);
  const PrintGeometry& g = d->geometry();
  auto gridBottom = [&] {
    return d->layout().topMargin + d->layout().rows * (g.badgeHeight + d->layout().verticalGap) -
           d->layout().verticalGap;
  };
  fw::setControlText(d->page(0), 130, "Staff|Page # of ^");
  ASSERT_GT(g.headerHeight, 0.25f);
  EXPECT_GE(d->layout().topMargin, g.offsetY + g.headerHeight - 0.001f);
  EXPECT_EQ(d->layout().rows, 4);
  EXPECT_EQ(text(d->page(1), kRows), "4");
  EXPECT_EQ(text(d->page(0), 130), "Staff|Page # of ^");

  fw::setControlText(d->page(0), 131, "Printed @|Marquellinor");
  ASSERT_GT(g.footerHeight, 0.25f);
  EXPECT_LE(gridBottom(), g.offsetY + g.printableHeight - g.footerHeight + 0.001f);
  EXPECT_GE(d->layout().topMargin, g.offsetY + g.headerHeight - 0.001f);
  EXPECT_FALSE(d->geometry().headerOrFooterOverlapsBadges());

  // A top margin typed into the header's lines is asked about.
  fw::setControlText(d->page(1), 102, "0.3");
  responder.press(IDNO);
  fw::pressButton(d.get(), PrintDialog::kPrint);
  EXPECT_EQ(askedIds(), (std::vector<int>{25984}));
  EXPECT_FALSE(d->hasEnded());
  responder.press(IDYES);
  fw::pressButton(d.get(), PrintDialog::kPrint);
  EXPECT_TRUE(d->accepted());
}

// Another page (here the same printer turned) takes a layout that no longer
// fits to the new page's default; one that still fits stays as it is.
TEST_F(PrintDialogTest, ATurnedPageFitsTheLayoutToIt) {
  auto d = open();
  fw::setControlText(d->page(1), kRows, "5");
  fw::setControlText(d->page(1), kColumns, "2");
  fw::pressButton(d->page(0), 533);  // landscape: 5 rows of 2 inches exceed 8.5
  EXPECT_EQ(d->printerPage().physicalWidth, 11000);
  EXPECT_EQ(d->layout().rows, 3);
  EXPECT_EQ(d->layout().columns, 3);
  EXPECT_EQ(text(d->page(1), kRows), "3");

  fw::setControlText(d->page(1), kRows, "2");
  fw::setControlText(d->page(1), kColumns, "1");
  const float left = d->layout().leftMargin, top = d->layout().topMargin;
  fw::pressButton(d->page(0), 532);  // portrait: two rows of one still fit
  EXPECT_EQ(d->layout().rows, 2);
  EXPECT_EQ(d->layout().columns, 1);
  EXPECT_FLOAT_EQ(d->layout().leftMargin, left);
  EXPECT_FLOAT_EQ(d->layout().topMargin, top);
  fw::pressButton(d.get(), PrintDialog::kPrint);
  EXPECT_TRUE(d->accepted());
  EXPECT_TRUE(responder.messages().empty());
}

TEST_F(PrintDialogTest, FirstPositionFollowsTheGridAndCopiesAreAtLeastOne) {
  options.pdfPrinter.pageWidthInches = 11;  // room for three columns
  options.pdfPrinter.pageHeightInches = 8.5;
  auto d = open();
  fw::setControlText(d->page(1), kRows, "2");
  fw::setControlText(d->page(1), kColumns, "3");
  fw::selectRows(d->page(1), kFirstPosition, {5});
  EXPECT_EQ(d->layout().firstPosition, 6);
  fw::setControlText(d->page(1), kColumns, "2");
  EXPECT_EQ(d->layout().firstPosition, 4);
  auto* list = d->page(1)->controlAs<QComboBox>(kFirstPosition);
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->currentText(), "4");

  fw::setControlText(d->page(0), kCopies, "0");
  EXPECT_EQ(text(d->page(0), kCopies), "1");
  EXPECT_EQ(d->layout().copies, 1u);
}

TEST_F(PrintDialogTest, CloseKeepsTheLayoutForTheNextDialogAndCancelDoesNot) {
  {
    auto d = open();
    fw::setControlText(d->page(1), kRows, "3");
    fw::pressButton(d.get(), PrintDialog::kCancel);
  }
  EXPECT_FALSE(fs::exists(layoutfile::defaultLayoutPath(data.db.descriptor(), true)));
  {
    auto d = open();
    fw::setControlText(d->page(1), kRows, "3");
    fw::setControlText(d->page(1), kColumns, "1");
    fw::pressButton(d->page(1), kCentreHorizontally);
    EXPECT_FLOAT_EQ(d->layout().leftMargin, 2.5f);
    fw::pressButton(d.get(), PrintDialog::kClose);
    EXPECT_TRUE(d->hasEnded());
    EXPECT_FALSE(d->accepted());
  }
  auto again = open();
  EXPECT_EQ(again->layout().rows, 3);
  EXPECT_EQ(again->layout().columns, 1);
  EXPECT_FLOAT_EQ(again->layout().leftMargin, 2.5f);
  EXPECT_TRUE(responder.messages().empty());
}

// A default layout file that cannot be read is reported once, and the
// dialog opens with the largest centred grid instead.
TEST_F(PrintDialogTest, AnUnreadableDefaultLayoutIsReportedAndReplaced) {
  const std::string path = layoutfile::defaultLayoutPath(data.db.descriptor(), true);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "not a layout";
  responder.press(IDOK);
  auto d = open();
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].headerId, 25055);
  EXPECT_EQ(responder.messages()[0].messageId, 25102);
  EXPECT_EQ(responder.messages()[0].helpId, 10026);
  EXPECT_EQ(d->layout().rows, 5);
  EXPECT_EQ(d->layout().columns, 2);
}

// The preview of a 2 x 3 grid with the first badge in cell 4: printed cells
// are green, the others light green under a grey hatch.
TEST_F(PrintDialogTest, PreviewShowsWhichCellsPrint) {
  PrintGeometry g;
  g.currentWidth = g.largestWidth = 250;
  g.currentHeight = g.largestHeight = 300;
  PrinterPage page{250, 250, 8500, 11000, 8000, 10250};
  g.compute(page, true);
  g.layout.rows = 2;
  g.layout.columns = 3;
  g.layout.firstPosition = 4;
  const DisplayRect area{0, 0, 300, 380};
  const DisplayRect paper = PagePreviewPane::pageRect(area, g);
  const double scale = paper.width() / 8.5;
  auto cellCentre = [&](int row, int column, bool mirrored) {
    const double left = 0.25 + column * 2.5;
    const double x = mirrored ? paper.right - (left + 2.5) * scale : paper.left + left * scale;
    return DisplayPoint{static_cast<int32_t>(x + 1.25 * scale),
                        static_cast<int32_t>(paper.top + (0.25 + row * 3.0 + 1.5) * scale)};
  };
  auto isGreen = [](DisplayColor c) { return c.red == 0 && c.green == 255 && c.blue == 0; };
  auto isLight = [](DisplayColor c) { return c.green == 255 && c.red > 150; };
  const struct {
    int32_t selection, arrangement, mirror;
    std::vector<bool> printed;  // cells 1-6
    bool mirrored;
  } cases[] = {
      {PrintLayout::kAllSelected, PrintLayout::kFrontsOnly, 0, {false, false, false, true, true, true}, false},
      {PrintLayout::kCurrentBadge, PrintLayout::kFrontsOnly, 0, {false, false, false, true, false, false}, false},
      {PrintLayout::kCurrentBadge, PrintLayout::kBacksOnly, 1, {false, false, false, true, false, false}, true},
  };
  for (const auto& c : cases) {
    g.layout.selection = c.selection;
    g.layout.backArrangement = c.arrangement;
    g.layout.mirrorBacks = c.mirror;
    MemoryDisplay image(area.right, area.bottom, 96);
    PagePreviewPane::draw(image, area, g);
    for (int n = 0; n < 6; ++n) {
      const DisplayPoint p = cellCentre(n / 3, n % 3, c.mirrored);
      const DisplayColor pixel = image.pixel(p.x, p.y);
      EXPECT_TRUE(c.printed[n] ? isGreen(pixel) : (isLight(pixel) || pixel.red == 192))
          << "cell " << n + 1 << " arrangement " << c.arrangement;
    }
  }
  // Fronts and backs on a page wider than high: one above the other.
  PrintGeometry wide = g;
  wide.physicalWidth = 11;
  wide.physicalHeight = 8.5;
  wide.layout.backArrangement = PrintLayout::kAlternatePages;
  MemoryDisplay image(area.right, area.bottom, 96);
  PagePreviewPane::draw(image, area, wide);
  const DisplayRect upper = PagePreviewPane::pageRect({0, 0, 300, 190}, wide);
  const DisplayRect lower = PagePreviewPane::pageRect({0, 191, 300, 380}, wide);
  EXPECT_LT(upper.bottom, lower.top);
  EXPECT_EQ(image.pixel(upper.left + 1, upper.top + 1).red, 255);  // white paper
  EXPECT_EQ(image.pixel(lower.left + 1, lower.top + 1).red, 255);
}

}  // namespace
