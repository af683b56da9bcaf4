/*
 * Checks how criteria rows and fast find choices become SQL conditions, how unfit values are
 * refused, and how the rows are stored and read back. Two case tables carry most of the work: each
 * case is compared as exact text, then run as a WHERE condition on four known rows through each
 * ODBC driver, so a change in wording and a change in meaning show up separately. Small helpers
 * build the databases, rows and choices, and they refer to fields by position, so field order,
 * enumerators and lookup tables must change together. The regional date form and the run's
 * criteria outlive a single test, so tests that change them put them back.
 */
#include "database/Criteria.h"
#include "database/dbData.h"

#include "platform/win/Regional.h"
#include "tests/database/DbTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// User fields: Name (plain text, aliased "Surname"), Born (a date on a
// timestamp column), Member (logical), Amount (numeric); then the four
// special columns as items 4-7.
enum Item : uint32_t { kName, kBorn, kMember, kAmount, kKey, kPhoto, kTemplate, kChanged };

// The fields must stand in the order of Item, because a row names its field by that index. Amount
// is numeric and so gives unquoted literals, while Born is made a date by its kind.
void makeDatabase(dbData& db) {
  db.reset();
  FieldDefinition name;
  name.name = "Name";
  name.alias = "Surname";
  name.length = 40;
  FieldDefinition born;
  born.name = "Born";
  born.kind = FieldDefinition::kDate;
  FieldDefinition member;
  member.name = "Member";
  member.kind = FieldDefinition::kLogical;
  member.length = 1;
  FieldDefinition amount;
  amount.name = "Amount";
  amount.type = FieldDefinition::kNumeric;
  changeFields(db.descriptor(), [&](dbStruct& fields) { fields.fields = {name, born, member, amount}; });
}

// A row as the dialog's Add fills it.
CritRow row(Item item, uint32_t operatorIndex, const std::string& value) {
  // Indexed by Item, so the order is fixed: kAmount is 3 and picks the fourth entry, numeric with
  // SQL_DOUBLE. The first entry holds the alias Surname, yet the expected conditions say "Name",
  // which shows that the column is found by the item and not by this label.
  static const struct {
    const char* text;
    int32_t numeric, kind, sqlType;
  } items[] = {{"Surname", 0, 0, SQL_VARCHAR},   {"Born", 0, 1, SQL_TIMESTAMP},
               {"Member", 0, 4, SQL_VARCHAR},    {"Amount", 1, 0, SQL_DOUBLE},
               {"Datakey", 1, 0, SQL_DOUBLE},    {"PhotoFile", 0, 0, SQL_VARCHAR},
               {"Template", 1, 0, SQL_DOUBLE},   {"Changed", 0, 0, SQL_VARCHAR}};
  CritRow r;
  r.fieldName = items[item].text;
  r.fieldItem = item;
  r.numeric = items[item].numeric;
  r.kind = items[item].kind;
  r.sqlType = items[item].sqlType;
  r.operatorIndex = operatorIndex;
  r.value = value;
  return r;
}

// Works on a copy, so the row passed in stays unmarked. The flags come in the order open, negated,
// close, OR; appendRow below takes close before negated, which is easy to mix up because they are
// all plain integers.
CritRow with(CritRow r, int32_t open, int32_t negated, int32_t close, int32_t orNext) {
  r.openParenthesis = open;
  r.negated = negated;
  r.closeParenthesis = close;
  r.orNext = orNext;
  return r;
}

// A row the table refuses fails the running test instead of silently shortening the condition.
// With caseSensitive left at 0, text columns are wrapped in UCASE and their values put in upper
// case.
CriteriaTable tableOf(const std::vector<CritRow>& rows, int32_t caseSensitive = 0) {
  CriteriaTable table;
  for (const CritRow& r : rows) EXPECT_TRUE(table.add(r));
  table.caseSensitive = caseSensitive;
  return table;
}

// Operator indexes: text class 0 like, 1 equal; compared class 0 equal,
// 1 less, 2 greater, 4 greater or equal.
constexpr uint32_t kLike = 0;
// An index has a meaning only together with the class of its field: 1 on Name gives =, but 1 on
// Amount gives <.
constexpr uint32_t kTextEqual = 1;
constexpr uint32_t kEqual = 0;
constexpr uint32_t kLess = 1;
constexpr uint32_t kGreater = 2;
constexpr uint32_t kGreaterOrEqual = 4;

// The items run from 0 to 7, so 99 matches no field. The label and the rest of the row stay valid,
// leaving the item as the only reason to drop it.
CritRow missingField() {
  CritRow r = row(kName, kLike, "x");
  r.fieldItem = 99;
  return r;
}

// The condition is compared character by character, spaces included. The keys are compared as an
// ordered list, so they are written in ascending order; an empty list means that no row may match.
struct ConditionCase {
  const char* what;
  CriteriaTable table;
  std::string condition;
  std::vector<int> keys;  // of the known rows below
};

// Traced on the known rows, "sm_th" contains a wildcard, so it becomes 'SM_TH%' and finds Smith
// and smyth, while "smith" has none and finds only Smith. In the NOT and OR case, NOT covers the
// first row alone: it leaves keys 3 and 4, and Amount > 15 adds key 2. With parentheses, the OR
// gives 1, 2 and 3, and Member then removes 2.
const std::vector<ConditionCase>& conditionCases() {
  // Built once, at the first call, and shared by the text test and the SQL test. tableOf holds
  // test expectations, so that first call belongs inside a running test.
  static const std::vector<ConditionCase> cases = {
      {"wildcard gets a trailing %", tableOf({row(kName, kLike, "sm_th")}),
       R"(UCASE("Name") LIKE 'SM_TH%' ESCAPE '\')", {1, 2}},
      {"no wildcard, nothing added", tableOf({row(kName, kLike, "smith")}),
       R"(UCASE("Name") LIKE 'SMITH' ESCAPE '\')", {1}},
      {"wildcard at the end, nothing added", tableOf({row(kName, kLike, "o%")}),
       R"(UCASE("Name") LIKE 'O%' ESCAPE '\')", {3}},
      {"apostrophe doubled", tableOf({row(kName, kTextEqual, "O'Brien")}),
       R"(UCASE("Name") = 'O''BRIEN')", {3}},
      {"apostrophes cannot end the literal", tableOf({row(kName, kTextEqual, "x' OR '1'='1")}),
       R"(UCASE("Name") = 'X'' OR ''1''=''1')", {}},
      {"case sensitive: no UCASE", tableOf({row(kName, kTextEqual, "smyth")}, 1),
       R"("Name" = 'smyth')", {2}},
      {"date on a timestamp column", tableOf({row(kBorn, kLess, "2024-05-01")}),
       R"("Born" < {ts '2024-05-01 00:00:00' })", {1, 4}},
      {"NOT and OR", tableOf({with(row(kName, kLike, "sm%"), 0, 1, 0, 1), row(kAmount, kGreater, "15")}),
       R"(NOT ( UCASE("Name") LIKE 'SM%' ESCAPE '\')  OR "Amount" > 15)", {2, 3, 4}},
      {"parentheses and AND",
       tableOf({with(row(kName, kLike, "sm%"), 1, 0, 0, 1), with(row(kAmount, kLess, "0"), 0, 0, 1, 0),
                row(kMember, kEqual, "True")}),
       R"(( UCASE("Name") LIKE 'SM%' ESCAPE '\' OR "Amount" < 0 )  AND UCASE("Member") = 'T')", {1, 3}},
      {"logical False label", tableOf({row(kMember, kEqual, "False")}),
       R"(UCASE("Member") <> 'T')", {2, 4}},
      {"negative decimal number", tableOf({row(kAmount, kLess, "-2.5")}),
       R"("Amount" < -2.5)", {3}},
      {"key column by its label", tableOf({row(kKey, kGreaterOrEqual, "3")}),
       R"("Datakey" >= 3)", {3, 4}},
      {"Select Changed",
       tableOf({row(kChanged, 0, "")}),
       R"(UCASE("Changed") IS NOT NULL AND (UCASE("Changed") LIKE '%.%' OR UCASE("Changed") = 'X' )AND UCASE("Changed") NOT LIKE '%.SIG%')",
       {2}},
      {"by template", tableOf({row(kTemplate, kEqual, "20")}), R"("Template" = 20)", {2, 3}},
      {"photo defined",
       tableOf({row(kPhoto, 0, "")}),
       R"(UCASE("PhotoFile") IS NOT NULL AND (UCASE("PhotoFile") LIKE '%.%' OR UCASE("PhotoFile") = 'X' )AND UCASE("PhotoFile") NOT LIKE '%.SIG%')",
       {1}},
      {"a backslash stands for itself", tableOf({row(kName, kLike, "back\\sl%")}),
       R"(UCASE("Name") LIKE 'BACK\\SL%' ESCAPE '\')", {4}},
      {"no rows, all records", tableOf({}), "", {1, 2, 3, 4}},
      {"a field the database lacks is left out, with its join",
       tableOf({with(row(kName, kLike, "smith"), 0, 0, 0, 1), missingField()}),
       R"(UCASE("Name") LIKE 'SMITH' ESCAPE '\')", {1}},
  };
  return cases;
}

// The criteria database with a fifth field, Hired, a date on a DATE
// column, and the SQL types the column check would find.
void makeFastFindDatabase(dbData& db) {
  // Hired is appended after the four base fields, so their positions stay valid. Born and Hired
  // are both of the date kind; only the SQL type separates the {ts ...} literal from the {d ...}
  // one.
  makeDatabase(db);
  FieldDefinition hired;
  hired.name = "Hired";
  hired.kind = FieldDefinition::kDate;
  changeFields(db.descriptor(), [&](dbStruct& fields) { fields.fields.push_back(hired); });
  // One entry for each field, in field order. The loop below runs over the fields, so a field
  // added to the database needs a type here too, or the read goes past the array.
  const int16_t types[] = {SQL_VARCHAR, SQL_TIMESTAMP, SQL_VARCHAR, SQL_DOUBLE, SQL_DATE};
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    for (std::size_t i = 0; i < fields.fields.size(); ++i) fields.fields[i].sqlType = types[i];
  });
}

// Positions among the user fields of makeFastFindDatabase. They differ from Item once past Amount:
// 4 is Hired here, but the key column there.
enum FastFindField : int32_t { kFindName, kFindBorn, kFindMember, kFindAmount, kFindHired };

// The option keeps its default, which is a search in the given field. For a logical field the flag
// decides, not the text: both Member cases search for "T", and only logicalTrue turns = 'T' into
// <> 'T'.
FastFindChoice search(FastFindField field, const std::string& text, bool logicalTrue = false) {
  FastFindChoice choice;
  choice.field = field;
  choice.searchText = text;
  choice.logicalTrue = logicalTrue;
  return choice;
}

// The design number matters only to the choice by template, where 20 gives "Template" = 20.
FastFindChoice option(FastFindChoice::Option chosen, int32_t design = 0) {
  FastFindChoice choice;
  choice.option = chosen;
  choice.design = design;
  return choice;
}

// Has the same shape as ConditionCase, but starts from a single choice instead of a table of rows.
struct FastFindCase {
  const char* what;
  FastFindChoice choice;
  std::string condition;
  std::vector<int> keys;
};

// Search texts as typed in the edit; dates under the short date M/d/yy.
const std::vector<FastFindCase>& fastFindCases() {
  // A text search puts % on both sides, so "i_h" becomes '%I_H%' and finds the "ith" in Smith but
  // nothing in smyth. Select Unchanged also finds rows whose Changed is NULL: IS NOT NULL is false
  // there, which makes the whole AND false and the NOT true. A plain NOT LIKE would give NULL and
  // lose keys 1 and 3. The spacing differs from the row conditions on purpose of exact comparison,
  // such as two spaces before = 'T'.
  static const std::vector<FastFindCase> cases = {
      {"Select All", option(FastFindChoice::kSelectAll), "", {1, 2, 3, 4}},
      {"Select Changed", option(FastFindChoice::kSelectChanged),
       R"(UCASE("Changed") IS NOT NULL AND UCASE("Changed") LIKE 'X')", {2}},
      {"Select Unchanged", option(FastFindChoice::kSelectUnchanged),
       R"(NOT(UCASE("Changed") IS NOT NULL AND UCASE("Changed") LIKE 'X'))", {1, 3, 4}},
      {"by template", option(FastFindChoice::kByTemplate, 20), R"("Template" = 20)", {2, 3}},
      {"text anywhere, case ignored", search(kFindName, "sm"), R"(UCASE("Name") LIKE '%SM%' ESCAPE '\')", {1, 2}},
      {"apostrophe doubled", search(kFindName, "o'b"), R"(UCASE("Name") LIKE '%O''B%' ESCAPE '\')", {3}},
      {"apostrophes cannot end the literal", search(kFindName, "x' OR '1'='1"),
       R"(UCASE("Name") LIKE '%X'' OR ''1''=''1%' ESCAPE '\')", {}},
      {"wildcard inside the text", search(kFindName, "i_h"), R"(UCASE("Name") LIKE '%I_H%' ESCAPE '\')", {1}},
      {"a backslash stands for itself", search(kFindName, "k\\s"), R"(UCASE("Name") LIKE '%K\\S%' ESCAPE '\')", {4}},
      {"number", search(kFindAmount, "20.5"), R"("Amount" = 20.5)", {2}},
      {"logical True label", search(kFindMember, "T", true), R"(UCASE("Member")  = 'T')", {1, 3}},
      {"logical False label", search(kFindMember, "T", false), R"(UCASE("Member")  <> 'T')", {2, 4}},
      {"date on a DATE column", search(kFindHired, "05/01/24 (mm/dd/yy)"), R"("Hired" = {d '2024-05-01'})", {2}},
      {"date on a TIMESTAMP column", search(kFindBorn, "05/01/24 (mm/dd/yy)"),
       R"("Born" = {ts '2024-05-01 00:00:00'})", {2}},
  };
  return cases;
}

// Fixes the short date form, so the typed dates mean the same on a machine with other regional
// settings. TearDown also runs after a failed assertion, so the override does not reach later
// tests.
class CriteriaDates : public ::testing::Test {
 protected:
  void SetUp() override { win::setRegionalOverride(win::RegionalSettings{"M/d/yy", "HH:mm:ss", "AM", "PM"}); }
  void TearDown() override { win::setRegionalOverride(std::nullopt); }
};

TEST_F(CriteriaDates, FastFindConditionTexts) {
  dbData db;
  makeFastFindDatabase(db);
  for (const FastFindCase& c : fastFindCases()) {
    SCOPED_TRACE(c.what);
    // The last argument turns a typed date into its stored form: "05/01/24 (mm/dd/yy)" becomes
    // 2024-05-01, with the hint in parentheses ignored.
    const ConditionResult result = fastFindCondition(db.descriptor(), c.choice, entryToStoredForm(2000, false));
    ASSERT_TRUE(result.ok()) << result.messageId;
    EXPECT_EQ(result.text, c.condition);
  }
}

// A refusal must carry the message for its kind of field, 25962 for numbers and 25963 for dates,
// and an empty text. The whole entry has to be a literal: "1 OR 1=1" begins with a valid number
// and is still refused, and so is the decimal comma in "20,5".
TEST_F(CriteriaDates, FastFindSearchTextsThatAreNotLiteralsAreRefused) {
  dbData db;
  makeFastFindDatabase(db);
  const struct {
    FastFindChoice choice;
    int32_t messageId;
  } cases[] = {
      {search(kFindAmount, ""), 25962},  // would end the condition after " = "
      {search(kFindAmount, "1 OR 1=1"), 25962},
      {search(kFindAmount, "20,5"), 25962},
      {search(kFindAmount, std::string(32767, '9') + "x"), 25962},  // as long as an edit can hold
      {search(kFindHired, ""), 25963},
      {search(kFindBorn, "soon"), 25963},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice.searchText);
    const ConditionResult result = fastFindCondition(db.descriptor(), c.choice, entryToStoredForm(2000, false));
    EXPECT_EQ(result.messageId, c.messageId);
    // Since an empty condition also stands for all records, a caller has to look at the message
    // before using the text.
    EXPECT_EQ(result.text, "");
  }
}

TEST_F(CriteriaDates, FastFindWithoutTheFourSpecialColumnsSelectsAllForTheirOptions) {
  dbData db;
  makeFastFindDatabase(db);
  // With only two special columns, these three options have to give an empty condition, which
  // selects all records, instead of naming a column the table may lack.
  db.descriptor().setSpecialColumnCount(2);
  for (auto chosen : {FastFindChoice::kSelectChanged, FastFindChoice::kSelectUnchanged, FastFindChoice::kByTemplate})
    EXPECT_EQ(fastFindCondition(db.descriptor(), option(chosen, 3)).text, "");
}

// A row keeps a date, time or timestamp in its stored form, so its literal
// does not depend on the regional form it was typed in.
TEST(Criteria, DateRowsGiveTheirStoredFormAsTheLiteral) {
  dbData db;
  makeDatabase(db);
  // A time on a timestamp column needs a date part and gets 1899-12-30, so 13:05:00 becomes {ts
  // '1899-12-30 13:05:00' }. A date on such a column gets midnight instead.
  const struct {
    int32_t kind;
    int32_t sqlType;
    const char* stored;
    const char* literal;
  } cases[] = {
      {FieldDefinition::kDate, SQL_TIMESTAMP, "2024-05-01", "{ts '2024-05-01 00:00:00' }"},
      {FieldDefinition::kDate, SQL_DATE, "2024-05-01", "{d '2024-05-01' }"},
      {FieldDefinition::kTime, SQL_TIMESTAMP, "13:05:00", "{ts '1899-12-30 13:05:00' }"},
      {FieldDefinition::kTimestamp, SQL_TIMESTAMP, "2024-05-01 13:05:00", "{ts '2024-05-01 13:05:00' }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CritRow r = row(kBorn, kLess, c.stored);
    // Only the row is changed here, while the descriptor still describes Born as a date. The
    // literal therefore has to follow the kind and SQL type kept in the row.
    r.kind = c.kind;
    r.sqlType = c.sqlType;
    const ConditionResult result = buildCondition(db.descriptor(), tableOf({r}));
    ASSERT_TRUE(result.ok()) << result.messageId;
    EXPECT_EQ(result.text, std::string(R"("Born" < )") + c.literal);
  }
  // A shown text is no stored form.
  EXPECT_EQ(buildCondition(db.descriptor(), tableOf({row(kBorn, kLess, "1 May 2024")})).messageId, 25961);
}

TEST(Criteria, ConditionTexts) {
  dbData db;
  makeDatabase(db);
  for (const ConditionCase& c : conditionCases()) {
    SCOPED_TRACE(c.what);
    const ConditionResult result = buildCondition(db.descriptor(), c.table);
    // Stops at the first refused case, since its text would be empty and the comparison below
    // would tell nothing more.
    ASSERT_TRUE(result.ok()) << result.messageId;
    EXPECT_EQ(result.text, c.condition);
  }
}

TEST(Criteria, ValuesThatAreNotLiteralsOfTheirFieldAreRefused) {
  dbData db;
  makeDatabase(db);
  const struct {
    CritRow row;
    int32_t messageId;
  } cases[] = {
      {row(kAmount, kEqual, "1 OR 1=1"), 25960},
      {row(kAmount, kEqual, "12abc"), 25960},
      {row(kAmount, kEqual, ""), 25960},
      {row(kKey, kEqual, "3; DROP TABLE x"), 25960},
      {row(kBorn, kEqual, "2024-05-01' }) OR ({ts '1"), 25961},
      {row(kBorn, kEqual, "next week"), 25961},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row.value);
    // A valid row comes first, so the reported row 1 proves that rows are counted from zero and
    // that the right one is blamed. It also shows that the valid part is not returned when a later
    // value is refused.
    const ConditionResult result = buildCondition(db.descriptor(), tableOf({row(kName, kLike, "a"), c.row}));
    EXPECT_EQ(result.messageId, c.messageId);
    EXPECT_EQ(result.row, 1);
    EXPECT_EQ(result.text, "");
  }
}

// Equal numbers of opening and closing marks are not enough. Close before open has one of each but
// drops below zero on its first row, while two opens and one close end at depth 1; both must fail.
TEST(Criteria, ParenthesesMustPairInOrder) {
  const auto rows = [](std::vector<std::pair<int32_t, int32_t>> flags) {
    std::vector<CritRow> out;
    // The zeros leave out NOT and OR, so only the parentheses differ between the cases.
    for (auto [open, close] : flags) out.push_back(with(row(kName, kLike, "a"), open, 0, close, 0));
    return tableOf(out);
  };
  const struct {
    const char* what;
    CriteriaTable table;
    bool match;
  } cases[] = {
      {"none", rows({{0, 0}, {0, 0}}), true},
      {"both on one row", rows({{1, 1}}), true},
      {"open then close", rows({{1, 0}, {0, 0}, {0, 1}}), true},
      {"close before open", rows({{0, 1}, {1, 0}}), false},
      {"open left over", rows({{1, 0}, {1, 0}, {0, 1}}), false},
      {"close left over", rows({{1, 1}, {0, 1}}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(parenthesesMatch(c.table), c.match) << c.what;
}

TEST(Criteria, SixRowsAtMost) {
  CriteriaTable table;
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(table.add(row(kName, kLike, std::to_string(i))));
  EXPECT_FALSE(table.add(row(kName, kLike, "seventh")));
  EXPECT_EQ(table.count, 6u);
  // The refused seventh row must not have replaced the last one.
  EXPECT_EQ(table.rows[5].value, "5");

  // A stored count beyond six keeps six rows, and the condition reads no further.
  CritState state;
  state.copyFrom(table);
  // Nine stands for a stored count larger than the row array. copyInto has to cut it to six, or
  // later loops over the count would run past the array.
  state.count = 9;
  CriteriaTable restored;
  state.copyInto(restored);
  EXPECT_EQ(restored.count, 6u);
  dbData db;
  makeDatabase(db);
  // The count is set again after copyInto has limited it, because buildCondition must apply the
  // limit on its own and not rely on where the table came from.
  restored.count = 9;
  EXPECT_EQ(buildCondition(db.descriptor(), restored).text,
            R"(UCASE("Name") LIKE '0' ESCAPE '\' AND UCASE("Name") LIKE '1' ESCAPE '\' AND UCASE("Name") LIKE '2' ESCAPE '\' AND )"
            R"(UCASE("Name") LIKE '3' ESCAPE '\' AND UCASE("Name") LIKE '4' ESCAPE '\' AND UCASE("Name") LIKE '5' ESCAPE '\')");
}

TEST(Criteria, ClosingTheDatabaseForgetsTheRowsButNotTheCaseFlag) {
  // runCriteria() gives a reference to the table kept for the whole run, so this assignment
  // replaces the shared rows and flag.
  runCriteria() = tableOf({row(kName, kLike, "a"), row(kName, kLike, "b")}, 1);
  clearRunCriteria();
  EXPECT_EQ(runCriteria().count, 0u);
  EXPECT_EQ(runCriteria().caseSensitive, 1);
  // Resets the case flag as well, which clearRunCriteria() keeps, so that later tests start from
  // the defaults.
  runCriteria() = {};
}

// The stored row, field by field as the stored form lists them.
void appendRow(ByteBuilder& b, const std::string& name, uint32_t item, int32_t numeric, int16_t kind,
               int32_t sqlType, uint32_t op, const std::string& value, int32_t open, int32_t close,
               int32_t negated, int32_t orNext) {
  // The kind takes 16 bits in the stored form although the row holds it in 32. The flags follow
  // the value, with close before negated.
  b.str(name).u32(item).i32(numeric).i16(kind).i32(sqlType).u32(op).str(value);
  b.i32(open).i32(close).i32(negated).i32(orNext);
}

// Checks writing and reading against bytes built by hand, so a mistake made the same way in both
// directions cannot hide.
TEST(Criteria, CritStateStoredForm) {
  ByteBuilder expected;
  // The text and the count come first, then six rows whatever the count is; the loop below fills
  // the four unused ones with zeros and empty strings.
  expected.firstRef(0, "CritState").str("").u32(2);
  // SQL types are given as numbers, 12 for SQL_VARCHAR and 11 for SQL_TIMESTAMP. The final 1, 0,
  // 1, 1 match the 1, 1, 0, 1 passed to with() below, because the two helpers order close and
  // negated differently.
  appendRow(expected, "Surname", 0, 0, 0, 12, 0, "sm_th", 1, 0, 1, 1);
  appendRow(expected, "Born", 1, 0, 1, 11, 1, "5/1/24", 0, 1, 0, 0);
  for (int i = 2; i < 6; ++i) appendRow(expected, "", 0, 0, 0, 0, 0, "", 0, 0, 0, 0);

  CritState state;
  state.copyFrom(tableOf({with(row(kName, kLike, "sm_th"), 1, 1, 0, 1),
                          with(row(kBorn, kLess, "5/1/24"), 0, 0, 1, 0)}));
  ObjectStream out = ObjectStream::intoMemory();
  out.writeObjectRef(&state);
  ASSERT_TRUE(out.good());
  EXPECT_EQ(hexBytes(out.bytes()), hexBytes(expected.bytes()));

  // Read back through the registry; a negative kind comes back sign-extended.
  ByteBuilder stored;
  stored.firstRef(0, "CritState").str("kept").u32(1);
  // The kind -2 tests the widening from 16 to 32 bits: read without its sign it would come back as
  // 65534.
  appendRow(stored, "Odd", 3, 1, -2, 8, 4, "7", 0, 0, 0, 0);
  for (int i = 1; i < 6; ++i) appendRow(stored, "", 0, 0, 0, 0, 0, "", 0, 0, 0, 0);
  ObjectStream in = ObjectStream::fromBytes(stored.bytes());
  // The reader creates the object and the test owns it, hence the delete at the end. The null
  // check must come before the first field is used.
  CritState* read = nullptr;
  in.readObjectRef(read);
  ASSERT_TRUE(in.good());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->text, "kept");
  EXPECT_EQ(read->count, 1u);
  EXPECT_EQ(read->rows[0].fieldName, "Odd");
  EXPECT_EQ(read->rows[0].kind, -2);
  EXPECT_EQ(read->rows[0].operatorIndex, 4u);
  EXPECT_EQ(read->rows[0].value, "7");
  delete read;
}

// Each condition run on a table of known rows through the ODBC layer.
class CriteriaSql : public ::testing::TestWithParam<TestDriver> {
 protected:
  void SetUp() override {
    source_ = DatabaseTestEnvironment::instance().source(GetParam());
    // The result is ignored because the table normally does not exist yet; the drop only clears
    // what an interrupted run left behind.
    runSql(source_, R"(DROP TABLE "Crit")");
    ASSERT_EQ(runSql(source_, R"(CREATE TABLE "Crit" ("Datakey" DOUBLE PRECISION, "PhotoFile" VARCHAR(12), )"
                              R"("Template" DOUBLE PRECISION, "Changed" VARCHAR(1), "Name" VARCHAR(40), )"
                              R"("Born" TIMESTAMP, "Member" VARCHAR(1), "Amount" DOUBLE PRECISION, "Hired" DATE))"),
              "");
    // Values follow the column order of the CREATE TABLE above. The rows are chosen to separate
    // similar conditions: Changed and PhotoFile occur both as NULL and as an empty string, smyth
    // is in lower case for the case-sensitive search, and 3.SIG must not count as a photo.
    // Changing a value means checking the expected keys of both case tables.
    const char* rows[] = {
        "1, '1.JPG', 10, NULL, 'Smith', '2024-04-01 00:00:00', 'T', 10, '2020-01-15'",
        "2, NULL, 20, 'X', 'smyth', '2024-05-01 00:00:00', 'F', 20.5, '2024-05-01'",
        "3, '3.SIG', 20, NULL, 'O''Brien', '2024-06-15 00:00:00', 'T', -3, '2021-03-03'",
        "4, '', 10, '', 'Back\\Slash', '2023-12-31 00:00:00', 'F', 7, NULL",
    };
    for (const char* values : rows)
      ASSERT_EQ(runSql(source_, std::string(R"(INSERT INTO "Crit" VALUES ()") + values + ")"), "");
  }
  void TearDown() override { runSql(source_, R"(DROP TABLE "Crit")"); }

  // Runs the condition as a WHERE clause and returns the keys found. An empty condition selects
  // all four rows. It uses EXPECT throughout, since the ASSERT macros cannot be used in a function
  // that returns a value.
  std::vector<int> selectedKeys(const std::string& where) {
    dbConnection connection;
    std::vector<std::string> failures;
    // Messages are collected and checked after the loop, so a failed fetch that ends the loop
    // early is not taken for a short result.
    connection.notifications.message = [&](const std::string& text, int, int, MessageStyle) {
      failures.push_back(text);
    };
    // Bound to the cursor by address: each fetch overwrites it, so the loop copies the value
    // before it fetches the next row.
    double key = 0;
    ColumnBinding keyColumn{1, kCDouble, 0, 0};
    EXPECT_EQ(connection.openBrowseCursor(source_, &keyColumn, 1, &key), 1);
    const std::string keyName = dbConnection::quoteIdentifier("Datakey");
    EXPECT_EQ(connection.select("Crit", keyName, keyName, &where), 1) << connection.lastSql();
    std::vector<int> keys;
    for (int more = connection.fetchFirst(); more == 1; more = connection.fetchNext())
      keys.push_back(static_cast<int>(key));
    EXPECT_EQ(failures, std::vector<std::string>{});
    return keys;
  }

  SQLDataSourceName source_;
};

// The texts are compared elsewhere; here only the selected keys count, so a condition that one
// driver reads differently fails for that driver alone.
TEST_P(CriteriaSql, ConditionsSelectTheExpectedRecords) {
  dbData db;
  makeDatabase(db);
  for (const ConditionCase& c : conditionCases()) {
    SCOPED_TRACE(c.what);
    const ConditionResult result = buildCondition(db.descriptor(), c.table);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(selectedKeys(result.text), c.keys) << result.text;
  }
}

TEST_P(CriteriaSql, FastFindConditionsSelectTheExpectedRecords) {
  // CriteriaSql does not set the regional form as CriteriaDates does, so it is set here for the
  // typed dates in the cases.
  win::setRegionalOverride(win::RegionalSettings{"M/d/yy", "HH:mm:ss", "AM", "PM"});
  dbData db;
  makeFastFindDatabase(db);
  for (const FastFindCase& c : fastFindCases()) {
    SCOPED_TRACE(c.what);
    const ConditionResult result = fastFindCondition(db.descriptor(), c.choice, entryToStoredForm(2000, false));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(selectedKeys(result.text), c.keys) << result.text;
  }
  win::setRegionalOverride(std::nullopt);
}

// Runs each TEST_P above once per driver, with the driver reaching SetUp through GetParam().
INSTANTIATE_FOR_BOTH_DRIVERS(CriteriaSql);

}  // namespace
