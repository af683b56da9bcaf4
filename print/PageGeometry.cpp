/*
 * Computes the layout of printed pages and steps a run from page to page, without drawing.
 * layoutOf converts the print dialog's inches to device units once, and cellRect and cropMarks
 * then work on that PageLayout alone. Cell selection and page stepping use the counters in
 * PrintState: cellWithinRun reads them for the current page, and morePages changes them after it.
 * A caller therefore draws the whole page before it calls morePages.
 */
#include "print/PageGeometry.h"

#include <QDate>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Integer division drops the fraction: 600 pixels per inch give 150 and 60, 203 give 50 and 20.
void PageLayout::setCropMarkMeasures(int32_t pixelsPerInchX, int32_t pixelsPerInchY) {
  cropLengthX = pixelsPerInchX / 4;
  cropLengthY = pixelsPerInchY / 4;
  cropOffsetX = pixelsPerInchX / 10;
  cropOffsetY = pixelsPerInchY / 10;
}

namespace page {

namespace {

int32_t thousandths(float inches) { return truncToInt32(double{inches} * 1000.0); }

}  // namespace

PageLayout layoutOf(const PrintGeometry& g, const PrinterPage& page, const DeviceScale& scale) {
  const PrintLayout& l = g.layout;
  auto x = [&scale](int32_t fine) { return scale.x(fine); };
  auto y = [&scale](int32_t fine) { return scale.y(fine); };
  PageLayout out;
  // The printer's page offset is in thousandths of an inch, so it is subtracted before scaling. A
  // margin of 0.5 and an offset of 170 leave 330, which a scale of 600 units per inch turns into
  // 198.
  out.originX = x(thousandths(l.leftMargin) - page.offsetX);
  out.originY = y(thousandths(l.topMargin) - page.offsetY);
  out.horizontalGap = x(thousandths(l.horizontalGap));
  out.verticalGap = y(thousandths(l.verticalGap));
  out.badgeWidth = x(thousandths(g.badgeWidth));
  out.badgeHeight = y(thousandths(g.badgeHeight));
  out.pageWidth = x(thousandths(g.physicalWidth));
  out.pageHeight = y(thousandths(g.physicalHeight));
  out.printOffsetX = x(thousandths(g.offsetX));
  out.printOffsetY = y(thousandths(g.offsetY));
  out.columns = l.columns;
  out.rows = l.rows;
  out.firstPosition = l.firstPosition;
  out.setCropMarkMeasures(scale.pixelsPerInchX, scale.pixelsPerInchY);
  out.cropMarks = l.cropMarks;
  out.firstPositionOnPageOneOnly = l.firstPositionOnPageOneOnly;
  out.magneticEncoding = l.magneticMode == PrintLayout::kEncodeAndPrint || l.magneticMode == PrintLayout::kEncodeOnly;
  out.encodeOnly = l.magneticMode == PrintLayout::kEncodeOnly;
  out.noPrint = l.sidesMode == 322;
  // Alternate pages set both flags, which is how morePages recognises a two-sided run.
  out.printFronts = l.backArrangement == PrintLayout::kFrontsOnly || l.backArrangement == PrintLayout::kAlternatePages;
  out.printBacks = l.backArrangement == PrintLayout::kBacksOnly || l.backArrangement == PrintLayout::kAlternatePages;
  out.mirrorBacks = l.mirrorBacks;
  out.headerY = y(thousandths(g.offsetY) - page.offsetY);
  // The footer block ends at the bottom of the printable area, so its top lies footerHeight above
  // that edge.
  out.footerY = y(thousandths(g.printableHeight + g.offsetY - g.footerHeight) - page.offsetY);
  out.headerText = l.headerText;
  out.footerText = l.footerText;
  out.headerFont = l.headerFont;
  out.footerFont = l.footerFont;
  out.headerColour = l.headerColour;
  out.footerColour = l.footerColour;
  return out;
}

DisplayRect cellRect(const PageLayout& l, int32_t row, int32_t column, int32_t printSide) {
  const int32_t stepX = l.badgeWidth + l.horizontalGap;
  int32_t x = l.originX + column * stepX;
  // Mirrors the cell about the middle of the paper; x counts from the print offset, hence twice
  // that offset. With a page of 1000, an offset of 20, an origin of 30 and a badge of 200, column
  // 0 starts at 30 on the front and at 730 on the back. Both leave 50 to the paper's edge, on
  // opposite sides, so the two faces of a badge meet.
  if (printSide == 1 && l.mirrorBacks)
    x = l.pageWidth - 2 * l.printOffsetX - l.originX - column * stepX - l.badgeWidth;
  const int32_t y = l.originY + row * (l.badgeHeight + l.verticalGap);
  return {x, y, x + l.badgeWidth, y + l.badgeHeight};
}

std::vector<PageLine> cropMarks(const PageLayout& l, int32_t row, int32_t column, int32_t printSide) {
  const int32_t w = l.badgeWidth, h = l.badgeHeight;
  const int32_t lx = l.cropLengthX, ly = l.cropLengthY, ox = l.cropOffsetX, oy = l.cropOffsetY;
  const bool mirrored = printSide == 1 && l.mirrorBacks;
  // In a grid of one column both edge tests hold, and with a single row too the cell gets all
  // eight marks. An inner cell gets none.
  const bool leftEdge = column == (mirrored ? l.columns - 1 : 0);
  const bool rightEdge = column == (mirrored ? 0 : l.columns - 1);
  std::vector<PageLine> lines;
  if (leftEdge) {
    lines.push_back({{-ox, 0}, {-ox - lx, 0}});
    lines.push_back({{-ox, h}, {-ox - lx, h}});
  }
  if (rightEdge) {
    lines.push_back({{w + ox, 0}, {w + ox + lx, 0}});
    lines.push_back({{w + ox, h}, {w + ox + lx, h}});
  }
  if (row == 0) {
    lines.push_back({{0, -oy}, {0, -oy - ly}});
    lines.push_back({{w, -oy}, {w, -oy - ly}});
  }
  if (row == l.rows - 1) {
    lines.push_back({{0, h + oy}, {0, h + oy + ly}});
    lines.push_back({{w, h + oy}, {w, h + oy + ly}});
  }
  return lines;
}

bool cellWithinRun(const PrintState& state, int32_t number) {
  if (number < state.firstPosition) return false;
  // With first position 3 and 2 badges left, cells 3 and 4 pass, and cell 5 would need 3. The
  // absolute value makes the count of -1 one badge, placed at the first position. The 64-bit
  // arithmetic keeps abs and the subtraction from overflowing.
  return std::abs(int64_t{state.remainingCount}) >= int64_t{number} - state.firstPosition + 1;
}

bool cellMeetsBand(const DisplayRect& cell, const DisplayRect& band) {
  // Must come first, because an all-zero band has no area and would overlap nothing.
  if (band == DisplayRect{}) return true;
  // The comparisons are strict, so a cell that only touches the band does not count. A cell across
  // two bands meets both and is drawn in each.
  return std::max(band.left, cell.left) < std::min(band.right, cell.right) &&
         std::max(band.top, cell.top) < std::min(band.bottom, cell.bottom);
}

std::vector<zString> headerFooterLines(const zString& text, int32_t pageNumber, int32_t pageCount,
                                       const zString& dateText) {
  std::vector<zString> lines;
  if (text.empty()) return lines;
  zString line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\':
        // The index moves past the escaped character, so "\#" gives a plain '#'. A lone backslash
        // at the end of the text disappears.
        if (i + 1 < text.size()) line += text[++i];
        break;
      case '#':
        line += std::to_string(pageNumber);
        break;
      case '^':
        line += std::to_string(pageCount);
        break;
      case '@':
        line += dateText;
        break;
      case '|':
        lines.push_back(line);
        line.clear();
        break;
      default:
        line += c;
    }
  }
  // The last line is added even when empty: "A|" gives "A" and an empty line. With page 2 of 5,
  // "Page # of ^" gives "Page 2 of 5".
  lines.push_back(line);
  return lines;
}

zString headerFooterDate() {
  const QDate today = QDate::currentDate();
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", today.month(), today.day(), today.year() % 100);
  return text;
}

bool morePages(const PageLayout& l, PrintState& s) {
  // The back shows the same badges as its front, so neither the count nor the start position moves
  // yet.
  if (s.printSide == 0 && l.printBacks) {
    s.printSide = 1;
    ++s.pageNumber;
    return true;
  }
  if (s.printSide == 1 && l.printFronts) s.printSide = 0;
  const bool bothSides = l.printFronts && l.printBacks;
  // In a two-sided run the first sheet is pages 1 and 2, and the count is reduced after the back,
  // when the page number is 2.
  const bool firstPage = (s.pageNumber == 1 && !bothSides) || (s.pageNumber == 2 && bothSides);
  // The count may fall below zero: 25 badges with capacities of 8 and 10 go to 17, 7 and -3, three
  // sheets in all. A count of -1 ends after its first sheet.
  s.remainingCount -= firstPage ? s.firstPageCapacity : s.laterPageCapacity;
  if (s.remainingCount > 0 && s.magneticResult == 0 && !s.outOfRecords && !s.fetchFailed) {
    ++s.pageNumber;
    if (l.firstPositionOnPageOneOnly) s.firstPosition = 1;
    // The next page begins with the record after the last one taken on this page.
    s.pageStartPosition = s.positionCounter;
    return true;
  }
  s.pageNumber = 1;
  return false;
}

}  // namespace page
