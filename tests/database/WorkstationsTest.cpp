// Several workstations on one badge database, and a database that fails
// under the program: locks held by another process, a selection the driver
// refuses, a connection lost while browsing.
#include "tests/database/RecordFixture.h"
#include "tests/database/DescriptorSetup.h"

#include "database/SelectedDeletion.h"
#include "platform/odbc/OdbcDialect.h"
#include "resources/Ids.h"

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// Another workstation in a process of its own that has changed a row and
// not yet committed: it holds the write lock until it is released.
class LockHolder {
 public:
  LockHolder(const SQLDataSourceName& source, const std::string& update) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      close(release[1]);
      _exit(holdLock(source, update, ready[1], release[0]));
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 0;
    held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~LockHolder() { release(); }
  bool held() const { return held_; }
  void release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (child_ > 0) waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  static int holdLock(const SQLDataSourceName& source, const std::string& update, int ready, int release) {
    SQLHENV env;
    SQLHDBC dbc;
    SQLHSTMT statement;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string text = dbConnection::connectionText(source);
    std::string sql = update;
    const bool locked =
        SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                       nullptr, SQL_DRIVER_NOPROMPT)) &&
        SQL_SUCCEEDED(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)) &&
        SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement)) &&
        SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
    const char answer = locked ? 'y' : 'n';
    if (write(ready, &answer, 1) != 1) return 1;
    char ignored;
    while (read(release, &ignored, 1) > 0) {
    }
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    return 0;
  }

  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};

class Workstations : public RecordFixture {
 protected:
  void SetUp() override {
    createAndBind();
    addRow(1, "Ann");
    addRow(2, "Bo");
    addRow(3, "Cy");
    changeFields(db.descriptor(), [&](dbStruct& fields) { fields.sortEntries[0] = db.descriptor().fields().count() + 1; });
    db.connection().notifications.message = showOdbcFailure;
  }
  std::string keyIs(int key) { return quoted("Datakey") + " = " + std::to_string(key); }
};

// A save that meets another workstation's lock waits a few seconds, not
// minutes, and then says why it failed; once the lock is gone it works.
TEST_P(Workstations, AWriteThatMeetsALockWaitsBrieflyAndSaysWhy) {
  ASSERT_EQ(db.table().selectAll(), 1);
  ASSERT_EQ(db.table().gotoRecord(2), 1);
  LockHolder other(source(), "UPDATE " + quoted(kTable) + " SET " + quoted("LastName") + " = 'Other' WHERE " +
                                 keyIs(2));
  ASSERT_TRUE(other.held());
  ui.clear();
  db.table().setFieldText(1, "Mine");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(db.table().updateRecord(), 0);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_LT(waited, std::chrono::seconds(OdbcDialect::kLockWaitSeconds * 3));
  const auto shown = ui.asked();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].secondText, fw::loadString(ids::str::kDatabaseInUse)) << shown[0].header;
  EXPECT_STREQ(db.table().record().fieldText(1), "Mine") << "what was typed stays";
  EXPECT_EQ(db.table().currentRecord(), 2);
  // The selection still moves after the failed write.
  ASSERT_EQ(db.table().nextRecord(), 1);
  EXPECT_EQ(db.table().recordKey(), 3);
  ASSERT_EQ(db.table().previousRecord(), 1);
  db.table().setFieldText(1, "Mine");
  other.release();
  EXPECT_EQ(db.table().updateRecord(), 1);
  EXPECT_EQ(rows(keyIs(2) + " AND " + quoted("LastName") + " = 'Mine'"), 1);
}

// A condition the driver refuses, at the count or at the selection itself,
// leaves the selection before it working: counts, WHERE text, cursor and
// position, and the driver's message is shown.
TEST_P(Workstations, ARefusedSelectionKeepsTheOneBefore) {
  const std::string fromTwo = quoted("Datakey") + " > 1";
  ASSERT_EQ(db.table().select(&fromTwo), 1);
  ASSERT_EQ(db.table().gotoRecord(2), 1);
  const std::string keptWhere = db.connection().whereText();
  // No driver knows the function (SQLite takes an unknown quoted name for a text).
  const std::string refused = "NO_SUCH_FUNCTION(" + quoted("Datakey") + ") = 1";
  struct Attempt {
    const char* what;
    std::function<int()> run;
  };
  const Attempt attempts[] = {
      {"the record selection", [&] { return db.table().select(&refused); }},
      {"the cursor's statement",
       [&] { return db.connection().select(kTable, db.table().columnList(), db.table().orderByText(), &refused); }},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.what);
    ui.clear();
    EXPECT_EQ(attempt.run(), 0);
    EXPECT_EQ(ui.asked().size(), 1u) << "the driver's message is shown";
    EXPECT_EQ(db.table().tableCount(), 3);
    EXPECT_EQ(db.table().selectionCount(), 2);
    EXPECT_EQ(db.table().lastWhere(), fromTwo);
    EXPECT_EQ(db.connection().whereText(), keptWhere);
    EXPECT_EQ(db.table().currentRecord(), 2);
    EXPECT_EQ(db.table().recordKey(), 3) << "the record shown stays";
    ASSERT_EQ(db.table().previousRecord(), 1) << "the cursor keeps its place";
    EXPECT_EQ(db.table().recordKey(), 2);
    ASSERT_EQ(db.table().nextRecord(), 1);
  }
  ASSERT_EQ(db.table().reselect(), 1);
  EXPECT_EQ(walkFirstNames(), (std::vector<std::string>{"Bo", "Cy"}));
  ASSERT_EQ(db.table().selectAll(), 1);
  EXPECT_EQ(db.table().selectionCount(), 3);
}

// A revision stores only over what was read with the record: a row another
// workstation changed since is left as it is (the save answers 0 and no row
// changed), and once read again the record saves. Values of every type, NULL
// included, and this program's own later writes (a photo) are no conflict.
TEST_P(Workstations, ARevisionNeverOverwritesAnotherWorkstationsChange) {
  sql("UPDATE " + quoted(kTable) + " SET " + quoted("LastName") + " = 'Lee  ', " + quoted("Salary") + " = 12.5, " +
      quoted("Hired") + " = {d '2007-07-04'}, " + quoted("Start") + " = {t '14:05:00'}, " + quoted("Issued") +
      " = {ts '2007-07-04 14:05:00'}, " + quoted("Active") + " = 'T' WHERE " + keyIs(1));
  ASSERT_EQ(db.table().selectAll(), 1);
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(db.table().gotoRecord(n), 1);
    db.table().setFieldText(0, "Mine");
    EXPECT_EQ(db.table().updateRecord(), 1) << "nothing changed since the read";
    EXPECT_EQ(rows(keyIs(n) + " AND " + quoted("First Name") + " = 'Mine'"), 1);
  }

  ASSERT_EQ(db.table().gotoRecord(3), 1);
  inOtherProcess(source(), "UPDATE " + quoted(kTable) + " SET " + quoted("LastName") + " = 'Theirs' WHERE " + keyIs(3));
  db.table().setFieldText(0, "Mine");
  EXPECT_EQ(db.table().updateRecord(), 0);
  EXPECT_EQ(db.connection().rowsChanged(), 0);
  EXPECT_TRUE(db.table().recordStillStored()) << "changed, not deleted";
  EXPECT_STREQ(db.table().record().fieldText(0), "Mine") << "what was typed stays";
  EXPECT_EQ(rows(keyIs(3) + " AND " + quoted("First Name") + " = 'Cy' AND " + quoted("LastName") + " = 'Theirs'"), 1);

  ASSERT_EQ(db.table().gotoRecord(3), 1);
  EXPECT_STREQ(db.table().record().fieldText(1), "Theirs");
  db.table().setRecordPhoto("P.JPG");
  ASSERT_EQ(db.table().updatePhotoFile(), dbConnection::RowWrite::kWritten);
  db.table().setFieldText(0, "Mine");
  EXPECT_EQ(db.table().updateRecord(), 1);
  EXPECT_EQ(rows(keyIs(3) + " AND " + quoted("First Name") + " = 'Mine' AND " + quoted("LastName") + " = 'Theirs'"),
            1);
}

// Delete Selected walks the selection once and selects again once: every
// selected record goes with its photo files, a record another workstation
// deleted meanwhile is passed over, the others stay. More rows than the
// PostgreSQL driver fetches at once (100), so that deletes happen while the
// cursor has rows still to fetch.
TEST_P(Workstations, DeleteSelectedDeletesEachSelectedRecordOnce) {
  sql("INSERT INTO " + quoted(kTable) + " (" + quoted("Datakey") + "," + quoted("PhotoFile") + "," +
      quoted("Template") + "," + quoted("Changed") + "," + quoted("First Name") +
      ") WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "SELECT i, 'P' || i, 0, '', 'R' || i FROM n");
  const fs::path photos = dir.file("Staff.~~~");
  fs::create_directories(photos / "1");
  for (const char* name : {"P150.JPG", "p151.pcx", "1/P150.SIG", "P99.JPG", "P1500.JPG"}) std::ofstream(photos / name) << "x";
  const std::string selected = quoted("Datakey") + " > 100";
  ASSERT_EQ(db.table().select(&selected), 1);
  ASSERT_EQ(db.table().selectionCount(), 200);
  inOtherProcess(source(), "DELETE FROM " + quoted(kTable) + " WHERE " + keyIs(200));
  int steps = 0, deleted = 0, gone = 0;
  {
    SelectedDeletion run(db);
    while (run.moveToNext()) {
      ++steps;
      // Gone as it is read again, or as its delete meets no row.
      const int result = run.currentIsGone() ? -1 : run.deleteCurrent();
      ASSERT_NE(result, 0);
      ++(result == 1 ? deleted : gone);
    }
  }
  EXPECT_EQ(steps, 200);
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(deleted, 199);
  EXPECT_EQ(rows("1 = 1"), 100);
  EXPECT_EQ(rows(selected), 0);
  EXPECT_EQ(db.table().tableCount(), 100);
  EXPECT_EQ(db.table().selectionCount(), 0);
  EXPECT_EQ(db.table().currentRecord(), 0);
  EXPECT_FALSE(fs::exists(photos / "P150.JPG"));
  EXPECT_FALSE(fs::exists(photos / "p151.pcx"));
  EXPECT_FALSE(fs::exists(photos / "1" / "P150.SIG"));
  EXPECT_TRUE(fs::exists(photos / "P99.JPG"));
  EXPECT_TRUE(fs::exists(photos / "P1500.JPG")) << "a longer name is another record's";
}

// Each move reads its row as stored now, though the statement that reads
// rows again is prepared once for the walk: another workstation's change
// and delete show, and another workstation writes between two moves.
TEST_P(Workstations, EveryMoveReadsTheRowAsStoredNow) {
  ASSERT_EQ(db.table().selectAll(), 1);
  ASSERT_EQ(db.table().record().fieldText(0), std::string("Ann"));
  inOtherProcess(source(), "UPDATE " + quoted(kTable) + " SET " + quoted("First Name") + " = 'Bea' WHERE " + keyIs(2));
  ASSERT_EQ(db.table().nextRecord(), 1);
  EXPECT_EQ(db.table().record().fieldText(0), std::string("Bea"));
  inOtherProcess(source(), "DELETE FROM " + quoted(kTable) + " WHERE " + keyIs(3));
  ASSERT_EQ(db.table().nextRecord(), 1);
  EXPECT_NE(db.table().record().rowDeleted(), 0);
  inOtherProcess(source(), "UPDATE " + quoted(kTable) + " SET " + quoted("First Name") + " = 'Al' WHERE " + keyIs(1));
  ASSERT_EQ(db.table().firstRecord(), 1);
  EXPECT_EQ(db.table().record().fieldText(0), std::string("Al"));
  EXPECT_EQ(db.table().record().rowDeleted(), 0);
}

// The server ends every connection (as a restart does): the next Select All
// connects again by itself and browses without a message.
TEST_P(Workstations, SelectAllWorksAgainAfterTheServerCameBack) {
  if (!postgres()) GTEST_SKIP() << "an SQLite file has no server to lose";
  ASSERT_EQ(db.table().selectAll(), 1);
  sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
      "pg_backend_pid()");
  ui.clear();
  ASSERT_EQ(db.table().selectAll(), 1);
  EXPECT_EQ(walkFirstNames(), (std::vector<std::string>{"Ann", "Bo", "Cy"}));
  EXPECT_EQ(ui.asked().size(), 0u);
  ASSERT_EQ(db.table().gotoRecord(1), 1);
  db.table().setFieldText(1, "Again");
  EXPECT_EQ(db.table().updateRecord(), 1);
  EXPECT_EQ(rows(quoted("LastName") + " = 'Again'"), 1);
}

// Every connection ends under the program (as a restart ends them): the
// next command, whichever it is, connects again by itself and works without
// a message; a move keeps its place in the selection.
TEST_P(Workstations, EveryCommandConnectsAgainAfterTheConnectionWasLost) {
  if (!postgres()) GTEST_SKIP() << "an SQLite file has no server to lose";
  ASSERT_EQ(db.table().selectAll(), 1);
  ASSERT_EQ(db.table().nextRecord(), 1);
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"next", [&] { ASSERT_EQ(db.table().nextRecord(), 1); EXPECT_EQ(db.table().recordKey(), 3); }},
      {"previous", [&] { ASSERT_EQ(db.table().previousRecord(), 1); EXPECT_EQ(db.table().recordKey(), 2); }},
      {"save",
       [&] {
         db.table().setFieldText(1, "Saved");
         ASSERT_EQ(db.table().updateRecord(), 1);
         EXPECT_EQ(rows(keyIs(2) + " AND " + quoted("LastName") + " = 'Saved'"), 1);
       }},
      {"new",
       [&] {
         db.table().clearRecord();
         db.table().setRecordKey(10);
         db.table().setFieldText(0, "New");
         ASSERT_EQ(db.table().insertRecord(true), 1);
         EXPECT_EQ(rows(keyIs(10)), 1) << "stored once";
         EXPECT_EQ(db.table().recordKey(), 10);
       }},
      {"delete", [&] { ASSERT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kWritten); EXPECT_EQ(rows(keyIs(10)), 0); }},
      {"select all", [&] { ASSERT_EQ(db.table().selectAll(), 1); EXPECT_EQ(db.table().selectionCount(), 3); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
        "pg_backend_pid()");
    ui.clear();
    step.run();
    EXPECT_EQ(ui.asked().size(), 0u);
  }
}

// A save whose answer was lost with its connection may have been stored
// before: it is looked for, and counts as done instead of being refused as
// another workstation's change.
TEST_P(Workstations, ASaveFoundStoredAfterALostConnectionIsNotMadeAgain) {
  if (!postgres()) GTEST_SKIP() << "an SQLite file has no server to lose";
  ASSERT_EQ(db.table().selectAll(), 1);
  sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
      "pg_backend_pid()");
  sql("UPDATE " + quoted(kTable) + " SET " + quoted("LastName") + " = 'Mine' WHERE " + keyIs(1));
  db.table().setFieldText(1, "Mine");
  ui.clear();
  EXPECT_EQ(db.table().updateRecord(), 1);
  EXPECT_EQ(ui.asked().size(), 0u);
  EXPECT_EQ(rows(keyIs(1) + " AND " + quoted("LastName") + " = 'Mine'"), 1);
}

INSTANTIATE_FOR_BOTH_DRIVERS(Workstations);

}  // namespace
