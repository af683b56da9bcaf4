// Delete Selected of 1,000 badges as a user runs it: the command chosen in
// the program with the view open, both warnings answered, the progress box
// stepping through the selection, the view shown again; on tables of 25,000
// and 400,000 badges on both drivers. Beside it in the same run, the
// reference: one prepared DELETE by key executed for the same 1,000 keys on
// the unixODBC C API. The rows are put back, untimed, after each round.
#include "app/DatabaseCommands.h"
#include "app/LockFile.h"
#include "app/MainFrame.h"
#include "app/ProgramWiring.h"
#include "app/Settings.h"
#include "app/UserInfo.h"
#include "app/UserList.h"
#include "database/dbData.h"
#include "windows/view/dbView.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"
#include "tests/database/OdbcTestSources.h"
#include "tests/database/PlainOdbc.h"
#include "tests/support/BenchApp.h"
#include "tools/demo/DemoDatabase.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

namespace {

constexpr int kDeleted = 1000;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Ends the whole run, because timings taken after a failed step would measure something else.
[[noreturn]] void fail(const std::string& what) {
  std::cerr << what << "\n";
  std::exit(1);
}

// The deleted badges sit in the middle of the table.
int firstDeleted(int records) { return records / 2; }

const char* driverName(TestDriver driver) { return driver == TestDriver::kSqlite ? "SQLite" : "PostgreSQL"; }

// One demonstration database per driver and size, made once: six badges
// through the program's record operations, the rest in one statement.
class BenchDatabases {
 public:
  // Made on first use and shared by the benchmarks, so the costly tables are built once per driver
  // and size.
  static BenchDatabases& instance() {
    static BenchDatabases& data = keptForRun(new BenchDatabases);
    return data;
  }
  const OdbcTestSources& sources() const { return sources_; }
  std::string dataFolder() const { return sources_.dir().file("data") + "/"; }
  static std::string table(int records) { return "Badges " + std::to_string(records); }

  // Returns the path of the descriptor file, making the database on the first call for this driver
  // and size. The map entry is also the mark that it was made: an empty string means not yet. The
  // path is filled in before the work is done, which is harmless because a failure ends the
  // process.
  std::string descriptor(TestDriver driver, int records) {
    std::string& path = made_[{driver, records}];
    if (!path.empty()) return path;
    path = sources_.dir().file(std::string(driverName(driver)) + " " + std::to_string(records) + ".idc");
    DemoDatabase demo;
    demo.descriptorPath = path;
    demo.dataSource = sources_.source(driver);
    demo.driver = driver == TestDriver::kSqlite ? "SQLite3" : "PostgreSQL ANSI";
    demo.table = table(records);
    demo.records = demo.photos = 6;
    // A table of this name may remain in the data source from an earlier run, so it is dropped
    // before it is made again.
    dbConnection cleanup;
    cleanup.dropTable(demo.table, demo.dataSource);
    if (std::string error = makeDemoDatabase(demo); !error.empty()) fail(error);
    // The six demonstration badges have the keys 1 to 6, so the bulk rows start at 7. For 25,000
    // records this adds 24,994 rows.
    insertRows(driver, records, 7, records);
    return path;
  }

  // Badges `first` to `last` of the table of `records`, as first made
  // (without photos, so that the reference deletes the same).
  void insertRows(TestDriver driver, int records, int first, int last) {
    // The table name holds a space, so it has to stand in double quotes in the SQL.
    const std::string t = "\"" + table(records) + "\"", from = std::to_string(first), to = std::to_string(last);
    // Both drivers must get the same rows: key 12500 gives First12500, Last536 (12500 % 997) and
    // MQ0012500. Both ends are included. Keep first <= last, since the recursive SQLite form
    // returns its starting row even when the range is empty, while generate_series returns none.
    const std::string sql =
        driver == TestDriver::kSqlite
            ? "INSERT INTO " + t + " WITH RECURSIVE n(i) AS (SELECT " + from + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  to + ") SELECT i, '', 0, '', 'First' || i, 'Last' || (i % 997), printf('MQ%07d', i), 'Engineering' FROM n"
            : "INSERT INTO " + t + " SELECT i, '', 0, '', 'First' || i, 'Last' || (i % 997), 'MQ' || lpad(i::text, 7, '0'),"
                                   " 'Engineering' FROM generate_series(" + from + ", " + to + ") AS i";
    if (std::string error = runSql(sources_.source(driver), sql); !error.empty()) fail(error);
  }

 private:
  // The sources are started before the folder is made, since the data folder lies in their
  // directory. The settings and the lock file are then placed there too, before a program frame is
  // built.
  BenchDatabases() {
    benchApp();
    if (std::string error = sources_.start(); !error.empty()) fail(error);
    std::filesystem::create_directories(dataFolder());
    setIniPath(dataFolder() + "vellacard.INI");
    lockFile().setPathFromModule("/opt/marquellinor/vellacard", dataFolder());
  }
  OdbcTestSources sources_;
  std::map<std::pair<TestDriver, int>, std::string> made_;
};

// Times the dispatch of the command alone. Selecting the badges, showing them in the view and
// putting the rows back happen while the timer is paused, so each round starts from the same full
// table.
void deleteSelectedCommand(benchmark::State& state, TestDriver driver) {
  const int records = static_cast<int>(state.range(0));
  BenchDatabases& data = BenchDatabases::instance();
  const zString path = data.descriptor(driver, records);
  // Declared before the frame and so destroyed after it, which leaves the responder in place for a
  // question asked while the frame is torn down.
  fw::ScriptedResponder responder;
  StartOptions options;
  options.programFile = "/opt/marquellinor/vellacard";
  options.programFolder = options.dataFolder = data.dataFolder();
  options.versionText = "0.1.0";
  std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
  UserInfo chief("CHIEF", "SECRET", 2);
  frame->users().logIn(&chief);
  frame->finishStartup();
  frame->openDatabase(&path);
  if (!databaseViewOf(*frame)) fail("no view");
  BadgeTable& table = frame->database().table();
  const std::string key = dbConnection::quoteIdentifier(frame->database().descriptor().specialColumns()[0].name);
  const std::string first = std::to_string(firstDeleted(records));
  // A half-open range of keys: with 25,000 records it takes 12500 up to 13499, exactly 1,000
  // badges.
  const std::string selected = key + " >= " + first + " AND " + key + " < " + first + " + " + std::to_string(kDeleted);
  for (auto _ : state) {
    state.PauseTiming();
    if (table.select(&selected) != 1 || table.selectionCount() != kDeleted) fail("select failed");
    frame->refreshDatabaseView();
    // The answers are queued before the command starts, because it asks its questions before it
    // returns. The allUsed check below then proves that both warnings came up.
    responder.press(kIdYes).press(kIdNo);
    state.ResumeTiming();
    frame->dispatchCommand(ids::cmd::kDeleteSelectedBadges);
    state.PauseTiming();
    // Checked in each round, so a command that deleted too little, too much or nothing cannot pass
    // as a fast one.
    if (table.tableCount() != records - kDeleted || !responder.allUsed())
      fail("the command left " + std::to_string(table.tableCount()) + " badges");
    // The last key is included here, unlike in the selection above, hence the - 1.
    data.insertRows(driver, records, firstDeleted(records), firstDeleted(records) + kDeleted - 1);
    state.ResumeTiming();
  }
  // Logged out while chief still exists: it is declared after the frame and so destroyed before
  // it.
  frame->users().logOut();
}

// The lower bound for the command: one statement prepared once and executed per key, with no
// program code in the timed part except the loop.
void preparedDeletes(benchmark::State& state, TestDriver driver) {
  const int records = static_cast<int>(state.range(0));
  BenchDatabases& data = BenchDatabases::instance();
  // Called to make sure the table exists; the returned path is not needed here.
  data.descriptor(driver, records);
  PlainOdbc plain(dbConnection::connectionText(data.sources().source(driver)));
  if (!plain.connected()) fail("plain connect failed");
  std::string sql = "DELETE FROM \"" + BenchDatabases::table(records) + "\" WHERE \"Datakey\" = ?";
  SQLHSTMT statement;
  SQLAllocHandle(SQL_HANDLE_STMT, plain.dbc, &statement);
  double key = 0;
  // The parameter is bound by address, so the loop just stores the next key in the variable and
  // executes again. The variable must live as long as the statement is executed.
  SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &key, 0, nullptr);
  if (!SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS)))
    fail("plain prepare: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, statement));
  const int first = firstDeleted(records);
  for (auto _ : state) {
    for (int i = 0; i < kDeleted; ++i) {
      key = first + i;
      SQLLEN rows = 0;
      // Exactly one row must go each time. A key that is missing, perhaps because rows were not
      // put back, would otherwise be timed as a cheap delete of nothing.
      if (!SQL_SUCCEEDED(SQLExecute(statement)) || !SQL_SUCCEEDED(SQLRowCount(statement, &rows)) || rows != 1)
        fail("plain delete: " + PlainOdbc::diagnostic(SQL_HANDLE_STMT, statement));
    }
    state.PauseTiming();
    data.insertRows(driver, records, first, first + kDeleted - 1);
    state.ResumeTiming();
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

}  // namespace

// The reference and the command use the same table for a given driver and size, so each has to
// leave it complete for the next. Making the table falls before the timing loop and is not
// counted.
BENCHMARK_CAPTURE(preparedDeletes, SQLite, TestDriver::kSqlite)->Arg(25000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(deleteSelectedCommand, SQLite, TestDriver::kSqlite)->Arg(25000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(preparedDeletes, PostgreSQL, TestDriver::kPostgres)->Arg(25000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(deleteSelectedCommand, PostgreSQL, TestDriver::kPostgres)
    ->Arg(25000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);
