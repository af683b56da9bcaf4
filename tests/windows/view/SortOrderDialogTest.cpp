/*
 * Checks how the choice of sort fields is numbered, shown and stored. The first two tests drive a
 * SortOrderModel directly: load entries, choose an order number, compare the result. The others
 * set up a descriptor and table through the fixture, build the dialog on them, work its controls
 * as a user would, and compare the stored sortEntries or the ORDER BY text. The descriptor is
 * changed before a dialog is built on it, and applySortKeys writes the choice back.
 */
#include "windows/view/SortOrderDialog.h"

#include "database/dbData.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>

#include <string>
#include <vector>

namespace {

using Orders = std::vector<int32_t>;

Orders ordersOf(const SortOrderModel& model) {
  Orders orders;
  for (std::size_t i = 0; i < model.size(); ++i) orders.push_back(model.order(i));
  return orders;
}

// Items A, B, C, ... are field numbers 0, 1, 2, ...
SortOrderModel modelWith(const Orders& orders, int32_t offered) {
  // The field list is the identity, so an item's index is also its field number. The second loop
  // turns the order of each item into the entry at each position: orders {2, 3, 1} give entries
  // {3, 1, 2}, the third field first. No order may exceed the number of items, since entries has
  // one slot for each.
  std::vector<int32_t> fields(orders.size());
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = static_cast<int32_t>(i);
  SortOrderModel model(fields, offered);
  std::vector<int32_t> entries(orders.size(), 0);
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (orders[i] > 0) entries[static_cast<std::size_t>(orders[i] - 1)] = static_cast<int32_t>(i) + 1;
  model.load(entries);
  return model;
}

TEST(SortOrderModel, ChoosingAnOrderNumberRenumbersTheOthers) {
  // Adding D at 2 moves B to 3 and would move C to 4, past the three offered, so C gets 0. Asking
  // for 5 with two numbers in use is cut to the next free one, 3, so no gap arises.
  const struct {
    const char* what;
    Orders before;
    int32_t offered;
    std::size_t item;
    int32_t chosen;
    Orders after;
  } cases[] = {
      {"C moved up to 1", {1, 2, 3}, 3, 2, 1, {2, 3, 1}},
      {"A moved down to 3", {1, 2, 3}, 3, 0, 3, {3, 1, 2}},
      {"A removed", {1, 2, 3}, 3, 0, 0, {0, 1, 2}},
      {"D added at 2 with three offered: C drops out", {1, 2, 3, 0}, 3, 3, 2, {1, 3, 0, 2}},
      {"5 with only 1 and 2 in use gives 3", {1, 2, 0, 0, 0}, 5, 2, 5, {1, 2, 3, 0, 0}},
      {"the same number changes nothing", {1, 2, 0}, 3, 1, 2, {1, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SortOrderModel model = modelWith(c.before, c.offered);
    // Checked before the choice, so that a mistake in loading stops the test here and is not taken
    // for one in renumbering.
    ASSERT_EQ(ordersOf(model), c.before);
    model.choose(c.item, c.chosen);
    EXPECT_EQ(ordersOf(model), c.after);
  }
}

TEST(SortOrderModel, EntriesAreFieldNumbersPlusOneAndDescendingKeysTheirComplement) {
  // Item 0 stands for field 2 and item 3 for field 4. Entry 5 is field 4 ascending and gives item
  // 3 order 1; ~2 is field 2 descending and gives item 0 order 2.
  SortOrderModel model({2, 0, 1, 4, 3}, 5);  // a display order unlike the field order
  model.load({5, ~2, 0, 0, 0});
  EXPECT_EQ(ordersOf(model), (Orders{2, 0, 0, 1, 0}));
  EXPECT_TRUE(model.descending(0));
  model.choose(4, 3);  // field 3
  model.setDescending(4, true);
  // apply writes five positions, one for each item, and the 7s behind them must survive. Field 3,
  // third and descending, is stored as ~3, which is -4.
  std::vector<int32_t> entries(9, 7);  // positions past the items stay
  model.apply(entries);
  EXPECT_EQ(entries, (std::vector<int32_t>{5, -3, -4, 0, 0, 7, 7, 7, 7}));
}

class SortOrderDialogTest : public ::testing::Test {
 protected:
  // Fields named A, B, C, ...; the special columns keep their names.
  void makeFields(int32_t count) {
    db_.reset(count);
    changeFields(db_.descriptor(), [&](dbStruct& fields) {
      for (int32_t i = 0; i < count; ++i) fields.fields[static_cast<std::size_t>(i)].name = std::string(1, static_cast<char>('A' + i));
    });
  }
  // Looks the label up by its row on screen, so after scrolling the same row answers with another
  // field. A missing label gives a text that no test expects, instead of a null pointer being
  // read.
  zString rowLabel(SortOrderDialog& d, int row) {
    auto* label = d.findChild<QLabel*>(QStringLiteral("label%1").arg(row));
    return label ? fw::fromQt(label->text()) : zString("(none)");
  }

  dbData db_;
  fw::ScriptedResponder responder_;
};

// The fifth field, shown in the first row, sorted descending: stored as -5
// and sorted with DESC.
TEST_F(SortOrderDialogTest, ARowSortsTheFieldItShowsAndADescendingKeyIsTheComplement) {
  makeFields(6);
  // Slot i names the field shown in row i, not the row of field i: 4 in the first slot puts E in
  // row 0, with A after it in row 1.
  const uint32_t shown[] = {4, 0, 1, 2, 3, 5};
  changeFields(db_.descriptor(), [&](dbStruct& fields) {
    for (std::size_t i = 0; i < 6; ++i) fields.fields[i].displayOrder = shown[i];
  });
  SortOrderDialog d(nullptr, db_.descriptor(), db_.table());
  EXPECT_EQ(d.windowTitle(), "Badge Sort Order Selection");
  EXPECT_EQ(rowLabel(d, 0), "E: ");
  EXPECT_EQ(rowLabel(d, 6), "Datakey: ");
  EXPECT_EQ(d.scrollBar(), nullptr);
  EXPECT_EQ(fw::controlText(&d, SortOrderDialog::kOrderList + 9), "-");
  EXPECT_EQ(d.control(SortOrderDialog::kOrderList + 10), nullptr);

  // Row 0 of a list is the dash for no order, so row 1 is order number 1.
  fw::selectRows(&d, SortOrderDialog::kOrderList, {1});
  fw::setChecked(&d, SortOrderDialog::kReverse, true);
  fw::selectRows(&d, SortOrderDialog::kOrderList + 1, {2});  // A second
  EXPECT_TRUE(fw::isChecked(&d, SortOrderDialog::kReverse));  // a renumbering keeps the box
  fw::pressButton(&d, 1);
  ASSERT_TRUE(d.hasEnded());
  d.applySortKeys();
  EXPECT_EQ(db_.descriptor().fields().sortEntries[0], -5);
  EXPECT_EQ(db_.descriptor().fields().sortEntries[1], 1);
  EXPECT_EQ(db_.table().orderByText(), R"("E" DESC, "A")");
}

TEST_F(SortOrderDialogTest, TwentyFiveFieldsScrollByTenAndKeepWhatWasChosenOutOfView) {
  makeFields(21);  // and the four special columns
  SortOrderDialog d(nullptr, db_.descriptor(), db_.table());
  ASSERT_NE(d.scrollBar(), nullptr);
  EXPECT_EQ(d.scrollBar()->maximum(), 15);
  EXPECT_EQ(d.scrollBar()->pageStep(), 10);
  EXPECT_NE(d.control(SortOrderDialog::kOrderList + 9), nullptr);
  EXPECT_EQ(d.control(SortOrderDialog::kOrderList + 10), nullptr);

  fw::selectRows(&d, SortOrderDialog::kOrderList, {1});  // A
  d.scrollBar()->setValue(10);
  EXPECT_EQ(rowLabel(d, 0), "K: ");
  EXPECT_EQ(fw::controlText(&d, SortOrderDialog::kOrderList), "-");
  fw::selectRows(&d, SortOrderDialog::kOrderList, {2});  // K
  fw::setChecked(&d, SortOrderDialog::kReverse, true);
  d.scrollBar()->setValue(15);
  EXPECT_EQ(rowLabel(d, 9), "Changed: ");
  // At scroll position 15, row 6 shows item 21, the first column after fields 0 to 20, stored as
  // 22. Giving it order 1 pushes A to 2 and K to 3, though neither is in view.
  fw::selectRows(&d, SortOrderDialog::kOrderList + 6, {1});  // the key column moves to the front
  d.scrollBar()->setValue(0);
  EXPECT_EQ(fw::controlText(&d, SortOrderDialog::kOrderList), "2");
  d.scrollBar()->setValue(10);
  EXPECT_EQ(fw::controlText(&d, SortOrderDialog::kOrderList), "3");
  EXPECT_TRUE(fw::isChecked(&d, SortOrderDialog::kReverse));
  fw::pressButton(&d, 1);
  d.applySortKeys();
  EXPECT_EQ(db_.descriptor().fields().sortEntries, (std::vector<int32_t>{22, 1, ~10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// More fields than the driver sorts on: the first sixteen in field order.
TEST_F(SortOrderDialogTest, ResetNumbersTheFirstFieldsUpToTheDriverLimitAndClearEmptiesAll) {
  makeFields(20);
  changeFields(db_.descriptor(), [&](dbStruct& fields) {
    fields.fields[0].displayOrder = 1;  // not a permutation: field order is shown
    fields.sortEntries[0] = ~3;
  });
  SortOrderDialog d(nullptr, db_.descriptor(), db_.table());
  EXPECT_EQ(rowLabel(d, 0), "A: ");
  EXPECT_EQ(d.model().offered(), 16);
  EXPECT_TRUE(fw::isChecked(&d, SortOrderDialog::kReverse + 3));
  fw::pressButton(&d, SortOrderDialog::kReset);
  Orders expected(24, 0);
  for (int32_t i = 0; i < 16; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
  EXPECT_EQ(ordersOf(d.model()), expected);
  EXPECT_FALSE(fw::isChecked(&d, SortOrderDialog::kReverse + 3));
  EXPECT_EQ(fw::controlText(&d, SortOrderDialog::kOrderList + 9), "10");
  fw::pressButton(&d, SortOrderDialog::kClear);
  EXPECT_EQ(ordersOf(d.model()), Orders(24, 0));
}

// Entries of a damaged or older descriptor that name no field of the table
// are left out, by the dialog and by the ORDER BY alike.
TEST_F(SortOrderDialogTest, EntriesNamingNoFieldAreIgnored) {
  makeFields(3);
  // Seven columns exist, three fields and four special ones. 99 would be field 98 and -77 field
  // 76, so both are dropped, while B keeps position 2: the gap before it is not closed.
  changeFields(db_.descriptor(), [&](dbStruct& fields) { fields.sortEntries = {99, 2, -77, 0, 0, 0, 0}; });
  EXPECT_EQ(db_.table().orderByText(), R"("B")");
  SortOrderDialog d(nullptr, db_.descriptor(), db_.table());
  EXPECT_EQ(ordersOf(d.model()), (Orders{0, 2, 0, 0, 0, 0, 0}));
  fw::pressButton(&d, 1);
  d.applySortKeys();
  EXPECT_EQ(db_.descriptor().fields().sortEntries, (std::vector<int32_t>{0, 2, 0, 0, 0, 0, 0}));

  // A short entry list is lengthened, never read or written past its end.
  changeFields(db_.descriptor(), [&](dbStruct& fields) { fields.sortEntries = {3}; });
  SortOrderDialog shortList(nullptr, db_.descriptor(), db_.table());
  EXPECT_EQ(ordersOf(shortList.model()), (Orders{0, 0, 1, 0, 0, 0, 0}));
  shortList.applySortKeys();
  EXPECT_EQ(db_.descriptor().fields().sortEntries, (std::vector<int32_t>{3, 0, 0, 0, 0, 0, 0}));
}

// A key stored past the positions the driver sorts on cannot be shown, so
// OK without a change keeps it rather than clearing it.
TEST_F(SortOrderDialogTest, KeysPastTheDriverLimitAreKeptOnSave) {
  makeFields(3);
  DriverLimits limits;
  limits.maxOrderByColumns = 2;
  db_.table().setLimits(limits);
  // ~0 is -1, field 0 descending. It stands at position 3, one past the limit of 2, so the model
  // has no number for it and saving must leave it in place.
  changeFields(db_.descriptor(), [&](dbStruct& fields) { fields.sortEntries = {2, 0, ~0, 0, 0, 0, 0}; });
  SortOrderDialog d(nullptr, db_.descriptor(), db_.table());
  EXPECT_EQ(d.model().offered(), 2);
  fw::pressButton(&d, 1);
  d.applySortKeys();
  EXPECT_EQ(db_.descriptor().fields().sortEntries, (std::vector<int32_t>{2, 0, ~0, 0, 0, 0, 0}));
}

TEST_F(SortOrderDialogTest, CancelLeavesTheEntries) {
  makeFields(3);
  changeFields(db_.descriptor(), [&](dbStruct& fields) { fields.sortEntries = {2, 0, 0, 0, 0, 0, 0}; });
  SortOrderDialog d(nullptr, db_.descriptor(), db_.table());
  // The script has to be registered before runModal, which does not return until the dialog ends.
  // Clear empties the dialog's own model, so leaving by button 2 must not touch the descriptor.
  responder_.drive([](fw::Dialog& shown) {
    fw::pressButton(&shown, SortOrderDialog::kClear);
    fw::pressButton(&shown, 2);
  });
  EXPECT_FALSE(d.runModal());
  EXPECT_EQ(db_.descriptor().fields().sortEntries, (std::vector<int32_t>{2, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
