// Delete Selected of 1,000 records, one a step as the command runs it, on
// tables of 25,000 and 400,000 records, against plain DELETE-by-key
// statements of the same 1,000 records on the unixODBC C API in the same
// run. The rows are put back, untimed, after each round.
#include "database/SelectedDeletion.h"
#include "database/dbData.h"
#include "tests/database/BenchBadgeTable.h"
#include "tests/database/OdbcTestSources.h"
#include "tests/database/PlainOdbc.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kDeleted = 1000;

// The deleted records sit in the middle of the table.
int firstDeleted(int records) { return records / 2; }

// Both ends of the range count, hence the minus one: with 25,000 records the first is 12,500 and
// the last 13,499, which makes 1,000 rows.
void putBack(TestDriver driver, int records) {
  const int first = firstDeleted(records);
  BenchBadgeTables::instance().insertRows(driver, records, first, first + kDeleted - 1);
}

// Each round selects the records, deletes them through SelectedDeletion, checks the counts and
// puts the rows back. Only the deletion is timed.
void deleteSelected(benchmark::State& state, TestDriver driver) {
  const int records = static_cast<int>(state.range(0));
  BenchBadgeTables& data = BenchBadgeTables::instance();
  data.ensure(driver, records);
  dbData db;
  describeBenchTable(db, driver, data.sources(), records);
  db.descriptor().fields().sortEntries[2] = 3;  // by key
  if (db.table().connectTable() != 1) benchFail("cannot bind the table");
  const std::string key = db.table().connection().quoteIdentifier(db.descriptor().specialColumns()[0].name);
  const std::string first = std::to_string(firstDeleted(records));
  // For 25,000 records this reads key >= 12500 AND key < 12500 + 1000. The sum is left to the
  // database.
  const std::string selected = key + " >= " + first + " AND " + key + " < " + first + " + " + std::to_string(kDeleted);
  for (auto _ : state) {
    state.PauseTiming();
    // The selection is made anew each round because the last one was used up by deleting. A count
    // other than 1,000 would mean putBack had not restored the table.
    if (!db.table().select(&selected) || db.table().selectionCount() != kDeleted) benchFail("select failed");
    state.ResumeTiming();
    int deleted = 0;
    {
      // The inner scope ends the run before the timing pauses, so whatever its destructor does is
      // part of the measured time.
      SelectedDeletion run(db);
      while (run.moveToNext()) deleted += run.deleteCurrent() == 1 ? 1 : 0;
    }
    state.PauseTiming();
    // The table has to be short by exactly the deleted rows, for example 24,000 left of 25,000, or
    // the time measured would be for other work.
    if (deleted != kDeleted || db.table().tableCount() != records - kDeleted) benchFail("layer: " + std::to_string(deleted) + " deleted");
    putBack(driver, records);
    state.ResumeTiming();
  }
}

// The baseline: one DELETE by key for each record, sent straight to the driver. The dbData here
// supplies the quoted table and key names and deletes nothing.
void plainDelete(benchmark::State& state, TestDriver driver) {
  const int records = static_cast<int>(state.range(0));
  BenchBadgeTables& data = BenchBadgeTables::instance();
  data.ensure(driver, records);
  dbData db;
  describeBenchTable(db, driver, data.sources(), records);
  PlainOdbc plain(dbConnection::connectionText(data.sources().source(driver)));
  if (!plain.connected()) benchFail("plain connect failed");
  std::string sql = "DELETE FROM " + db.table().connection().quoteIdentifier(db.descriptor().location().table) + " WHERE " +
                    db.table().connection().quoteIdentifier(db.descriptor().specialColumns()[0].name) + " = ?";
  SQLHSTMT statement;
  SQLAllocHandle(SQL_HANDLE_STMT, plain.dbc, &statement);
  double key = 0;
  // The parameter is bound once by address, so key must outlive the loop. Each execution reads the
  // value that key holds at that moment.
  SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &key, 0, nullptr);
  const int first = firstDeleted(records);
  for (auto _ : state) {
    for (int i = 0; i < kDeleted; ++i) {
      key = first + i;
      if (!SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
        benchFail("plain delete: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, statement));
    }
    state.PauseTiming();
    putBack(driver, records);
    state.ResumeTiming();
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

// Each Arg is a table size, which the functions read as state.range(0).
BENCHMARK_CAPTURE(plainDelete, SQLite, TestDriver::kSqlite)->Arg(25000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(deleteSelected, SQLite, TestDriver::kSqlite)->Arg(25000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainDelete, PostgreSQL, TestDriver::kPostgres)
    ->Arg(25000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(deleteSelected, PostgreSQL, TestDriver::kPostgres)
    ->Arg(25000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
