// The page geometry as plain values: cells (mirrored on backs), crop marks
// on the outer edges only, header and footer codes, and the page steps of
// a run.
#include "print/PageGeometry.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// A 3 x 2 grid of 100 x 60 badges with gaps of 10 and 5 on a page 1000 wide.
PageLayout grid() {
  PageLayout l;
  l.originX = 40;
  l.originY = 30;
  l.badgeWidth = 100;
  l.badgeHeight = 60;
  l.horizontalGap = 10;
  l.verticalGap = 5;
  l.pageWidth = 1000;
  l.pageHeight = 1400;
  l.printOffsetX = 20;
  l.columns = 3;
  l.rows = 2;
  l.firstPosition = 1;
  l.setCropMarkMeasures(100, 100);
  return l;
}

}  // namespace

TEST(PageGeometry, CellsStepByBadgeAndGapAndBacksMirrorAcrossThePage) {
  const PageLayout l = grid();
  EXPECT_EQ(page::cellRect(l, 0, 0, 0), (DisplayRect{40, 30, 140, 90}));
  EXPECT_EQ(page::cellRect(l, 1, 2, 0), (DisplayRect{260, 95, 360, 155}));
  // Without mirroring a back page has the front's places.
  EXPECT_EQ(page::cellRect(l, 1, 2, 1), page::cellRect(l, 1, 2, 0));

  PageLayout mirrored = l;
  mirrored.mirrorBacks = 1;
  // 1000 - 2 x 20 - 40 - 0 - 100: column 0 stands at the right edge.
  EXPECT_EQ(page::cellRect(mirrored, 0, 0, 1), (DisplayRect{820, 30, 920, 90}));
  EXPECT_EQ(page::cellRect(mirrored, 0, 2, 1), (DisplayRect{600, 30, 700, 90}));
  EXPECT_EQ(page::cellRect(mirrored, 0, 0, 0), page::cellRect(l, 0, 0, 0));
}

TEST(PageGeometry, CropMarksStandOnlyOnTheOuterEdgesOfTheGrid) {
  const PageLayout l = grid();
  ASSERT_EQ(l.cropLengthX, 25);
  ASSERT_EQ(l.cropOffsetX, 10);
  // Top-left cell: a left pair and a top pair, 10 away from the badge, 25 long.
  EXPECT_EQ(page::cropMarks(l, 0, 0, 0), (std::vector<PageLine>{{{-10, 0}, {-35, 0}},
                                                             {{-10, 60}, {-35, 60}},
                                                             {{0, -10}, {0, -35}},
                                                             {{100, -10}, {100, -35}}}));
  // The middle column touches the top and bottom edges only (2 rows).
  EXPECT_EQ(page::cropMarks(l, 1, 1, 0), (std::vector<PageLine>{{{0, 70}, {0, 95}}, {{100, 70}, {100, 95}}}));

  // Over the whole grid no mark ever lies between two badges.
  for (int i = 0; i < l.rows; ++i)
    for (int j = 0; j < l.columns; ++j) {
      const DisplayRect cell = page::cellRect(l, i, j, 0);
      for (const PageLine& line : page::cropMarks(l, i, j, 0)) {
        const int x = cell.left + line.to.x, y = cell.top + line.to.y;
        const bool outside = x < 40 || x > 360 || y < 30 || y > 155;
        EXPECT_TRUE(outside) << "cell " << i << "," << j << " mark ends at " << x << "," << y;
      }
    }

  // Mirrored backs: column 0 stands at the right, and the marks still stand
  // outside the grid, not in the gaps between its columns.
  PageLayout mirrored = l;
  mirrored.mirrorBacks = 1;
  DisplayRect grid = page::cellRect(mirrored, 0, 0, 1);
  for (int i = 0; i < l.rows; ++i)
    for (int j = 0; j < l.columns; ++j) {
      const DisplayRect cell = page::cellRect(mirrored, i, j, 1);
      grid = {std::min(grid.left, cell.left), std::min(grid.top, cell.top), std::max(grid.right, cell.right),
              std::max(grid.bottom, cell.bottom)};
    }
  int marks = 0;
  for (int i = 0; i < l.rows; ++i)
    for (int j = 0; j < l.columns; ++j) {
      const DisplayRect cell = page::cellRect(mirrored, i, j, 1);
      for (const PageLine& line : page::cropMarks(mirrored, i, j, 1)) {
        ++marks;
        const int x = cell.left + line.to.x, y = cell.top + line.to.y;
        const bool outside = x < grid.left || x > grid.right || y < grid.top || y > grid.bottom;
        EXPECT_TRUE(outside) << "back cell " << i << "," << j << " mark ends at " << x << "," << y;
      }
    }
  EXPECT_EQ(marks, 2 * 2 * (l.rows + l.columns));
}

TEST(PageGeometry, HeaderAndFooterCodes) {
  const struct {
    zString text;
    std::vector<zString> lines;
  } cases[] = {
      {"Page # of ^|\\#@", {"Page 3 of 7", "#12/24/26"}},
      {"", {}},
      {"|", {"", ""}},
      {"100\\% \\|\\\\", {"100% |\\"}},
      {"ends in a backslash\\", {"ends in a backslash"}},
  };
  for (const auto& c : cases) EXPECT_EQ(page::headerFooterLines(c.text, 3, 7, "12/24/26"), c.lines) << c.text;

  const zString date = page::headerFooterDate();
  ASSERT_EQ(date.size(), 8u);
  EXPECT_EQ(date[2], '/');
  EXPECT_EQ(date[5], '/');
}

TEST(PageGeometry, CellsTakeBadgesFromTheFirstPositionWhileTheCountLasts) {
  PrintState s;
  s.firstPosition = 4;
  s.remainingCount = 2;
  std::set<int> taken;
  for (int n = 1; n <= 8; ++n)
    if (page::cellWithinRun(s, n)) taken.insert(n);
  EXPECT_EQ(taken, (std::set<int>{4, 5}));
  s.remainingCount = -1;  // the current record only
  EXPECT_TRUE(page::cellWithinRun(s, 4));
  EXPECT_FALSE(page::cellWithinRun(s, 5));

  const DisplayRect cell{100, 100, 200, 160};
  EXPECT_TRUE(page::cellMeetsBand(cell, {}));
  EXPECT_TRUE(page::cellMeetsBand(cell, {0, 150, 1000, 300}));
  EXPECT_FALSE(page::cellMeetsBand(cell, {0, 160, 1000, 300}));  // bottom edge is outside
  EXPECT_FALSE(page::cellMeetsBand(cell, {200, 0, 300, 1000}));
}

namespace {

// (page number, side) of every page a run prints.
std::vector<std::pair<int, int>> pagesOfRun(const PageLayout& l, PrintState s) {
  std::vector<std::pair<int, int>> pages;
  do pages.emplace_back(s.pageNumber, s.printSide);
  while (page::morePages(l, s) && pages.size() < 50);
  EXPECT_EQ(s.pageNumber, 1);
  return pages;
}

}  // namespace

TEST(PageGeometry, RunsStepThroughFrontsAndBacks) {
  PageLayout l = grid();
  PrintState s;
  s.fetchMode = 1;
  s.remainingCount = 10;
  s.firstPageCapacity = s.laterPageCapacity = 4;

  l.printFronts = 1;
  using Pages = std::vector<std::pair<int, int>>;
  EXPECT_EQ(pagesOfRun(l, s), (Pages{{1, 0}, {2, 0}, {3, 0}}));
  l.printBacks = 1;  // arrangement 125: front, back, front, back ...
  EXPECT_EQ(pagesOfRun(l, s), (Pages{{1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 0}, {6, 1}}));
  l.printFronts = 0;  // backs only start on the back side
  s.printSide = 1;
  EXPECT_EQ(pagesOfRun(l, s), (Pages{{1, 1}, {2, 1}, {3, 1}}));

  // A first position on page 1 only: later pages start at cell 1 and hold more.
  l = grid();
  l.printFronts = 1;
  l.firstPositionOnPageOneOnly = 1;
  s = {};
  s.fetchMode = 1;
  s.remainingCount = 5;
  s.firstPosition = 4;
  s.firstPageCapacity = 3;
  s.laterPageCapacity = 6;
  s.positionCounter = 4;
  ASSERT_TRUE(page::morePages(l, s));
  EXPECT_EQ(s.firstPosition, 1);
  EXPECT_EQ(s.pageStartPosition, 4);
  EXPECT_EQ(s.remainingCount, 2);
  EXPECT_FALSE(page::morePages(l, s));
}

TEST(PageGeometry, ARunEndsWhenRecordsRunOutOrEncodingFails) {
  PageLayout l = grid();
  l.printFronts = 1;
  PrintState s;
  s.fetchMode = 1;
  s.remainingCount = 20;
  s.firstPageCapacity = s.laterPageCapacity = 6;

  PrintState outOfRecords = s;
  outOfRecords.outOfRecords = true;
  EXPECT_FALSE(page::morePages(l, outOfRecords));
  EXPECT_EQ(outOfRecords.pageNumber, 1);

  PrintState failed = s;
  failed.magneticResult = 1;
  EXPECT_FALSE(page::morePages(l, failed));

  // The back of a page whose records ran out still prints.
  l.printBacks = 1;
  outOfRecords = s;
  outOfRecords.outOfRecords = true;
  EXPECT_TRUE(page::morePages(l, outOfRecords));
  EXPECT_EQ(outOfRecords.printSide, 1);
  EXPECT_FALSE(page::morePages(l, outOfRecords));
}
