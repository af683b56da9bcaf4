// The restructure on SQLite and PostgreSQL with a thousand records: every
// value compared by raw SQL before and after, a failure forced at each step
// leaving the old database whole, and a second workstation writing during
// the copy.
#include "windows/setup/Restructure.h"

#include "windows/setup/ReviseFieldsDialog.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"

#include "database/dbData.h"
#include "tests/database/DbTestSupport.h"
#include "tests/database/PlainOdbc.h"
#include "tests/database/RecordFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/database/DescriptorSetup.h"
#include "platform/win/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Step = Restructure::Step;

constexpr int kRecords = 1000;
constexpr const char* kTable = "Badges";

TEST(RestructureNames, TableNamesCountOnWithinTheDriversLength) {
  const struct {
    const char* name;
    std::size_t maxLength;
    const char* next;
  } cases[] = {
      {"Badges", 0, "Badges1"},      {"Badges1", 0, "Badges2"},   {"Badges9999", 0, "Badges0"},
      {"Badges0", 0, "Badges1"},     {"Employees", 8, "Employe1"}, {"Employe9", 8, "Employ10"},
      {"Employ99", 8, "Emplo100"},  {"Badges", 8, "Badges1"},     {"2024", 0, "20241"},
      {"Staff123456", 0, "Staff0"},  {"Abcdefgh", 8, "Abcdefg1"},  {"Badge9999", 8, "Badge0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Restructure::nextTableName(c.name, c.maxLength), c.next) << c.name;
}

// Rows by key of a table, every value as text, read by plain ODBC.
using Rows = std::map<std::string, std::map<std::string, std::string>>;

class RestructureTest : public ::testing::TestWithParam<TestDriver> {
 protected:
  void SetUp() override {
    addStaffFields(db);
    changeFields(db.descriptor(), [&](dbStruct& fields) {
      fields.fields[0].length = 12;
      fields.fields[3].counterValue = 1;
      fields.fields[3].counterIncrement = 1;
      fields.fields[6].autoFillIn = 1;
      fields.fields[1].hasValueList = 1;
      fields.fields[1].valueList = {"Allen", "Baker"};
    });
    // Descending by last name, then by the key.
    changeFields(db.descriptor(), [&](dbStruct& fields) {
      fields.sortEntries[0] = -2;
      fields.sortEntries[1] = 9;
    });
    changeLocation(db.descriptor(), [&](TableLocation& location) {
      location.table = kTable;
      location.driver = postgres() ? "PostgreSQL ANSI" : "SQLite3";
      location.dataSource = source();
    });
    db.descriptor().setOwnFile(dir.file("Staff.idc"));
    setPhotoPath(db.descriptor(), dir.file("Staff.~~~") + "/");
    fs::create_directories(dir.file("Staff.~~~"));
    dropTables();
    ASSERT_TRUE(db.createTableAndSave(false));
    fillTable();
    ASSERT_EQ(db.table().connectTable(), 1);
    ASSERT_EQ(db.table().selectAll(), 1);
    ASSERT_EQ(win::readWholeFile(db.descriptor().ownFile(), originalDescriptor), win::FileRead::kRead);
    before = rows(kTable);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kRecords));
  }
  // Back to the database of SetUp, whatever a run left.
  void restore() {
    db.table().closeTable();
    dropTables();
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    fs::create_directories(dir.file("Staff.~~~"));
    ASSERT_TRUE(win::replaceFile(db.descriptor().ownFile(), originalDescriptor));
    ASSERT_TRUE(db.table().createTable());
    fillTable();
    ASSERT_EQ(db.table().connectTable(), 1);
    ASSERT_EQ(db.table().selectAll(), 1);
  }
  // What Open shows from the descriptor at the database's path: every
  // record, or -1 when it does not open.
  int64_t recordsOpenShows() {
    dbData reopened;
    if (!reopened.readDescriptor(db.descriptor().ownFile()) || reopened.table().connectTable() != 1 ||
        reopened.table().selectAll() != 1)
      return -1;
    const int64_t shown = reopened.table().tableCount();
    reopened.table().closeTable();
    return shown;
  }
  // A revision in a process of its own, on the database as Open reads it:
  // 0 rebuilt, 1 told that another workstation revises or revised it, 2
  // any other failure; -2 when the hook killed the process.
  int revisionInChild(const std::function<bool(Step)>& hook, const std::function<void()>& whenOpen = {}) {
    db.table().closeTable();  // no SQLite lock of this process goes into the child
    return runInChild(
        [&] {
          dbData opened;
          if (!opened.readDescriptor(db.descriptor().ownFile()) || opened.table().connectTable() != 1 ||
              opened.table().selectAll() != 1)
            return 3;
          if (whenOpen) whenOpen();
          Restructure restructure(opened.descriptor(), opened.table(), opened.connection(), revisedFields(), false);
          Restructure::Hooks hooks;
          hooks.injectFailure = hook;
          const Restructure::Result result = restructure.run(hooks);
          return result.rebuilt ? 0 : result.told != 0 ? 1 : 2;
        },
        1);
  }
  void TearDown() override {
    db.table().closeTable();
    dropTables();
  }

  SQLDataSourceName source() const { return DatabaseTestEnvironment::instance().source(GetParam()); }
  bool postgres() const { return GetParam() == TestDriver::kPostgres; }
  static std::string q(const std::string& name) { return dbConnection::quoteIdentifier(name); }

  void dropTables() {
    dbConnection cleanup;
    for (const char* table : {"Badges", "Badges1", "Badges2", "Badges3"}) cleanup.dropTable(table, source());
  }

  void fillTable() {
    for (int from = 0; from < kRecords; from += 250) {
      std::string sql = "INSERT INTO " + q(kTable) + " (" + q("Datakey") + "," + q("PhotoFile") + "," + q("Template") +
                        "," + q("Changed") + "," + q("First Name") + "," + q("LastName") + "," + q("Salary") + "," +
                        q("Badge") + "," + q("Hired") + "," + q("Start") + "," + q("Issued") + "," + q("Active") +
                        ") VALUES ";
      for (int i = from; i < from + 250; ++i) {
        const std::string n = std::to_string(i + 1);
        char last[8];
        std::snprintf(last, sizeof last, "L%04d", i + 1);
        const std::string first = i + 1 == kRefusedRow ? "F" + n + "-long" : "F" + n;
        sql += std::string(i > from ? "," : "") + "(" + n + ",'P" + n + ".PNG'," + std::to_string(i % 3) + ",'" +
               (i % 2 ? "X" : "") + "','" + first + "','" + last + "'," + std::to_string(i * 1.25) + "," + n +
               ",'2020-01-15','08:30:00','2021-02-03 04:05:06','" + (i % 2 ? "Y" : "N") + "')";
      }
      ASSERT_EQ(runSql(source(), sql), "");
    }
  }

  Rows rows(const std::string& table) {
    Rows out;
    PlainOdbc raw(dbConnection::connectionText(source()));
    if (!raw.connected()) return out;
    std::string sql = "SELECT * FROM " + q(table);
    if (!raw.execute(sql)) return out;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(raw.stmt, &columns);
    while (SQL_SUCCEEDED(SQLFetch(raw.stmt))) {
      std::map<std::string, std::string> row;
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        SQLCHAR name[128] = {};
        SQLSMALLINT nameLength = 0;
        SQLDescribeCol(raw.stmt, c, name, sizeof name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        char value[300] = {};
        SQLLEN indicator = 0;
        SQLGetData(raw.stmt, c, SQL_C_CHAR, value, sizeof value, &indicator);
        row[reinterpret_cast<char*>(name)] = indicator == SQL_NULL_DATA ? "NULL" : value;
      }
      out[row["Datakey"]] = row;
    }
    return out;
  }
  int64_t count(const std::string& table) {
    PlainOdbc raw(dbConnection::connectionText(source()));
    std::string sql = "SELECT COUNT(*) FROM " + q(table), error;
    return raw.count(sql, error);
  }
  bool tableExists(const std::string& table) {
    dbConnection raw;
    return raw.findTable(table, source(), nullptr) == 1;
  }
  std::vector<std::string> filesInFolder() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The old table holds what it held, no new table is left, and the
  // descriptor has its old bytes.
  void expectOldDatabaseWhole() {
    EXPECT_EQ(rows(kTable), before);
    EXPECT_FALSE(tableExists("Badges1"));
    std::string descriptor;
    ASSERT_EQ(win::readWholeFile(db.descriptor().ownFile(), descriptor), win::FileRead::kRead);
    EXPECT_EQ(descriptor, originalDescriptor);
  }

  // Last name moved first, salary, start and issue time removed, the hire
  // date re-added as a text, a new counter and a new text added.
  std::vector<FieldDefinition> revisedFields() {
    const auto& old = db.descriptor().fields().fields;
    FieldDefinition hired;
    hired.name = "Hired";
    hired.length = 12;
    FieldDefinition serial;
    serial.name = "Serial";
    serial.type = FieldDefinition::kCounter;
    serial.counterValue = 500;
    serial.counterIncrement = 3;
    FieldDefinition notes;
    notes.name = "Notes";
    notes.length = 30;
    return {old[1], old[0], old[3], hired, old[7], serial, notes};
  }

  static constexpr int kRefusedRow = 777;
  TempDir dir;
  ScriptedUi ui;
  dbData db;
  std::string originalDescriptor;
  Rows before;
};

TEST_P(RestructureTest, EveryRecordMovesIntoTheNewTableAndDescriptor) {
  Restructure restructure(db.descriptor(), db.table(), db.connection(), revisedFields(), false);
  int logged = 0;
  Restructure::Hooks hooks;
  hooks.logChangeFields = [&logged](const BadgeDescriptor& revised) {
    ++logged;
    EXPECT_EQ(revised.fields().count(), 7);
  };
  const Restructure::Result result = restructure.run(hooks);
  ASSERT_TRUE(result.rebuilt) << static_cast<int>(result.failedAt) << " " << result.reason;
  EXPECT_EQ(result.copied, kRecords);
  EXPECT_EQ(result.failed, 0);
  EXPECT_EQ(logged, 1);
  // The progress box climbs by the steps around the one copy and closes.
  std::vector<fw::AskedItem> boxes;
  for (const fw::AskedItem& item : ui.responder.messages())
    if (item.kind == "modeless" && item.headerId == ids::str::kModifyingFields) boxes.push_back(item);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_GT(boxes[0].percents.size(), 2u);
  EXPECT_TRUE(std::is_sorted(boxes[0].percents.begin(), boxes[0].percents.end()));
  EXPECT_EQ(boxes[0].percents.back(), 100);
  EXPECT_TRUE(boxes[0].closed);

  EXPECT_FALSE(tableExists(kTable));
  const Rows after = rows("Badges1");
  ASSERT_EQ(after.size(), before.size());
  // The counter numbers the records in the old selection's order: last
  // names descending.
  for (const auto& [key, old] : before) {
    SCOPED_TRACE(key);
    const auto found = after.find(key);
    ASSERT_NE(found, after.end());
    const auto& now = found->second;
    for (const char* column : {"PhotoFile", "Template", "Changed", "First Name", "LastName", "Badge", "Active"})
      EXPECT_EQ(now.at(column), old.at(column)) << column;
    EXPECT_EQ(now.at("Hired"), old.at("Hired")) << "the date kept as its text";
    EXPECT_EQ(now.count("Salary"), 0u);
    EXPECT_TRUE(now.at("Notes") == "NULL" || now.at("Notes").empty()) << now.at("Notes");
    const int position = kRecords - std::stoi(key);
    EXPECT_EQ(std::stod(now.at("Serial")), 500 + 3 * position);
  }

  // The descriptor at the old path names the new table; the old descriptor
  // is its backup; no temporary is left.
  EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"Staff.bak", "Staff.idc"}));
  std::string backup;
  ASSERT_EQ(win::readWholeFile(dir.file("Staff.bak"), backup), win::FileRead::kRead);
  EXPECT_EQ(backup, originalDescriptor);
  dbData reopened;
  ASSERT_TRUE(reopened.readDescriptor(db.descriptor().ownFile()));
  EXPECT_EQ(reopened.descriptor().location().table, "Badges1");
  ASSERT_EQ(reopened.descriptor().fields().count(), 7);
  EXPECT_EQ(reopened.descriptor().fields().fields[0].name, "LastName");
  EXPECT_EQ(reopened.descriptor().fields().fields[0].valueList, (std::vector<zString>{"Allen", "Baker"}));
  EXPECT_EQ(reopened.descriptor().fields().fields[3].kind, FieldDefinition::kPlain);
  EXPECT_EQ(reopened.descriptor().fields().fields[5].counterValue, 500u + 3 * kRecords) << "the next record's number";
  // Sort entries follow their fields: last name is column 1 now, the key
  // the first special column after seven fields.
  EXPECT_EQ(reopened.descriptor().fields().sortEntries, (std::vector<int32_t>{-1, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(reopened.table().connectTable(), 1);
  // The re-added hire date has a text column of its own.
  const int16_t plainType = reopened.descriptor().fields().fields[3].sqlType;
  EXPECT_TRUE(isTextType(plainType)) << plainType;
  ASSERT_EQ(reopened.table().selectAll(), 1);
  EXPECT_EQ(reopened.table().tableCount(), kRecords);
  reopened.table().closeTable();

  // A second restructure counts on.
  db.table().closeTable();
  ASSERT_TRUE(reopened.readDescriptor(db.descriptor().ownFile()));
  ASSERT_EQ(reopened.table().connectTable(), 1);
  ASSERT_EQ(reopened.table().selectAll(), 1);
  Restructure again(reopened.descriptor(), reopened.table(), reopened.connection(),
                    reopened.descriptor().fields().fields, true);
  const Restructure::Result second = again.run();
  ASSERT_TRUE(second.rebuilt) << second.reason;
  reopened.table().closeTable();
  EXPECT_EQ(count("Badges2"), kRecords);
  for (const auto& [key, row] : rows("Badges2")) EXPECT_EQ(row.at("Changed"), "X") << "every changed flag set";
}

TEST_P(RestructureTest, AFailureAtAnyStepLeavesTheOldDatabaseWhole) {
  const struct {
    const char* name;
    Step step;
    bool sizeLimit;
  } cases[] = {
      {"descriptor write on a full disk", Step::kWrite, true},
      {"claim", Step::kClaim, false},
      {"descriptor read", Step::kReadDescriptor, false},
      {"table catalog", Step::kTableName, false},
      {"lock", Step::kLock, false},
      {"table creation", Step::kCreate, false},
      {"binding", Step::kBind, false},
      {"copy", Step::kCopy, false},
      {"count", Step::kCount, false},
      {"descriptor write", Step::kWrite, false},
      {"final rename", Step::kSwap, false},
  };
  for (const auto& c : cases) {
    // The database file of SQLite would meet the size limit before the
    // descriptor does.
    if (c.sizeLimit && !postgres()) continue;
    SCOPED_TRACE(c.name);
    Restructure restructure(db.descriptor(), db.table(), db.connection(), revisedFields(), false);
    Restructure::Hooks hooks;
    std::unique_ptr<FileSizeLimit> limit;
    hooks.injectFailure = [&](Step step) {
      if (c.sizeLimit && step == c.step) limit = std::make_unique<FileSizeLimit>(64);
      return !c.sizeLimit && step == c.step;
    };
    const Restructure::Result result = restructure.run(hooks);
    limit.reset();
    EXPECT_FALSE(result.rebuilt);
    EXPECT_EQ(result.failedAt, c.step);
    if (c.step == Step::kCopy) {
      EXPECT_EQ(result.copied, 0);
      EXPECT_EQ(result.failed, kRecords);
    }
    expectOldDatabaseWhole();
    for (const std::string& file : filesInFolder()) EXPECT_TRUE(file == "Staff.idc" || file == "Staff.bak") << file;
    // The open database still works on its table.
    ASSERT_EQ(db.table().selectAll(), 1);
    EXPECT_EQ(db.table().tableCount(), kRecords);
    EXPECT_EQ(db.table().firstRecord(), 1);
  }
}

// Another connection takes the chosen table name after the listing: the
// creation fails, and that table keeps its row.
TEST_P(RestructureTest, ATableNameTakenAfterTheListingIsNeverDropped) {
  Restructure restructure(db.descriptor(), db.table(), db.connection(), revisedFields(), false);
  Restructure::Hooks hooks;
  hooks.injectFailure = [&](Step step) {
    if (step == Step::kLock) {
      EXPECT_EQ(runSql(source(), "CREATE TABLE " + q("Badges1") + " (" + q("Datakey") + " float8)"), "");
      EXPECT_EQ(runSql(source(), "INSERT INTO " + q("Badges1") + " VALUES (7)"), "");
    }
    return false;
  };
  const Restructure::Result result = restructure.run(hooks);
  EXPECT_FALSE(result.rebuilt);
  EXPECT_EQ(result.failedAt, Step::kCreate);
  EXPECT_EQ(count("Badges1"), 1);
  EXPECT_EQ(rows(kTable), before);
  EXPECT_EQ(recordsOpenShows(), kRecords);
}

// After the commit the revision stands: a commit whose answer was lost is
// found to have taken effect, and an old table that cannot be dropped is a
// leftover no descriptor names.
TEST_P(RestructureTest, AfterTheCommitTheRevisionStands) {
  for (const Step step : {Step::kCommit, Step::kDrop}) {
    SCOPED_TRACE(static_cast<int>(step));
    restore();
    Restructure restructure(db.descriptor(), db.table(), db.connection(), revisedFields(), false);
    Restructure::Hooks hooks;
    hooks.injectFailure = [step](Step at) { return at == step; };
    const Restructure::Result result = restructure.run(hooks);
    db.table().closeTable();
    EXPECT_TRUE(result.rebuilt) << static_cast<int>(result.failedAt) << " " << result.reason;
    EXPECT_EQ(result.oldTableKept, step == Step::kDrop);
    EXPECT_EQ(tableExists(kTable), step == Step::kDrop);
    EXPECT_EQ(count("Badges1"), kRecords);
    EXPECT_EQ(recordsOpenShows(), kRecords);
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"Staff.bak", "Staff.idc"}));
  }
}

// A process killed at every step boundary and inside the commit: Open then
// shows every record, and the next revision completes, leaving no temporary.
TEST_P(RestructureTest, AKilledRevisionLeavesADatabaseThatOpensWhole) {
  struct KillPoint {
    Step step;
    int delayMicroseconds;  // after the step starts; -1 at its start
  };
  std::vector<KillPoint> points;
  for (Step step : {Step::kClaim, Step::kReadDescriptor, Step::kTableName, Step::kLock, Step::kCreate, Step::kBind,
                    Step::kCopy, Step::kCount, Step::kWrite, Step::kCommit, Step::kSwap, Step::kDrop})
    points.push_back({step, -1});
  for (int delay : {0, 300, 1000, 3000}) points.push_back({Step::kCommit, delay});
  for (const KillPoint& point : points) {
    SCOPED_TRACE(std::to_string(static_cast<int>(point.step)) + " +" + std::to_string(point.delayMicroseconds));
    restore();
    const int answer = revisionInChild([&point](Step step) {
      if (step != point.step) return false;
      if (point.delayMicroseconds < 0) kill(getpid(), SIGKILL);
      std::thread([delay = point.delayMicroseconds] {
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        kill(getpid(), SIGKILL);
      }).detach();
      return false;
    });
    EXPECT_TRUE(answer == -2 || answer == 0) << answer;
    EXPECT_EQ(recordsOpenShows(), kRecords);
    // The next revision runs over whatever was left.
    ASSERT_EQ(db.table().connectTable(), 1);
    dbData again;
    ASSERT_TRUE(again.readDescriptor(db.descriptor().ownFile()));
    ASSERT_EQ(again.table().connectTable(), 1);
    ASSERT_EQ(again.table().selectAll(), 1);
    const Restructure::Result result =
        Restructure(again.descriptor(), again.table(), again.connection(), again.descriptor().fields().fields, false)
            .run();
    again.table().closeTable();
    EXPECT_TRUE(result.rebuilt) << static_cast<int>(result.failedAt) << " " << result.reason;
    EXPECT_EQ(recordsOpenShows(), kRecords);
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"Staff.bak", "Staff.idc"}));
  }
}

// The server ends the session while the commit runs: whatever it did, the
// run finds out before it undoes anything, and Open shows every record.
TEST_P(RestructureTest, ASessionEndedByTheServerDuringTheCommitLosesNothing) {
  if (!postgres()) GTEST_SKIP() << "SQLite has no server";
  for (const int delay : {0, 500, 2000}) {
    SCOPED_TRACE(delay);
    restore();
    std::thread server;
    Restructure restructure(db.descriptor(), db.table(), db.connection(), revisedFields(), false);
    Restructure::Hooks hooks;
    hooks.injectFailure = [&](Step step) {
      if (step == Step::kCommit)
        server = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::microseconds(delay));
          PlainOdbc admin(dbConnection::connectionText(source()));
          std::string sql = "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                            "current_database() AND pid <> pg_backend_pid()";
          admin.execute(sql);
        });
      return false;
    };
    const Restructure::Result result = restructure.run(hooks);
    server.join();
    db.table().closeTable();
    if (!result.rebuilt) {
      EXPECT_EQ(result.failedAt, Step::kCommit) << result.reason;
      expectOldDatabaseWhole();
    }
    EXPECT_EQ(recordsOpenShows(), kRecords);
  }
}

// Two revisions started together: one runs, the other is told, and Open
// shows every record.
TEST_P(RestructureTest, TwoRevisionsStartedTogetherOneRunsTheOtherIsTold) {
  db.table().closeTable();
  // Both workstations have the database open before either revises it, as
  // two users at their screens would.
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 2; ++i) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      close(go[1]);
      _exit(revisionInChild([](Step) { return false; }, [&] {
        char byte = 1;
        if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) < 0) _exit(4);
      }));
    }
    children.push_back(child);
  }
  close(ready[1]);
  close(go[0]);
  char byte = 0;
  for (std::size_t opened = 0; opened < children.size() && read(ready[0], &byte, 1) == 1;) ++opened;
  close(go[1]);  // both go at once
  close(ready[0]);
  std::vector<int> answers;
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    answers.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  std::sort(answers.begin(), answers.end());
  EXPECT_EQ(answers, (std::vector<int>{0, 1}));
  EXPECT_EQ(recordsOpenShows(), kRecords);
  EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"Staff.bak", "Staff.idc"}));
}

// A row the new table refuses (a first name longer than its new length)
// stops the copy before any record moves; nothing changes.
TEST_P(RestructureTest, ARefusedRowStopsTheCopyAndChangesNothing) {
  std::vector<FieldDefinition> fields = revisedFields();
  fields[1].length = 5;
  Restructure restructure(db.descriptor(), db.table(), db.connection(), fields, false);
  const Restructure::Result result = restructure.run();
  EXPECT_FALSE(result.rebuilt);
  EXPECT_EQ(result.failedAt, Step::kCopy);
  EXPECT_EQ(result.failed, 1) << "the one first name too long";
  EXPECT_EQ(result.copied, 0);
  EXPECT_FALSE(result.reason.empty());
  expectOldDatabaseWhole();
}

// Every value of every column after a restructure that shortens a text to
// its longest value and numbers a new counter in badge order, with a NULL
// number and time, a NULL text and trailing blanks among the rows.
TEST_P(RestructureTest, EveryValueCarriesOverWithAShortenedTextAndANewCounter) {
  const std::string table = q(kTable);
  ASSERT_EQ(runSql(source(), "UPDATE " + table + " SET " + q("Salary") + " = NULL, " + q("Start") + " = NULL WHERE " +
                                 q("Datakey") + " = 5"),
            "");
  ASSERT_EQ(runSql(source(), "UPDATE " + table + " SET " + q("First Name") + " = 'F6   ' WHERE " + q("Datakey") + " = 6"),
            "");
  ASSERT_EQ(runSql(source(), "UPDATE " + table + " SET " + q("First Name") + " = NULL WHERE " + q("Datakey") + " = 7"),
            "");
  before = rows(kTable);
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    fields.sortEntries.assign(12, 0);
    fields.sortEntries[0] = 4;  // by badge number
  });
  const auto& old = db.descriptor().fields().fields;
  FieldDefinition first = old[0];
  first.length = 9;  // "F777-long" just fits
  FieldDefinition serial;
  serial.name = "Serial";
  serial.type = FieldDefinition::kCounter;
  serial.counterValue = 10;
  serial.counterIncrement = 2;
  Restructure restructure(db.descriptor(), db.table(), db.connection(), {first, old[2], old[3], old[5], old[7], serial}, false);
  const Restructure::Result result = restructure.run();
  ASSERT_TRUE(result.rebuilt) << static_cast<int>(result.failedAt) << " " << result.reason;
  EXPECT_EQ(result.copied, kRecords);

  const Rows after = rows("Badges1");
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [key, was] : before) {
    SCOPED_TRACE(key);
    std::map<std::string, std::string> expected;
    for (const char* column : {"Datakey", "PhotoFile", "Template", "Changed", "First Name", "Salary", "Badge", "Start",
                               "Active"})
      expected[column] = was.at(column);
    const int number = std::stoi(key);
    if (number == 6) expected["First Name"] = "F6";
    if (number == 7) expected["First Name"] = "";
    if (number == 5) EXPECT_EQ(expected["Salary"] + expected["Start"], "NULLNULL");
    std::map<std::string, std::string> now = after.at(key);
    ASSERT_EQ(now.count("Serial"), 1u);
    EXPECT_EQ(std::stod(now.at("Serial")), 10 + 2 * (number - 1));
    now.erase("Serial");
    EXPECT_EQ(now, expected);
  }
  dbData reopened;
  ASSERT_TRUE(reopened.readDescriptor(db.descriptor().ownFile()));
  EXPECT_EQ(reopened.descriptor().fields().fields[5].counterValue, 10u + 2 * kRecords);
}

// A text field turned into a date: written dates carry over as dates, with
// trailing blanks dropped, and an empty text becomes no date. A text that
// is no date stops the copy on PostgreSQL, which checks dates, and leaves
// the old database whole.
TEST_P(RestructureTest, ATextTurnedIntoADateKeepsItsDates) {
  const std::string table = q(kTable);
  auto setFirstName = [&](int key, const std::string& value) {
    ASSERT_EQ(runSql(source(), "UPDATE " + table + " SET " + q("First Name") + " = '" + value + "' WHERE " +
                                   q("Datakey") + " = " + std::to_string(key)),
              "");
  };
  ASSERT_EQ(runSql(source(), "UPDATE " + table + " SET " + q("First Name") + " = '2024-03-05'"), "");
  setFirstName(2, "");
  setFirstName(3, "1999-12-31  ");
  const auto& old = db.descriptor().fields().fields;
  FieldDefinition born = old[0];
  born.kind = FieldDefinition::kDate;
  born.length = 10;

  if (postgres()) {
    setFirstName(4, "soon");
    before = rows(kTable);
    Restructure refused(db.descriptor(), db.table(), db.connection(), {born, old[1], old[3]}, false);
    const Restructure::Result result = refused.run();
    EXPECT_FALSE(result.rebuilt);
    EXPECT_EQ(result.failedAt, Step::kCopy);
    EXPECT_FALSE(result.reason.empty());
    expectOldDatabaseWhole();
    setFirstName(4, "2024-03-05");
  }

  Restructure restructure(db.descriptor(), db.table(), db.connection(), {born, old[1], old[3]}, false);
  const Restructure::Result result = restructure.run();
  ASSERT_TRUE(result.rebuilt) << static_cast<int>(result.failedAt) << " " << result.reason;
  const Rows after = rows("Badges1");
  ASSERT_EQ(after.size(), static_cast<std::size_t>(kRecords));
  std::map<int, std::string> dateOf;  // by key; SQLite shows keys as "1.0"
  for (const auto& [key, row] : after) dateOf[std::stoi(key)] = row.at("First Name");
  EXPECT_EQ(dateOf[1], "2024-03-05");
  EXPECT_EQ(dateOf[2], "NULL");
  EXPECT_EQ(dateOf[3], "1999-12-31");
  EXPECT_EQ(dateOf[4], "2024-03-05");
  EXPECT_EQ(dateOf[kRecords], "2024-03-05");
}

// Another workstation inserting while the records move: its record ends in
// the new table, or its insert fails; it never lands in a table that goes.
TEST_P(RestructureTest, ARecordInsertedElsewhereDuringTheCopyIsNeverLost) {
  std::atomic<int> inserted{-1};
  std::thread writer;
  Restructure restructure(db.descriptor(), db.table(), db.connection(), revisedFields(), false);
  Restructure::Hooks hooks;
  hooks.injectFailure = [&](Step step) {
    if (step == Step::kCopy)
      writer = std::thread([&] {
        PlainOdbc other(dbConnection::connectionText(source()));
        std::string sql = "INSERT INTO " + q(kTable) + " (" + q("Datakey") + "," + q("LastName") +
                          ") VALUES (5000,'Elsewhere')";
        inserted = other.connected() && other.execute(sql) ? 1 : 0;
      });
    return false;
  };
  const Restructure::Result result = restructure.run(hooks);
  writer.join();
  ASSERT_NE(inserted, -1);
  if (result.rebuilt) {
    EXPECT_FALSE(tableExists(kTable));
    EXPECT_EQ(rows("Badges1").count("5000"), static_cast<std::size_t>(inserted.load()));
    EXPECT_EQ(count("Badges1"), kRecords + inserted);
  } else {
    EXPECT_EQ(count(kTable), kRecords + inserted);
    EXPECT_FALSE(tableExists("Badges1"));
  }
}

// A copy larger than SQLite's page cache (some 2 MB by default): the new
// table's pages must stay in memory until the commit, or writing them out
// midway waits for the reads of the old table and the copy fails.
TEST(RestructureOnSqlite, ACopyLargerThanThePageCacheCompletes) {
  constexpr int kWideRecords = 4000;
  const SQLDataSourceName source = DatabaseTestEnvironment::instance().source(TestDriver::kSqlite);
  const auto q = [](const std::string& name) { return dbConnection::quoteIdentifier(name); };
  TempDir dir;
  ScriptedUi ui;
  dbData db;
  db.reset(4);
  changeFields(db.descriptor(), [](dbStruct& fields) {
    for (int i = 0; i < 4; ++i) {
      FieldDefinition& f = fields.fields[static_cast<std::size_t>(i)];
      f.name = "Text" + std::to_string(i);
      f.length = 254;
    }
    fields.sortEntries.assign(8, 0);
  });
  changeLocation(db.descriptor(), [&](TableLocation& location) {
    location.table = "Wide";
    location.driver = "SQLite3";
    location.dataSource = source;
  });
  db.descriptor().setOwnFile(dir.file("Wide.idc"));
  setPhotoPath(db.descriptor(), dir.file("Wide.~~~") + "/");
  fs::create_directories(dir.file("Wide.~~~"));
  const auto dropTables = [&] {
    dbConnection cleanup;
    for (const char* table : {"Wide", "Wide1"}) cleanup.dropTable(table, source);
  };
  dropTables();
  ASSERT_TRUE(db.createTableAndSave(false));
  ASSERT_EQ(runSql(source, "INSERT INTO " + q("Wide") + " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n " +
                               "WHERE i < " + std::to_string(kWideRecords) + ") SELECT i, '', 0, '', printf('%0254d', i), " +
                               "printf('%0254d', i + 1), printf('%0254d', i + 2), printf('%0254d', i + 3) FROM n"),
            "");
  ASSERT_EQ(db.table().connectTable(), 1);
  ASSERT_EQ(db.table().selectAll(), 1);
  std::vector<FieldDefinition> fields = db.descriptor().fields().fields;
  FieldDefinition extra;
  extra.name = "Extra";
  extra.length = 10;
  fields.push_back(extra);
  Restructure restructure(db.descriptor(), db.table(), db.connection(), fields, false);
  const Restructure::Result result = restructure.run();
  EXPECT_TRUE(result.rebuilt) << "failed at step " << static_cast<int>(result.failedAt) << ": " << result.reason;
  EXPECT_EQ(result.copied, kWideRecords);
  db.table().closeTable();
  dropTables();
}

// The revise dialog's lists: all fields over unchanged leaves nothing to do;
// an added field cannot go to the old list; a deleted old field goes back
// there; a field left out asks first, and No changes nothing.
TEST_P(RestructureTest, ReviseDialogKeepsItsListsWithinTheirRules) {
  fw::ScriptedResponder& responder = ui.responder;
  namespace D = ids::ctl::ReviseFields;
  ReviseFieldsDialog dialog(nullptr, db.descriptor(), db.table(), db.connection());
  ASSERT_EQ(dialog.oldEntries().size(), 8u);
  EXPECT_FALSE(fw::isControlEnabled(&dialog, 1));
  EXPECT_FALSE(fw::isControlEnabled(&dialog, D::kDeleteField));
  const zString roomAtStart = fw::controlText(&dialog, D::kRemaining);

  fw::pressButton(&dialog, D::kAll);
  EXPECT_TRUE(dialog.oldEntries().empty());
  EXPECT_FALSE(fw::isControlEnabled(&dialog, 1)) << "the same fields and four special columns";
  EXPECT_FALSE(fw::isControlEnabled(&dialog, D::kMove));

  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 150, "Notes");
    fw::setControlText(&d, 221, "30");
    fw::pressButton(&d, 1);
  });
  fw::pressButton(&dialog, D::kAddField);
  ASSERT_EQ(dialog.newEntries().size(), 9u);
  EXPECT_EQ(dialog.newEntries().back().name(), "Notes");
  EXPECT_TRUE(fw::isControlEnabled(&dialog, 1));
  fw::selectRows(&dialog, D::kNewList, {8});
  const std::size_t askedBefore = responder.asked().size();
  fw::pressButton(&dialog, D::kMoveBack);
  ASSERT_EQ(responder.asked().size(), askedBefore + 1);
  EXPECT_EQ(responder.asked().back().messageId, 25024);
  EXPECT_EQ(dialog.newEntries().size(), 9u);

  // The same name again is refused.
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 150, "notes");
    fw::setControlText(&d, 221, "10");
    fw::pressButton(&d, 1);
  });
  fw::pressButton(&dialog, D::kAddField);
  EXPECT_EQ(responder.asked().back().messageId, 25011);
  EXPECT_EQ(dialog.newEntries().size(), 9u);

  fw::selectRows(&dialog, D::kNewList, {2});  // Salary
  fw::pressButton(&dialog, D::kDeleteField);
  ASSERT_EQ(dialog.oldEntries().size(), 1u);
  EXPECT_EQ(dialog.oldEntries()[0].name(), "Salary");
  fw::selectRows(&dialog, D::kNewList, {7});  // Notes
  fw::pressButton(&dialog, D::kDeleteField);
  EXPECT_EQ(dialog.newEntries().size(), 7u);
  EXPECT_EQ(dialog.oldEntries().size(), 1u) << "an added field is deleted, not moved";
  EXPECT_NE(fw::controlText(&dialog, D::kRemaining), roomAtStart);

  responder.press(IDNO);
  EXPECT_EQ(dialog.applyRestructure(), 1);
  EXPECT_EQ(responder.asked().back().messageId, 25187);
  EXPECT_EQ(rows(kTable), before);
  EXPECT_FALSE(tableExists("Badges1"));
}

INSTANTIATE_FOR_BOTH_DRIVERS(RestructureTest);

}  // namespace
