// Importing 100,000 lines of six fields into a new badge table, against a
// plain unixODBC loop that inserts the same rows with one prepared
// statement in one transaction, on the same data source in the same run.
#include "database/dbData.h"
#include "windows/setup/DelimitedImport.h"
#include "windows/setup/DelimitedReader.h"
#include "tests/database/BenchBadgeTable.h"
#include "tests/support/BenchApp.h"
#include "tests/database/DescriptorSetup.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <fstream>

namespace {

// Times two ways of filling the same table with the same generated rows: layerImport runs
// importRecords on a CSV file, while plainInsert executes one prepared INSERT per parsed row. Both
// draw on ImportBenchData, which writes the file and keeps its parsed rows. Before each pass
// freshTable drops and remakes the table with the clock stopped, and after the last pass tableRows
// counts what is there over a connection of its own. A wrong count goes to benchFail.
constexpr int kLines = 100000;
constexpr int kFields = 6;
constexpr const char* kTable = "Import Bench";

class ImportBenchData {
 public:
  // Built on the first call and kept for the whole run, so both callers ask for it before their
  // loops and generation stays out of the timings.
  static ImportBenchData& instance() {
    static ImportBenchData data;
    return data;
  }
  const std::string& file() const { return file_; }
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }

 private:
  ImportBenchData() : file_(BenchBadgeTables::instance().sources().dir().file("import.csv")) {
    std::ofstream out(file_, std::ios::binary);
    std::vector<std::string> fields;
    for (int i = 0; i < kLines; ++i) {
      std::string line = "First" + std::to_string(i) + ",Last" + std::to_string(i % 997) + ",\"Street " +
                         std::to_string(i) + ", Apt 2\",City" + std::to_string(i % 50) + ",Dept" +
                         std::to_string(i % 12) + ",E" + std::to_string(100000 + i);
      out << line << "\n";
      splitDelimitedLine(line, ',', fields);
      rows_.push_back(fields);
    }
  }
  std::string file_;
  std::vector<std::vector<std::string>> rows_;
};

// A new empty table of six text fields, bound to `db`.
void freshTable(dbData& db, TestDriver driver) {
  // The table goes before the descriptor it is bound to is reset.
  db.table().closeTable();
  db.reset(kFields);
  changeFields(db.descriptor(), [](dbStruct& fields) {
    for (int i = 0; i < kFields; ++i) {
      fields.fields[static_cast<std::size_t>(i)].name = "Field " + std::to_string(i + 1);
      fields.fields[static_cast<std::size_t>(i)].length = 40;
    }
    // One entry per column: the four that plainInsert names first, plus the six fields, makes ten.
    fields.sortEntries.assign(kFields + 4, 0);
  });
  placeRecords(db.descriptor(), kTable, BenchBadgeTables::instance().sources().source(driver));
  // The result is ignored because the first pass may find no table to drop.
  db.connection().dropTable(kTable, db.descriptor().location().dataSource);
  if (!db.table().createTable() || db.table().connectTable() != 1) benchFail("cannot make the table");
}

int64_t tableRows(dbData& db) {
  PlainOdbc plain(dbConnection::connectionText(db.descriptor().location().dataSource));
  std::string sql = "SELECT COUNT(*) FROM " + dbConnection::quoteIdentifier(kTable);
  return plainCount(plain, sql);
}

void layerImport(benchmark::State& state, TestDriver driver) {
  // The import's progress box is part of its cost.
  benchApp();
  ImportSettings settings;
  settings.file = ImportBenchData::instance().file();
  dbData db;
  for (auto _ : state) {
    state.PauseTiming();
    freshTable(db, driver);
    state.ResumeTiming();
    ImportReport report;
    importRecords(db.table(), db.descriptor(), settings, false, &report);
    if (report.imported != kLines) benchFail("layer imported " + std::to_string(report.imported));
  }
  // freshTable drops the table before each pass, so the count is one pass's rows, however many
  // passes ran.
  if (tableRows(db) != kLines) benchFail("layer rows missing");
}

void plainInsert(benchmark::State& state, TestDriver driver) {
  const auto& rows = ImportBenchData::instance().rows();
  dbData db;
  for (auto _ : state) {
    state.PauseTiming();
    freshTable(db, driver);
    // freshTable leaves the table connected; it is closed so that the rows go in through the plain
    // connection alone.
    db.table().closeTable();
    PlainOdbc plain(dbConnection::connectionText(db.descriptor().location().dataSource));
    if (!plain.connected()) benchFail("plain connect failed");
    // With autocommit on, each execute would be a transaction of its own.
    SQLSetConnectAttr(plain.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                      SQL_IS_UINTEGER);
    SQLHSTMT insert;
    SQLAllocHandle(SQL_HANDLE_STMT, plain.dbc, &insert);
    std::string sql = "INSERT INTO " + dbConnection::quoteIdentifier(kTable) +
                      " (\"Datakey\",\"PhotoFile\",\"Template\",\"Changed\"";
    for (int i = 0; i < kFields; ++i) sql += ",\"Field " + std::to_string(i + 1) + "\"";
    sql += ") VALUES (?,?,?,?,?,?,?,?,?,?)";
    state.ResumeTiming();

    if (!SQL_SUCCEEDED(SQLPrepare(insert, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
      benchFail("plain prepare: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, insert));
    double key = 0, templateNumber = 0;
    char photo[256] = "", changed[256] = "X";
    std::array<std::array<char, 256>, kFields> values{};
    // SQL_NTS makes the driver find each text's end by its terminator, so one indicator serves
    // texts of differing length.
    SQLLEN nts = SQL_NTS, none = 0;
    // Binding stores addresses, and each SQLExecute reads the buffers afresh, so they must stay in
    // place until the last row.
    SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &key, 0, &none);
    SQLBindParameter(insert, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, photo, 256, &nts);
    SQLBindParameter(insert, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &templateNumber, 0, &none);
    SQLBindParameter(insert, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, changed, 256, &nts);
    for (int i = 0; i < kFields; ++i)
      SQLBindParameter(insert, static_cast<SQLUSMALLINT>(5 + i), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0,
                       values[static_cast<std::size_t>(i)].data(), 256, &nts);
    key = 10;
    for (const auto& row : rows) {
      for (int i = 0; i < kFields; ++i) {
        const std::string& v = row[static_cast<std::size_t>(i)];
        // The extra byte copies the terminator. The longest value, such as "Street 99999, Apt 2"
        // with 19 characters, fits both the buffer and the 40-character column.
        std::memcpy(values[static_cast<std::size_t>(i)].data(), v.c_str(), v.size() + 1);
      }
      if (!SQL_SUCCEEDED(SQLExecute(insert))) benchFail("plain insert: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, insert));
      // Keys run from 10 to 100009, one per row.
      ++key;
    }
    // The commit is part of the timed work, and the count after the loop, made on another
    // connection, depends on it.
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, plain.dbc, SQL_COMMIT))) benchFail("plain commit failed");
    SQLFreeHandle(SQL_HANDLE_STMT, insert);
  }
  if (tableRows(db) != kLines) benchFail("plain rows missing");
}

// For each source the plain loop is registered before the import, so the baseline is listed first.
BENCHMARK_CAPTURE(plainInsert, SQLite, TestDriver::kSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(layerImport, SQLite, TestDriver::kSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plainInsert, PostgreSQL, TestDriver::kPostgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(layerImport, PostgreSQL, TestDriver::kPostgres)->Unit(benchmark::kMillisecond);

}  // namespace
