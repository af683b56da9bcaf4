/*
 * Draws a scaled picture of one page, or of a front and a back page, from the dialog's print
 * geometry. pageRect fits the paper into the area, scaleOf derives the pixels per inch from the
 * result, and cells runs the print run's own layout functions at that scale, so the picture
 * follows the rules of the printed page. draw decides which sides to show and where. Nothing is
 * kept between paints: the geometry is read anew each time, so a call of update() is enough to
 * show a change.
 */
#include "windows/print/PagePreview.h"

#include "print/PageGeometry.h"
#include "print/PrintRunGeometry.h"
#include "windows/print/PrintDialog.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr DisplayColor kBackground{255, 255, 160, 0}, kBlack{0, 0, 0, 0}, kWhite{255, 255, 255, 0};
constexpr DisplayColor kShadow{64, 64, 64, 0}, kGreen{0, 255, 0, 0}, kLightGreen{176, 255, 176, 0};
constexpr DisplayColor kHatch{192, 192, 192, 0};

DisplayColor toDisplay(const RgbColor& c) { return {c.red, c.green, c.blue, 0}; }

void drawPage(zDisplay& d, const DisplayRect& area, const PrintGeometry& g, int32_t side) {
  const PrintLayout& l = g.layout;
  const DisplayRect page = PagePreviewPane::pageRect(area, g);
  const int32_t width = page.width(), height = page.height();
  // The rectangle is empty when the area is too small or the paper has no size; the scale must not
  // be computed then, as it divides by the paper size.
  if (width <= 0 || height <= 0) return;
  const double scale = PagePreviewPane::scaleOf(page, g);
  // Rounds inches to the nearest pixel: at 40 pixels per inch, 0.28 inch is 11.2, plus 0.5 is
  // 11.7, cut to 11.
  auto px = [scale](double inches) { return truncToInt32(inches * scale + 0.5); };

  // Later shapes cover earlier ones. The shadow lies 4 pixels right and down, so only its right
  // and bottom strips stay visible under the paper.
  d.setPen(PenStyle::Null);
  d.setBrush(BrushStyle::Solid, kShadow);
  d.rectangle({page.left + 4, page.top + 4, page.right + 4, page.bottom + 4});
  d.setPen(PenStyle::Solid, kBlack);
  d.setBrush(BrushStyle::Solid, kWhite);
  d.rectangle(page);

  const int32_t printLeft = page.left + px(g.offsetX), printTop = page.top + px(g.offsetY);
  const int32_t printRight = printLeft + px(g.printableWidth), printBottom = printTop + px(g.printableHeight);
  d.setBrush(BrushStyle::Hollow);
  // A dash-dot outline: dots along the edges every few pixels.
  for (int32_t x = printLeft; x < printRight; x += 4) {
    d.fillRect({x, printTop, x + 2, printTop + 1}, kBlack);
    d.fillRect({x, printBottom - 1, x + 2, printBottom}, kBlack);
  }
  for (int32_t y = printTop; y < printBottom; y += 4) {
    d.fillRect({printLeft, y, printLeft + 1, y + 2}, kBlack);
    d.fillRect({printRight - 1, y, printRight, y + 2}, kBlack);
  }
  // The header band grows down from the top of the printable area and the footer band up from its
  // bottom. A height that rounds to 0 pixels draws no band.
  if (const int32_t h = px(g.headerHeight); h > 0) {
    d.setBrush(BrushStyle::Solid, toDisplay(l.headerColour));
    d.rectangle({printLeft, printTop, printRight, printTop + h});
  }
  if (const int32_t h = px(g.footerHeight); h > 0) {
    d.setBrush(BrushStyle::Solid, toDisplay(l.footerColour));
    d.rectangle({printLeft, printBottom - h, printRight, printBottom});
  }

  d.setTransparentBackground(true);
  LogFont caption;
  // A negative height asks for a character height instead of a cell height, as in the platform's
  // LOGFONT. The numbers grow with the page but stay at 8 pixels or more: at 40 pixels per inch,
  // 0.12 inch would be just 5.
  caption.height = -std::max(8, px(0.12));
  caption.weight = 400;
  std::snprintf(caption.faceName, sizeof caption.faceName, "%s", "Arial");
  auto font = d.createFont(caption);
  const DisplayFont* previous = d.selectFont(font.get());
  // Counts printed cells only, so with a first position of 3 the third cell is numbered 1.
  int running = 0;
  for (const PagePreviewPane::Cell& cell : PagePreviewPane::cells(page, g, side)) {
    const DisplayRect& r = cell.rect;
    d.setPen(PenStyle::Solid, kBlack);
    if (cell.printed) {
      d.setBrush(BrushStyle::Solid, kGreen);
      d.rectangle(r);
      d.textOut(r.left + 3, r.top, std::to_string(++running));
    } else {
      d.setBrush(BrushStyle::Solid, kLightGreen);
      d.rectangle(r);
      // The hatch goes over the light green fill in a second pass, without a pen so that the
      // outline is not drawn twice.
      d.setPen(PenStyle::Null);
      d.setBrush(BrushStyle::DiagonalCross, kHatch);
      d.rectangle(r);
    }
  }
  // The earlier font must be selected again before the caption font is destroyed at the end of
  // this function.
  d.selectFont(previous);
}

}  // namespace

PagePreviewPane::PagePreviewPane(QWidget* panel, const PrintDialog& dialog) : QWidget(panel), dialog_(dialog) {
  // The size is taken from the panel once, here, and is at least 1 pixel even for a panel of 10
  // pixels or less.
  setGeometry(5, 5, std::max(1, panel->width() - 10), std::max(1, panel->height() - 10));
  show();
}

PagePreviewPane::~PagePreviewPane() = default;

// Uses the longer side, where a rounded pixel matters least: a page of 8.5 by 11 inches drawn 440
// pixels high gives 40 pixels per inch. Callers rule out an empty page first.
double PagePreviewPane::scaleOf(const DisplayRect& page, const PrintGeometry& g) {
  return page.width() > page.height() ? page.width() / double{g.physicalWidth}
                                      : page.height() / double{g.physicalHeight};
}

std::vector<PagePreviewPane::Cell> PagePreviewPane::cells(const DisplayRect& page, const PrintGeometry& g,
                                                          int32_t side) {
  std::vector<Cell> cells;
  if (page.width() <= 0 || page.height() <= 0) return cells;
  // The page as the print run lays it out, in the preview's pixels.
  const double scale = scaleOf(page, g);
  page::DeviceScale pixels;
  // The layout counts in thousandths of an inch: at 40 pixels per inch, 250 becomes 10 pixels. The
  // resolution below has to be a whole number, while lengths use the exact scale.
  pixels.x = pixels.y = [scale](int32_t fine) { return truncToInt32(fine * 0.001 * scale + 0.5); };
  pixels.pixelsPerInchX = pixels.pixelsPerInchY = truncToInt32(scale + 0.5);
  PrinterPage printer;
  printer.offsetX = truncToInt32(g.offsetX * 1000.0 + 0.5);
  printer.offsetY = truncToInt32(g.offsetY * 1000.0 + 0.5);
  const PageLayout l = page::layoutOf(g, printer, pixels);
  // Every cell from the first position takes a badge when all selected
  // badges print; the first position alone when the current one does.
  PrintState run;
  run.firstPosition = g.layout.firstPosition;
  // A count of -1 stands for the current badge alone. Otherwise the count is that of all cells, 8
  // for 4 rows of 2, which fills the page from whatever first position is set.
  run.remainingCount = g.layout.selection == PrintLayout::kCurrentBadge ? -1 : std::max(l.rows * l.columns, 0);
  // Limits the drawing work when a very large number is typed. The cell numbers below still count
  // with the full number of columns.
  const int32_t rows = std::min(l.rows, 100), columns = std::min(l.columns, 100);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      const DisplayRect r = page::cellRect(l, i, j, side);
      const int32_t x = page.left + l.printOffsetX + r.left, y = page.top + l.printOffsetY + r.top;
      // Cells are numbered from 1, row by row: with 3 columns, the first cell of the second row is
      // 4.
      cells.push_back({{x, y, x + r.width(), y + r.height()}, page::cellWithinRun(run, i * l.columns + j + 1)});
    }
  return cells;
}

DisplayRect PagePreviewPane::pageRect(const DisplayRect& area, const PrintGeometry& g) {
  const int32_t spaceWidth = area.width() - 12, spaceHeight = area.height() - 12;
  // The negated comparisons also turn away a paper size that is not a number.
  if (spaceWidth <= 0 || spaceHeight <= 0 || !(g.physicalWidth > 0) || !(g.physicalHeight > 0)) return {};
  const float aspect = g.physicalWidth / g.physicalHeight;
  int32_t width, height;
  // The side that runs out first decides. For 8.5 by 11 inch paper in a space of 200 by 100, the
  // ratio 2 exceeds 0.77, so the height is 100 and the width 77.
  if (static_cast<float>(spaceWidth) / spaceHeight > aspect) {
    height = spaceHeight;
    width = truncToInt32(height * double{aspect});
  } else {
    width = spaceWidth;
    height = truncToInt32(width / double{aspect});
  }
  // The 2 pixels shift the page up and left to balance its shadow: a page 100 wide in an area of
  // 112 has 5 pixels on its left and 7 on its right.
  const int32_t left = area.left + (area.width() - width - 2) / 2;
  const int32_t top = area.top + (area.height() - height - 2) / 2;
  return {left, top, left + width, top + height};
}

void PagePreviewPane::draw(zDisplay& d, const DisplayRect& r, const PrintGeometry& g) {
  DisplayLock lock(d);
  DisplayStateScope keep(d);
  d.fillRect(r, kBackground);
  switch (g.layout.backArrangement) {
    case PrintLayout::kBacksOnly:
      drawPage(d, r, g, 1);
      break;
    case PrintLayout::kAlternatePages:
      // Pages wider than high are stacked and others stand side by side, which leaves each of the
      // two more room.
      if (g.physicalWidth > g.physicalHeight) {
        drawPage(d, {r.left, r.top, r.right, r.bottom / 2}, g, 0);
        drawPage(d, {r.left, (r.bottom - r.top) / 2 + 1, r.right, r.bottom}, g, 1);
      } else {
        drawPage(d, {r.left, r.top, r.right / 2, r.bottom}, g, 0);
        drawPage(d, {(r.right - r.left) / 2 + 1, r.top, r.right, r.bottom}, g, 1);
      }
      break;
    default:
      drawPage(d, r, g, 0);
  }
}

void PagePreviewPane::paintEvent(QPaintEvent*) {
  // At the screen's own pixels, so that the preview is as crisp as the
  // dialog around it on a high-density screen.
  MemoryDisplay image(width(), height(), 96, {255, 255, 255, 0}, devicePixelRatioF());
  // The dialog's geometry() is its print geometry here, not the widget rectangle that QWidget
  // offers under that name.
  draw(image, {0, 0, width(), height()}, dialog_.geometry());
  QPainter painter(this);
  painter.drawImage(0, 0, image.image());
}
