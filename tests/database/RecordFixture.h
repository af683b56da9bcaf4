// A badge database on a real data source for the record tests: the
// descriptor's fields, the table made by the descriptor, and raw SQL that
// bypasses the record code for setting up and checking rows.
#pragma once

#include "database/dbData.h"
#include "tests/database/DbTestSupport.h"
#include "tests/database/ScriptedUi.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

// Fields: 0 First Name (text 20), 1 LastName (text 20), 2 Salary (numeric, 2
// decimals), 3 Badge (counter), 4 Hired (date), 5 Start (time), 6 Issued
// (timestamp), 7 Active (logical).
inline void addStaffFields(dbData& db) {
  db.reset(8);
  dbStruct fields = db.descriptor().fields();
  auto& f = fields.fields;
  f[0] = {};
  f[0].name = "First Name";
  f[0].length = 20;
  f[1] = {};
  f[1].name = "LastName";
  f[1].alias = "Surname";
  f[1].length = 20;
  f[2] = {};
  f[2].name = "Salary";
  f[2].type = FieldDefinition::kNumeric;
  f[2].length = 2;
  f[3] = {};
  f[3].name = "Badge";
  f[3].type = FieldDefinition::kCounter;
  f[4] = {};
  f[4].name = "Hired";
  f[4].kind = FieldDefinition::kDate;
  f[4].length = 10;
  f[5] = {};
  f[5].name = "Start";
  f[5].kind = FieldDefinition::kTime;
  f[5].length = 8;
  f[6] = {};
  f[6].name = "Issued";
  f[6].kind = FieldDefinition::kTimestamp;
  f[6].length = 19;
  f[7] = {};
  f[7].name = "Active";
  f[7].kind = FieldDefinition::kLogical;
  f[7].length = 1;
  f[7].trueLabel = "Yes";
  f[7].falseLabel = "No";
  fields.sortEntries.assign(12, 0);
  db.descriptor().setFields(fields);
}

// Runs one statement as another workstation would: in a process of its own.
inline void inOtherProcess(const SQLDataSourceName& source, const std::string& statement) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(runSql(source, statement).empty() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << statement;
}

class RecordFixture : public ::testing::TestWithParam<TestDriver> {
 protected:
  static constexpr const char* kTable = "Staff Records";

  RecordFixture() {
    addStaffFields(db);
    placeRecords(db.descriptor(), kTable, source());
    db.descriptor().setOwnFile(dir.file("Staff.idc"));
    setPhotoPath(db.descriptor(), dir.file("Staff.~~~") + "/");
    std::filesystem::create_directories(dir.file("Staff.~~~"));
    db.connection().dropTable(kTable, source());
  }
  ~RecordFixture() override {
    db.table().closeTable();
    dbConnection cleanup;
    cleanup.dropTable(kTable, source());
  }

  SQLDataSourceName source() const { return DatabaseTestEnvironment::instance().source(GetParam()); }
  bool postgres() const { return GetParam() == TestDriver::kPostgres; }

  // Creates the table through the descriptor and binds it.
  void createAndBind() {
    ASSERT_TRUE(db.table().createTable());
    ASSERT_EQ(db.table().connectTable(), 1);
  }
  std::string quoted(const std::string& name) { return db.connection().quoteIdentifier(name); }
  void sql(const std::string& text) { ASSERT_EQ(runSql(source(), text), "") << text; }
  // Rows meeting a condition, counted outside the record code.
  int64_t rows(const std::string& condition) {
    dbConnection raw;
    if (raw.connect(source(), kErrorsReported) != 0) return -2;
    return raw.countRecords(kTable, "Datakey", &condition);
  }
  // A row with key, first name, salary ("NULL" or a number) and photo.
  void addRow(int key, const std::string& first, const std::string& salary = "NULL",
              const std::string& photo = "") {
    sql("INSERT INTO " + quoted(kTable) + " (" + quoted("Datakey") + "," + quoted("PhotoFile") + "," +
        quoted("Template") + "," + quoted("Changed") + "," + quoted("First Name") + "," + quoted("Salary") +
        ") VALUES (" + std::to_string(key) + ",'" + photo + "',0,''," + "'" + first + "'," + salary + ")");
  }
  std::vector<std::string> walkFirstNames() {
    std::vector<std::string> names;
    for (int ok = db.table().firstRecord(); ok; ok = db.table().nextRecord()) names.push_back(db.table().record().fieldText(0));
    return names;
  }

  TempDir dir;
  ScriptedUi ui;
  dbData db;
};
