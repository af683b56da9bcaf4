// The record layer on a badge table: select all with a two-key sort, walk to
// the last record and back to the first, against a plain unixODBC loop with
// the same statement on the same data source in the same run; and the time
// to the first record of 10,000 and 1,000,000 records.
#include "database/dbData.h"
#include "tests/database/OdbcTestSources.h"
#include "tests/database/PlainOdbc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::cerr << what << "\n";
  std::exit(1);
}

std::string tableName(int records) { return "Badges " + std::to_string(records); }

// Resident memory of the process in MB.
double residentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

// A badge descriptor with two text fields.
void describe(dbData& db, TestDriver driver, const OdbcTestSources& sources, int records) {
  db.reset(2);
  db.fields.fields[0].name = "First Name";
  db.fields.fields[0].length = 40;
  db.fields.fields[1].name = "Last Name";
  db.fields.fields[1].length = 40;
  db.fields.sortEntries.assign(6, 0);
  db.table = tableName(records);
  db.dataSource = sources.source(driver);
}

class BenchData {
 public:
  static BenchData& instance() {
    static BenchData data;
    return data;
  }
  const OdbcTestSources& sources() const { return sources_; }
  // Fills the table of `records` rows once per run.
  void ensure(TestDriver driver, int records) {
    if (filled_[{driver, records}]) return;
    dbData db;
    describe(db, driver, sources_, records);
    db.connection.dropTable(db.table, db.dataSource);
    if (!db.createTable()) fail("cannot create the table");
    const std::string t = db.connection.quoteIdentifier(db.table);
    const std::string n = std::to_string(records);
    // Last names repeat, so that the second sort key matters.
    const std::string sql =
        driver == TestDriver::kSqlite
            // INSERT first: the driver in step mode runs a statement that
            // begins with WITH only as its rows are fetched.
            ? "INSERT INTO " + t + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
                  ") SELECT i, printf('%08d', i), 0, '', 'First' || i, 'Last' || (i % 997) FROM n"
            : "INSERT INTO " + t + " SELECT i, lpad(i::text, 8, '0'), 0, '', 'First' || i, 'Last' || (i % 997)"
                                   " FROM generate_series(1, " + n + ") AS i";
    if (std::string error = runSql(sources_.source(driver), sql); !error.empty()) fail(error);
    filled_[{driver, records}] = true;
  }

 private:
  BenchData() {
    if (std::string error = sources_.start(); !error.empty()) fail(error);
  }
  OdbcTestSources sources_;
  std::map<std::pair<TestDriver, int>, bool> filled_;
};

constexpr int kWalkRecords = 100000;

void openSorted(dbData& db, TestDriver driver, int records) {
  BenchData& data = BenchData::instance();
  data.ensure(driver, records);
  describe(db, driver, data.sources(), records);
  // Last name ascending, then the key descending.
  db.fields.sortEntries[0] = 2;
  db.fields.sortEntries[1] = -3;
  if (db.connectTable() != 1) fail("cannot bind the table");
}

void recordsWalk(benchmark::State& state, TestDriver driver) {
  dbData db;
  openSorted(db, driver, kWalkRecords);
  for (auto _ : state) {
    if (!db.selectAll()) fail("select failed");
    int64_t walked = 1;
    while (db.nextRecord()) ++walked;
    db.lastRecord();
    while (db.previousRecord()) ++walked;
    if (walked != 2 * kWalkRecords - 1 || db.selectionCount != kWalkRecords)
      fail("layer: " + std::to_string(db.selectionCount) + " selected, " + std::to_string(walked) + " walked");
  }
  state.counters["MB"] = residentMb();
}

// The same statement and bindings straight on the unixODBC C API, with the
// driver's own scrollable cursor.
void plainWalk(benchmark::State& state, TestDriver driver) {
  dbData db;
  openSorted(db, driver, kWalkRecords);
  if (!db.selectAll()) fail("select failed");
  std::string selectSql = db.connection.lastSql();
  std::string countSql = "SELECT COUNT(*) FROM " + db.connection.quoteIdentifier(db.table);
  std::vector<ColumnBinding> columns = db.bindings;
  db.closeTable();

  PlainOdbc plain(dbConnection::connectionText(BenchData::instance().sources().source(driver)));
  if (!plain.connected()) fail("plain connect failed");
  dbRecord record(2);
  plain.bind(columns, record);
  SQLHDBC dbc = plain.dbc;
  SQLHSTMT stmt = plain.stmt;
  const SQLULEN concurrency = plain.concurrency, cursorType = plain.cursorType;
  for (auto _ : state) {
    SQLHSTMT counter;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &counter);
    if (!SQL_SUCCEEDED(SQLExecDirect(counter, reinterpret_cast<SQLCHAR*>(countSql.data()), SQL_NTS))) {
      SQLCHAR state[6] = {}, message[512] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      SQLGetDiagRec(SQL_HANDLE_STMT, counter, 1, state, &native, message, sizeof message, &length);
      fail("plain count: " + std::string(reinterpret_cast<char*>(message)));
    }
    SQLFetch(counter);
    SQLBIGINT count = 0;
    SQLGetData(counter, 1, SQL_C_SBIGINT, &count, 0, nullptr);
    SQLFreeHandle(SQL_HANDLE_STMT, counter);
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(concurrency), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursorType), 0);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(selectSql.data()), SQL_NTS)))
      fail("plain select failed");
    int64_t walked = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0))) ++walked;
    SQLFetchScroll(stmt, SQL_FETCH_LAST, 0);
    while (SQL_SUCCEEDED(SQLFetchScroll(stmt, SQL_FETCH_PRIOR, 0))) ++walked;
    if (count != kWalkRecords || walked != 2 * kWalkRecords - 1)
      fail("plain: " + std::to_string(count) + " counted, " + std::to_string(walked) + " walked");
  }
  state.counters["MB"] = residentMb();
}

// Select all in key order (the key has its unique index) up to the first
// record.
void firstRecord(benchmark::State& state, TestDriver driver) {
  const int records = static_cast<int>(state.range(0));
  BenchData::instance().ensure(driver, records);
  dbData db;
  describe(db, driver, BenchData::instance().sources(), records);
  db.fields.sortEntries[2] = 3;
  if (db.connectTable() != 1) fail("cannot bind the table");
  const double before = residentMb();
  for (auto _ : state) {
    if (!db.selectAll() || db.currentRecord != 1) fail("no first record");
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
