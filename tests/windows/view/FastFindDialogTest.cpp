/*
 * Drives the Fast Find dialog by control number and checks the SQL condition it builds, the
 * controls it enables and what it remembers. The fixture describes four fields and two designs in
 * a descriptor, and the tests open dialogs on it, set controls and read the condition back through
 * buildWhere. The last field and text live in fastFindMemory(), outside the dialog, so the fixture
 * empties it around each test. Refusals are read from the scripted responder.
 */
#include "windows/view/FastFindDialog.h"

#include "database/dbData.h"
#include "platform/framework/Responder.h"
#include "platform/win/Regional.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

#include <QComboBox>

namespace {

constexpr int kSelectAll = 3202, kSearch = 3203, kSelectChanged = 3204, kByTemplate = 3205;
constexpr int kAnyInAlarm = 3206, kNoneInAlarm = 3207, kSelectUnchanged = 3208;
constexpr int kFieldList = 3200, kSearchEdit = 3201, kLogicalValue = 3211, kTemplateList = 3210;
// Fields: Last Name (text), Active (logical), Salary (numeric), Hired (a date
// on a DATE column).
constexpr int kLastName = 0, kActive = 1, kSalary = 2, kHired = 3;

class FastFindDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::setRegionalOverride(win::RegionalSettings{"M/d/yy", "HH:mm:ss", "AM", "PM"});
    fastFindMemory() = {};
    db_.reset(4);
    db_.descriptor().setDateAndTime(2000, db_.descriptor().options().showSeconds != 0);
    // The definitions are edited in a copy and reach the descriptor only with setFields. Their
    // positions must match kLastName to kHired, which the tests use as rows of the field list.
    dbStruct definitions = db_.descriptor().fields();
    auto& f = definitions.fields;
    f[0].name = "Last Name";
    f[0].length = 20;
    f[0].sqlType = SQL_VARCHAR;
    f[1].name = "Active";
    f[1].kind = FieldDefinition::kLogical;
    f[1].length = 1;
    f[1].trueLabel = "Yes";
    f[1].falseLabel = "No";
    f[1].sqlType = SQL_VARCHAR;
    f[2].name = "Salary";
    f[2].type = FieldDefinition::kNumeric;
    f[2].sqlType = SQL_DOUBLE;
    f[3].name = "Hired";
    f[3].kind = FieldDefinition::kDate;
    f[3].sqlType = SQL_DATE;
    db_.descriptor().setFields(definitions);
    // The design numbers leave a gap, so the second row of the list is design 3 and a mix-up of
    // row and number would show.
    db_.descriptor().setDesignName("Staff", 1);
    db_.descriptor().setDesignName("Visitor", 3);
  }
  // Both settings live outside the fixture and would otherwise carry over into the next test.
  void TearDown() override {
    fastFindMemory() = {};
    win::setRegionalOverride(std::nullopt);
  }

  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  zString whereOf(const FastFindDialog& d) {
    zString where;
    EXPECT_TRUE(d.buildWhere(where));
    return where;
  }

  dbData db_;
  fw::ScriptedResponder responder_;
};

TEST_F(FastFindDialogTest, SearchesAndOptionsBecomeTheirConditions) {
  FastFindDialog d(nullptr, db_.descriptor());
  EXPECT_TRUE(fw::isChecked(&d, kSearch));
  EXPECT_FALSE(fw::isControlEnabled(&d, kTemplateList));
  EXPECT_FALSE(fw::isControlEnabled(&d, kAnyInAlarm));
  EXPECT_FALSE(fw::isControlEnabled(&d, kNoneInAlarm));

  fw::setControlText(&d, kSearchEdit, "o'neil");
  // Both sides are compared in upper case and the quote is doubled: o'neil becomes O'NEIL, then
  // O''NEIL between two % signs.
  EXPECT_EQ(whereOf(d), R"(UCASE("Last Name") LIKE '%O''NEIL%' ESCAPE '\')");

  fw::selectRows(&d, kFieldList, {kHired});
  // Under M/d/yy the six digits read as month 05, day 01, year 24. The edit adds separators and a
  // hint, while the condition holds the date in year-month-day form.
  fw::setControlText(&d, kSearchEdit, "050124");
  EXPECT_EQ(fw::controlText(&d, kSearchEdit), "05/01/24 (mm/dd/yy)");
  EXPECT_EQ(whereOf(d), R"("Hired" = {d '2024-05-01'})");

  fw::selectRows(&d, kFieldList, {kActive});
  EXPECT_TRUE(d.control(kSearchEdit)->isHidden());
  EXPECT_EQ(fw::controlText(&d, kLogicalValue), "No");
  // No is tested as "not T", so a stored F, a blank or another letter all count as No.
  EXPECT_EQ(whereOf(d), R"(UCASE("Active")  <> 'T')");
  fw::selectRows(&d, kLogicalValue, {1});
  EXPECT_EQ(whereOf(d), R"(UCASE("Active")  = 'T')");

  fw::setChecked(&d, kByTemplate, true);
  EXPECT_TRUE(fw::isControlEnabled(&d, kTemplateList));
  EXPECT_FALSE(fw::isControlEnabled(&d, kFieldList));
  auto* designs = d.controlAs<QComboBox>(kTemplateList);
  ASSERT_EQ(designs->count(), 2);
  EXPECT_EQ(designs->itemText(1), " 3 - Visitor");
  fw::selectRows(&d, kTemplateList, {1});
  // The condition takes the design's number 3, not its row 1 in the list.
  EXPECT_EQ(whereOf(d), R"("Template" = 3)");

  fw::setChecked(&d, kSelectChanged, true);
  EXPECT_FALSE(fw::isControlEnabled(&d, kTemplateList));
  EXPECT_EQ(whereOf(d), R"(UCASE("Changed") IS NOT NULL AND UCASE("Changed") LIKE 'X')");
  fw::setChecked(&d, kSelectAll, true);
  // An empty condition is a success here: whereOf still expects buildWhere to return true.
  EXPECT_EQ(whereOf(d), "");
}

// A numeric search with nothing or no number typed would reach SQL as a
// broken or changed condition: OK refuses it with a message.
TEST_F(FastFindDialogTest, ANumericSearchNeedsANumber) {
  FastFindDialog d(nullptr, db_.descriptor());
  fw::selectRows(&d, kFieldList, {kSalary});
  // The second text starts with a digit, so it is refused only if the whole text is checked.
  for (const char* typed : {"", "1 OR 1=1"}) {
    fw::setControlText(&d, kSearchEdit, typed);
    fw::pressButton(&d, 1);
    EXPECT_FALSE(d.hasEnded()) << typed;
  }
  const auto messages = responder_.messages();
  // One message for each refused press of OK.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].messageId, 25962);
  EXPECT_EQ(messages[0].header, "ERROR:");
  // The edit holds no more than a number's width.
  fw::setControlText(&d, kSearchEdit, zString(40, '9'));
  EXPECT_EQ(fw::controlText(&d, kSearchEdit), zString(16, '9'));
  fw::setControlText(&d, kSearchEdit, "2500.50");
  fw::pressButton(&d, 1);
  EXPECT_TRUE(d.hasEnded());
  // The number goes into the condition unquoted and as typed, with its last zero.
  EXPECT_EQ(whereOf(d), R"("Salary" = 2500.50)");
}

TEST_F(FastFindDialogTest, OpeningAgainShowsTheLastFieldAndTextWithSearchChosen) {
  {
    FastFindDialog d(nullptr, db_.descriptor());
    responder_.drive([](fw::Dialog& shown) {
      fw::selectRows(&shown, kFieldList, {kLastName});
      fw::setControlText(&shown, kSearchEdit, "smi");
      // The field and text are entered first and another choice is made after them, to show that
      // they are remembered even when the search is not what was run.
      fw::setChecked(&shown, kSelectUnchanged, true);
      fw::pressButton(&shown, 1);
    });
    EXPECT_TRUE(d.runModal());
    zString where;
    EXPECT_TRUE(d.buildWhere(where));
    // The IS NOT NULL inside matters: for a null Changed it is false, so the AND is false and NOT
    // makes it true. Without it the result would be unknown and the record left out.
    EXPECT_EQ(where, R"(NOT(UCASE("Changed") IS NOT NULL AND UCASE("Changed") LIKE 'X'))");
  }
  {
    FastFindDialog again(nullptr, db_.descriptor());
    responder_.drive([](fw::Dialog& shown) {
      EXPECT_TRUE(fw::isChecked(&shown, kSearch));
      EXPECT_EQ(fw::controlText(&shown, kFieldList), "Last Name");
      EXPECT_EQ(fw::controlText(&shown, kSearchEdit), "smi");
      // The field chosen is kept at once, also when cancelled.
      fw::selectRows(&shown, kFieldList, {kSalary});
      fw::pressButton(&shown, 2);
    });
    EXPECT_FALSE(again.runModal());
  }
  EXPECT_EQ(fastFindMemory().field, kSalary);

  // A database with fewer fields starts on the first.
  fastFindMemory().field = 9;
  FastFindDialog fewer(nullptr, db_.descriptor());
  EXPECT_EQ(fw::controlText(&fewer, kFieldList), "Last Name");
}

TEST_F(FastFindDialogTest, WithoutTheFourSpecialColumnsOnlySelectAllAndSearch) {
  db_.descriptor().setSpecialColumnCount(2);
  FastFindDialog d(nullptr, db_.descriptor());
  // These five choices depend on the special columns; Select All and Search do not.
  for (int id : {kSelectChanged, kSelectUnchanged, kByTemplate, kAnyInAlarm, kNoneInAlarm})
    EXPECT_FALSE(fw::isControlEnabled(&d, id)) << id;
  EXPECT_TRUE(fw::isControlEnabled(&d, kSelectAll));
  EXPECT_TRUE(fw::isControlEnabled(&d, kSearch));
}

}  // namespace
