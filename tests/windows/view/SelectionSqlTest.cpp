// The Fast Find, selection criteria and sort order dialogs on a badge table
// of known rows, on SQLite and PostgreSQL: the records the selection finds
// and their order.
#include "windows/view/FastFindDialog.h"
#include "windows/view/SelectionCriteriaDialog.h"
#include "windows/view/SortOrderDialog.h"

#include "platform/win/Regional.h"
#include "tests/database/RecordFixture.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kSearch = 3203, kSelectChanged = 3204, kByTemplate = 3205;
constexpr int kFieldList = 3200, kSearchEdit = 3201, kTemplateList = 3210;

// Takes each dialog's choice all the way to the data: the condition from buildWhere goes to the
// table's select, and the keys of the records found are compared with those expected from five
// known rows.
class SelectionSql : public RecordFixture {
 protected:
  void SetUp() override {
    win::setRegionalOverride(win::RegionalSettings{"M/d/yy", "HH:mm:ss", "AM", "PM"});
    fastFindMemory() = {};
    db.descriptor().setDateAndTime(2000, db.descriptor().options().showSeconds != 0);
    db.descriptor().setDesignName("Staff", 1);
    db.descriptor().setDesignName("Visitor", 3);
    createAndBind();
    // key, photo, template, changed, First Name, LastName, Salary, Badge,
    // Hired, Start, Issued, Active
    const char* rows[] = {
        "1,'',1,'X','Ann','Lee',2500,1,{d '2007-07-04'},NULL,NULL,'T'",
        "2,'',3,'','Bob','Ng',1800,2,{d '2024-05-01'},NULL,NULL,'F'",
        "3,'',3,'','Cy','Lee',3000,3,NULL,NULL,NULL,'T'",
        "4,'',1,'X','Dee','O''Neil',900,4,{d '2024-05-01'},NULL,NULL,'F'",
        "5,'',1,'','Eve','Ng',1200,5,NULL,NULL,NULL,'F'",
    };
    // The INSERT names no columns, so the values must follow the order of the table's columns as
    // listed above. The {d '...'} dates are ODBC escapes, which let the same text serve both
    // drivers.
    for (const char* values : rows) sql("INSERT INTO " + quoted(kTable) + " VALUES (" + values + ")");
  }
  void TearDown() override {
    fastFindMemory() = {};
    win::setRegionalOverride(std::nullopt);
  }

  // Returns the keys in the order of the selection, and an empty list when there is no first
  // record. The walk moves the table's current record.
  std::vector<int64_t> selectedKeys() {
    std::vector<int64_t> keys;
    for (int ok = db.table().firstRecord(); ok; ok = db.table().nextRecord()) keys.push_back(db.table().recordKey());
    return keys;
  }
};

TEST_P(SelectionSql, FastFindSelectsTheRecordsItNames) {
  const struct {
    const char* what;
    // Sets the dialog's controls for the case; the loop below does the rest the same way for all
    // cases.
    std::function<void(fw::Dialog&)> choose;
    std::vector<int64_t> keys;
  } cases[] = {
      {"text with an apostrophe",
       [](fw::Dialog& d) {
         // Row 1 is LastName, since First Name is row 0 and the key, photo, template and changed
         // columns do not count. Only O'Neil contains the text.
         fw::selectRows(&d, kFieldList, {1});
         fw::setControlText(&d, kSearchEdit, "o'n");
       },
       {4}},
      {"number",
       [](fw::Dialog& d) {
         fw::selectRows(&d, kFieldList, {2});
         fw::setControlText(&d, kSearchEdit, "2500");
       },
       {1}},
      {"date on a DATE column",
       [](fw::Dialog& d) {
         fw::selectRows(&d, kFieldList, {4});
         fw::setControlText(&d, kSearchEdit, "050124");
       },
       {2, 4}},
      {"logical True label",
       [](fw::Dialog& d) {
         // Active is row 7, and label 1 is True: the rows stored with 'T' are 1 and 3.
         fw::selectRows(&d, kFieldList, {7});
         fw::selectRows(&d, 3211, {1});
       },
       {1, 3}},
      {"changed", [](fw::Dialog& d) { fw::setChecked(&d, kSelectChanged, true); }, {1, 4}},
      {"by template",
       [](fw::Dialog& d) {
         fw::setChecked(&d, kByTemplate, true);
         // The second design in the list is number 3, Visitor, which records 2 and 3 use.
         fw::selectRows(&d, kTemplateList, {1});
       },
       {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FastFindDialog d(nullptr, db.descriptor());
    // Each case opens a new dialog, which starts on Search even after a case that chose something
    // else.
    ASSERT_TRUE(fw::isChecked(&d, kSearch));
    c.choose(d);
    fw::pressButton(&d, 1);
    ASSERT_TRUE(d.hasEnded());
    zString where;
    ASSERT_TRUE(d.buildWhere(where));
    const std::string condition = where;
    ASSERT_EQ(db.table().select(&condition), 1) << condition;
    std::vector<int64_t> keys = selectedKeys();
    // This test is about which records are found, so their order is taken out of the comparison.
    std::ranges::sort(keys);
    EXPECT_EQ(keys, c.keys) << condition;
    // The count kept by the table must agree with the number of records walked.
    EXPECT_EQ(db.table().selectionCount(), static_cast<int64_t>(c.keys.size()));
  }
}

// A date typed under any regional form, month names included, selects the
// same records: the criteria row keeps the stored form and shows the long
// text. Hired is a date on a DATE column, Issued a timestamp.
TEST_P(SelectionSql, CriteriaDatesSelectTheSameRecordsUnderEveryRegionalForm) {
  // The three timestamps lie around 1 May 2024 13:05: the evening before, the exact minute and one
  // minute later. Records 4 and 5 keep a NULL in Issued, which no comparison finds.
  sql("UPDATE " + quoted(kTable) + " SET " + quoted("Issued") + " = {ts '2024-04-30 23:00:00'} WHERE " +
      quoted("Datakey") + " = 1");
  sql("UPDATE " + quoted(kTable) + " SET " + quoted("Issued") + " = {ts '2024-05-01 13:05:00'} WHERE " +
      quoted("Datakey") + " = 2");
  sql("UPDATE " + quoted(kTable) + " SET " + quoted("Issued") + " = {ts '2024-05-01 13:06:00'} WHERE " +
      quoted("Datakey") + " = 3");
  constexpr int kCriteriaFields = 101, kCriteriaOperators = 102, kCriteriaValue = 103, kCriteriaAdd = 108;
  constexpr int kHired = 4, kIssued = 6;
  constexpr int kEqual = 0, kLess = 1, kGreater = 2, kGreaterOrEqual = 4;
  // 1 May 2024 (13:05) as typed in each form's digits.
  const struct {
    const char* form;
    win::RegionalSettings settings;
    // The digits follow the order of the form: 050124 is month first for en_US, 010524 day first
    // for de_DE, and the C form takes a year of four digits.
    const char* date;
  } forms[] = {
      {"C", win::regionalSettingsFor("C"), "01052024"},
      {"en_US", win::regionalSettingsFor("en_US"), "050124"},
      {"de_DE", win::regionalSettingsFor("de_DE"), "010524"},
      {"dd-MMM-yy", {"dd-MMM-yy", "HH:mm:ss", "AM", "PM"}, "010524"},
  };
  const struct {
    int field;
    int op;
    bool withTime;
    // For Hired, record 1 is from 2007, 2 and 4 are from 1 May 2024, and 3 and 5 are NULL. So
    // "less" gives 1 and both "equal" and "greater or equal" give 2 and 4.
    std::vector<int64_t> keys;
  } cases[] = {
      {kHired, kEqual, false, {2, 4}},   {kHired, kLess, false, {1}}, {kHired, kGreaterOrEqual, false, {2, 4}},
      {kIssued, kEqual, true, {2}},      {kIssued, kLess, true, {1}}, {kIssued, kGreater, true, {3}},
  };
  for (const auto& f : forms) {
    win::RegionalSettings settings = f.settings;
    settings.timeFormat = "HH:mm:ss";  // the time is typed the same way under every form
    // Set before the dialog is built, so that its value edit works in this form.
    win::setRegionalOverride(settings);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.form) + " field " + std::to_string(c.field) + " operator " + std::to_string(c.op));
      SelectionCriteriaDialog d(nullptr, db.descriptor());
      fw::selectRows(&d, kCriteriaFields, {c.field});
      fw::selectRows(&d, kCriteriaOperators, {c.op});
      // The time follows the date without a separator, as in 0501241305. No seconds are typed, and
      // the record at 13:05:00 still counts as equal.
      fw::setControlText(&d, kCriteriaValue, std::string(f.date) + (c.withTime ? "1305" : ""));
      fw::pressButton(&d, kCriteriaAdd);
      ASSERT_EQ(d.state().count, 1u) << fw::controlText(&d, kCriteriaValue);
      fw::pressButton(&d, 1);
      ASSERT_TRUE(d.hasEnded());
      zString where;
      ASSERT_TRUE(d.buildWhere(where, false));
      const std::string condition = where;
      ASSERT_EQ(db.table().select(&condition), 1) << condition;
      std::vector<int64_t> keys = selectedKeys();
      std::ranges::sort(keys);
      EXPECT_EQ(keys, c.keys) << condition;
    }
  }
}

// LastName ascending, then Salary descending: chosen in the dialog, kept
// in the descriptor file with its backup, and applied by the selection.
TEST_P(SelectionSql, TheSortOrderIsSavedAndApplied) {
  // Puts a descriptor file in place first, so that the later save has an earlier one to keep as
  // Staff.bak.
  ASSERT_TRUE(db.descriptor().save());
  {
    SortOrderDialog d(nullptr, db.descriptor(), db.table());
    // The sort lists are numbered from 1: the first takes LastName, row 1, and the second Salary,
    // row 2, with its own reverse box.
    fw::selectRows(&d, SortOrderDialog::kOrderList + 1, {1});
    fw::selectRows(&d, SortOrderDialog::kOrderList + 2, {2});
    fw::setChecked(&d, SortOrderDialog::kReverse + 2, true);
    fw::pressButton(&d, 1);
    ASSERT_TRUE(d.hasEnded());
    // Called before the save below, so that the file gets the new keys.
    d.applySortKeys();
  }
  ASSERT_TRUE(db.descriptor().save({}, true));
  EXPECT_TRUE(std::filesystem::exists(dir.file("Staff.bak")));
  // A second dbData is filled from the file, so the keys checked below come from what was stored
  // and not from memory.
  dbData reread;
  {
    ObjectStream stored(dir.file("Staff.idc"), false);
    zString header;
    stored.readString(header);
    {
      // The header text and the version stand ahead of the descriptor in the stream. They must be
      // read in this order, and the version set, before persist reads the rest.
      uint32_t version = 0;
      stored.readUInt(version);
      reread.descriptor().setFileVersion(version);
    }
    reread.persist(stored);
    ASSERT_TRUE(stored.good());
  }
  EXPECT_EQ(reread.descriptor().fields().sortEntries[0], 2);
  // An ascending key is the field's row plus one, so LastName is 1 + 1 = 2. A descending key is
  // the complement of the row: ~2 is -3, and the sign carries the direction.
  EXPECT_EQ(reread.descriptor().fields().sortEntries[1], ~2);

  ASSERT_EQ(db.table().reselect(), 1);
  // Lee with 3000 and 2500, then Ng with 1800 and 1200, then O'Neil.
  EXPECT_EQ(selectedKeys(), (std::vector<int64_t>{3, 1, 2, 5, 4}));
  // A new selection keeps the order.
  const std::string changed = R"(UCASE("Changed") = 'X')";
  ASSERT_EQ(db.table().select(&changed), 1);
  EXPECT_EQ(selectedKeys(), (std::vector<int64_t>{1, 4}));
}

// The TEST_P bodies above run only through this line, once for each driver.
INSTANTIATE_FOR_BOTH_DRIVERS(SelectionSql);

}  // namespace
