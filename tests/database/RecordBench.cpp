// The record layer on a badge table: select all with a two-key sort, walk to
// the last record and back to the first, against a plain unixODBC loop with
// the same statement on the same data source in the same run; and the time
// to the first record of 10,000 and 1,000,000 records.
#include "database/dbData.h"
#include "tests/database/BenchBadgeTable.h"
#include "tests/database/OdbcTestSources.h"
#include "tests/database/PlainOdbc.h"
#include "tests/database/DescriptorSetup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Resident memory of the process in MB.
double residentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

constexpr int kWalkRecords = 100000;

void openSorted(dbData& db, TestDriver driver, int records) {
  BenchBadgeTables& data = BenchBadgeTables::instance();
  data.ensure(driver, records);
  describeBenchTable(db, driver, data.sources(), records);
  // Last name ascending, then the key descending.
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    fields.sortEntries[0] = 2;
    fields.sortEntries[1] = -3;
  });
  if (db.table().connectTable() != 1) benchFail("cannot bind the table");
}

void recordsWalk(benchmark::State& state, TestDriver driver) {
  dbData db;
  openSorted(db, driver, kWalkRecords);
  for (auto _ : state) {
    if (!db.table().selectAll()) benchFail("select failed");
    int64_t walked = 1;
    while (db.table().nextRecord()) ++walked;
    db.table().lastRecord();
    while (db.table().previousRecord()) ++walked;
    if (walked != 2 * kWalkRecords - 1 || db.table().selectionCount() != kWalkRecords)
      benchFail("layer: " + std::to_string(db.table().selectionCount()) + " selected, " + std::to_string(walked) + " walked");
  }
  state.counters["MB"] = residentMb();
}

// The same statement and bindings straight on the unixODBC C API, with the
// driver's own scrollable cursor.
void plainWalk(benchmark::State& state, TestDriver driver) {
  dbData db;
  openSorted(db, driver, kWalkRecords);
  if (!db.table().selectAll()) benchFail("select failed");
  std::string selectSql = db.connection().lastSql();
  std::string countSql = "SELECT COUNT(*) FROM " + db.connection().quoteIdentifier(db.descriptor().location().table);
  std::vector<ColumnBinding> columns = db.table().bindings();
  db.table().closeTable();

  PlainOdbc plain(dbConnection::connectionText(BenchBadgeTables::instance().sources().source(driver)));
  if (!plain.connected()) benchFail("plain connect failed");
  dbRecord record(2);
  plain.bind(columns, record);
  SQLHSTMT stmt = plain.stmt;
  for (auto _ : state) {
    const int64_t count = plainCount(plain, countSql);
    if (!plain.execute(selectSql)) benchFail("plain select: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, stmt));
    int64_t walked = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0))) ++walked;
    SQLFetchScroll(stmt, SQL_FETCH_LAST, 0);
    while (SQL_SUCCEEDED(SQLFetchScroll(stmt, SQL_FETCH_PRIOR, 0))) ++walked;
    if (count != kWalkRecords || walked != 2 * kWalkRecords - 1)
      benchFail("plain: " + std::to_string(count) + " counted, " + std::to_string(walked) + " walked");
  }
  state.counters["MB"] = residentMb();
}

// Select all in key order (the key has its unique index) up to the first
// record.
void firstRecord(benchmark::State& state, TestDriver driver) {
  const int records = static_cast<int>(state.range(0));
  BenchBadgeTables::instance().ensure(driver, records);
  dbData db;
  describeBenchTable(db, driver, BenchBadgeTables::instance().sources(), records);
  changeFields(db.descriptor(), [&](dbStruct& fields) { fields.sortEntries[2] = 3; });
  if (db.table().connectTable() != 1) benchFail("cannot bind the table");
  const double before = residentMb();
  for (auto _ : state) {
    if (!db.table().selectAll() || db.table().currentRecord() != 1) benchFail("no first record");
  }
  state.counters["MB_growth"] = residentMb() - before;
}

BENCHMARK_CAPTURE(plainWalk, SQLite, TestDriver::kSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recordsWalk, SQLite, TestDriver::kSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainWalk, PostgreSQL, TestDriver::kPostgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recordsWalk, PostgreSQL, TestDriver::kPostgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRecord, SQLite, TestDriver::kSqlite)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstRecord, PostgreSQL, TestDriver::kPostgres)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
