// Fast Find on a badge table of 100,000 records: the condition of a search
// for a text anywhere in a field, the selection with a two-key sort and a
// walk through every record found, against the same statements through a
// plain unixODBC loop on the same data source in the same run, with and
// without reading each row found again by its key.
#include "database/Criteria.h"
#include "database/dbData.h"
#include "tests/database/BenchBadgeTable.h"
#include "tests/database/OdbcTestSources.h"
#include "tests/database/PlainOdbc.h"
#include "tests/database/DescriptorSetup.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 100000;

// The search: "last1" anywhere in the last name (Last1, Last10-19,
// Last100-199: 111 of the 997 names).
FastFindChoice lastNameSearch() {
  FastFindChoice choice;
  choice.field = 1;
  choice.searchText = "last1";
  return choice;
}

void open(dbData& db, TestDriver driver) {
  BenchBadgeTables& data = BenchBadgeTables::instance();
  data.ensure(driver, kRecords);
  describeBenchTable(db, driver, data.sources(), kRecords);
  // Sorted on the last name, then on the key descending.
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    fields.sortEntries[0] = 2;
    fields.sortEntries[1] = ~2;
  });
  if (db.table().connectTable() != 1) benchFail("cannot bind the table");
}

int64_t expectedCount() {
  int64_t found = 0;
  for (int i = 1; i <= kRecords; ++i) {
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
    const ConditionResult condition = fastFindCondition(db.descriptor(), lastNameSearch());
    const std::string where = condition.text;
    if (!db.table().select(&where)) benchFail("select failed");
    int64_t walked = db.table().currentRecord() == 1 ? 1 : 0;
    while (db.table().nextRecord()) ++walked;
    if (walked != expected || db.table().selectionCount() != expected)
      benchFail("layer: " + std::to_string(db.table().selectionCount()) + " selected, " + std::to_string(walked) + " walked");
  }
}

// The statements the layer ran (its two counts and the sorted select, as
// the driver got them), with the same bindings and scroll options; with
// `reread`, every row found is read again by its key as the layer reads it,
// on one statement prepared once: the fair reference of the layer's walk.
void plainFastFind(benchmark::State& state, TestDriver driver, bool reread) {
  dbData db;
  open(db, driver);
  const std::string where = fastFindCondition(db.descriptor(), lastNameSearch()).text;
  const std::string keyName = db.descriptor().specialColumns()[0].name;
  db.connection().countRecords(db.descriptor().location().table, keyName, nullptr);
  db.connection().countRecords(db.descriptor().location().table, keyName, &where);
  std::string selectionCountSql = db.connection().lastSql();
  const std::string table = db.connection().quoteIdentifier(db.descriptor().location().table);
  std::string tableCountSql = "SELECT COUNT(*) FROM " + table;
  if (!db.table().select(&where)) benchFail("select failed");
  std::string selectSql = db.connection().lastSql();
  std::string rereadSql = "SELECT " + db.table().columnList() + " FROM " + table + " WHERE " +
                          db.connection().quoteIdentifier(keyName) + " = ?";
  std::vector<ColumnBinding> columns = db.table().bindings();
  db.table().closeTable();
  const int64_t expected = expectedCount();

  PlainOdbc plain(dbConnection::connectionText(BenchBadgeTables::instance().sources().source(driver)));
  if (!plain.connected()) benchFail("plain connect failed");
  dbRecord record(2);
  plain.bind(columns, record);
  SQLHSTMT stmt = plain.stmt;
  SQLHSTMT rereadStmt = SQL_NULL_HSTMT;
  SQLLEN keyIndicator = 0;
  if (reread) {
    SQLAllocHandle(SQL_HANDLE_STMT, plain.dbc, &rereadStmt);
    for (ColumnBinding& c : columns)
      SQLBindCol(rereadStmt, static_cast<SQLUSMALLINT>(c.column), c.cType, record.data() + c.offset,
                 c.cType == kCText ? c.bufferLength : 0, &c.indicator);
    SQLBindParameter(rereadStmt, 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                     record.data() + dbRecord::kKeyOffset, 0, &keyIndicator);
    if (!SQL_SUCCEEDED(SQLPrepare(rereadStmt, reinterpret_cast<SQLCHAR*>(rereadSql.data()), SQL_NTS)))
      benchFail("plain prepare: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, rereadStmt));
  }
  for (auto _ : state) {
    plainCount(plain, tableCountSql);
    const int64_t count = plainCount(plain, selectionCountSql);
    if (!plain.execute(selectSql)) benchFail("plain select: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, stmt));
    int64_t walked = 0;
    while (SQL_SUCCEEDED(SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0))) {
      if (reread) {
        if (!SQL_SUCCEEDED(SQLExecute(rereadStmt)) || !SQL_SUCCEEDED(SQLFetch(rereadStmt)))
          benchFail("plain re-read: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, rereadStmt));
        SQLFreeStmt(rereadStmt, SQL_CLOSE);
      }
      ++walked;
    }
    if (count != expected || walked != expected)
      benchFail("plain: " + std::to_string(count) + " counted, " + std::to_string(walked) + " walked");
  }
  if (reread) SQLFreeHandle(SQL_HANDLE_STMT, rereadStmt);
}

BENCHMARK_CAPTURE(plainFastFind, SQLite, TestDriver::kSqlite, false)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(plainFastFind, SQLiteReread, TestDriver::kSqlite, true)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(layerFastFind, SQLite, TestDriver::kSqlite)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(plainFastFind, PostgreSQL, TestDriver::kPostgres, false)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(plainFastFind, PostgreSQLReread, TestDriver::kPostgres, true)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(layerFastFind, PostgreSQL, TestDriver::kPostgres)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
