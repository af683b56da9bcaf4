/*
 * Exercises binding, selecting, moving, saving and deleting through the record code on real
 * tables, once for each driver. The usual path is to create and bind a table, put rows in with raw
 * SQL or the record code, select, act on the current record, and then compare what the record
 * buffer says with what separate connections count in the table. The tests lean on the state that
 * dbData keeps between calls: the selection, the number of the current record and its buffer. A
 * step therefore often depends on where the step before it left the current record.
 */
#include "tests/database/RecordFixture.h"
#include "tests/database/DescriptorSetup.h"

#include "resources/Ids.h"
#include "windows/view/DescriptorMessages.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Adds nothing to the fixture, whose constructor drops the table. Each test here has to create and
// bind one before it uses any record call.
class Records : public RecordFixture {};

TEST_P(Records, FetchesNullsTrimmedTextAndExactDates) {
  createAndBind();
  // Twelve is the four special columns Datakey, PhotoFile, Template and Changed plus the eight
  // staff fields.
  EXPECT_EQ(db.table().columnsFound(), 12);
  EXPECT_FALSE(db.table().columnMismatch());
  const std::string t = quoted(kTable);
  // There is no column list, so the values rely on createTable putting the special columns first
  // and then the fields in descriptor order. The blanks after ABCDEFGH and Ann are there to be
  // trimmed by the fetch.
  sql("INSERT INTO " + t + " VALUES (1,'ABCDEFGH  ',0,'X','Ann   ','Lee',NULL,NULL,"
      "{d '2007-07-04'},{t '14:05:00'},{ts '2007-07-04 14:05:00'},'T')");
  sql("INSERT INTO " + t + " VALUES (2,'',0,'','','',12.5,7,NULL,NULL,NULL,'')");
  ASSERT_EQ(db.table().selectAll(), 1);
  EXPECT_EQ(db.table().tableCount(), 2);
  EXPECT_EQ(db.table().selectionCount(), 2);
  EXPECT_EQ(db.table().currentRecord(), 1);
  // The reference is taken once and read again after nextRecord, so moving has to refill this same
  // record and not replace it with another.
  const dbRecord& r = db.table().record();
  EXPECT_EQ(db.table().recordKey(), 1);
  EXPECT_STREQ(r.photo(), "ABCDEFGH");
  EXPECT_STREQ(r.changed(), "X");
  EXPECT_STREQ(r.fieldText(0), "Ann");
  EXPECT_TRUE(r.fieldIsNoData(2));
  EXPECT_TRUE(r.fieldIsNoData(3));
  EXPECT_STREQ(r.fieldText(4), "2007-07-04");
  EXPECT_STREQ(r.fieldText(5), "14:05:00");
  EXPECT_STREQ(r.fieldText(6), "2007-07-04 14:05:00");
  EXPECT_STREQ(r.fieldText(7), "T");
  ASSERT_EQ(db.table().nextRecord(), 1);
  EXPECT_STREQ(r.fieldText(0), "");
  EXPECT_EQ(r.fieldNumber(2), 12.5);
  EXPECT_EQ(r.fieldNumber(3), 7);
  EXPECT_STREQ(r.fieldText(4), "");
  // Stepping past the last row answers 0 and also leaves the position: both the record number and
  // the key go back to 0.
  EXPECT_EQ(db.table().nextRecord(), 0);
  EXPECT_EQ(db.table().currentRecord(), 0);
  EXPECT_EQ(db.table().recordKey(), 0);
}

// Takes one row through insert, update with values and update back to empty. An empty date and a
// number without data become NULL each time, while an empty logical is stored differently by
// insert and by update.
TEST_P(Records, StatementsStoreNullOnlyWhereTheRulesSay) {
  createAndBind();
  db.table().clearRecord();
  db.table().setRecordKey(10);
  db.table().setFieldText(0, "Bo");
  db.table().setFieldText(4, "");  // empty date
  db.table().setFieldText(7, "");  // empty logical
  // Salary stays "NO DATA".
  ASSERT_EQ(db.table().insertRecord(true), 1);
  // The insert was told to select the new row. The updates below need this, because they act on
  // the current record.
  EXPECT_EQ(db.table().selectionCount(), 1);
  const std::string active = quoted("Active"), hired = quoted("Hired"), salary = quoted("Salary");
  EXPECT_EQ(rows(hired + " IS NULL"), 1);
  EXPECT_EQ(rows(salary + " IS NULL"), 1);
  EXPECT_EQ(rows(active + " = ''"), 1) << "an insert stores an empty logical as an empty text";
  EXPECT_EQ(rows(quoted("First Name") + " = 'Bo'"), 1);

  db.table().setFieldText(4, "2001-02-03");
  db.table().setFieldNumber(2, 3.25);
  ASSERT_EQ(db.table().updateRecord(), 1);
  EXPECT_EQ(rows(hired + " = {d '2001-02-03'}"), 1);
  EXPECT_EQ(rows(salary + " = 3.25"), 1);
  EXPECT_STREQ(db.table().record().fieldText(4), "2001-02-03");

  // The way back matters as much as the way in: a date and a number already stored must be
  // replaced by NULL, not left as they were.
  db.table().setFieldText(4, "");
  db.table().setFieldNoData(2);
  ASSERT_EQ(db.table().updateRecord(), 1);
  EXPECT_EQ(rows(hired + " IS NULL"), 1);
  EXPECT_EQ(rows(salary + " IS NULL"), 1);
  EXPECT_EQ(rows(active + " IS NULL"), 1) << "an update stores an empty logical as NULL";
  EXPECT_EQ(db.table().currentRecord(), 1);
}

// Builds a table by hand for each case, binds it, and checks two separate things: the problem that
// connectTable hands back, and the message that tellColumnProblem makes of it.
TEST_P(Records, ColumnCheckNamesTheFirstBadColumn) {
  struct Case {
    const char* what;
    std::string photoType, hiredType;
    bool dropStart, extraColumn;
    int32_t expected;  // 1 bound, or the string id of the message
    std::string named;
  };
  // The photo column must hold 12 characters, so varchar(8) is refused. A date field accepts a
  // text column but not a float8 one. A surplus column does not prevent binding, it only shows as
  // a mismatch.
  const Case cases[] = {
      {"photo column too narrow", "varchar(8)", "varchar(10)", false, false, 25216, "PhotoFile"},
      {"date field in a number column", "varchar(12)", "float8", false, false, 25197, "Hired"},
      {"missing column", "varchar(12)", "varchar(10)", true, false, 25196, "Start"},
      {"date kept as text, and one extra column", "varchar(12)", "varchar(10)", false, true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db.table().closeTable();
    db.connection().dropTable(kTable, source());
    // Start is appended last so that a case can leave it out. This also means that the case that
    // binds has its columns in another order than the descriptor, so they have to be found by
    // name.
    std::string columns = quoted("Datakey") + " float8," + quoted("PhotoFile") + " " + c.photoType + "," +
                          quoted("Template") + " float8," + quoted("Changed") + " varchar(1)," +
                          quoted("First Name") + " varchar(20)," + quoted("LastName") + " varchar(20)," +
                          quoted("Salary") + " float8," + quoted("Badge") + " float8," + quoted("Hired") + " " +
                          c.hiredType + "," + quoted("Issued") + " varchar(19)," + quoted("Active") + " varchar(1)";
    if (!c.dropStart) columns += "," + quoted("Start") + " varchar(8)";
    if (c.extraColumn) columns += "," + quoted("Extra") + " varchar(5)";
    sql("CREATE TABLE " + quoted(kTable) + " (" + columns + ")");
    ui.clear();
    ColumnProblem problem;
    const int bound = db.table().connectTable(&problem);
    // The table answers why; the window that opened it tells the user.
    EXPECT_TRUE(ui.asked().empty());
    // An answer is queued only where a message is expected. The good case also goes through
    // tellColumnProblem, which must then ask nothing.
    if (c.expected != 1) ui.answer({1});
    tellColumnProblem(problem);
    if (c.expected == 1) {
      EXPECT_EQ(bound, 1);
      EXPECT_TRUE(db.table().columnMismatch());
      // The twelve expected columns and Extra make 13. The surplus column sets the mismatch and
      // rules out revising the fields, though the table is bound and usable.
      EXPECT_EQ(db.table().columnsFound(), 13);
      EXPECT_FALSE(db.table().canReviseFields());
      EXPECT_EQ(db.descriptor().fields().fields[4].length, 10u);
      EXPECT_TRUE(ui.asked().empty());
      continue;
    }
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(problem.column, c.named);
    ASSERT_EQ(ui.asked().size(), 1u);
    EXPECT_EQ(ui.asked()[0].header, "ERROR:");
    EXPECT_EQ(ui.asked()[0].style, 32);
    const std::string text = ui.asked()[0].secondText;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    if (c.expected == 25216) EXPECT_NE(text.find("at least 12 characters"), std::string::npos) << text;
    if (c.expected == 25197) EXPECT_NE(text.find("should be Date."), std::string::npos) << text;
    if (c.expected == 25196) EXPECT_NE(text.find("missing from database file"), std::string::npos) << text;
  }
}

// The rows are chosen so that two share the salary 5 and two share the name Al. The first pair
// needs the second sort entry to settle its order, and the second pair gives a condition that
// meets more than one row.
TEST_P(Records, SortsAndSelects) {
  createAndBind();
  addRow(1, "Cy", "5");
  addRow(2, "Al", "5");
  addRow(3, "Bea", "1");
  addRow(4, "Al", "9");
  // Salary ascending, then the key descending.
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    // Sort entries are field numbers counted from 1, and a negative one sorts descending. Salary
    // is field index 2, so its entry is 3; the number after the last field stands for the key, so
    // with eight fields the second entry is -9.
    fields.sortEntries[0] = 3;
    fields.sortEntries[1] = -(db.descriptor().fields().count() + 1);
  });
  EXPECT_EQ(db.table().orderByText(), quoted("Salary") + ", " + quoted("Datakey") + " DESC");
  ASSERT_EQ(db.table().selectAll(), 1);
  // In salary order the keys are 3, 2, 1, 4: salary 1 comes first, the two rows with 5 follow with
  // key 2 before key 1, and 9 is last. The record numbers checked below count along this order, so
  // number 3 has key 1.
  EXPECT_EQ(walkFirstNames(), (std::vector<std::string>{"Bea", "Al", "Cy", "Al"}));

  // Moving: last, previous, goto, and past the end.
  ASSERT_EQ(db.table().lastRecord(), 1);
  EXPECT_EQ(db.table().currentRecord(), 4);
  EXPECT_EQ(db.table().recordKey(), 4);
  ASSERT_EQ(db.table().previousRecord(), 1);
  EXPECT_EQ(db.table().currentRecord(), 3);
  EXPECT_EQ(db.table().recordKey(), 1);
  ASSERT_EQ(db.table().gotoRecord(2), 1);
  EXPECT_EQ(db.table().recordKey(), 2);
  EXPECT_EQ(db.table().gotoRecord(9), 0);
  EXPECT_EQ(db.table().currentRecord(), 2) << "a failed goto keeps the number";
  EXPECT_EQ(db.table().recordKey(), 0) << "and leaves the buffer cleared";

  // By condition, then one that matches nothing: counts and last text kept.
  const std::string al = quoted("First Name") + " = 'Al'";
  ASSERT_EQ(db.table().select(&al), 1);
  EXPECT_EQ(db.table().selectionCount(), 2);
  EXPECT_EQ(db.table().tableCount(), 4);
  EXPECT_EQ(db.table().lastWhere(), al);
  const std::string nobody = quoted("First Name") + " = 'Zed'";
  // A condition that meets no row is still a successful select: it answers 1 with a count of 0.
  // Only lastWhere keeps the earlier condition that found something.
  ASSERT_EQ(db.table().select(&nobody), 1);
  EXPECT_EQ(db.table().selectionCount(), 0);
  EXPECT_EQ(db.table().tableCount(), 4);
  EXPECT_EQ(db.table().lastWhere(), al);
  EXPECT_EQ(db.table().currentRecord(), 0);

  // Again with the kept text; none; one by key.
  ASSERT_EQ(db.table().reselect(), 1);
  // Zero shows that reselect repeated the condition for Zed. Had it used the text in lastWhere, it
  // would have found the two rows named Al.
  EXPECT_EQ(db.table().selectionCount(), 0);
  ASSERT_EQ(db.table().selectNone(), 1);
  EXPECT_EQ(db.connection().whereText(), quoted("Datakey") + " = -1");
  EXPECT_EQ(db.table().selectionCount(), 0);
  dbRecord wanted;
  wanted.setKeyDouble(3);
  ASSERT_EQ(db.table().selectByKey(&wanted), 1);
  EXPECT_EQ(db.table().selectionCount(), 1);
  EXPECT_STREQ(db.table().record().fieldText(0), "Bea");
}

// Follows a key through select, update and delete, first in a floating point key column and then
// in a bigint one. A key cut to 32 bits or rounded on the way would miss its row or meet another.
TEST_P(Records, KeysTravelAsSixtyFourBitIntegers) {
  createAndBind();
  // A time-made key past 2038 in a DOUBLE key column.
  const int64_t later = (int64_t{1} << 31) + 12345;
  // The key is 2147483648 + 12345 = 2147495993, so this row gets key 993. The large key itself
  // does not fit the int that addRow takes, which is why the next row is inserted with its own
  // statement.
  addRow(static_cast<int>(later % 1000), "Small");
  sql("INSERT INTO " + quoted(kTable) + " (" + quoted("Datakey") + "," + quoted("First Name") + ") VALUES (" +
      std::to_string(later) + ",'Later')");
  dbRecord wanted;
  wanted.setKeyDouble(static_cast<double>(later));
  ASSERT_EQ(db.table().selectByKey(&wanted), 1);
  EXPECT_EQ(db.table().selectionCount(), 1);
  EXPECT_EQ(db.table().recordKey(), later);
  EXPECT_STREQ(db.table().record().fieldText(0), "Later");
  db.table().setFieldText(1, "Moved");
  ASSERT_EQ(db.table().updateRecord(), 1);
  EXPECT_EQ(rows(quoted("LastName") + " = 'Moved' AND " + quoted("Datakey") + " = " + std::to_string(later)), 1);
  ASSERT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kWritten);
  EXPECT_EQ(rows(quoted("Datakey") + " = " + std::to_string(later)), 0);

  // A BIGINT key column binds as a 64-bit integer and stays exact.
  db.table().closeTable();
  db.connection().dropTable(kTable, source());
  // The table is made by hand because the key column must be bigint here. The other columns keep
  // the names the descriptor expects, so connectTable can bind them.
  sql("CREATE TABLE " + quoted(kTable) + " (" + quoted("Datakey") + " bigint," + quoted("PhotoFile") +
      " varchar(12)," + quoted("Template") + " float8," + quoted("Changed") + " varchar(1)," +
      quoted("First Name") + " varchar(20)," + quoted("LastName") + " varchar(20)," + quoted("Salary") +
      " float8," + quoted("Badge") + " float8," + quoted("Hired") + " date," + quoted("Start") + " time," +
      quoted("Issued") + " timestamp," + quoted("Active") + " varchar(1))");
  ASSERT_EQ(db.table().connectTable(), 1);
  ASSERT_TRUE(db.table().keyIsBigInteger());
  // This is 2^53 + 1, the smallest positive whole number a double cannot hold; a detour through
  // double would give 9007199254740992. The key is therefore set with setRecordKey and not with
  // setKeyDouble, and the insert must find its own row again by the exact value.
  const int64_t big = 9007199254740993;
  db.table().clearRecord();
  db.table().setRecordKey(big);
  db.table().setFieldText(0, "Big");
  ASSERT_EQ(db.table().insertRecord(true), 1);
  EXPECT_EQ(db.table().selectionCount(), 1);
  EXPECT_EQ(db.table().recordKey(), big);
  ASSERT_EQ(db.table().selectNone(), 1);
  EXPECT_EQ(db.connection().whereText(), quoted("Datakey") + " = -1");
}

// Keys come from the clock in seconds, so two calls in a row would often give the same one. The
// second call must pass both the key given before and the one that is already in the table.
TEST_P(Records, TimeMadeKeysNeverCollide) {
  createAndBind();
  db.table().setKeyToTime();
  const int64_t first = db.table().recordKey();
  // Another workstation already took the next second.
  addRow(static_cast<int>(first + 1), "Other");
  db.table().setKeyToTime();
  const int64_t second = db.table().recordKey();
  // If first is 1000, key 1001 is taken by the other row, so the next key must be at least 1002
  // even if the clock still says 1000.
  EXPECT_GT(second, first + 1);
  EXPECT_GE(first, static_cast<int64_t>(std::time(nullptr)) - 5);
}

TEST_P(Records, DeleteMovesToTheRecordBeforeAndRemovesPhotoFiles) {
  createAndBind();
  // Only row 5 names a photo, so the files below can be removed only by the first deletion.
  for (int k = 1; k <= 5; ++k) addRow(k, "P" + std::to_string(k), "NULL", k == 5 ? "LASTONE" : "");
  const fs::path photos = dir.file("Staff.~~~");
  fs::create_directories(photos / "2");
  // The first two files belong to LASTONE and must go, although one is in a subfolder and in lower
  // case. LASTONEX.JPG only begins with the same letters, so it shows that the whole name is
  // compared.
  for (const fs::path& f : {photos / "LASTONE.JPG", photos / "2" / "lastone.jpg", photos / "LASTONEX.JPG",
                           photos / "OTHER.JPG"})
    std::ofstream(f) << "x";
  changeFields(db.descriptor(), [&](dbStruct& fields) { fields.sortEntries[0] = db.descriptor().fields().count() + 1; });  // by key
  ASSERT_EQ(db.table().selectAll(), 1);
  ASSERT_EQ(db.table().lastRecord(), 1);
  ASSERT_EQ(db.table().recordKey(), 5);

  ASSERT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kWritten);
  EXPECT_TRUE(ui.asked().empty()) << "the command asks first, not the table";
  // Record 5 was the last of the selection, so there is no row to take its number and the position
  // falls back to 4.
  EXPECT_EQ(db.table().currentRecord(), 4);
  EXPECT_EQ(db.table().recordKey(), 4);
  EXPECT_EQ(db.table().selectionCount(), 4);
  EXPECT_FALSE(fs::exists(photos / "LASTONE.JPG"));
  EXPECT_FALSE(fs::exists(photos / "2" / "lastone.jpg"));
  EXPECT_TRUE(fs::exists(photos / "LASTONEX.JPG"));
  EXPECT_TRUE(fs::exists(photos / "OTHER.JPG"));

  // Deleting from the middle keeps the number.
  ASSERT_EQ(db.table().gotoRecord(2), 1);
  ASSERT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kWritten);
  EXPECT_EQ(db.table().currentRecord(), 2);
  // The keys left are 1, 3 and 4, so number 2 now means key 3: the following row moves up into the
  // place of the deleted one.
  EXPECT_EQ(db.table().recordKey(), 3);

  // The only record of a selection.
  const std::string one = quoted("Datakey") + " = 1";
  ASSERT_EQ(db.table().select(&one), 1);
  int states = 0;
  db.table().setCommandStatesChanged([&] { ++states; });
  ASSERT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kWritten);
  EXPECT_EQ(db.table().currentRecord(), 0);
  EXPECT_EQ(db.table().selectionCount(), 0);
  EXPECT_EQ(db.table().recordKey(), 0);
  EXPECT_GT(states, 0);
}

// The photo value comes from a table column and may hold any text. Deletion must take it as a
// plain file name, not as a pattern or a path.
TEST_P(Records, PhotoValuesNeverReachOtherFiles) {
  createAndBind();
  const fs::path photos = dir.file("Staff.~~~");
  std::ofstream(photos / "KEEP.JPG") << "x";
  std::ofstream(dir.path() / "x.JPG") << "x";
  // Read as patterns, the values with * or ? would match KEEP.JPG. Read as a path, ../x would lead
  // to x.JPG in the folder above the photos.
  for (const char* value : {"*", "../x", "*.JPG", "?EEP"}) {
    SCOPED_TRACE(value);
    db.photos().deletePhotoFiles(value);
    EXPECT_TRUE(fs::exists(photos / "KEEP.JPG"));
    EXPECT_TRUE(fs::exists(dir.path() / "x.JPG"));
  }
}

TEST_P(Records, ChangedFlagAndPhotoFile) {
  createAndBind();
  addRow(1, "Ann");
  ASSERT_EQ(db.table().selectAll(), 1);
  db.table().setRecordPhoto("ABCDEFGH.JPG");
  ASSERT_EQ(db.table().updatePhotoFile(), dbConnection::RowWrite::kWritten);
  // Storing the photo name also sets the changed flag to X in the same row, without a call to
  // setChangedFlag.
  EXPECT_EQ(rows(quoted("PhotoFile") + " = 'ABCDEFGH.JPG' AND " + quoted("Changed") + " = 'X'"), 1);
  ASSERT_EQ(db.table().setChangedFlag(false), 1);
  EXPECT_EQ(rows(quoted("Changed") + " = ''"), 1);
  // Names are compared without regard to case, folder or extension, so both of these count the one
  // row. The rest must match in full: ABCDEFG, one letter short, counts none.
  EXPECT_EQ(db.photos().countPhotoName("abcdefgh"), 1);
  EXPECT_EQ(db.photos().countPhotoName("/elsewhere/ABCDEFGH.PCX"), 1);
  EXPECT_EQ(db.photos().countPhotoName("ABCDEFG"), 0);

  // With two special columns the flag has no column: nothing to do.
  db.descriptor().setSpecialColumnCount(2);
  EXPECT_EQ(db.table().setChangedFlag(true), 1);
}

// Another workstation, in a process of its own, changes the table while
// this one has it selected.
TEST_P(Records, SecondWorkstation) {
  createAndBind();
  addRow(1, "Ann");
  addRow(2, "Bo");
  changeFields(db.descriptor(), [&](dbStruct& fields) { fields.sortEntries[0] = db.descriptor().fields().count() + 1; });
  ASSERT_EQ(db.table().selectAll(), 1);
  inOtherProcess(source(), "INSERT INTO " + quoted(kTable) + " (" + quoted("Datakey") + "," + quoted("First Name") +
                               ") VALUES (3,'Cy')");
  // The selection was counted when it was opened, so the new row does not show until reselect runs
  // the condition again.
  EXPECT_EQ(db.table().selectionCount(), 2);
  ASSERT_EQ(db.table().reselect(), 1);
  EXPECT_EQ(db.table().selectionCount(), 3);
  EXPECT_EQ(walkFirstNames(), (std::vector<std::string>{"Ann", "Bo", "Cy"}));

  ASSERT_EQ(db.table().gotoRecord(3), 1);
  inOtherProcess(source(), "DELETE FROM " + quoted(kTable) + " WHERE " + quoted("Datakey") + " = 3");
  db.table().setFieldText(1, "Gone");
  EXPECT_EQ(db.table().updateRecord(), 0) << "an update that meets no row stores nothing";
  EXPECT_EQ(db.connection().rowsChanged(), 0);
  EXPECT_FALSE(db.table().recordStillStored());
  EXPECT_STREQ(db.table().record().fieldText(1), "Gone") << "what was typed stays";
  EXPECT_EQ(rows("1 = 1"), 2);
  // The record number is still 3 but only two rows are left, so reselectNear settles on the last
  // one, number 2.
  db.table().reselectNear(db.table().currentRecord());
  EXPECT_EQ(db.table().selectionCount(), 2);
  EXPECT_EQ(db.table().currentRecord(), 2);
  EXPECT_EQ(db.table().recordKey(), 2);

  // Deleting it: answered as gone, nothing else deleted, the selection as it now is.
  ASSERT_EQ(db.table().gotoRecord(1), 1);
  inOtherProcess(source(), "DELETE FROM " + quoted(kTable) + " WHERE " + quoted("Datakey") + " = 1");
  db.connection().notifications.message = showOdbcFailure;
  ui.clear();
  EXPECT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kGone);
  EXPECT_EQ(rows("1 = 1"), 1);
  // Key 3 went earlier and key 1 has just gone, so only Bo is left. The refused delete has already
  // refreshed the selection and made key 2 current, with no reselect here.
  EXPECT_EQ(db.table().selectionCount(), 1);
  EXPECT_EQ(db.table().recordKey(), 2);
}

// A row is read again by its key whenever it is fetched: a change this
// program made (a captured photo) shows after moving away and back, and
// while a selection is open another workstation may write: its change
// shows and its delete shows as a deleted row.
TEST_P(Records, FetchedRowsShowWhatIsStoredNow) {
  createAndBind();
  addRow(1, "Ann");
  addRow(2, "Bo");
  addRow(3, "Cy");
  changeFields(db.descriptor(), [&](dbStruct& fields) { fields.sortEntries[0] = db.descriptor().fields().count() + 1; });
  ASSERT_EQ(db.table().selectAll(), 1);
  ASSERT_EQ(db.table().firstRecord(), 1);
  db.table().setRecordPhoto("NEW.JPG");
  ASSERT_EQ(db.table().updatePhotoFile(), dbConnection::RowWrite::kWritten);
  // Moving away and back forces a new fetch. Without it the buffer would still hold the photo name
  // set above and the check would prove nothing about the stored row.
  ASSERT_EQ(db.table().nextRecord(), 1);
  ASSERT_EQ(db.table().firstRecord(), 1);
  EXPECT_STREQ(db.table().record().photo(), "NEW.JPG");
  EXPECT_STREQ(db.table().record().changed(), "X");
  // Record 3 is fetched once before it is deleted, so the later visit shows that a row already
  // seen is read again.
  ASSERT_EQ(db.table().gotoRecord(3), 1);
  EXPECT_EQ(db.table().record().rowDeleted(), 0);

  // Another workstation writes while the selection is open; on SQLite the
  // selection holds no lock of the file that would keep it out.
  inOtherProcess(source(), "UPDATE " + quoted(kTable) + " SET " + quoted("First Name") + " = 'Bea' WHERE " +
                               quoted("Datakey") + " = 2");
  inOtherProcess(source(), "DELETE FROM " + quoted(kTable) + " WHERE " + quoted("Datakey") + " = 3");
  ASSERT_EQ(db.table().gotoRecord(2), 1);
  EXPECT_STREQ(db.table().record().fieldText(0), "Bea");
  // The open selection keeps a place for the deleted row, so going there succeeds. The caller has
  // to look at rowDeleted to learn that nothing is stored behind it.
  ASSERT_EQ(db.table().gotoRecord(3), 1);
  EXPECT_EQ(db.table().record().rowDeleted(), 1);
  EXPECT_STREQ(db.table().record().fieldText(0), "") << "a deleted row shows an empty record";
  ASSERT_EQ(db.table().firstRecord(), 1);
  // The deleted mark belongs to the row last fetched, so the next fetch of a stored row must clear
  // it.
  EXPECT_EQ(db.table().record().rowDeleted(), 0);
}

INSTANTIATE_FOR_BOTH_DRIVERS(Records);

}  // namespace

namespace {

// Needs a descriptor set up for two tables, so its test makes both tables itself and does not call
// createAndBind.
class SeparateSpecialColumns : public RecordFixture {};

TEST_P(SeparateSpecialColumns, RecordsSpanBothTables) {
  const std::string sub = "Staff Extras";
  // The fixture drops only the main table, so this second one is dropped here, in case an earlier
  // run left it behind, and again at the end.
  db.connection().dropTable(sub, source());
  // The main table has the key and the staff fields only. The photo, template and changed columns
  // are in the second table, whose own key column links its rows to these.
  sql("CREATE TABLE " + quoted(kTable) + " (" + quoted("Datakey") + " float8," + quoted("First Name") +
      " varchar(20)," + quoted("LastName") + " varchar(20)," + quoted("Salary") + " float8," + quoted("Badge") +
      " float8," + quoted("Hired") + " date," + quoted("Start") + " time," + quoted("Issued") + " timestamp," +
      quoted("Active") + " varchar(1))");
  sql("CREATE TABLE " + quoted(sub) + " (" + quoted("QM_datakey") + " float8," + quoted("QM_photoFile") +
      " varchar(12)," + quoted("QM_template") + " float8," + quoted("QM_changed") + " varchar(1))");
  // The location has to name the second table before connectTable, which looks for the special
  // columns there.
  changeLocation(db.descriptor(), [&](TableLocation& location) {
    location.separateSpecialColumns = 1;
    location.separateTable = sub;
  });
  ASSERT_EQ(db.table().connectTable(), 1);

  for (int key : {1, 2}) {
    db.table().clearRecord();
    db.table().setRecordKey(key);
    db.table().setRecordPhoto("P" + std::to_string(key));
    db.table().setFieldText(0, key == 1 ? "Ann" : "Bo");
    // One insert has to write a row with the same key to both tables. The new row is not selected,
    // because the loop clears the record for the next one anyway.
    ASSERT_EQ(db.table().insertRecord(false), 1);
  }
  // The condition names a column of the second table, while the name checked below comes from the
  // main one, so the select has to join the two by key.
  const std::string photo2 = quoted("QM_photoFile") + " = 'P2'";
  ASSERT_EQ(db.table().select(&photo2), 1);
  EXPECT_EQ(db.table().tableCount(), 2);
  EXPECT_EQ(db.table().selectionCount(), 1);
  EXPECT_STREQ(db.table().record().fieldText(0), "Bo");
  EXPECT_STREQ(db.table().record().photo(), "P2");

  // One changed value belongs to each table, so a single updateRecord has to write to both. The
  // flag set afterwards is stored in the second table.
  db.table().setFieldText(1, "Lee");
  db.table().setRecordTemplate(3);
  ASSERT_EQ(db.table().updateRecord(), 1);
  ASSERT_EQ(db.table().setChangedFlag(true), 1);
  // The rows helper counts in the main table only, so the second table needs a connection of its
  // own for the checks.
  dbConnection raw;
  ASSERT_EQ(raw.connect(source(), kErrorsReported), 0);
  const std::string changed = quoted("QM_changed") + " = 'X' AND " + quoted("QM_template") + " = 3";
  EXPECT_EQ(raw.countRecords(sub, "QM_datakey", &changed), 1);
  EXPECT_EQ(rows(quoted("LastName") + " = 'Lee'"), 1);

  ASSERT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kWritten);
  const std::string all;
  // Each table held two rows, and one is left in each. A delete that reached only the main table
  // would leave two here.
  EXPECT_EQ(raw.countRecords(sub, "QM_datakey", &all), 1);
  EXPECT_EQ(rows("1 = 1"), 1);
  db.table().closeTable();
  db.connection().dropTable(sub, source());
}

INSTANTIATE_FOR_BOTH_DRIVERS(SeparateSpecialColumns);

}  // namespace
