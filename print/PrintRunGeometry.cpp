/*
 * Works out, in inches, how badges sit on a printer's page and how many pages a run takes. compute
 * converts the printer's thousandths, measures badge, header and footer, and cuts the grid to what
 * fits. The centring methods run it before they move margins and gaps, because they read its
 * results, and again afterwards to bring the grid and first position into line. Counts marked as
 * set by the user are left alone by compute and come up as questions in validate. planRun stands
 * apart and needs just the finished layout.
 */
#include "print/PrintRunGeometry.h"

#include "resources/Ids.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using ids::str::kLeftMarginOutside, ids::str::kTopMarginOutside, ids::str::kNoRowsOrColumns,
    ids::str::kNotFitHorizontally, ids::str::kNotFitVertically, ids::str::kStartTooLarge,
    ids::str::kHeaderFooterOverlap;

// Lengths closer than this (inches) count as equal: the gaps are cut to
// whole thousandths and floats carry less.
constexpr double kTolerance = 0.0005;

// How many badges of `size` with `gap` between them fit from `start` to
// `end`, at least 1.
int32_t fitting(float end, float start, float size, float gap) {
  // n badges have n - 1 gaps between them, so adding one gap to the room lets a plain division
  // count them. From 0.25 to 8.25 with size 3.5 and gap 0.5: (8 + 0.5) / 4 = 2.125, so 2 fit.
  const double step = double{size} + gap;
  // An unmeasured badge without a gap makes the step 0; the test is written so that NaN ends here
  // too.
  if (!(step > 0)) return 1;
  return std::max(1, truncToInt32((double{end} - start + gap) / step));
}

// Cuts instead of rounding, since a gap rounded up would widen the grid once for every gap in it.
float toWholeThousandths(float inches) { return static_cast<float>(std::trunc(double{inches} * 1000.0) / 1000.0); }

}  // namespace

int32_t headerFooterLineCount(const zString& text) {
  if (text.empty()) return 0;
  int32_t lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Skips the escaped character, so "A|B\|C" has 2 lines. A backslash at the very end just ends
    // the loop.
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '|')
      ++lines;
  }
  return lines;
}

int32_t truncToInt32(double value) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  if (t >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (t <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

void PrintGeometry::compute(const PrinterPage& page, bool reset) {
  offsetX = static_cast<float>(page.offsetX * 0.001);
  offsetY = static_cast<float>(page.offsetY * 0.001);
  printableWidth = static_cast<float>(page.printableWidth * 0.001);
  printableHeight = static_cast<float>(page.printableHeight * 0.001);
  physicalWidth = static_cast<float>(page.physicalWidth * 0.001);
  physicalHeight = static_cast<float>(page.physicalHeight * 0.001);

  // A selection can mix designs, so its cells take the largest size; the current badge alone takes
  // its own.
  const bool current = layout.selection == PrintLayout::kCurrentBadge;
  badgeWidth = static_cast<float>(0.01 * (current ? currentWidth : largestWidth));
  badgeHeight = static_cast<float>(0.01 * (current ? currentHeight : largestHeight));

  if (reset) {
    layout.leftMargin = offsetX;
    layout.topMargin = offsetY;
    layout.horizontalGap = layout.verticalGap = 0;
    notYetInitialised = rowsSetByUser = columnsSetByUser = false;
  }

  headerHeight = static_cast<float>(headerFooterLineCount(layout.headerText) * headerLineHeight * 0.001);
  footerHeight = static_cast<float>(headerFooterLineCount(layout.footerText) * footerLineHeight * 0.001);

  // These limits ignore margins and gaps, unlike the fit below, which starts at the margin. A
  // badge size of 0 gives a limit of 0 instead of a division by zero.
  maxColumns = badgeWidth > 0 ? truncToInt32(double{printableWidth} / badgeWidth) : 0;
  maxRows = badgeHeight > 0 ? truncToInt32(double{printableHeight} / badgeHeight) : 0;
  minColumns = maxColumns == 0 ? 0 : 1;
  minRows = maxRows == 0 ? 0 : 1;

  const int32_t columnsFit = fitting(offsetX + printableWidth, layout.leftMargin, badgeWidth, layout.horizontalGap);
  const int32_t rowsFit = fitting(offsetY + printableHeight, layout.topMargin, badgeHeight, layout.verticalGap);
  // A count too large is cut and a count of 0 is filled in, but a typed one stays as it is unless
  // reset has cleared its flag above.
  if (layout.rows > rowsFit && !rowsSetByUser) layout.rows = rowsFit;
  if (layout.columns > columnsFit && !columnsSetByUser) layout.columns = columnsFit;
  if (reset || (layout.rows == 0 && !rowsSetByUser)) layout.rows = rowsFit;
  if (reset || (layout.columns == 0 && !columnsSetByUser)) layout.columns = columnsFit;
  if (reset || layout.firstPosition == 0) {
    layout.firstPosition = 1;
    layout.firstPositionOnPageOneOnly = 1;
  }
  const int64_t cells = int64_t{layout.rows} * layout.columns;
  // With 2 rows of 3, a first position of 8 becomes 6. A grid without cells makes it 0, which the
  // test above turns back into 1 on the next call.
  if (cells < layout.firstPosition) layout.firstPosition = static_cast<int32_t>(std::max<int64_t>(cells, 0));
}

void PrintGeometry::centreHorizontally(const PrinterPage& page) {
  columnsSetByUser = false;
  compute(page, false);
  // Centring needs equal margins on both sides, so the wider of the two unprintable edges counts
  // for both.
  layout.leftMargin = std::max({layout.leftMargin, offsetX, physicalWidth - printableWidth - offsetX});
  if (layout.columns == 0) layout.columns = 1;
  if (layout.columns == 1) {
    layout.leftMargin = static_cast<float>((double{physicalWidth} - badgeWidth) * 0.5);
  } else {
    // Spreads the width left between the margins over the gaps. On an 8.5 inch page with margins
    // of 0.25, two badges of 3.5 leave a gap of 1. One column has no gap, and the 0 returned for
    // it also ends the loop below.
    auto gap = [&] {
      if (layout.columns <= 1) return 0.0;
      return (double{physicalWidth} - 2.0 * layout.leftMargin - static_cast<double>(layout.columns) * badgeWidth) /
             (layout.columns - 1);
    };
    double g = gap();
    // compute let the grid run to the right printable edge, but here the right margin is as wide
    // as the left, so a column may have to go. Three badges of 3.5 in 8 inches give -1.25, two
    // give 1.
    while (g < 0) {
      --layout.columns;
      g = gap();
    }
    layout.horizontalGap = toWholeThousandths(static_cast<float>(g));
  }
  compute(page, false);
}

void PrintGeometry::centreVertically(const PrinterPage& page) {
  rowsSetByUser = false;
  compute(page, false);
  // The header adds to the top edge and the footer to the bottom one, and the larger sum serves
  // both ends. With edges of 0.25 and a header of 0.5, the margin is at least 0.75.
  layout.topMargin = std::max({layout.topMargin, headerHeight + offsetY,
                               physicalHeight - printableHeight - offsetY + footerHeight});
  if (layout.rows == 0) layout.rows = 1;
  if (layout.rows == 1) {
    layout.topMargin = static_cast<float>((double{physicalHeight} - badgeHeight) * 0.5);
  } else {
    auto gap = [&] {
      if (layout.rows <= 1) return 0.0;
      return (double{physicalHeight} - 2.0 * layout.topMargin - static_cast<double>(layout.rows) * badgeHeight) /
             (layout.rows - 1);
    };
    double g = gap();
    while (g < 0) {
      --layout.rows;
      g = gap();
    }
    layout.verticalGap = toWholeThousandths(static_cast<float>(g));
  }
  compute(page, false);
}

void PrintGeometry::applyDefaultLayout(const PrinterPage& page) {
  layout.horizontalGap = layout.verticalGap = 0;
  rowsSetByUser = columnsSetByUser = false;
  layout.topMargin = std::max({layout.topMargin, offsetY, physicalHeight - printableHeight - offsetY});
  layout.leftMargin = std::max({layout.leftMargin, offsetX, physicalWidth - printableWidth - offsetX});
  // Stands for "as many as fit": the first compute in centreVertically cuts both counts down,
  // which it does because the user flags were cleared above.
  layout.rows = layout.columns = std::numeric_limits<int32_t>::max();
  centreVertically(page);
  centreHorizontally(page);
}

void PrintGeometry::fitToPage(const PrinterPage& page) {
  // Brings in the new page's sizes and already cuts a grid the user did not type. What can still
  // fail is chiefly a margin, a typed count or a badge larger than the page.
  compute(page, false);
  const bool fits = layout.leftMargin >= offsetX && layout.topMargin >= offsetY && layout.columns > 0 &&
                    layout.rows > 0 && fitsHorizontally() && fitsVertically();
  if (fits) return;
  // The default layout of the new page, as a first dialog makes it.
  layout.leftMargin = offsetX;
  // applyDefaultLayout keeps a margin that is wider than the edges, so the old page's margins must
  // go first.
  layout.topMargin = offsetY;
  applyDefaultLayout(page);
  compute(page, false);
}

bool PrintGeometry::headerOrFooterOverlapsBadges() const {
  if (layout.rows <= 0 || layout.columns <= 0) return false;
  const double top = layout.topMargin;
  // The last row has no gap below it. Three rows of 2 with gaps of 0.5 from 0.75 end at 7.75.
  const double bottom = top + (double{badgeHeight} + layout.verticalGap) * layout.rows - layout.verticalGap;
  const bool header = headerHeight > 0 && top < double{offsetY} + headerHeight - kTolerance;
  const bool footer =
      footerHeight > 0 && bottom > double{offsetY} + printableHeight - footerHeight + kTolerance;
  return header || footer;
}

void PrintGeometry::makeRoomForHeaderFooter(const PrinterPage& page) {
  // The test reads the heights stored by compute, so compute must have run since the text changed.
  if (rowsSetByUser || !headerOrFooterOverlapsBadges()) return;
  centreVertically(page);
}

bool PrintGeometry::fitsHorizontally() const {
  const double hg = layout.horizontalGap;
  // The same sum as in fitting, solved for the grid's right edge: two badges of 3.5 with a gap of
  // 0.5 from 0.25 end at 7.75.
  return double{printableWidth} + offsetX >= (badgeWidth + hg) * layout.columns + layout.leftMargin - hg;
}

bool PrintGeometry::fitsVertically() const {
  const double vg = layout.verticalGap;
  return double{printableHeight} + offsetY >= (badgeHeight + vg) * layout.rows + layout.topMargin - vg;
}

bool PrintGeometry::validate(const std::function<bool(int)>& question,
                             const std::function<void(int)>& error) const {
  if (layout.leftMargin < offsetX && !question(kLeftMarginOutside)) return false;
  if (layout.topMargin < offsetY && !question(kTopMarginOutside)) return false;
  if (layout.columns <= 0 || layout.rows <= 0) {
    error(kNoRowsOrColumns);
    return false;
  }
  if (!fitsHorizontally() && !question(kNotFitHorizontally)) return false;
  if (!fitsVertically() && !question(kNotFitVertically)) return false;
  // The header and footer print at the printable area's top and bottom.
  if (headerOrFooterOverlapsBadges() && !question(kHeaderFooterOverlap)) return false;
  // Not a question, because planRun has no plan for a start beyond the last cell.
  if (int64_t{layout.rows} * layout.columns < layout.firstPosition) {
    error(kStartTooLarge);
    return false;
  }
  return true;
}

std::optional<RunPlan> planRun(const PrintLayout& layout, int64_t count) {
  const int64_t cells = int64_t{layout.rows} * layout.columns;
  // Six cells starting at position 3 leave 4 on the first page. Later pages hold 6, or 4 again
  // when the start applies to every page.
  const int64_t first = cells - layout.firstPosition + 1;
  const int64_t later = layout.firstPositionOnPageOneOnly ? cells : first;
  if (layout.rows <= 0 || layout.columns <= 0 || layout.firstPosition < 1 || first <= 0 || later <= 0 ||
      cells > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  RunPlan plan;
  plan.firstCapacity = static_cast<int32_t>(first);
  plan.laterCapacity = static_cast<int32_t>(later);
  // Counts of -1 and 0 also come here and take one page.
  if (count <= first) {
    plan.pageCount = 1;
  } else {
    // Rounds the later pages up: 17 badges with 4 on the first page and 6 on later ones give 1 +
    // (13 + 5) / 6 = 4.
    const int64_t pages = 1 + (count - first + later - 1) / later;
    plan.pageCount = static_cast<int32_t>(std::min<int64_t>(pages, std::numeric_limits<int32_t>::max()));
  }
  // Fronts and backs on alternate pages: every sheet prints two pages, and
  // the page count of headers and footers counts pages as the page number does.
  if (layout.backArrangement == PrintLayout::kAlternatePages)
    plan.pageCount = static_cast<int32_t>(std::min<int64_t>(int64_t{plan.pageCount} * 2, std::numeric_limits<int32_t>::max()));
  return plan;
}
