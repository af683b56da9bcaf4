// The restructure of a badge table of 100,000 or 1,000,000 records (one
// field added, one removed) against a plain CREATE TABLE, INSERT INTO new
// SELECT ... FROM old and DROP through unixODBC on the same data source in
// the same run, on both drivers. Each size runs alone with
// --benchmark_filter, so that the process's peak memory is its own.
#include "database/dbData.h"
#include "windows/setup/Restructure.h"
#include "tests/database/BenchBadgeTable.h"
#include "tests/database/OdbcTestSources.h"
#include "tests/database/PlainOdbc.h"
#include "tests/support/BenchApp.h"
#include "tests/support/TempDir.h"
#include "tests/database/DescriptorSetup.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// A copy of the shared bench table under a name of its own, with its
// descriptor written, so that each restructure starts from the same rows.
struct BenchDatabase {
  TempDir dir;
  dbData db;

  BenchDatabase(TestDriver driver, int records) {
    BenchBadgeTables& data = BenchBadgeTables::instance();
    data.ensure(driver, records);
    describeBenchTable(db, driver, data.sources(), records);
    const std::string source = db.connection().quoteIdentifier(db.descriptor().location().table);
    changeLocation(db.descriptor(), [&](TableLocation& location) {
      location.table = "Restructured";
      location.driver = driver == TestDriver::kSqlite ? "SQLite3" : "PostgreSQL ANSI";
    });
    db.descriptor().setOwnFile(dir.file("Bench.idc"));
    setPhotoPath(db.descriptor(), dir.file("Bench.~~~") + "/");
    std::filesystem::create_directories(dir.file("Bench.~~~"));
    dropAll();
    if (!db.createTableAndSave(false)) benchFail("cannot create the copy");
    const std::string copy = db.connection().quoteIdentifier(db.descriptor().location().table);
    if (std::string error =
            runSql(db.descriptor().location().dataSource, "INSERT INTO " + copy + " SELECT * FROM " + source);
        !error.empty())
      benchFail(error);
  }
  ~BenchDatabase() {
    db.table().closeTable();
    dropAll();
  }
  void dropAll() {
    dbConnection cleanup;
    for (const char* table : {"Restructured", "Restructured1", "Restructured2", "Plain"})
      cleanup.dropTable(table, db.descriptor().location().dataSource);
  }
  // The new list: the first name removed, a department added.
  std::vector<FieldDefinition> newFields() const {
    FieldDefinition department;
    department.name = "Department";
    department.length = 20;
    return {db.descriptor().fields().fields[1], department};
  }
};

void restructure(benchmark::State& state, TestDriver driver) {
  benchApp();  // the progress box
  const auto records = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchDatabase>(driver, records);
    if (bench->db.table().connectTable() != 1 || bench->db.table().selectAll() != 1) benchFail("cannot open the copy");
    state.ResumeTiming();
    Restructure run(bench->db.descriptor(), bench->db.table(), bench->db.connection(), bench->newFields(), false);
    const Restructure::Result result = run.run();
    if (!result.rebuilt || result.copied != records)
      benchFail("restructure failed at step " + std::to_string(static_cast<int>(result.failedAt)) + " after " +
                std::to_string(result.copied) + " of " + std::to_string(result.records) + " records: " + result.reason);
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
}

// The same new table made and filled by one statement on the driver.
void plainInsertSelect(benchmark::State& state, TestDriver driver) {
  const auto records = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchDatabase>(driver, records);
    dbData target;
    describeBenchTable(target, driver, BenchBadgeTables::instance().sources(), records);
    changeLocation(target.descriptor(), [&](TableLocation& location) { location.table = "Plain"; });
    changeFields(target.descriptor(), [&](dbStruct& fields) { fields.fields = bench->newFields(); });
    if (!target.table().createTable()) benchFail("cannot create the plain table");
    PlainOdbc plain(dbConnection::connectionText(bench->db.descriptor().location().dataSource));
    const auto q = [](const std::string& name) { return dbConnection::quoteIdentifier(name); };
    std::string sql = "INSERT INTO " + q("Plain") + " (" + q("Datakey") + "," + q("PhotoFile") + "," + q("Template") +
                      "," + q("Changed") + "," + q("Last Name") + ") SELECT " + q("Datakey") + "," + q("PhotoFile") +
                      "," + q("Template") + "," + q("Changed") + "," + q("Last Name") + " FROM " + q("Restructured");
    state.ResumeTiming();
    if (!plain.execute(sql)) benchFail("plain copy: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, plain.stmt));
    std::string dropSql = "DROP TABLE " + q("Restructured");
    if (!plain.execute(dropSql)) benchFail("plain drop");
    std::string countSql = "SELECT COUNT(*) FROM " + q("Plain");
    if (plainCount(plain, countSql) != records) benchFail("plain copy lost records");
    state.PauseTiming();
    bench.reset();
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(plainInsertSelect, SQLite, TestDriver::kSqlite)
    ->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK_CAPTURE(restructure, SQLite, TestDriver::kSqlite)
    ->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK_CAPTURE(plainInsertSelect, PostgreSQL, TestDriver::kPostgres)
    ->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK_CAPTURE(restructure, PostgreSQL, TestDriver::kPostgres)
    ->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(1000000)->Iterations(1);

}  // namespace
