// The print dialog's page preview on a screen of twice the pixel density
// (this test runs with QT_SCALE_FACTOR=2): it is drawn at the screen's
// pixels, with the paper, its outline and the cells where the plain drawing
// has them, and only the cell numbers drawn finer.
#include "windows/print/PagePreview.h"
#include "windows/print/PrintDialog.h"

#include "platform/framework/Responder.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/print/PrintTestDatabase.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

TEST(HighDensityPreview, ThePageIsDrawnAtTheScreensPixels) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "runs with QT_SCALE_FACTOR=2";
  fw::ScriptedResponder responder;
  PrintTestDatabase data;
  data.db.descriptor().setOwnFile(data.dir.file("Badges.idc"));
  data.db.descriptor().setSelectedDesign(0);
  PrintDialogOptions options;
  options.pdfPrinter.margins[0] = options.pdfPrinter.margins[1] = options.pdfPrinter.margins[2] = 0.25;
  options.pdfPrinter.margins[3] = 0.5;
  PrintDialog dialog(nullptr, data.db.descriptor(), data.db.table(), StreamSize{350, 200}, options);
  dialog.showControls();
  ASSERT_TRUE(dialog.constructed());
  PagePreviewPane* preview = dialog.preview();
  ASSERT_NE(preview, nullptr);
  // Every cell prints, so that no hatch (a pattern of screen pixels) is drawn.
  PrintGeometry& g = dialog.geometry();
  g.layout.selection = PrintLayout::kAllSelected;
  g.layout.backArrangement = PrintLayout::kFrontsOnly;
  g.layout.firstPosition = 1;

  const QImage shown = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int width = preview->width(), height = preview->height();
  ASSERT_EQ(shown.size(), QSize(width, height) * 2);

  MemoryDisplay plain(width, height, 96);
  const DisplayRect area{0, 0, width, height};
  PagePreviewPane::draw(plain, area, g);
  const QImage doubled = plain.image()
                             .scaled(width * 2, height * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .convertToFormat(QImage::Format_RGB32);
  // The numbers stand in the top-left corner of their cells.
  const std::vector<PagePreviewPane::Cell> cells = PagePreviewPane::cells(PagePreviewPane::pageRect(area, g), g, 0);
  ASSERT_FALSE(cells.empty());
  const auto inNumber = [&cells](int x, int y) {
    for (const PagePreviewPane::Cell& cell : cells) {
      const QRect number(2 * cell.rect.left + 2, 2 * cell.rect.top + 2, 60, 32);
      if (number.intersected(QRect(2 * cell.rect.left, 2 * cell.rect.top, 2 * cell.rect.width() - 2,
                                   2 * cell.rect.height() - 2))
              .contains(x, y))
        return true;
    }
    return false;
  };
  int outside = 0, inside = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != doubled.pixel(x, y)) ++(inNumber(x, y) ? inside : outside);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0) << "the numbers are drawn at the screen's pixels, not doubled";
}

}  // namespace
