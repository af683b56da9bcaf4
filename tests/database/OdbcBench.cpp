// A badge table of 100,000 records, read by our layer (count, select all,
// walk by next) and by a plain unixODBC loop doing the same fetches with the
// same bindings, on SQLite and on PostgreSQL.
#include "database/dbConnection.h"
#include "tests/database/OdbcTestSources.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <iostream>

namespace {

constexpr int kRecords = 100000;
constexpr const char* kTable = "Badges";

// One fetched row. Both sides fetch into this layout, and each text buffer is one char longer than
// its column so that the closing zero fits: varchar(40) needs 41, varchar(12) needs 13, varchar(1)
// needs 2.
struct BadgeRecord {
  double key = 0;
  char first[41] = {};
  char last[41] = {};
  char photo[13] = {};
  double templateNumber = 0;
  char changed[2] = {};
};

// Column numbers follow the order in which fill() creates the columns, so a column added or moved
// there must change here too. Offsets count from the start of the record: the layer is handed the
// record's address, and the plain side adds the offset itself.
void describeColumns(ColumnBinding (&columns)[6]) {
  columns[0] = {1, kCDouble, offsetof(BadgeRecord, key), 0};
  columns[1] = {2, kCText, offsetof(BadgeRecord, first), 41};
  columns[2] = {3, kCText, offsetof(BadgeRecord, last), 41};
  columns[3] = {4, kCText, offsetof(BadgeRecord, photo), 13};
  columns[4] = {5, kCDouble, offsetof(BadgeRecord, templateNumber), 0};
  columns[5] = {6, kCText, offsetof(BadgeRecord, changed), 2};
}

// std::exit still destroys finished statics, so a failure after BenchData is built also stops its
// sources. Locals of the calling function are not destroyed.
[[noreturn]] void fail(const std::string& what) {
  std::cerr << what << "\n";
  std::exit(1);
}

// The sources and the filled tables, made once for the whole run.
class BenchData {
 public:
  // Built at the first call, which both benchmarks make before their timed loop, so starting the
  // servers and filling the tables is never measured.
  static BenchData& instance() {
    static BenchData data;
    return data;
  }
  const OdbcTestSources& sources() const { return sources_; }
  const std::string& columnList(TestDriver driver) { return columnLists_[static_cast<int>(driver)]; }
  const std::string& table(TestDriver driver) { return tables_[static_cast<int>(driver)]; }

 private:
  // The sources must be started first: fill() connects through them.
  BenchData() {
    if (std::string error = sources_.start(); !error.empty()) fail(error);
    for (TestDriver driver : {TestDriver::kSqlite, TestDriver::kPostgres}) fill(driver);
  }

  void fill(TestDriver driver) {
    const SQLDataSourceName source = sources_.source(driver);
    dbConnection db;
    const ColumnDescription columns[] = {{"Key", "float8"},          {"First Name", "varchar(40)"},
                                         {"Last Name", "varchar(40)"}, {"PhotoFile", "varchar(12)"},
                                         {"Template", "float8"},     {"Changed", "varchar(1)"}};
    if (!db.createTableWithIndex(kTable, source, columns, 6)) fail("cannot create the table");
    // Key must stay the first name, and no name may contain a comma: plainSelectAndWalk cuts its
    // ORDER BY column out of this text at the first comma.
    std::string names;
    for (const ColumnDescription& c : columns)
      names += (names.empty() ? "" : ",") + db.quoteIdentifier(c.name);
    const std::string table = db.quoteIdentifier(kTable);
    const std::string n = std::to_string(kRecords);
    // The database generates the rows itself, so no record crosses the connection. Both forms give
    // the same data: i = 7 becomes 7, First7, Last7, 00000007, 0, X.
    const std::string sql =
        driver == TestDriver::kSqlite
            // INSERT first: the driver in step mode runs a statement that
            // begins with WITH only as its rows are fetched.
            ? "INSERT INTO " + table + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  n + ") SELECT i, 'First' || i, 'Last' || i, printf('%08d', i), 0, 'X' FROM n"
            : "INSERT INTO " + table +
                  " SELECT i, 'First' || i, 'Last' || i, lpad(i::text, 8, '0'), 0, 'X'"
                  " FROM generate_series(1, " + n + ") AS i";
    if (std::string error = runSql(source, sql); !error.empty()) fail(error);
    // Checked once here, so a wrong number in a benchmark points at the count or the walk and not
    // at the filling.
    if (db.countRecords(kTable, "Key", nullptr) != kRecords) fail("the table is not full");
    columnLists_[static_cast<int>(driver)] = names;
    tables_[static_cast<int>(driver)] = table;
  }

  OdbcTestSources sources_;
  std::string columnLists_[2];
  std::string tables_[2];
};

void layerSelectAndWalk(benchmark::State& state, TestDriver driver) {
  BenchData& data = BenchData::instance();
  dbConnection db;
  BadgeRecord record;
  ColumnBinding columns[6];
  describeColumns(columns);
  // The bindings are handed over once, outside the timed loop, as the plain side binds once. Each
  // fetch of each iteration then lands in the same record.
  if (!db.openBrowseCursor(data.sources().source(driver), columns, 6, &record)) fail("no cursor");
  const std::string all;
  const std::string orderBy = db.quoteIdentifier("Key");
  for (auto _ : state) {
    const int64_t count = db.countRecords(kTable, "Key", &all);
    if (!db.select(kTable, data.columnList(driver), orderBy, &all)) fail("select failed");
    int64_t walked = 0;
    while (db.fetchNext()) ++walked;
    // A walk that ends early would look fast, so a wrong number ends the run instead of giving a
    // time.
    if (count != kRecords || walked != kRecords) fail("wrong number of records");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// The same work straight on the unixODBC C API.
void plainSelectAndWalk(benchmark::State& state, TestDriver driver) {
  BenchData& data = BenchData::instance();
  SQLHENV env;
  SQLHDBC dbc;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The ODBC version must be set before a connection handle is allocated; the driver manager
  // refuses the allocation otherwise.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string text = dbConnection::connectionText(data.sources().source(driver));
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                      SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
    fail("plain connect failed");
  SQLHSTMT setup;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &setup);
  // Both settings belong to the connection, not to the statement, so the statement can be freed at
  // once and the setting still holds for the timed ones.
  std::string setting = driver == TestDriver::kSqlite ? "PRAGMA case_sensitive_like=ON"
                                                      : "SET client_encoding TO 'WIN1252'";
  SQLExecDirect(setup, reinterpret_cast<SQLCHAR*>(setting.data()), SQL_NTS);
  SQLFreeHandle(SQL_HANDLE_STMT, setup);

  // The scroll options the layer chooses for these drivers.
  SQLUINTEGER concurrencies = 0, cursorTypes = 0;
  // Each answer is a bit mask, and a driver may set several bits. The first match below wins: a
  // driver offering both read-only and row-version gets read-only. If the call fails the mask
  // stays 0 and the last choice applies, here SQL_CONCUR_LOCK.
  SQLGetInfo(dbc, SQL_SCROLL_CONCURRENCY, &concurrencies, 4, nullptr);
  SQLGetInfo(dbc, SQL_SCROLL_OPTIONS, &cursorTypes, 4, nullptr);
  const SQLULEN concurrency = (concurrencies & SQL_SCCO_OPT_VALUES)   ? SQL_CONCUR_VALUES
                              : (concurrencies & SQL_SCCO_READ_ONLY)  ? SQL_CONCUR_READ_ONLY
                              : (concurrencies & SQL_SCCO_OPT_ROWVER) ? SQL_CONCUR_ROWVER
                                                                      : SQL_CONCUR_LOCK;
  const SQLULEN cursorType = (cursorTypes & SQL_SO_KEYSET_DRIVEN) ? SQL_CURSOR_KEYSET_DRIVEN
                             : (cursorTypes & SQL_SO_STATIC)      ? SQL_CURSOR_STATIC
                             : (cursorTypes & SQL_SO_FORWARD_ONLY) ? SQL_CURSOR_FORWARD_ONLY
                                                                   : SQL_CURSOR_DYNAMIC;

  // The driver keeps the addresses of record and of each indicator in columns, so both must stay
  // in place as long as stmt fetches.
  BadgeRecord record;
  ColumnBinding columns[6];
  describeColumns(columns);
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  for (ColumnBinding& c : columns)
    SQLBindCol(stmt, c.column, c.cType, reinterpret_cast<char*>(&record) + c.offset,
               c.cType == kCText ? c.bufferLength : 0, &c.indicator);
  SQLUSMALLINT rowStatus = 0;
  std::string countSql = "SELECT COUNT(*) FROM " + data.table(driver);
  // The text before the first comma of the column list is the quoted Key, the same order the
  // layer's select asks for.
  std::string selectSql = "SELECT " + data.columnList(driver) + " FROM " + data.table(driver) +
                          " ORDER BY " + data.columnList(driver).substr(0, data.columnList(driver).find(','));
  for (auto _ : state) {
    // The count runs on a handle of its own, so it leaves the bindings and cursor of stmt alone.
    SQLHSTMT counter;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &counter);
    SQLExecDirect(counter, reinterpret_cast<SQLCHAR*>(countSql.data()), SQL_NTS);
    SQLFetch(counter);
    // Starts at 0, so a failed count is caught by the comparison with kRecords below.
    SQLBIGINT count = 0;
    SQLGetData(counter, 1, SQL_C_SBIGINT, &count, 0, nullptr);
    SQLFreeHandle(SQL_HANDLE_STMT, counter);

    // Closes the previous iteration's cursor but keeps the column bindings. It has to come first,
    // because concurrency and cursor type cannot be set while a cursor is open.
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(concurrency), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursorType), 0);
    // One row per fetch, so that each SQLFetchScroll answers to one fetchNext() of the layer.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, &rowStatus, 0);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(selectSql.data()), SQL_NTS)))
      fail("plain select failed");
    // The walk needs the cursor to outlive this call: a driver that closed it here would leave
    // walked at 0 and end the run.
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    int64_t walked = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0))) ++walked;
    if (count != kRecords || walked != kRecords) fail("wrong number of records");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  // Handles go from the inside out: a connection must be disconnected before its handle can be
  // freed, and the environment goes last.
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// A walk takes about half a second: a single timed one would count the
// first side's cold caches against it, so each side walks for a while.
BENCHMARK_CAPTURE(plainSelectAndWalk, SQLite, TestDriver::kSqlite)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(layerSelectAndWalk, SQLite, TestDriver::kSqlite)->Unit(benchmark::kMillisecond)->MinTime(3);
// Benchmarks run in the order they are registered, so in this pair too the plain side comes first.
BENCHMARK_CAPTURE(plainSelectAndWalk, PostgreSQL, TestDriver::kPostgres)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);
BENCHMARK_CAPTURE(layerSelectAndWalk, PostgreSQL, TestDriver::kPostgres)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3);

}  // namespace
