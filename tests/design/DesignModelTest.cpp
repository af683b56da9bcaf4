/*
 * Checks the design model in memory: first the geometry of a single rectangle, then a card that
 * holds a list of them. The tests build rectangles with rect() and hand them to a Card through
 * addRectangle; from then on the list order decides what lies on top and what comes next. A
 * rectangle carries a side, and showBack picks the side that point queries and walks look at,
 * while the bounding box takes in both. A hit test records the divider it found, so dividerRange
 * and dividerLine have to follow a hitTest that found one.
 */
#include "design/Card.h"
#include "tests/platform/framework/display/GuiTestApp.h"

#include <gtest/gtest.h>

namespace {

// The pointer comes from new, so the caller must pass it to Card::addRectangle, which takes it
// over. Side 0 is the front, 1 the back.
DataRectangle* rect(int32_t kind, int32_t l, int32_t t, int32_t r, int32_t b, int32_t side = 0) {
  auto* d = new DataRectangle(kind, StreamPoint{l, t}, StreamPoint{r, b}, 0, 10);
  d->side = side;
  return d;
}

// Fills the slots from 0 up and touches no count: callers set columnCount or rowCount themselves.
void setItems(IntArray& array, std::initializer_list<int32_t> values) {
  uint32_t i = 0;
  for (int32_t v : values) array[i++] = v;
}

}  // namespace

TEST(HitTest, AnswersCornersEdgesDividersInsideAndOutsideInOrder) {
  cRect r(10, 10, 110, 60);
  // Offsets count from the left edge, so 0, 40 and 70 put dividers at x = 10, 50 and 80. The row
  // offset 20 lies at y = 30 in the same way.
  setItems(r.columns, {0, 40, 70});
  r.columnCount = 3;
  setItems(r.rows, {20, 0});
  r.rowCount = 1;  // the second slot is not in use
  struct Case { StreamPoint p; int code; };
  const Case cases[] = {
      {{10, 10}, kHitTopLeft},     {{12, 12}, kHitTopLeft},     {{10, 60}, kHitBottomLeft},
      {{110, 10}, kHitTopRight},   {{108, 62}, kHitBottomRight}, {{60, 9}, kHitTopEdge},
      {{8, 30}, kHitLeftEdge},     {{112, 30}, kHitRightEdge},  {{60, 61}, kHitBottomEdge},
      {{60, 70}, kHitOutside},     {{113, 30}, kHitOutside},    {{50, 45}, kHitColumnDivider},
      {{82, 45}, kHitColumnDivider}, {{30, 30}, kHitRowDivider}, {{30, 50}, kHitInside},
      // A divider at offset 0 lies on the left edge: the edge wins.
      {{10, 40}, kHitLeftEdge},
      // Where a column and a row divider cross, the column comes first.
      {{50, 30}, kHitColumnDivider},
  };
  // The reach of 2 includes its limit: x = 112 still hits the right edge at 110, x = 113 is
  // outside.
  for (const Case& k : cases) EXPECT_EQ(r.hitTest(k.p, 2), k.code) << k.p.x << "," << k.p.y;

  // Corners within reach of each other: the order 7, 5, 1, 3 decides.
  cRect tiny(0, 0, 3, 3);
  // The nearest corner is (3, 3), 1 away in each direction, yet (0, 0) at 2 wins: distance plays
  // no part.
  EXPECT_EQ(tiny.hitTest({2, 2}, 2), kHitTopLeft);  // near all four
  EXPECT_EQ(tiny.hitTest({1, 3}, 2), kHitBottomLeft);  // near both bottom corners
  EXPECT_EQ(tiny.hitTest({5, 1}, 2), kHitTopRight);
  EXPECT_EQ(tiny.hitTest({1, 5}, 2), kHitBottomLeft);
  EXPECT_EQ(tiny.hitTest({5, 5}, 2), kHitBottomRight);
}

TEST(HitTest, DividersGiveTheirDragRangeAndLine) {
  cRect r(10, 10, 110, 60);
  setItems(r.columns, {20, 50, 80});
  r.columnCount = 3;
  setItems(r.rows, {25});
  r.rowCount = 1;
  cRect range;
  StreamPoint a, b;
  // The hit records the divider that the two calls below read. The columns stand at x = 30, 60 and
  // 90, so the middle one may move between its neighbours, 30 to 90, over the full height.
  ASSERT_EQ(r.hitTest({60, 30}, 1), kHitColumnDivider);
  ASSERT_EQ(r.dividerRange(range), 1);
  EXPECT_EQ((std::array{range.left, range.top, range.right, range.bottom}), (std::array{30, 10, 90, 60}));
  ASSERT_EQ(r.dividerLine(a, b), 1);
  EXPECT_EQ(a, (StreamPoint{60, 10}));
  EXPECT_EQ(b, (StreamPoint{60, 60}));
  ASSERT_EQ(r.hitTest({90, 30}, 1), kHitColumnDivider);
  r.dividerRange(range);
  EXPECT_EQ(range.right, 110);  // the last divider reaches the right edge
  ASSERT_EQ(r.hitTest({40, 35}, 1), kHitRowDivider);
  r.dividerRange(range);
  EXPECT_EQ((std::array{range.left, range.top, range.right, range.bottom}), (std::array{10, 10, 110, 60}));
  r.dividerLine(a, b);
  EXPECT_EQ(a, (StreamPoint{10, 35}));
  EXPECT_EQ(b, (StreamPoint{110, 35}));
  r.rowCount = 0;  // the recorded divider is no longer in use
  EXPECT_EQ(r.dividerRange(range), 0);
  EXPECT_EQ(r.dividerLine(a, b), 0);

  // Only a shape of divider lines answers the divider codes.
  DataRectangle text(kKindText, StreamPoint{10, 10}, StreamPoint{110, 60}, 0, 10);
  setItems(text.columns, {50});
  text.columnCount = 1;
  EXPECT_EQ(text.hitTest({60, 30}, 1), kHitInside);
  text.kind = kKindShape;
  text.shape = 8;
  EXPECT_EQ(text.hitTest({60, 30}, 1), kHitColumnDivider);
}

TEST(Geometry, KeepInsideAndCornerSize) {
  const cRect bound(0, 0, 200, 100);
  // A coordinate outside the bound is set to the bound's own side: left -80 becomes 0 and right
  // -20 becomes 200, so the result spans the full width instead of keeping its width of 60.
  cRect left(-80, 10, -20, 50);
  left.keepInside(bound);
  EXPECT_EQ((std::array{left.left, left.top, left.right, left.bottom}), (std::array{0, 10, 200, 50}));
  cRect low(20, 90, 60, 150);
  low.keepInside(bound);
  EXPECT_EQ((std::array{low.left, low.top, low.right, low.bottom}), (std::array{20, 90, 60, 100}));
  // A percentage of the longer side, cut to a whole number, gives both width and height: 10 % of
  // 300 is 30, and 7 % of 199 is 13.93, so 13.
  EXPECT_EQ(cRect(0, 0, 300, 100).cornerSize(10), (StreamSize{30, 30}));
  EXPECT_EQ(cRect(0, 0, 300, 100).cornerSize(0), (StreamSize{0, 0}));
  EXPECT_EQ(cRect(0, 0, 55, 199).cornerSize(7), (StreamSize{13, 13}));
}

TEST(CardModel, CardTypesHaveTheirSizesAndNames) {
  struct Case { int32_t type; StreamSize size; const char* name; };
  const Case cases[] = {{0, {213, 338}, "Vertical Credit Card"},      {1, {338, 213}, "Horizontal Credit Card"},
                        {2, {233, 325}, "Vertical IBM Card"},         {3, {325, 233}, "Horizontal IBM Card"},
                        {4, {175, 275}, "All Photo Vertical"},        {5, {275, 175}, "Horizontal All Photo Card"},
                        {6, {338, 213}, "User Size Badge"},           {7, {263, 388}, "Vertical CR100 Card"},
                        {8, {388, 263}, "Horizontal CR100 Card"}};
  for (const Case& k : cases) {
    Card card(k.type);
    EXPECT_EQ(card.size(), k.size) << k.type;
    EXPECT_EQ(card.cardTypeName(), k.name);
    ASSERT_NE(card.front, nullptr);
    ASSERT_NE(card.back, nullptr);
    EXPECT_EQ((std::array{card.front->left, card.front->top, card.front->right, card.front->bottom}),
              (std::array{0, 0, k.size.width, k.size.height}));
    EXPECT_EQ(card.front->kind, kKindBackground);
    EXPECT_EQ(card.front->backgroundColour, (DisplayColor{255, 255, 255, 0}));
    EXPECT_EQ(card.back->backgroundColour, (DisplayColor{255, 255, 255, 255}));
    EXPECT_EQ(card.front->side, 0);
    EXPECT_EQ(card.back->side, 1);
  }
  Card odd;
  odd.cardType = 9;
  EXPECT_EQ(odd.cardTypeName(), "");
  BarcodeData fresh;
  EXPECT_EQ(fresh.noChecksumText, "No Checksum");
  EXPECT_EQ(fresh.checksumText, "Checksum");

  // The custom size dialog decides the size of a new user-size badge.
  Card custom(kUserSizeBadge, [](StreamSize& s) {
    s = {300, 150};
    return true;
  });
  EXPECT_EQ(custom.size(), (StreamSize{300, 150}));
  // The front is laid out after the callback has set the size, so it gets 300 and not the default
  // 338.
  EXPECT_EQ(custom.front->right, 300);
}

TEST(CardModel, CopiesAreDeepAndAssigningToItselfKeepsEverything) {
  Card card(kUserSizeBadge);
  card.sizes[kUserSizeBadge] = {400, 250};
  card.addRectangle(rect(kKindText, 0, 0, 10, 10));
  card.addRectangle(rect(kKindBarcode, 5, 5, 50, 20));
  card.rectangles[0]->font = std::make_unique<myFontSpec>("Arial", 0, 120, nullptr);
  card.showBack = 1;
  {
    // The copy dies at the end of this block; the font check after it would read freed memory if
    // both cards shared one font.
    Card copy(card);
    EXPECT_EQ(copy.size(), (StreamSize{400, 250}));
    ASSERT_EQ(copy.rectangles.size(), 2u);
    EXPECT_EQ(copy.rectangles[0]->kind, kKindText);
    EXPECT_EQ(copy.rectangles[1]->kind, kKindBarcode);
    EXPECT_NE(copy.rectangles[0], card.rectangles[0]);
    EXPECT_NE(copy.rectangles[0]->font.get(), card.rectangles[0]->font.get());
    EXPECT_EQ(*copy.rectangles[0]->font, *card.rectangles[0]->font);
    // Data loaded for the original is not the copy's.
    EXPECT_NE(copy.rectangles[1]->identity(), card.rectangles[1]->identity());
    EXPECT_EQ(copy.showBack, 1);
  }
  EXPECT_EQ(card.rectangles[0]->font->pointSize, 120);

  // With source and target the same object, an assign that emptied its list before copying would
  // have nothing left to copy. The same holds for the font in r.assign(r) below.
  Card& same = card;
  card.assign(same);
  ASSERT_EQ(card.rectangles.size(), 2u);
  EXPECT_EQ(card.rectangles[1]->right, 50);
  DataRectangle& r = *card.rectangles[0];
  r.assign(r);
  ASSERT_NE(r.font, nullptr);
  EXPECT_EQ(r.font->pointSize, 120);

  Card other(kVerticalCreditCard);
  other = card;
  EXPECT_EQ(other.cardType, kUserSizeBadge);
  EXPECT_EQ(other.rectangles.size(), 2u);
}

TEST(CardModel, PointQueriesSeeOnlyTheShownSideAndTheTopmostRectangle) {
  Card card(kHorizontalCreditCard);
  DataRectangle* bottom = rect(kKindBitmap, 0, 0, 100, 100);
  // Overlaps bottom in the square from 50 to 100, where the list order decides. backSide covers
  // every point asked below but is on the hidden side, so {160, 160} finds nothing.
  DataRectangle* top = rect(kKindText, 50, 50, 150, 150);
  DataRectangle* backSide = rect(kKindText, 0, 0, 200, 200, 1);
  card.addRectangle(bottom);
  card.addRectangle(top);
  card.addRectangle(backSide);
  struct Case { StreamPoint p; int textOnly; DataRectangle* expected; };
  const Case cases[] = {{{60, 60}, 0, top},   {{10, 10}, 0, bottom},  {{100, 100}, 0, top},
                        {{10, 10}, 1, nullptr}, {{160, 160}, 0, nullptr}, {{150, 150}, 0, top}};
  // The right and bottom edges count as inside, as {150, 150} shows. With textOnly set, {10, 10}
  // passes over the bitmap.
  for (const Case& k : cases) EXPECT_EQ(card.rectangleAt(k.p, k.textOnly), k.expected) << k.p.x;
  card.sendToBack(top);
  EXPECT_EQ(card.rectangleAt({60, 60}, 0), bottom);
  card.bringToTop(top);
  EXPECT_EQ(card.rectangleAt({60, 60}, 0), top);
  int code = -2;
  EXPECT_EQ(card.hitRectangle({151, 100}, code, 2), top);
  EXPECT_EQ(code, kHitRightEdge);
  EXPECT_EQ(card.hitRectangle({180, 180}, code, 2), nullptr);
  card.showBack = 1;
  EXPECT_EQ(card.rectangleAt({60, 60}, 0), backSide);
  card.removeRectangle(backSide);
  EXPECT_EQ(card.rectangleAt({60, 60}, 0), nullptr);
  DataRectangle stranger;
  card.removeRectangle(&stranger);  // not listed: nothing happens
  EXPECT_EQ(card.rectangles.size(), 2u);
}

TEST(CardModel, NextRectangleWalksTheShownSideAndWraps) {
  Card card(kHorizontalCreditCard);
  DataRectangle* a = rect(kKindText, 0, 0, 1, 1);
  DataRectangle* b = rect(kKindText, 0, 0, 1, 1, 1);
  DataRectangle* c = rect(kKindText, 0, 0, 1, 1);
  DataRectangle* d = rect(kKindText, 0, 0, 1, 1);
  for (DataRectangle* r : {a, b, c, d}) card.addRectangle(r);
  DataRectangle stranger;
  struct Case { const DataRectangle* current; int forward; DataRectangle* expected; };
  // A null current starts at the first shown rectangle. b is on the hidden side but in the list,
  // so the walk goes on from its place to c; the stranger and the card's own front are not listed
  // and give null.
  const Case cases[] = {{nullptr, 1, a}, {a, 1, c}, {c, 1, d}, {d, 1, a}, {a, 0, d},
                        {d, 0, c},       {b, 1, c}, {&stranger, 1, nullptr}, {card.front, 1, nullptr}};
  for (const Case& k : cases) EXPECT_EQ(card.nextRectangle(k.current, k.forward), k.expected);
  card.showBack = 1;
  EXPECT_EQ(card.nextRectangle(b, 1), b);  // the only one wraps to itself
  Card empty(kHorizontalCreditCard);
  EXPECT_EQ(empty.nextRectangle(nullptr, 1), nullptr);
}

TEST(CardModel, ListOperations) {
  Card card(kHorizontalCreditCard);
  // Starts at 1 so that the zeros below show that an empty list still writes the box.
  cRect box(1, 1, 1, 1);
  card.boundingBox(box);
  EXPECT_EQ((std::array{box.left, box.top, box.right, box.bottom}), (std::array{0, 0, 0, 0}));
  DataRectangle* photo = rect(kKindPhoto, 10, 20, 30, 40);
  photo->photoKey = 7;
  DataRectangle* code = rect(kKindBarcode, -5, 30, 60, 35, 1);
  code->mergeText = "x";
  card.addRectangle(photo);
  card.addRectangle(code);
  card.boundingBox(box);
  // Both sides count: left -5 and right 60 come from the bar code on the back, top 20 and bottom
  // 40 from the photo on the front.
  EXPECT_EQ((std::array{box.left, box.top, box.right, box.bottom}), (std::array{-5, 20, 60, 40}));
  card.offsetRectangles(5, -5);
  EXPECT_EQ(code->left, 0);
  EXPECT_EQ(photo->top, 15);
  EXPECT_EQ(card.findRectangleOfKind(kKindBarcode), code);
  EXPECT_EQ(card.findPhotoRectangle(7), photo);
  EXPECT_EQ(card.usesPhotoKey(8), 0);
  EXPECT_EQ(card.clearMergeTexts(), 1);
  EXPECT_EQ(code->mergeText, "");
  EXPECT_EQ(card.clearMergeTexts(), 1);  // kinds 0 and 1 always answer 1
  card.clearPhotoKeys();
  EXPECT_EQ(card.usesPhotoKey(7), 0);
}
