// The print dialog's page geometry without widgets: what fits, centring,
// the default layout, the checks of Close and Print and the pages of a run.
#include "print/PrintRunGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A Letter page whose printer cannot print the outer quarter inch at the
// left, top and right and half an inch at the bottom.
PrinterPage letterPage() {
  PrinterPage p;
  p.offsetX = 250;
  p.offsetY = 250;
  p.physicalWidth = 8500;
  p.physicalHeight = 11000;
  p.printableWidth = 8000;
  p.printableHeight = 10250;
  return p;
}

PrintGeometry withBadge(int32_t width, int32_t height) {
  PrintGeometry g;
  g.currentWidth = width;
  g.currentHeight = height;
  return g;
}

bool wholeThousandths(float inches) {
  const double t = double{inches} * 1000.0;
  return std::fabs(t - std::round(t)) < 1e-3;
}

TEST(PrintGeometry, ResetFillsThePrintableAreaFromItsCorner) {
  const struct {
    int32_t width, height;
    int32_t columns, rows, maxColumns, maxRows, minColumns;
  } cases[] = {
      {350, 200, 2, 5, 2, 5, 1},   // 3.5 x 2 in
      {213, 338, 3, 3, 3, 3, 1},   // a card standing up
      {900, 200, 1, 5, 0, 5, 0},   // wider than the printable width: one column that does not fit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    PrintGeometry g = withBadge(c.width, c.height);
    g.compute(letterPage(), true);
    EXPECT_FLOAT_EQ(g.offsetX, 0.25f);
    EXPECT_FLOAT_EQ(g.printableHeight, 10.25f);
    EXPECT_FLOAT_EQ(g.layout.leftMargin, 0.25f);
    EXPECT_FLOAT_EQ(g.layout.topMargin, 0.25f);
    EXPECT_EQ(g.layout.columns, c.columns);
    EXPECT_EQ(g.layout.rows, c.rows);
    EXPECT_EQ(g.maxColumns, c.maxColumns);
    EXPECT_EQ(g.maxRows, c.maxRows);
    EXPECT_EQ(g.minColumns, c.minColumns);
    EXPECT_EQ(g.layout.firstPosition, 1);
    EXPECT_FALSE(g.notYetInitialised);
  }
}

TEST(PrintGeometry, DefaultLayoutIsTheLargestGridCentredWithWholeThousandthGaps) {
  PrintGeometry g = withBadge(350, 200);
  g.compute(letterPage(), true);
  g.applyDefaultLayout(letterPage());
  EXPECT_EQ(g.layout.rows, 5);
  EXPECT_EQ(g.layout.columns, 2);
  // The bottom edge is the widest unprintable one: the top margin matches it.
  EXPECT_FLOAT_EQ(g.layout.topMargin, 0.5f);
  EXPECT_FLOAT_EQ(g.layout.verticalGap, 0.0f);
  EXPECT_FLOAT_EQ(g.layout.leftMargin, 0.25f);
  EXPECT_FLOAT_EQ(g.layout.horizontalGap, 1.0f);

  PrintGeometry odd = withBadge(260, 130);
  odd.compute(letterPage(), true);
  odd.applyDefaultLayout(letterPage());
  EXPECT_EQ(odd.layout.columns, 3);
  EXPECT_EQ(odd.layout.rows, 7);
  EXPECT_TRUE(wholeThousandths(odd.layout.horizontalGap));
  EXPECT_TRUE(wholeThousandths(odd.layout.verticalGap));
  EXPECT_NEAR(odd.layout.horizontalGap, 0.1, 0.0011);
  // The grid with its gaps stays on the page.
  EXPECT_LE(odd.layout.leftMargin * 2 + 3 * 2.6 + 2 * odd.layout.horizontalGap, 8.5 + 1e-4);
}

TEST(PrintGeometry, CentringReducesColumnsUntilTheGapIsNotNegative) {
  PrintGeometry g = withBadge(350, 200);
  g.compute(letterPage(), true);
  g.layout.columns = 3;
  g.columnsSetByUser = true;
  g.centreHorizontally(letterPage());
  EXPECT_FALSE(g.columnsSetByUser);
  EXPECT_EQ(g.layout.columns, 2);
  EXPECT_GE(g.layout.horizontalGap, 0.0f);

  // One column stands in the middle of the page.
  g.layout.columns = 1;
  g.columnsSetByUser = true;
  g.centreHorizontally(letterPage());
  EXPECT_FLOAT_EQ(g.layout.leftMargin, 2.5f);

  // A header pushes the top margin down by its height.
  PrintGeometry h = withBadge(350, 200);
  h.layout.headerText = "Staff|Page #";
  h.headerLineHeight = 200;
  h.compute(letterPage(), true);
  EXPECT_FLOAT_EQ(h.headerHeight, 0.4f);
  h.centreVertically(letterPage());
  EXPECT_FLOAT_EQ(h.layout.topMargin, 0.65f);
  EXPECT_EQ(h.layout.rows, 4);
}

TEST(PrintGeometry, RowsTypedByTheUserStayAndTheFirstPositionFollowsTheGrid) {
  PrintGeometry g = withBadge(350, 200);
  g.compute(letterPage(), true);
  g.layout.rows = 9;
  g.rowsSetByUser = true;
  g.compute(letterPage(), false);
  EXPECT_EQ(g.layout.rows, 9);  // more than fit, but typed

  g.layout.rows = 2;
  g.layout.columns = 3;
  g.columnsSetByUser = true;
  g.layout.firstPosition = 6;
  g.compute(letterPage(), false);
  EXPECT_EQ(g.layout.firstPosition, 6);
  g.layout.columns = 2;
  g.compute(letterPage(), false);
  EXPECT_EQ(g.layout.firstPosition, 4);
}

TEST(PrintGeometry, HeaderLinesCountUnescapedBars) {
  EXPECT_EQ(headerFooterLineCount(""), 0);
  EXPECT_EQ(headerFooterLineCount("Page # of ^"), 1);
  EXPECT_EQ(headerFooterLineCount("Page # of ^|\\#@"), 2);
  EXPECT_EQ(headerFooterLineCount("a\\|b|c"), 2);
  EXPECT_EQ(truncToInt32(1e300), INT32_MAX);
  EXPECT_EQ(truncToInt32(std::nan("")), 0);
}

// Every check runs in order; a Yes to a question goes on to the next check,
// so a grid without rows or columns never passes.
TEST(PrintGeometry, ValidationRunsEveryCheckAfterAYes) {
  const struct {
    const char* what;
    float left;
    int32_t rows, columns, firstPosition;
    bool answerYes;
    bool passes;
    std::vector<int> asked;  // questions and errors in order
  } cases[] = {
      {"fits", 0.25f, 5, 2, 1, true, true, {}},
      {"left outside, yes", 0.1f, 5, 2, 1, true, true, {25057}},
      {"left outside, no", 0.1f, 5, 2, 1, false, false, {25057}},
      {"yes, then no rows", 0.1f, 0, 2, 1, true, false, {25057, 25028}},
      {"no columns", 0.25f, 5, 0, 1, true, false, {25028}},
      {"too many rows, yes", 0.25f, 9, 2, 1, true, true, {25092}},
      {"yes, then start too large", 0.1f, 5, 2, 11, true, false, {25057, 25190}},
      {"too wide and too high", 0.25f, 9, 3, 1, true, true, {25091, 25092}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PrintGeometry g = withBadge(350, 200);
    g.compute(letterPage(), true);
    g.layout.leftMargin = c.left;
    g.layout.rows = c.rows;
    g.layout.columns = c.columns;
    g.layout.firstPosition = c.firstPosition;
    std::vector<int> asked;
    const bool passed = g.validate([&](int id) { asked.push_back(id); return c.answerYes; },
                                   [&](int id) { asked.push_back(id); });
    EXPECT_EQ(passed, c.passes);
    EXPECT_EQ(asked, c.asked);
  }
}

// A layout made for one page on another: one that no longer fits becomes
// the new page's default layout, one that still fits stays.
TEST(PrintGeometry, AnotherPageFitsOnlyALayoutThatNoLongerFits) {
  PrinterPage cards;  // 4 x 6 inches, a quarter inch unprintable all round
  cards.offsetX = cards.offsetY = 250;
  cards.physicalWidth = 4000;
  cards.physicalHeight = 6000;
  cards.printableWidth = 3500;
  cards.printableHeight = 5500;
  auto questions = [](const PrintGeometry& g) {
    std::vector<int> asked;
    g.validate([&](int id) { asked.push_back(id); return true; }, [&](int id) { asked.push_back(id); });
    return asked;
  };

  PrintGeometry g = withBadge(213, 338);
  g.compute(letterPage(), true);
  g.layout.leftMargin = 1.0f;
  g.layout.rows = 3;
  g.layout.columns = 3;
  g.rowsSetByUser = g.columnsSetByUser = true;
  g.fitToPage(cards);
  EXPECT_EQ(questions(g), std::vector<int>{});
  EXPECT_EQ(g.layout.columns, 1);
  EXPECT_EQ(g.layout.rows, 1);
  EXPECT_FLOAT_EQ(g.layout.leftMargin, (4.0f - 2.13f) / 2);

  PrintGeometry small = withBadge(100, 100);
  small.compute(letterPage(), true);
  small.layout.leftMargin = 0.5f;
  small.layout.rows = small.layout.columns = 2;
  small.rowsSetByUser = small.columnsSetByUser = true;
  small.fitToPage(cards);
  EXPECT_FLOAT_EQ(small.layout.leftMargin, 0.5f);
  EXPECT_EQ(small.layout.rows, 2);
  EXPECT_EQ(small.layout.columns, 2);
}

// Header and footer lines take the printable area's top and bottom: a grid
// they fall on is centred between them again, unless the user typed its rows.
TEST(PrintGeometry, HeaderAndFooterLinesGetTheirRoom) {
  PrintGeometry g = withBadge(350, 200);
  g.compute(letterPage(), true);
  g.applyDefaultLayout(letterPage());
  ASSERT_EQ(g.layout.rows, 5);
  g.layout.headerText = "Staff|Page # of ^";
  g.layout.footerText = "Printed @";
  g.headerLineHeight = g.footerLineHeight = 200;
  g.compute(letterPage(), false);
  EXPECT_TRUE(g.headerOrFooterOverlapsBadges());
  g.rowsSetByUser = true;
  g.makeRoomForHeaderFooter(letterPage());
  EXPECT_EQ(g.layout.rows, 5) << "rows the user typed stay; Print asks";
  std::vector<int> asked;
  EXPECT_FALSE(g.validate([&](int id) { asked.push_back(id); return false; }, [](int) {}));
  EXPECT_EQ(asked, std::vector<int>{25984});

  g.rowsSetByUser = false;
  g.makeRoomForHeaderFooter(letterPage());
  EXPECT_FALSE(g.headerOrFooterOverlapsBadges());
  EXPECT_EQ(g.layout.rows, 4);
  EXPECT_GE(g.layout.topMargin, 0.25f + 0.4f - 0.001f);
}

TEST(PrintGeometry, RunPlansCountPagesFromTheCapacities) {
  const struct {
    int32_t rows, columns, first, pageOneOnly;
    int64_t count;
    int32_t firstCapacity, laterCapacity, pages;
    int32_t arrangement = PrintLayout::kFrontsOnly;
  } cases[] = {
      {2, 2, 3, 1, 10, 2, 4, 3},
      {2, 2, 3, 0, 10, 2, 2, 5},
      {2, 2, 1, 1, 3, 4, 4, 1},
      {2, 2, 3, 1, -1, 2, 4, 1},  // the current badge alone
      // Fronts and backs on alternate pages count both: "Page 6 of 6".
      {2, 2, 3, 1, 10, 2, 4, 6, PrintLayout::kAlternatePages},
      {2, 2, 3, 1, -1, 2, 4, 2, PrintLayout::kAlternatePages},
      {2, 2, 1, 1, 10, 4, 4, 3, PrintLayout::kBacksOnly},
  };
  for (const auto& c : cases) {
    PrintLayout l;
    l.rows = c.rows;
    l.columns = c.columns;
    l.firstPosition = c.first;
    l.firstPositionOnPageOneOnly = c.pageOneOnly;
    l.backArrangement = c.arrangement;
    const auto plan = planRun(l, c.count);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->firstCapacity, c.firstCapacity);
    EXPECT_EQ(plan->laterCapacity, c.laterCapacity);
    EXPECT_EQ(plan->pageCount, c.pages);
  }
  // No usable grid: no run, rather than pages without end.
  PrintLayout none;
  none.rows = 0;
  none.columns = 2;
  EXPECT_FALSE(planRun(none, 10));
  none.rows = 2;
  none.firstPosition = 5;
  EXPECT_FALSE(planRun(none, 10));
}

}  // namespace
