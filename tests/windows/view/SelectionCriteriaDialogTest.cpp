/*
 * Drives the selection criteria dialog as a user would: choose a field, an operator and a value,
 * press Add, mark rows with NOT, OR or parentheses, then press OK, Ignore or Cancel. The tests
 * check the row texts, the enabled controls, the refusals and the SQL condition from buildWhere.
 * Rows are held in the dialog's state() while it is open, and runCriteria() carries them from one
 * dialog to the next, so the fixture empties it around each test.
 */
#include "windows/view/SelectionCriteriaDialog.h"

#include "database/dbData.h"
#include "platform/framework/Responder.h"
#include "platform/win/Regional.h"
#include "tests/support/QtApp.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace {

// Controls of the dialog.
constexpr int kFieldList = 101, kOperatorList = 102, kValueEdit = 103, kLogicalValue = 3211;
// These five are the numbers for the first row; the row's index is added for the others, so
// kDescription + 2 is the text of the third row. The OR of a row joins it to the row after it.
constexpr int kOpen = 400, kClose = 500, kDescription = 600, kNot = 700, kOr = 800;
constexpr int kAdd = 108, kDelete = 135, kClear = 104, kIgnore = 105, kCaseSensitive = 106;
// Field items: Name, Member (logical), Amount (numeric), then the special columns.
constexpr int kName = 0, kMember = 1, kAmount = 2, kChanged = 6;

class SelectionCriteriaDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runCriteria() = {};
    db_.reset();
    FieldDefinition name;
    name.name = "Name";
    name.length = 40;
    FieldDefinition member;
    member.name = "Member";
    member.kind = FieldDefinition::kLogical;
    member.trueLabel = "Yes";
    member.falseLabel = "No";
    FieldDefinition amount;
    amount.name = "Amount";
    amount.type = FieldDefinition::kNumeric;
    // The special columns follow the fields in the list, so kChanged holds only with exactly three
    // fields here. One more field moves Changed from 6 to 7.
    changeFields(db_.descriptor(), [&](dbStruct& fields) { fields.fields = {name, member, amount}; });
  }
  void TearDown() override { runCriteria() = {}; }

  // The field is chosen first because the operators and the kind of value control depend on it.
  // For the logical field a value other than "Yes" picks the False label. The outcome of Add is
  // not checked, so tests can also use this for rows that are refused.
  static void addRow(SelectionCriteriaDialog& d, int field, int op, const zString& value) {
    fw::selectRows(&d, kFieldList, {field});
    fw::selectRows(&d, kOperatorList, {op});
    if (field == kMember)
      fw::selectRows(&d, kLogicalValue, {value == "Yes" ? 1 : 0});
    else
      fw::setControlText(&d, kValueEdit, value);
    fw::pressButton(&d, kAdd);
  }

  dbData db_;
  fw::ScriptedResponder responder_;
};

TEST_F(SelectionCriteriaDialogTest, RowsBecomeTheConditionAndTheRunsCriteria) {
  SelectionCriteriaDialog d(nullptr, db_.descriptor());
  EXPECT_FALSE(fw::isControlEnabled(&d, 1));  // no rows yet
  EXPECT_EQ(fw::controlText(&d, kOperatorList), "like");

  // The underscore stays unescaped in the condition, so it matches one character of its own: sm_th
  // finds names that start with SMITH as well as SMYTH.
  addRow(d, kName, 0, "sm_th");
  fw::setChecked(&d, kNot, true);
  EXPECT_FALSE(fw::isControlEnabled(&d, kOr));  // no second row to join yet
  addRow(d, kAmount, 2, "15");
  fw::setChecked(&d, kOr, true);
  addRow(d, kMember, 0, "No");
  addRow(d, kChanged, 0, "");
  EXPECT_EQ(fw::controlText(&d, kDescription), "Name like sm_th");
  EXPECT_EQ(fw::controlText(&d, kDescription + 2), "Member equal to No");
  EXPECT_EQ(fw::controlText(&d, kDescription + 3), "Changed is Defined");
  // With four rows the third can still be joined to a next one, the fourth cannot, and the
  // controls of the empty fifth row stay disabled.
  EXPECT_TRUE(fw::isControlEnabled(&d, kOr + 2));
  EXPECT_FALSE(fw::isControlEnabled(&d, kOr + 3));
  EXPECT_FALSE(fw::isControlEnabled(&d, kOpen + 4));

  fw::pressButton(&d, 1);
  ASSERT_TRUE(d.hasEnded());
  EXPECT_EQ(d.result(), 1);
  zString where;
  EXPECT_TRUE(d.buildWhere(where, true));
  // NOT encloses only the first row. AND binds tighter than OR in SQL, so this reads as NOT name,
  // or else amount and member and changed together. "Member equal to No" turns into "not T", and
  // "Changed is Defined" expands into several tests on the column.
  EXPECT_EQ(where,
            R"(NOT ( UCASE("Name") LIKE 'SM_TH%' ESCAPE '\')  OR "Amount" > 15 AND UCASE("Member") <> 'T' AND )"
            R"(UCASE("Changed") IS NOT NULL AND (UCASE("Changed") LIKE '%.%' OR UCASE("Changed") = 'X' )AND )"
            R"(UCASE("Changed") NOT LIKE '%.SIG%')");
  // OK has copied the rows, with their NOT and OR marks, into the criteria of the run.
  EXPECT_EQ(runCriteria().count, 4u);
  EXPECT_EQ(runCriteria().rows[0].negated, 1);
  EXPECT_EQ(runCriteria().rows[0].orNext, 1);
}

TEST_F(SelectionCriteriaDialogTest, AddNeedsAValueAndStopsAtSixRows) {
  SelectionCriteriaDialog d(nullptr, db_.descriptor());
  addRow(d, kName, 0, "");
  // The empty text value gives a message and no row, so OK stays disabled.
  ASSERT_EQ(responder_.messages().size(), 1u);
  EXPECT_EQ(responder_.messages()[0].messageId, 25078);
  EXPECT_FALSE(fw::isControlEnabled(&d, 1));

  for (int i = 0; i < 6; ++i) addRow(d, kName, 1, "n" + std::to_string(i));
  EXPECT_FALSE(fw::isControlEnabled(&d, kAdd));
  EXPECT_EQ(d.state().count, 6u);

  // Delete takes the last row back into the controls.
  fw::pressButton(&d, kDelete);
  EXPECT_EQ(d.state().count, 5u);
  // The deleted row n5 returns with its operator, ready to be changed and added again.
  EXPECT_EQ(fw::controlText(&d, kValueEdit), "n5");
  EXPECT_EQ(fw::controlText(&d, kOperatorList), "equal to");
  EXPECT_EQ(fw::controlText(&d, kDescription + 5), "");
  EXPECT_TRUE(fw::isControlEnabled(&d, kAdd));
  // Clear starts afresh: no OR of the old rows joins the new ones.
  fw::setChecked(&d, kOr + 0, true);
  fw::setChecked(&d, kOr + 1, true);
  fw::pressButton(&d, kClear);
  EXPECT_EQ(d.state().count, 0u);
  EXPECT_FALSE(fw::isControlEnabled(&d, kDelete));
  addRow(d, kName, 0, "a");
  addRow(d, kName, 0, "b");
  addRow(d, kName, 0, "c");
  // Three rows are added so that both ORs have a next row to join; a mark left over from before
  // Clear would show here.
  EXPECT_FALSE(fw::isChecked(&d, kOr + 0));
  EXPECT_FALSE(fw::isChecked(&d, kOr + 1));
}

TEST_F(SelectionCriteriaDialogTest, OkRefusesMismatchedParenthesesAndValuesThatAreNotNumbers) {
  SelectionCriteriaDialog d(nullptr, db_.descriptor());
  addRow(d, kName, 0, "a");
  addRow(d, kAmount, 0, "1 OR 1=1");
  // One parenthesis closes on the first row and one opens on the second. The totals match, but the
  // depth falls below zero at the first row, so comparing totals alone would not catch it.
  fw::setChecked(&d, kClose, true);
  fw::setChecked(&d, kOpen + 1, true);
  fw::pressButton(&d, 1);
  EXPECT_FALSE(d.hasEnded());

  // With the parentheses gone, only the amount is left to refuse. Add had taken that text without
  // a message; the number is checked at OK.
  fw::setChecked(&d, kClose, false);
  fw::setChecked(&d, kOpen + 1, false);
  fw::pressButton(&d, 1);
  EXPECT_FALSE(d.hasEnded());

  const auto messages = responder_.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].messageId, 25079);
  EXPECT_EQ(messages[1].messageId, 25960);
}

TEST_F(SelectionCriteriaDialogTest, IgnoreSelectsAllAndKeepsTheRows) {
  {
    SelectionCriteriaDialog d(nullptr, db_.descriptor());
    responder_.drive([](fw::Dialog& shown) {
      auto& criteria = static_cast<SelectionCriteriaDialog&>(shown);
      for (const char* name : {"a", "b", "c"}) addRow(criteria, kName, 0, name);
      fw::pressButton(&criteria, kIgnore);
    });
    EXPECT_TRUE(d.runModal());
    // The old text shows that buildWhere empties the string and does not just leave it alone.
    zString where = "stale";
    d.buildWhere(where, true);
    EXPECT_EQ(where, "");
  }
  SelectionCriteriaDialog again(nullptr, db_.descriptor());
  // Ignore kept the rows for the next dialog, which can be confirmed at once.
  EXPECT_EQ(again.state().count, 3u);
  EXPECT_EQ(fw::controlText(&again, kDescription + 2), "Name like c");
  EXPECT_TRUE(fw::isControlEnabled(&again, 1));
}

TEST_F(SelectionCriteriaDialogTest, CancelChangesNothingButTheCaseFlag) {
  SelectionCriteriaDialog d(nullptr, db_.descriptor());
  addRow(d, kName, 0, "a");
  fw::setChecked(&d, kCaseSensitive, true);
  fw::pressButton(&d, 2);
  EXPECT_TRUE(d.hasEnded());
  EXPECT_EQ(d.result(), 2);
  // The added row existed only in the dialog and is dropped with it.
  EXPECT_EQ(runCriteria().count, 0u);
  EXPECT_EQ(runCriteria().caseSensitive, 1);
}

TEST_F(SelectionCriteriaDialogTest, LogicalFieldsChooseBetweenTheirLabels) {
  SelectionCriteriaDialog d(nullptr, db_.descriptor());
  fw::selectRows(&d, kFieldList, {kMember});
  auto* labels = d.controlAs<QComboBox>(kLogicalValue);
  ASSERT_NE(labels, nullptr);
  EXPECT_FALSE(labels->isHidden());
  EXPECT_TRUE(d.control(kValueEdit)->isHidden());
  EXPECT_EQ(labels->count(), 2);
  // The False label is row 0 and the True label row 1, which addRow relies on.
  EXPECT_EQ(fw::controlText(&d, kLogicalValue), "No");
  addRow(d, kMember, 0, "Yes");
  fw::pressButton(&d, kDelete);
  EXPECT_EQ(fw::controlText(&d, kLogicalValue), "Yes");
  fw::selectRows(&d, kFieldList, {kName});
  EXPECT_TRUE(labels->isHidden());
  // A text value holds no more than its field's 40 characters.
  fw::setControlText(&d, kValueEdit, zString(41, 'a'));
  // A text that is too long is refused whole, not cut to 40 characters, so the edit stays empty.
  EXPECT_EQ(fw::controlText(&d, kValueEdit), "");
  fw::setControlText(&d, kValueEdit, zString(40, 'a'));
  EXPECT_EQ(fw::controlText(&d, kValueEdit), zString(40, 'a'));
}

// A date is typed in the regional form, listed in the long text, taken
// back as its digits and compared in its stored form.
TEST_F(SelectionCriteriaDialogTest, DatesGoThroughTheDateEditor) {
  win::setRegionalOverride(win::RegionalSettings{"M/d/yy", "HH:mm:ss", "AM", "PM"});
  FieldDefinition born;
  born.name = "Born";
  born.kind = FieldDefinition::kDate;
  born.sqlType = SQL_TIMESTAMP;
  // Born is added after the three fields of the fixture and so gets row 3.
  changeFields(db_.descriptor(), [&](dbStruct& fields) { fields.fields.push_back(born); });
  db_.descriptor().setDateAndTime(2000, db_.descriptor().options().showSeconds != 0);
  constexpr int kBorn = 3;
  {
    SelectionCriteriaDialog d(nullptr, db_.descriptor());
    fw::selectRows(&d, kFieldList, {kBorn});
    fw::setControlText(&d, kValueEdit, "0231");  // half a date: refused without a row
    fw::pressButton(&d, kAdd);
    EXPECT_EQ(d.state().count, 0u);
    addRow(d, kBorn, 1, "050124");
    EXPECT_EQ(fw::controlText(&d, kDescription), "Born less than 5/1/24");
    fw::pressButton(&d, kDelete);
    EXPECT_EQ(fw::controlText(&d, kValueEdit), "05/01/24 (mm/dd/yy)");
    // Added again without retyping, so the condition below also shows that the date survives the
    // way from row to edit and back.
    fw::pressButton(&d, kAdd);
    fw::pressButton(&d, 1);
    ASSERT_TRUE(d.hasEnded());
    zString where;
    EXPECT_TRUE(d.buildWhere(where, true));
    // On a timestamp column the date stands for its midnight, so "less than" leaves out the whole
    // of 1 May.
    EXPECT_EQ(where, R"("Born" < {ts '2024-05-01 00:00:00' })");
  }
  win::setRegionalOverride(std::nullopt);
}

}  // namespace
