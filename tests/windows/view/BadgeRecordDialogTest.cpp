/*
 * Tests a dialog that enters and revises badge records through a grid with one row per field. A
 * ten-field descriptor is set up first, dialogs are then driven by typed text, key events and
 * button presses, and the results are read back from the cells, the table and the saved descriptor
 * file. The first group works on a real table with a chosen driver, where OK merely ends the
 * dialog and a separate insert or update call stores the record. The second group has no table and
 * looks at the dialog's own behaviour against an in-memory record buffer. Both share the field
 * layout, fixed regional settings and a remembered design number that is static, so each fixture
 * sets it back to 0.
 */
#include "windows/view/BadgeRecordDialog.h"

#include "windows/view/CounterRollOverDialog.h"
#include "windows/view/ValueListPopup.h"
#include "platform/win/Regional.h"
#include "tests/database/RecordFixture.h"
#include "tests/database/DescriptorSetup.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>

#include <ctime>

namespace {

// Control ids passed to the fw helpers to press, read or check the dialog's controls. They have to
// agree with the ids the dialog itself uses.
constexpr int kOk = 1, kChangedBox = 309, kDesignList = 307, kReset = 314, kClear = 311, kNow = 313,
              kAllNow = 312, kRequiredNote = 315;
// Message ids the OK check is expected to report: input that is missing or cannot be read, text
// too long for its column, and text its character set cannot hold.
constexpr int kBadInput = 25523, kTooLong = 25975, kNotStorable = 25976;

// Fields in field order; the grid shows them in the order of kRows.
enum Field { kFirst, kDept, kSalary, kBadge, kHired, kStart, kIssued, kActive, kNotes, kGrade, kFieldCount };
// Row of each field: the display order puts Salary first.
constexpr int kRowOf[kFieldCount] = {1, 2, 0, 3, 4, 5, 6, 7, 8, 9};

// Works on a copy of the definitions, so nothing reaches the descriptor until setFields at the
// end. A setting added after that call would have no effect.
void addEntryFields(dbData& db) {
  db.reset(kFieldCount);
  dbStruct definitions = db.descriptor().fields();
  auto& f = definitions.fields;
  // Clears the whole definition before setting name and length, so it has to come first for a
  // field. Called after the type, kind or lock lines, it would wipe them out.
  auto text = [&](int i, const char* name, uint32_t length) {
    f[static_cast<std::size_t>(i)] = {};
    f[static_cast<std::size_t>(i)].name = name;
    f[static_cast<std::size_t>(i)].length = length;
  };
  text(kFirst, "First Name", 20);
  text(kDept, "Dept", 10);
  f[kDept].alias = "Department";
  f[kDept].hasValueList = 1;
  f[kDept].valueList = {"Sales", "Stores", "Works"};
  text(kSalary, "Salary", 2);
  f[kSalary].type = FieldDefinition::kNumeric;
  text(kBadge, "Badge", 0);
  f[kBadge].type = FieldDefinition::kCounter;
  // The counter starts at 10 and steps by 5, shown four wide and filled with zeros. The first new
  // record therefore shows 0010, the second 0015, and 20 is left as the next value.
  f[kBadge].counterValue = 10;
  f[kBadge].counterIncrement = 5;
  f[kBadge].fixedLength = 4;
  f[kBadge].fillCharacter = '0';
  text(kHired, "Hired", 10);
  f[kHired].kind = FieldDefinition::kDate;
  text(kStart, "Start", 8);
  f[kStart].kind = FieldDefinition::kTime;
  text(kIssued, "Issued", 19);
  f[kIssued].kind = FieldDefinition::kTimestamp;
  text(kActive, "Active", 1);
  f[kActive].kind = FieldDefinition::kLogical;
  f[kActive].trueLabel = "Yes";
  f[kActive].falseLabel = "No";
  text(kNotes, "Notes", 30);
  // Notes is hidden and Grade below is locked. Both end up read-only for a normal user, but the
  // content of Grade stays visible while Notes shows a placeholder.
  f[kNotes].hidden = 1;
  text(kGrade, "Grade", 5);
  f[kGrade].fieldLock = 1;
  // Row i shows field displayOrder of field i.
  for (int i = 0; i < kFieldCount; ++i) f[static_cast<std::size_t>(kRowOf[i])].displayOrder = static_cast<uint32_t>(i);
  definitions.sortEntries.assign(kFieldCount + 4, 0);
  db.descriptor().setFields(definitions);
}

// Dates typed and shown as 05/01/24, times on a 24-hour clock.
void fixRegionalSettings() { win::setRegionalOverride(win::RegionalSettings{"M/d/yy", "HH:mm:ss"}); }

// sendEvent delivers at once, so the key has been handled when this returns and the event may live
// on the stack. The event carries no text: it suits Tab, Enter, Escape and shortcuts, but does not
// type a character into an editor.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
}

// Chooses item `index` in the popup of `row` and closes it with Enter.
void chooseFromPopup(BadgeRecordDialog& d, int row, int index) {
  // Selecting the cell is what opens the popup, so this has to come before popup() is asked for.
  // The assertion below returns from this helper alone, not from the test that called it.
  d.selectCell(row);
  ValueListPopup* popup = d.popup();
  ASSERT_NE(popup, nullptr);
  fw::selectRows(popup, ValueListPopup::kList, {index});
  pressKey(popup->list(), Qt::Key_Return);
}

// The field definitions a saved descriptor holds.
dbStruct savedFields(const std::string& path) {
  // Reads into a separate object, so the result shows what is on disk and not what the test's own
  // descriptor holds in memory. The file is read in the order header string, version number, data.
  dbData read;
  ObjectStream s(path, false);
  zString header;
  s.readString(header);
  {
    uint32_t version = 0;
    s.readUInt(version);
    // The version has to be known to the descriptor before persist reads the rest of the stream.
    read.descriptor().setFileVersion(version);
  }
  read.persist(s);
  EXPECT_TRUE(s.good());
  return read.descriptor().fields();
}

// Fixture for the tests that store into a real table. It points the shared descriptor at a table
// of its own and drops that table before and after each test.
class DataEntry : public RecordFixture {
 protected:
  static constexpr const char* kEntryTable = "Entry Records";

  DataEntry() {
    addEntryFields(db);
    changeLocation(db.descriptor(), [&](TableLocation& location) { location.table = kEntryTable; });
    // Removes a table left behind by an earlier run, which would make the CREATE TABLE fail. The
    // failure handler is set after this line, so it is not yet in place for the drop.
    db.connection().dropTable(kEntryTable, source());
    db.connection().notifications.message = showOdbcFailure;
    fixRegionalSettings();
    // The remembered design outlives a dialog, so without this a test could open with the design
    // an earlier one left.
    BadgeRecordDialog::rememberedDesign() = 0;
  }
  ~DataEntry() override {
    // The table is closed before a second connection drops it, because an open cursor can keep a
    // table from being dropped.
    db.table().closeTable();
    dbConnection cleanup;
    cleanup.dropTable(kEntryTable, source());
  }

  // The table: First Name required (and never "Refused"); dates and times
  // on timestamp columns.
  void createEntryTable() {
    const auto q = [&](const char* name) { return quoted(name); };
    // Four record columns come first, then the ten entry fields. NOT NULL is what makes First Name
    // a required field in the dialog, and the CHECK gives the tests a value that passes the dialog
    // but is turned down by the database.
    sql("CREATE TABLE " + q(kEntryTable) + " (" + q("Datakey") + " float8," + q("PhotoFile") + " varchar(12)," +
        q("Template") + " float8," + q("Changed") + " varchar(1)," + q("First Name") + " varchar(20) NOT NULL," +
        q("Dept") + " varchar(10)," + q("Salary") + " float8," + q("Badge") + " float8," + q("Hired") +
        " timestamp," + q("Start") + " timestamp," + q("Issued") + " timestamp," + q("Active") + " varchar(1)," +
        q("Notes") + " varchar(30)," + q("Grade") + " varchar(5), CHECK (" + q("First Name") + " <> 'Refused'))");
    ASSERT_EQ(db.table().connectTable(), 1);
    ASSERT_EQ(db.table().selectAll(), 1);
  }
  // Counts over a connection of its own, so it sees what the database holds and not what the
  // dialog or record buffer believes. A failed connection gives -2, which matches none of the
  // expected counts.
  int64_t entryRows(const std::string& condition) {
    dbConnection raw;
    if (raw.connect(source(), kErrorsReported) != 0) return -2;
    return raw.countRecords(kEntryTable, "Datakey", &condition);
  }
  // Places the texts between single quotes unchanged, so a caller must double an apostrophe
  // itself. Dept, Salary, Badge and the date columns are not named and become NULL, while Active
  // is set to 'T'.
  void addEntryRow(int key, const std::string& first, const std::string& notes, const std::string& grade) {
    sql("INSERT INTO " + quoted(kEntryTable) + " (" + quoted("Datakey") + "," + quoted("PhotoFile") + "," +
        quoted("Template") + "," + quoted("Changed") + "," + quoted("First Name") + "," + quoted("Notes") + "," +
        quoted("Grade") + "," + quoted("Active") + ") VALUES (" + std::to_string(key) + ",'',0,'','" + first +
        "','" + notes + "','" + grade + "','T')");
  }
  // Gathers the ids of the messages shown so far, so that a failed assertion can print why OK did
  // not end the dialog.
  std::vector<int> messageIds() const {
    std::vector<int> ids;
    for (const auto& m : ui.responder.messages()) ids.push_back(m.messageId);
    return ids;
  }

  // The first flag opens the dialog as a supervisor, the second turns auto fill-in on. A normal
  // user here has neither.
  BadgeRecordDialog::Options normal{false, false};
};

// Follows two records from typing to the stored row. The first fills the changeable fields, the
// second leaves most at their defaults, which shows what is stored for a field nobody touched.
TEST_P(DataEntry, TwoNewRecordsStoreEveryKindOfField) {
  createEntryTable();
  BadgeRecordDialog first(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
  // The star marks a required field. The row below shows the alias Department in place of the
  // field name Dept.
  EXPECT_EQ(first.rowLabel(kRowOf[kFirst]), "*First Name");
  EXPECT_EQ(first.rowLabel(kRowOf[kDept]), "Department");
  EXPECT_EQ(first.fieldOfRow(0), kSalary);
  EXPECT_FALSE(first.control(kRequiredNote)->isHidden());
  EXPECT_EQ(first.cellText(kRowOf[kBadge]), "0010");
  EXPECT_EQ(first.cellText(kRowOf[kActive]), "No");
  // A field with a value list starts on its first item. The second record never touches Dept and
  // is therefore stored with 'Sales'.
  EXPECT_EQ(first.cellText(kRowOf[kDept]), "Sales");
  EXPECT_EQ(first.cellText(kRowOf[kNotes]), "(hidden)");
  EXPECT_TRUE(first.cellReadOnly(kRowOf[kNotes]));
  EXPECT_TRUE(first.cellReadOnly(kRowOf[kGrade]));
  EXPECT_TRUE(first.cellReadOnly(kRowOf[kBadge]));
  EXPECT_FALSE(fw::isControlEnabled(&first, kReset));
  EXPECT_FALSE(fw::isChecked(&first, kChangedBox));

  // The name holds an apostrophe, a double quote and SQL comment marks. It has to reach the column
  // as plain text, character for character.
  first.typeIntoCell(kRowOf[kFirst], "O'Hara\"; DROP x--");
  chooseFromPopup(first, kRowOf[kDept], 2);
  EXPECT_EQ(first.cellText(kRowOf[kDept]), "Works");
  EXPECT_TRUE(fw::isChecked(&first, kChangedBox)) << "an edited value ticks the changed box";
  first.typeIntoCell(kRowOf[kSalary], "1234.5");
  first.typeIntoCell(kRowOf[kHired], "05/01/24");
  first.typeIntoCell(kRowOf[kStart], "08:30");
  first.typeIntoCell(kRowOf[kIssued], "05/01/24 14:05");
  // The False label is item 0 and the True label item 1, so this picks Yes, which is stored as
  // 'T'.
  chooseFromPopup(first, kRowOf[kActive], 1);
  fw::pressButton(&first, kOk);
  ASSERT_TRUE(first.hasEnded()) << ::testing::PrintToString(messageIds());
  EXPECT_EQ(first.result(), 1);
  // OK has checked the input and ended the dialog with result 1, but the row is written here. The
  // dialog object must still exist at this point, since it holds the typed values.
  ASSERT_TRUE(first.insertRecord());
  EXPECT_EQ(db.table().selectionCount(), 1) << "the selection holds the new record";

  // Auto fill-in is off: the second record starts blank.
  BadgeRecordDialog second(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
  EXPECT_EQ(second.cellText(kRowOf[kBadge]), "0015");
  EXPECT_EQ(second.cellText(kRowOf[kFirst]), "");
  second.typeIntoCell(kRowOf[kFirst], "Bo");
  // A lone decimal point is accepted as no number: the column is expected to be NULL, not 0.
  second.typeIntoCell(kRowOf[kSalary], ".");
  fw::pressButton(&second, kOk);
  ASSERT_TRUE(second.hasEnded());
  ASSERT_TRUE(second.insertRecord());

  const auto q = [&](const char* name) { return quoted(name); };
  // Shows how typed values map to columns. 05/01/24 becomes midnight of that day, and 08:30 has no
  // date of its own and is stored on 1899-12-30. The apostrophe is doubled here for SQL alone, and
  // the untouched hidden Notes may be NULL or empty.
  EXPECT_EQ(entryRows(q("First Name") + " = 'O''Hara\"; DROP x--' AND " + q("Dept") + " = 'Works' AND " +
                      q("Salary") + " = 1234.5 AND " + q("Badge") + " = 10 AND " + q("Hired") +
                      " = {ts '2024-05-01 00:00:00'} AND " + q("Start") + " = {ts '1899-12-30 08:30:00'} AND " +
                      q("Issued") + " = {ts '2024-05-01 14:05:00'} AND " + q("Active") + " = 'T' AND " +
                      q("Changed") + " = 'X' AND (" + q("Notes") + " IS NULL OR " + q("Notes") + " = '')"),
            1);
  EXPECT_EQ(entryRows(q("First Name") + " = 'Bo' AND " + q("Badge") + " = 15 AND " + q("Salary") +
                      " IS NULL AND " + q("Active") + " = 'F' AND " + q("Hired") + " IS NULL AND " + q("Dept") +
                      " = 'Sales'"),
            1);
  // Each stored record moves the counter on by 5, so two of them take it from 10 to 20, and that
  // value has to be in the saved file.
  EXPECT_EQ(savedFields(db.descriptor().ownFile()).fields[kBadge].counterValue, 20u);
  EXPECT_TRUE(std::filesystem::exists(dir.file("Staff.bak")));
}

// Runs one bad input per round. OK has to leave the dialog open, keep the text as typed and show
// exactly one error that names the field.
TEST_P(DataEntry, OkRefusesMissingBadAndUnstorableInputWithItsMessage) {
  createEntryTable();
  // The long name has 21 letters for a column of 20. The date has month 13 and day 45, the time
  // lacks a minute digit, and the two bytes \xC5\x81 are UTF-8 for a capital L with stroke, which
  // Windows-1252 does not contain.
  struct Case {
    const char* what;
    Field field;
    const char* typed;
    int messageId;
  } cases[] = {
      {"required field empty", kFirst, "", kBadInput},
      {"impossible date", kHired, "13/45/24", kBadInput},
      {"half a time", kStart, "08:3", kBadInput},
      {"longer than the column", kFirst, "Abcdefghijklmnopqrstu", kTooLong},
      {"not in Windows-1252", kFirst, "\xC5\x81ukasz", kNotStorable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the messages of the round before, so that the count of one below speaks for this
    // round.
    ui.clear();
    BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
    // Fills the required field first, so that the date and time rounds are not refused for a
    // missing name. The First Name rounds overwrite it.
    d.typeIntoCell(kRowOf[kFirst], "Ann");
    if (c.field == kFirst && std::string(c.typed).find('\xC5') != std::string::npos) {
      // Typed in Qt: characters without a Windows-1252 form.
      d.selectCell(kRowOf[kFirst]);
      ASSERT_NE(d.cellEditor(), nullptr);
      d.cellEditor()->setText(QString::fromUtf8(c.typed));
      pressKey(d.cellEditor(), Qt::Key_Return);
      // Compares the grid item's Unicode text, as the character would be lost in a Windows-1252
      // string.
      EXPECT_EQ(d.grid()->item(kRowOf[kFirst], 1)->text(), QString::fromUtf8(c.typed)) << "kept as typed";
    } else {
      d.typeIntoCell(kRowOf[c.field], c.typed);
      // Compares just the start of the cell, as long as the typed text, so characters the cell
      // shows after it do not matter.
      EXPECT_EQ(d.cellText(kRowOf[c.field]).substr(0, std::strlen(c.typed)), c.typed) << "kept as typed";
    }
    fw::pressButton(&d, kOk);
    EXPECT_FALSE(d.hasEnded());
    ASSERT_EQ(ui.asked().size(), 1u);
    EXPECT_EQ(ui.asked()[0].header, "ERROR:");
    EXPECT_EQ(ui.responder.messages().back().messageId, c.messageId);
    EXPECT_NE(ui.asked()[0].secondText.find(c.field == kFirst ? "First Name" : c.field == kHired ? "Hired" : "Start"),
              zString::npos);
  }
  EXPECT_EQ(entryRows(""), 0);
}

// Checks that locked and hidden fields survive typing, Clear and a stored revision. The supervisor
// dialog on the same row shows that the limits come from the option and not from the data.
TEST_P(DataEntry, NormalUserCannotChangeLockedOrHiddenColumns) {
  createEntryTable();
  addEntryRow(7, "Ann", "secret", "G7");
  ASSERT_EQ(db.table().selectAll(), 1);

  BadgeRecordDialog supervisor(nullptr, db.descriptor(), db.table(), db.photos(), false, {true, false});
  EXPECT_EQ(supervisor.cellText(kRowOf[kNotes]), "secret");
  EXPECT_FALSE(supervisor.cellReadOnly(kRowOf[kGrade]));

  BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), false, normal);
  EXPECT_EQ(d.cellText(kRowOf[kNotes]), "(hidden)");
  EXPECT_EQ(d.cellText(kRowOf[kGrade]), "G7");
  EXPECT_EQ(d.cellText(kRowOf[kActive]), "Yes");
  // Typing into a locked cell is meant to have no effect; the G7 check after Clear covers this
  // line as well.
  d.typeIntoCell(kRowOf[kGrade], "A1");
  EXPECT_EQ(d.cellEditor(), nullptr) << "a locked cell opens no editor";
  fw::pressButton(&d, kClear);
  EXPECT_EQ(d.cellText(kRowOf[kGrade]), "G7");
  EXPECT_EQ(d.cellText(kRowOf[kNotes]), "(hidden)");
  EXPECT_EQ(d.cellText(kRowOf[kFirst]), "") << "Clear empties what the user may change";
  d.typeIntoCell(kRowOf[kFirst], "Anna");
  fw::pressButton(&d, kOk);
  ASSERT_TRUE(d.hasEnded());
  ASSERT_TRUE(d.updateRecord());
  // Active was Yes in the row and turns to 'F' because Clear set it back to its default No. Notes
  // and Grade keep their old values although the dialog wrote the record.
  EXPECT_EQ(entryRows(quoted("First Name") + " = 'Anna' AND " + quoted("Notes") + " = 'secret' AND " +
                      quoted("Grade") + " = 'G7' AND " + quoted("Active") + " = 'F'"),
            1);
  EXPECT_EQ(db.descriptor().fields().fields[kBadge].counterValue, 10u) << "a revision leaves the counter alone";
}

// The name Refused passes the dialog's own checks, so OK ends the dialog, and it is the table's
// CHECK that turns the row down. After that nothing may have moved: the callback, the counter, the
// record buffer, the cells and the file.
TEST_P(DataEntry, RefusedRecordKeepsTheDialogTheBufferAndTheCounter) {
  createEntryTable();
  addEntryRow(7, "Ann", "", "");
  ASSERT_EQ(db.table().selectAll(), 1);
  BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
  d.typeIntoCell(kRowOf[kFirst], "Refused");
  fw::pressButton(&d, kOk);
  ASSERT_TRUE(d.hasEnded());
  bool stored = false;
  d.recordStored = [&] { stored = true; };
  // Clears earlier messages, so that one found afterwards comes from the failed insert.
  ui.clear();
  EXPECT_FALSE(d.insertRecord());
  EXPECT_FALSE(stored);
  EXPECT_FALSE(ui.asked().empty()) << "the driver's message is shown";
  EXPECT_EQ(db.descriptor().fields().fields[kBadge].counterValue, 10u);
  // Key 7 is the existing row that selectAll loaded. The insert has to put it back into the buffer
  // after failing, or later work on the current record would act on the wrong one.
  EXPECT_EQ(db.table().recordKey(), 7) << "the record buffer is as before";
  EXPECT_STREQ(db.table().record().fieldText(kFirst), "Ann");
  EXPECT_EQ(d.cellText(kRowOf[kFirst]), "Refused");
  EXPECT_EQ(entryRows(""), 1);
  // The descriptor was not saved before, so a file here would mean the counter had been written
  // for a record that was not stored.
  EXPECT_FALSE(std::filesystem::exists(db.descriptor().ownFile()));
}

// Another workstation moved the counter on since this one read the
// descriptor: the new record takes the stored value, not this copy's, and
// the counter moves on from there.
TEST_P(DataEntry, ANewRecordTakesTheStoredCounterNotItsOwnCopy) {
  createEntryTable();
  // Writes the file with the counter at 10. The second descriptor then raises it to 40 on disk,
  // while this one still holds 10 in memory.
  ASSERT_TRUE(db.descriptor().save());
  {
    BadgeDescriptor other;
    ASSERT_TRUE(other.readFile(db.descriptor().ownFile()));
    other.setNextCounterValue(kBadge, 40);
    ASSERT_TRUE(other.save());
  }
  BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
  d.typeIntoCell(kRowOf[kFirst], "Ann");
  fw::pressButton(&d, kOk);
  ASSERT_TRUE(d.hasEnded());
  ASSERT_TRUE(d.insertRecord());
  // The badge gets 40 from the file, and one step of 5 leaves 45. The file and the copy in memory
  // must both show it, or the next record would start from a stale number.
  EXPECT_EQ(entryRows(quoted("Badge") + " = 40"), 1);
  EXPECT_EQ(savedFields(db.descriptor().ownFile()).fields[kBadge].counterValue, 45u);
  EXPECT_EQ(db.descriptor().fields().fields[kBadge].counterValue, 45u);
}

// Where the database keeps the last key given, a new badge takes its key
// from there or is not stored: a key from the clock could be one given
// before, to a badge another workstation has deleted since.
TEST_P(DataEntry, ANewRecordIsNotStoredWhenTheLastKeyCannotBeTaken) {
  createEntryTable();
  ASSERT_TRUE(db.descriptor().save());
  const std::string store = quoted("QM_lastKeys");
  // A table and a view cannot share a name, so a real key store has to go before the view is
  // created.
  sql("DROP TABLE IF EXISTS " + store);
  // A store that answers every update with an error.
  sql("CREATE VIEW " + store + " AS SELECT 'x' AS " + quoted("QM_table") + ", 0 AS " + quoted("QM_lastKey"));
  addEntryRow(7, "Ann", "", "");
  // Loads row 7 into the buffer, which gives the last check a known key to find unchanged.
  ASSERT_EQ(db.table().selectAll(), 1);
  BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
  d.typeIntoCell(kRowOf[kFirst], "Bo");
  fw::pressButton(&d, kOk);
  ASSERT_TRUE(d.hasEnded());
  EXPECT_FALSE(d.insertRecord());
  EXPECT_EQ(entryRows(""), 1);
  EXPECT_EQ(db.table().recordKey(), 7) << "the record buffer is as before";
  sql("DROP VIEW " + store);
}

INSTANTIATE_FOR_BOTH_DRIVERS(DataEntry);

// ----------------------------------------------------- without a table

class DataEntryDialog : public ::testing::Test {
 protected:
  // Prepares the dialog's data without connecting a table. The descriptor's file lies in the
  // temporary directory, so a save made by the dialog lands there.
  DataEntryDialog() {
    addEntryFields(db);
    db.descriptor().setOwnFile(dir.file("Entry.idc"));
    db.table().clearRecord();
    db.descriptor().setDesignName("Front", 0);
    // Names designs 0 and 2. The list shows number and name together, as in " 2 - Visitor".
    db.descriptor().setDesignName("Visitor", 2);
    BadgeRecordDialog::rememberedDesign() = 0;
    fixRegionalSettings();
  }
  // Puts a record straight into the buffer, in stored form: the date as 2007-07-04, which a cell
  // shows as 07/04/07, and 'T' for Yes. Design 2 differs from the remembered design 0, so a test
  // can tell which of the two a dialog took.
  void holdRecord() {
    db.table().setFieldText(kFirst, "Ann");
    db.table().setFieldNumber(kSalary, 12.5);
    db.table().setFieldText(kHired, "2007-07-04");
    db.table().setFieldText(kActive, "T");
    db.table().setRecordTemplate(2);
  }

  // Members are destroyed in reverse order, so the directory outlives db, whose descriptor file
  // lies in it.
  TempDir dir;
  ScriptedUi ui;
  dbData db;
  BadgeRecordDialog::Options normal{false, false};
};

// The counter 12345 has five digits but the field is four wide, so opening a new record asks what
// to do. Reset restarts at 1, the second choice widens the field to 5, the third gives up the
// fixed width and fill, and the last leaves the definition alone and saves nothing.
TEST_F(DataEntryDialog, CounterRollOverChoices) {
  struct Case {
    int radio;
    const char* shown;
    uint32_t counter, fixedLength;
    uint8_t fill;
    bool saved;
  } cases[] = {
      {102, "0001", 1, 4, '0', true},
      {103, "12345", 12345, 5, '0', true},
      {104, "12345", 12345, 0, 0, true},
      {105, "12345", 12345, 4, '0', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    // Starts without a file, so that finding one later proves this round saved it. The two calls
    // below undo what the round before did to the counter and its width.
    std::filesystem::remove(db.descriptor().ownFile());
    db.descriptor().setNextCounterValue(kBadge, 12345);
    db.descriptor().setFixedForm(kBadge, 4, '0');
    // A reference into the descriptor, not a copy: the checks below read it after the dialog has
    // changed the field.
    const FieldDefinition& badge = db.descriptor().fields().fields[kBadge];
    // The answer has to be queued before the dialog is created, because the question comes up
    // while the dialog is being constructed.
    ui.responder.drive([&](fw::Dialog& ask) {
      EXPECT_EQ(ask.templateId(), CounterRollOverDialog::kTemplateId);
      EXPECT_EQ(fw::controlText(&ask, 145),
                "Counter field \"Badge\" exceeds the fixed width for this field.  Please select an action below.");
      EXPECT_TRUE(fw::isChecked(&ask, 102)) << "Reset is preset";
      fw::setChecked(&ask, c.radio, true);
      fw::pressButton(&ask, 1);
    });
    BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
    EXPECT_TRUE(ui.responder.allUsed());
    EXPECT_EQ(d.cellText(kRowOf[kBadge]), c.shown);
    EXPECT_EQ(badge.counterValue, c.counter);
    EXPECT_EQ(badge.fixedLength, c.fixedLength);
    EXPECT_EQ(badge.fillCharacter, c.fill);
    ASSERT_EQ(std::filesystem::exists(db.descriptor().ownFile()), c.saved);
    if (c.saved) {
      const FieldDefinition stored = savedFields(db.descriptor().ownFile()).fields[kBadge];
      EXPECT_EQ(stored.counterValue, c.counter);
      EXPECT_EQ(stored.fixedLength, c.fixedLength);
    }
  }
}

// A value is carried into a new record when the field is marked and the setting is on. Hired has a
// value but no mark and stays blank, and with the setting off even the marked fields start empty.
TEST_F(DataEntryDialog, AutoFillInCopiesOnlyMarkedFieldsWhenTheSettingIsOn) {
  holdRecord();
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    fields.fields[kFirst].autoFillIn = 1;
    fields.fields[kSalary].autoFillIn = 1;
  });
  BadgeRecordDialog on(nullptr, db.descriptor(), db.table(), db.photos(), true, {false, true});
  EXPECT_EQ(on.cellText(kRowOf[kFirst]), "Ann");
  EXPECT_EQ(on.cellText(kRowOf[kSalary]), "12.50");
  EXPECT_EQ(on.cellText(kRowOf[kHired]), "") << "not marked";
  EXPECT_EQ(fw::controlText(&on, kDesignList), " 0 - Front") << "the design of the last New Record";
  BadgeRecordDialog off(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
  EXPECT_EQ(off.cellText(kRowOf[kFirst]), "");
  EXPECT_EQ(off.cellText(kRowOf[kSalary]), "0.00");
}

// Opens an existing record, so the cells and the design come from the buffer, not from the
// defaults of a new record. The steps build on one another and must stay in this order.
TEST_F(DataEntryDialog, ChangedBoxResetClearAndNow) {
  holdRecord();
  BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), false, normal);
  EXPECT_EQ(fw::controlText(&d, kDesignList), " 2 - Visitor");
  EXPECT_EQ(d.cellText(kRowOf[kHired]).substr(0, 8), "07/04/07");
  // Now works on the selected date or time cell, and none is selected yet.
  EXPECT_FALSE(fw::isControlEnabled(&d, kNow));

  // Reset brings back the values the dialog opened with.
  d.typeIntoCell(kRowOf[kFirst], "Bo");
  d.selectCell(kRowOf[kSalary]);
  EXPECT_TRUE(fw::isChecked(&d, kChangedBox));
  fw::pressButton(&d, kReset);
  EXPECT_EQ(d.cellText(kRowOf[kFirst]), "Ann");
  EXPECT_FALSE(fw::isChecked(&d, kChangedBox));

  // Once the user set the box, edits leave it alone.
  fw::setChecked(&d, kChangedBox, true);
  // Leaves the box off by the user's own hand. The edit that follows would tick it if the dialog
  // were still managing the box itself.
  fw::setChecked(&d, kChangedBox, false);
  d.typeIntoCell(kRowOf[kFirst], "Cy");
  d.selectCell(kRowOf[kSalary]);
  EXPECT_FALSE(fw::isChecked(&d, kChangedBox));

  // Clear does not go back to the opened record but to the defaults of a blank one: zero, No, the
  // first list item, no date and design 0.
  fw::pressButton(&d, kClear);
  EXPECT_EQ(d.cellText(kRowOf[kSalary]), "0.00");
  EXPECT_EQ(d.cellText(kRowOf[kActive]), "No");
  EXPECT_EQ(d.cellText(kRowOf[kDept]), "Sales");
  EXPECT_EQ(d.cellText(kRowOf[kHired]), "");
  EXPECT_EQ(fw::controlText(&d, kDesignList), " 0 - Front");
  EXPECT_TRUE(fw::isChecked(&d, kChangedBox)) << "Clear ends the user's hold on the box";

  // Now fills the selected date cell and moves on; All Now fills them all.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[16];
  // Builds the date with two-digit month, day and year, eight characters, which is why the cells
  // are compared by their first eight.
  std::strftime(today, sizeof today, "%m/%d/%y", &local);
  d.selectCell(kRowOf[kHired]);
  EXPECT_TRUE(fw::isControlEnabled(&d, kNow));
  fw::pressButton(&d, kNow);
  EXPECT_EQ(d.cellText(kRowOf[kHired]).substr(0, 8), today);
  // Hired is row 4 and the selection moves to row 5, Start, so repeated presses can work down the
  // date rows.
  EXPECT_EQ(d.currentRow(), kRowOf[kStart]);
  fw::pressButton(&d, kAllNow);
  EXPECT_EQ(d.cellText(kRowOf[kIssued]).substr(0, 8), today);
  EXPECT_NE(d.cellText(kRowOf[kStart]), "");
  EXPECT_FALSE(fw::isControlEnabled(&d, kNow)) << "the button took the focus from the grid";
}

// The dialog opens ready for typing: the first key goes into the first row
// the user can change, also when the first row is locked.
TEST_F(DataEntryDialog, TheFirstKeyTypedGoesIntoTheFirstChangeableRow) {
  // Salary is row 0 and First Name row 1. Locking Salary therefore has to send the key one row
  // further down.
  const struct {
    bool salaryLocked;
    int row;
    const char* shown;  // Salary's decimal point waits until it is typed
  } cases[] = {{false, kRowOf[kSalary], "7"}, {true, kRowOf[kFirst], "7"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.salaryLocked ? "first row locked" : "first row open");
    changeFields(db.descriptor(), [&](dbStruct& fields) { fields.fields[kSalary].fieldLock = c.salaryLocked ? 1 : 0; });
    BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
    EXPECT_EQ(d.currentRow(), -1) << "no cell is selected before a key";
    // This event carries the text "7", unlike those from pressKey, since an editor inserts an
    // event's text and not its key code. It goes to the grid because no editor is open yet.
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7");
    QApplication::sendEvent(d.grid(), &seven);
    ASSERT_NE(d.cellEditor(), nullptr);
    pressKey(d.cellEditor(), Qt::Key_Return);
    EXPECT_EQ(d.cellText(c.row), c.shown);
  }
}

// Escape cancels an open cell edit first; with none open it cancels the
// dialog.
TEST_F(DataEntryDialog, EscapeCancelsTheEditThenTheDialog) {
  BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
  d.selectCell(kRowOf[kFirst]);
  d.cellEditor()->insert("Zed");
  // The first Escape goes to the open editor and drops Zed. The second goes to the grid, where no
  // edit is left to cancel, and ends the dialog with result 2.
  pressKey(d.cellEditor(), Qt::Key_Escape);
  EXPECT_EQ(d.cellText(kRowOf[kFirst]), "");
  EXPECT_FALSE(d.hasEnded());
  pressKey(d.grid(), Qt::Key_Escape);
  ASSERT_TRUE(d.hasEnded());
  EXPECT_EQ(d.result(), 2);
}

TEST_F(DataEntryDialog, KeysMoveAroundTheGridAndPasteLeavesLineBreaksOut) {
  BadgeRecordDialog d(nullptr, db.descriptor(), db.table(), db.photos(), true, normal);
  const int last = d.rowCount() - 1;

  // Tab and Enter move on, Shift+Tab back; the ends wrap.
  d.selectCell(kRowOf[kSalary]);
  ASSERT_NE(d.cellEditor(), nullptr);
  // Salary is row 0, so moving back wraps to the last row.
  pressKey(d.cellEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(d.currentRow(), last);
  // The last row is the locked Grade, which opens no editor, so the key is sent to the grid
  // itself. It wraps forward to row 0.
  pressKey(d.grid(), Qt::Key_Tab);
  EXPECT_EQ(d.currentRow(), 0);

  // The popup: Tab writes the choice and moves on, Shift+Tab moves back.
  d.selectCell(kRowOf[kDept]);
  ASSERT_NE(d.popup(), nullptr);
  EXPECT_EQ(d.popup()->list()->count(), 3);
  fw::selectRows(d.popup(), ValueListPopup::kList, {1});
  // Shift+Tab also keeps the choice: item 1, Stores, is written to the cell before the selection
  // moves up a row.
  pressKey(d.popup()->list(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(d.cellText(kRowOf[kDept]), "Stores");
  EXPECT_EQ(d.currentRow(), kRowOf[kDept] - 1);
  d.selectCell(kRowOf[kDept]);
  EXPECT_EQ(d.popup()->chosenText(), "Stores") << "preselects the item the cell holds";
  // Leaving Dept without choosing anything must not change it. From here on popup() is the one of
  // the Active cell.
  d.selectCell(kRowOf[kActive]);
  EXPECT_EQ(d.cellText(kRowOf[kDept]), "Stores");
  EXPECT_EQ(d.popup()->chosenText(), "No") << "a logical field offers its False label first";

  // Escape ends an edit without keeping it and leaves no cell selected.
  d.selectCell(kRowOf[kFirst]);
  d.cellEditor()->insert("Zed");
  pressKey(d.cellEditor(), Qt::Key_Escape);
  EXPECT_EQ(d.cellText(kRowOf[kFirst]), "");
  EXPECT_EQ(d.currentRow(), -1);

  // The text ends in a line break that a one-line cell cannot show. Pasting leaves it out of the
  // cell, and the clipboard is expected to hold the shortened text afterwards too.
  QGuiApplication::clipboard()->setText("abc\r\n");
  d.selectCell(kRowOf[kFirst]);
  pressKey(d.cellEditor(), Qt::Key_V, Qt::ControlModifier);
  pressKey(d.cellEditor(), Qt::Key_Return);
  EXPECT_EQ(d.cellText(kRowOf[kFirst]), "abc");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
}

}  // namespace
