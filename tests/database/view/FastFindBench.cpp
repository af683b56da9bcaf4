// Fast Find on a badge table of 100,000 records: the condition of a search
// for a text anywhere in a field, the selection with a two-key sort and a
// walk through every record found, against the same statements through a
// plain unixODBC loop on the same data source in the same run.
#include "database/Criteria.h"
#include "database/dbData.h"
#include "tests/database/OdbcTestSources.h"
#include "tests/database/PlainOdbc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <map>

namespace {

constexpr int kRecords = 100000;
constexpr const char* kTable = "Fast Find 100000";

// Ends the whole run, so that no time is reported for a wrong or incomplete result. std::exit also
// destroys the static objects already built.
[[noreturn]] void fail(const std::string& what) {
  std::cerr << what << "\n";
  std::exit(1);
}

// Two text fields; sorted on the last name, then on the key descending.
void describe(dbData& db, TestDriver driver, const OdbcTestSources& sources) {
  db.reset(2);
  db.fields.fields[0].name = "First Name";
  db.fields.fields[0].length = 40;
  db.fields.fields[1].name = "Last Name";
  db.fields.fields[1].length = 40;
  // One sort entry for each of the two fields and four special ones.
  db.fields.sortEntries.assign(6, 0);
  db.fields.sortEntries[0] = 2;
  // ~2 is -3: the 3 is one past the two fields and so means the key, and the minus sign makes it
  // descending.
  db.fields.sortEntries[1] = ~2;
  db.table = kTable;
  db.dataSource = sources.source(driver);
}

// Holds the data sources and the filled tables for the whole run, so the benchmarks of one driver
// share a single table.
class BenchData {
 public:
  static BenchData& instance() {
    static BenchData data;
    return data;
  }
  const OdbcTestSources& sources() const { return sources_; }
  // Fills the driver's table on first use; later calls return at once. The map answers false for a
  // driver it has not seen.
  void ensure(TestDriver driver) {
    if (filled_[driver]) return;
    dbData db;
    describe(db, driver, sources_);
    // Clears away a table of the same name first, so the new one holds exactly kRecords rows.
    db.connection.dropTable(db.table, db.dataSource);
    if (!db.createTable()) fail("cannot create the table");
    // The INSERT names no columns, so its six values must keep the order of the table's columns:
    // the key first, the two text fields last.
    const std::string t = db.connection.quoteIdentifier(db.table);
    const std::string n = std::to_string(kRecords);
    // Last names repeat (997 of them), so that both sort keys matter.
    const std::string sql =
        driver == TestDriver::kSqlite
            ? "INSERT INTO " + t + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
                  ") SELECT i, printf('%08d', i), 0, '', 'First' || i, 'Last' || (i % 997) FROM n"
            : "INSERT INTO " + t + " SELECT i, lpad(i::text, 8, '0'), 0, '', 'First' || i, 'Last' || (i % 997)"
                                   " FROM generate_series(1, " + n + ") AS i";
    if (std::string error = runSql(sources_.source(driver), sql); !error.empty()) fail(error);
    filled_[driver] = true;
  }

 private:
  BenchData() {
    if (std::string error = sources_.start(); !error.empty()) fail(error);
  }
  OdbcTestSources sources_;
  std::map<TestDriver, bool> filled_;
};

// The search: "last1" anywhere in the last name (Last1, Last10-19,
// Last100-199: 111 of the 997 names).
FastFindChoice lastNameSearch() {
  // The field index counts from 0, so 1 is the last name, while the sort entry for the same field
  // is 2.
  FastFindChoice choice;
  choice.field = 1;
  choice.searchText = "last1";
  return choice;
}

// Fills the table if needed and binds it. Callers do this ahead of their timed loop, so neither
// step is measured.
void open(dbData& db, TestDriver driver) {
  BenchData& data = BenchData::instance();
  data.ensure(driver);
  describe(db, driver, data.sources());
  if (db.connectTable() != 1) fail("cannot bind the table");
}

// Works out the result without the database. The 100000 keys are 100 full rounds of 997 plus 300
// more, so each of the 111 matching names occurs 101 times: 11211 records.
int64_t expectedCount() {
  int64_t found = 0;
  for (int i = 1; i <= kRecords; ++i) {
    // Upper case on both sides stands for a search that ignores case, since the stored names begin
    // with Last and the search text is last1.
    const std::string name = "LAST" + std::to_string(i % 997);
    if (name.find("LAST1") != std::string::npos) ++found;
  }
  return found;
}

void layerFastFind(benchmark::State& state, TestDriver driver) {
  dbData db;
  open(db, driver);
  const int64_t expected = expectedCount();
  for (auto _ : state) {
    // Building the condition is part of the timed work here, unlike in the plain loop, which gets
    // its text ready beforehand.
    const ConditionResult condition = fastFindCondition(db, lastNameSearch());
    const std::string where = condition.text;
    if (!db.select(&where)) fail("select failed");
    // The selection already stands on its first record, so that one is counted before the moves
    // begin.
    int64_t walked = db.currentRecord == 1 ? 1 : 0;
    while (db.nextRecord()) ++walked;
    // Compares the walk and the layer's own count with the expected number, so a fast but short
    // walk cannot pass.
    if (walked != expected || db.selectionCount != expected)
      fail("layer: " + std::to_string(db.selectionCount) + " selected, " + std::to_string(walked) + " walked");
  }
}

std::string diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  // The state is five characters and a terminator. Both buffers start zeroed, so the answer is an
  // empty text when the driver has no record to give.
  SQLCHAR sqlState[6] = {}, message[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLGetDiagRec(type, handle, 1, sqlState, &native, message, sizeof message, &length);
  return reinterpret_cast<char*>(message);
}

// Allocates and frees a statement for each count, which leaves the main statement and its column
// bindings alone. The text is not const because SQLExecDirect takes a non-const pointer.
int64_t plainCount(SQLHDBC dbc, std::string& sql) {
  SQLHSTMT counter;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &counter);
  if (!SQL_SUCCEEDED(SQLExecDirect(counter, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
    fail("plain count: " + diagnostic(SQL_HANDLE_STMT, counter));
  SQLFetch(counter);
  SQLBIGINT count = 0;
  SQLGetData(counter, 1, SQL_C_SBIGINT, &count, 0, nullptr);
  SQLFreeHandle(SQL_HANDLE_STMT, counter);
  return count;
}

// The statements the layer ran (its two counts and the sorted select, as
// the driver got them), with the same bindings and scroll options.
void plainFastFind(benchmark::State& state, TestDriver driver) {
  dbData db;
  open(db, driver);
  const std::string where = fastFindCondition(db, lastNameSearch()).text;
  const std::string keyName = db.specialColumns[0].name;
  // lastSql gives the latest statement, so the count with the condition has to run last, directly
  // before its text is taken.
  db.connection.countRecords(db.table, keyName, nullptr);
  db.connection.countRecords(db.table, keyName, &where);
  std::string selectionCountSql = db.connection.lastSql();
  std::string tableCountSql = "SELECT COUNT(*) FROM " + db.connection.quoteIdentifier(db.table);
  if (!db.select(&where)) fail("select failed");
  // Taken right after the selection, before another statement can replace it.
  std::string selectSql = db.connection.lastSql();
  // Copied while the table is still bound, since the plain statement needs the same column layout
  // after the layer has closed it.
  std::vector<ColumnBinding> columns = db.bindings;
  db.closeTable();
  const int64_t expected = expectedCount();

  PlainOdbc plain(dbConnection::connectionText(BenchData::instance().sources().source(driver)));
  if (!plain.connected()) fail("plain connect failed");
  // The row buffer the columns are bound to, made for two fields; it has to live as long as rows
  // are fetched.
  dbRecord record(2);
  plain.bind(columns, record);
  SQLHDBC dbc = plain.dbc;
  SQLHSTMT stmt = plain.stmt;
  const SQLULEN concurrency = plain.concurrency, cursorType = plain.cursorType;
  for (auto _ : state) {
    // The number is not needed; the count runs because the layer makes it too, and the two loops
    // must do the same work.
    plainCount(dbc, tableCountSql);
    const int64_t count = plainCount(dbc, selectionCountSql);
    // Closes the cursor of the previous round but keeps the column bindings. The cursor options
    // below cannot be set while a cursor is open.
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(concurrency), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursorType), 0);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(selectSql.data()), SQL_NTS)))
      fail("plain select: " + diagnostic(SQL_HANDLE_STMT, stmt));
    // A fresh cursor stands before its first row, so this walk counts from 0 where the layer's
    // starts at 1.
    int64_t walked = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0))) ++walked;
    if (count != expected || walked != expected)
      fail("plain: " + std::to_string(count) + " counted, " + std::to_string(walked) + " walked");
  }
}

// Plain and layer run one after the other for each driver, so their times can be read as pairs.
// Each runs for at least 3 seconds.
BENCHMARK_CAPTURE(plainFastFind, SQLite, TestDriver::kSqlite)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(layerFastFind, SQLite, TestDriver::kSqlite)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(plainFastFind, PostgreSQL, TestDriver::kPostgres)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(layerFastFind, PostgreSQL, TestDriver::kPostgres)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
