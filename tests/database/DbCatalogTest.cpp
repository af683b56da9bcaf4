#include "database/dbConnection.h"
#include "platform/odbc/OdbcInstaller.h"
#include "tests/database/DbTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

class CatalogTest : public ::testing::TestWithParam<TestDriver> {
 protected:
  void SetUp() override {
    source_ = DatabaseTestEnvironment::instance().source(GetParam());
    db_.dropTable(table_, source_);
  }
  void TearDown() override { db_.dropTable(table_, source_); }

  bool sqlite() const { return GetParam() == TestDriver::kSqlite; }

  std::string table_ = "Check_Me";
  SQLDataSourceName source_;
  dbConnection db_;
};

TEST_P(CatalogTest, TypeTextsFollowTheDriversTypeCatalog) {
  struct Case {
    int16_t family;
    int size;
    int16_t preferred;
    int16_t type;
    std::string sqliteText, postgresText;
  };
  const Case cases[] = {
      {kFamilyNumeric, 0, 0, SQL_DOUBLE, "double", "float8"},
      {kFamilyNumeric, 0, SQL_BIGINT, SQL_BIGINT, "bigint", "int8"},
      {kFamilyText, 40, 0, SQL_VARCHAR, "varchar(40)", "varchar(40)"},
      {kFamilyDate, 0, 0, SQL_DATE, "date", "date"},
      {kFamilyTime, 0, 0, SQL_TIME, "time", "time"},
      {kFamilyTimestamp, 0, 0, SQL_TIMESTAMP, "timestamp", "timestamp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    std::string text;
    EXPECT_EQ(db_.typeText(source_, c.family, text, c.size, c.preferred), c.type);
    EXPECT_EQ(text, sqlite() ? c.sqliteText : c.postgresText);
  }
  std::string text;
  EXPECT_EQ(db_.typeText(source_, 42, text, 0, 0), 0);
  EXPECT_GT(db_.typeSize(kFamilyText, 0), 0);
}

TEST_P(CatalogTest, CreatedTableIsFoundListedCheckedAndDropped) {
  const ColumnDescription columns[] = {
      {"Key", "float8"},          {"Name", "varchar(10)"}, {"Born", "timestamp"},
      {"Code", "bigint"},         {"Note", "varchar(5)"},  {"Flag", "float8"},
      {"Day", "date"},
  };
  ASSERT_EQ(db_.createTableWithIndex(table_, source_, columns, 7), 1);
  // A table whose name the first one's would match as a search pattern.
  const ColumnDescription lookalike[] = {{"Other", "float8"}};
  db_.dropTable("Check Me", source_);
  ASSERT_EQ(db_.createTableWithIndex("Check Me", source_, lookalike, 1), 1);

  std::string catalog;
  EXPECT_EQ(db_.findTable("check_me", source_, &catalog), 1);
  EXPECT_EQ(db_.findTable("Check", source_, nullptr), 0);
  std::vector<std::string> names;
  EXPECT_EQ(db_.listTables(names, source_), 0);
  EXPECT_NE(std::find(names.begin(), names.end(), table_), names.end());

  struct Expect {
    ColumnCheck check;
    int status;
    int16_t type;
  };
  Expect expects[] = {
      {{"key", SQL_DOUBLE}, 1, static_cast<int16_t>(sqlite() ? SQL_DOUBLE : SQL_FLOAT)},
      {{"Name", SQL_VARCHAR, 5}, 2, SQL_VARCHAR},
      {{"Born", SQL_DATE}, 3, SQL_TIMESTAMP},  // a date in a timestamp column
      {{"Code", SQL_DOUBLE}, 4, SQL_BIGINT},   // a number in a BIGINT column
      {{"Note", SQL_VARCHAR, 20}, -3, SQL_VARCHAR},
      {{"Flag", SQL_VARCHAR}, -1, SQL_VARCHAR},
      {{"Day", SQL_DATE}, 7, SQL_DATE},
      {{"Gone", SQL_VARCHAR}, 0, SQL_VARCHAR},
  };
  std::vector<ColumnCheck> checks;
  for (const Expect& e : expects) checks.push_back(e.check);
  bool mismatch = false;
  int found = 0;
  EXPECT_EQ(db_.checkColumns(source_, checks.data(), table_, static_cast<int>(checks.size()),
                             mismatch, found),
            0);
  EXPECT_EQ(found, 7);
  for (std::size_t i = 0; i < checks.size(); ++i) {
    SCOPED_TRACE(checks[i].name);
    EXPECT_EQ(checks[i].status, expects[i].status);
    EXPECT_EQ(checks[i].sqlType, expects[i].type);
  }
  EXPECT_EQ(checks[1].length, 10);
  EXPECT_GE(checks[2].length, 23);

  // Every column as expected: a match, but one column fewer than the table.
  std::vector<ColumnCheck> good(checks.begin(), checks.begin() + 4);
  good[0].sqlType = good[3].sqlType = SQL_DOUBLE;
  good[1].sqlType = SQL_VARCHAR;
  good[2].sqlType = SQL_DATE;
  good.push_back({"Day", SQL_DATE});
  good.push_back({"Note", SQL_VARCHAR, 5});
  EXPECT_EQ(db_.checkColumns(source_, good.data(), table_, 6, mismatch, found), 1);
  EXPECT_TRUE(mismatch);

  db_.dropTable(table_, source_);
  EXPECT_EQ(db_.findTable(table_, source_, nullptr), 0);
  EXPECT_EQ(db_.findTable("Check Me", source_, nullptr), 1);
  db_.dropTable("Check Me", source_);
  std::vector<ColumnCheck> none{{"Key", SQL_DOUBLE}};
  EXPECT_EQ(db_.checkColumns(source_, none.data(), table_, 1, mismatch, found), 0);
  EXPECT_EQ(none[0].status, 0);
}

TEST_P(CatalogTest, DataSourcesAreAddedRepairedAndRemoved) {
  const auto& env = DatabaseTestEnvironment::instance();
  std::string driver;
  ASSERT_EQ(db_.driverOfSource(source_, driver), 1);
  EXPECT_EQ(driver, sqlite() ? "SQLite3" : "PostgreSQL ANSI");
  EXPECT_EQ(db_.isSuitableAccessSource(source_), 1);

  // A new source of the same driver, named with blanks.
  const std::string folder = env.dir().path().string() + "/";
  SQLDataSourceName added("Added Source " + testDriverName({GetParam(), 0}),
                          SQLDataSourceName::kOdbcIni);
  ASSERT_EQ(dbConnection::addDataSource(added.name, driver, folder + "added.db"), 1);
  std::vector<std::string> sources;
  std::string name;
  for (bool more = dbConnection::firstDataSource(name); more; more = dbConnection::nextDataSource(name))
    sources.push_back(name);
  EXPECT_NE(std::find(sources.begin(), sources.end(), added.name), sources.end());
  std::string addedDriver;
  EXPECT_EQ(db_.driverOfSource(added, addedDriver), 1);
  EXPECT_EQ(addedDriver, driver);

  Filename where;
  if (sqlite()) {
    EXPECT_EQ(db_.dataSourceFolder(added, where), 1);
    EXPECT_EQ(where.folder(), folder);
    EXPECT_EQ(where.nameExt(), "added.db");
    // The database file is missing until the user picks one: the source
    // says what to ask for, and takes the file picked.
    const DatabaseFileNeed need = db_.databaseFileNeed(added);
    EXPECT_EQ(need.state, DatabaseFileNeed::kMissing);
    EXPECT_EQ(need.titleId, 25275);
    EXPECT_EQ(need.filterName, "Database Files(*.db)");
    EXPECT_EQ(need.pattern, "*.db");
    EXPECT_EQ(db_.attachAccessFile(added, ""), 0);  // nothing picked
    EXPECT_EQ(db_.databaseFileNeed(added).state, DatabaseFileNeed::kMissing);
    const std::string picked = folder + "picked.db";
    EXPECT_EQ(db_.attachAccessFile(added, picked), 1);
    EXPECT_TRUE(std::filesystem::exists(picked));
    EXPECT_EQ(OdbcInstaller::readKey(added.name, "Database"), picked);
    EXPECT_EQ(db_.databaseFileNeed(added).state, DatabaseFileNeed::kPresent);
    // Same driver: only the database file changes.
    EXPECT_EQ(db_.repairDataSource(added, folder + "moved.db", driver, ""), 1);
    EXPECT_EQ(OdbcInstaller::readKey(added.name, "Database"), folder + "moved.db");
    db_.disconnect();
    EXPECT_EQ(db_.connect(added, kErrorsReported), 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "moved.db"));
    // Where the source keeps its data: the database file, made absolute.
    EXPECT_EQ(dbConnection::dataSourceTarget(added), folder + "moved.db");
    ASSERT_TRUE(OdbcInstaller::writeKey(added.name, "Database", "sub/../relative.db"));
    EXPECT_EQ(dbConnection::dataSourceTarget(added), std::filesystem::current_path().string() + "/relative.db");
  } else {
    // No database file: the current folder, and 0.
    EXPECT_EQ(db_.dataSourceFolder(added, where), 0);
    EXPECT_EQ(where.folder(), std::filesystem::current_path().string() + "/");
    EXPECT_EQ(db_.databaseFileNeed(added).state, DatabaseFileNeed::kNoFile);  // a server has no database file
    // Where the source keeps its data: server, port and database.
    ASSERT_TRUE(OdbcInstaller::writeKey(added.name, "Servername", "badges.example") &&
                OdbcInstaller::writeKey(added.name, "Port", "5433") &&
                OdbcInstaller::writeKey(added.name, "Database", "staff"));
    EXPECT_EQ(dbConnection::dataSourceTarget(added), "badges.example:5433/staff");
  }

  // Another driver: the source is made anew.
  const std::string other = sqlite() ? "PostgreSQL ANSI" : "SQLite3";
  EXPECT_EQ(db_.repairDataSource(added, folder + "other.db", other, folder), 1);
  EXPECT_FALSE(db_.isConnected());
  EXPECT_EQ(db_.driverOfSource(added, addedDriver), 1);
  EXPECT_EQ(addedDriver, other);

  EXPECT_EQ(db_.removeDataSource(added, other), 1);
  EXPECT_EQ(db_.driverOfSource(added, addedDriver), 0);
  EXPECT_EQ(dbConnection::dataSourceTarget(added), "");
}

// Field names that are reserved words of one driver or the other: every
// statement quotes them, so the table is made and used like any other.
TEST_P(CatalogTest, ReservedWordsServeAsNames) {
  const std::vector<std::string> names{"Key",   "Limit",   "Isnull", "Notnull", "Returning",
                                       "window", "similar", "ilike",  "verbose", "lateral"};
  std::vector<ColumnDescription> columns;
  for (const std::string& name : names) columns.push_back({name, "float8"});
  ASSERT_EQ(db_.createTableWithIndex(table_, source_, columns.data(), static_cast<int>(columns.size())), 1)
      << db_.lastSql();
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "(" : ",") + dbConnection::quoteIdentifier(name);
  EXPECT_EQ(runSql(source_, "INSERT INTO " + dbConnection::quoteIdentifier(table_) + " " + list +
                                ") VALUES (1,2,3,4,5,6,7,8,9,10)"),
            "");
  EXPECT_EQ(db_.countRecords(table_, "Key", nullptr), 1);
  const std::string where = dbConnection::quoteIdentifier("Limit") + " = 2";
  EXPECT_EQ(db_.countRecords(table_, "Key", &where), 1);
  std::vector<ColumnCheck> checks;
  for (const std::string& name : names) checks.push_back({name, SQL_DOUBLE});
  bool mismatch = false;
  int found = 0;
  EXPECT_EQ(db_.checkColumns(source_, checks.data(), table_, static_cast<int>(checks.size()), mismatch, found), 1);
  EXPECT_FALSE(mismatch);
  EXPECT_EQ(found, static_cast<int>(names.size()));
}

// A table made before every name was quoted, with unquoted lower-case
// names: PostgreSQL folded them, and the driver reported lower case, so a
// name with a capital was quoted even then. Quoting the stored lower-case
// names finds the same columns.
TEST_P(CatalogTest, TableMadeWithUnquotedNamesStillOpens) {
  const std::string old = "old_badges";
  db_.dropTable(old, source_);
  ASSERT_EQ(runSql(source_, "CREATE TABLE old_badges (key float8, first_name varchar(20))"), "");
  ASSERT_EQ(runSql(source_, "INSERT INTO old_badges (key, first_name) VALUES (1, 'Ann')"), "");
  if (!sqlite()) {
    ASSERT_EQ(db_.connect(source_, kErrorsReported), 0);
    EXPECT_EQ(db_.infoShort(SQL_IDENTIFIER_CASE), SQL_IC_LOWER);
  }
  EXPECT_EQ(db_.findTable(old, source_, nullptr), 1);
  std::vector<ColumnCheck> checks{{"key", SQL_DOUBLE}, {"first_name", SQL_VARCHAR}};
  bool mismatch = false;
  int found = 0;
  EXPECT_EQ(db_.checkColumns(source_, checks.data(), old, 2, mismatch, found), 1);
  EXPECT_EQ(found, 2);
  const std::string where = dbConnection::quoteIdentifier("first_name") + " = 'Ann'";
  EXPECT_EQ(db_.countRecords(old, "key", &where), 1);
  db_.dropTable(old, source_);
}

// A name the server would cut (PostgreSQL keeps 63 bytes) is refused before
// any table is made; a table name leaves room for its index's "_idx".
TEST_P(CatalogTest, NamesLongerThanTheDriverKeepsAreRefused) {
  const int64_t limit = db_.identifierLimit(source_);
  if (!sqlite()) EXPECT_EQ(limit, 63);
  if (limit <= 0) GTEST_SKIP() << "the driver names no limit";
  const auto size = static_cast<std::size_t>(limit);
  struct Case {
    std::string table, column;
    int64_t exceeded;  // by the longer name
  } cases[] = {
      {table_, std::string(size, 'c'), 0},
      {table_, std::string(size + 1, 'c'), limit},
      // Two UTF-8 bytes on the server for the one Windows-1252 byte of é.
      {table_, std::string(size - 1, 'c') + "\xE9", limit},
      {std::string(size - 4, 't'), "Key", 0},
      {std::string(size - 3, 't'), "Key", limit - 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + " / " + c.column);
    const ColumnDescription columns[] = {{c.column, "float8"}};
    const int64_t exceeded = std::max(db_.exceededIdentifierLimit(source_, c.table, true),
                                      db_.exceededIdentifierLimit(source_, c.column, false));
    EXPECT_EQ(exceeded, c.exceeded);
    db_.dropTable(c.table, source_);
    EXPECT_EQ(db_.createTableWithIndex(c.table, source_, columns, 1), c.exceeded ? 0 : 1);
    EXPECT_EQ(db_.findTable(c.table, source_, nullptr), c.exceeded ? 0 : 1);
    db_.dropTable(c.table, source_);
  }
}

// A table whose unique index cannot be made (its name already taken by an
// index of another table) would take duplicate keys: the creation fails,
// says why and leaves no table behind, also inside a protected write.
TEST_P(CatalogTest, ATableWithoutItsUniqueIndexIsNotCreated) {
  db_.dropTable("Other", source_);
  ASSERT_EQ(runSql(source_, "CREATE TABLE \"Other\" (\"Key\" float8)"), "");
  ASSERT_EQ(runSql(source_, "CREATE INDEX \"" + table_ + "_idx\" ON \"Other\" (\"Key\")"), "");
  const ColumnDescription columns[] = {{"Key", "float8"}, {"Name", "varchar(10)"}};
  for (const bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "protected write" : "own statements");
    db_.setErrorMode(kErrorsSilent);
    if (inTransaction) ASSERT_EQ(db_.beginProtectedWrite("Other", "Key"), 1);
    EXPECT_EQ(db_.createTableWithIndex(table_, source_, columns, 2), 0);
    EXPECT_NE(db_.lastCatalogError().find("unique index"), std::string::npos) << db_.lastCatalogError();
    if (inTransaction) EXPECT_EQ(db_.endProtectedWrite(true), 1) << "the transaction still works";
    EXPECT_EQ(db_.findTable(table_, source_, nullptr), 0);
  }
  db_.dropTable("Other", source_);
}

INSTANTIATE_FOR_BOTH_DRIVERS(CatalogTest);

// Catalog texts of any length are read whole (SQLite keeps long names).
TEST(CatalogText, LongColumnNamesAreReadWhole) {
  const SQLDataSourceName source = DatabaseTestEnvironment::instance().source(TestDriver::kSqlite);
  const std::string column(700, 'n');
  ASSERT_EQ(runSql(source, "CREATE TABLE long_names (\"" + column + "\" float8)"), "");
  dbConnection db;
  std::vector<ColumnCheck> checks{{column, SQL_DOUBLE}};
  bool mismatch = false;
  int found = 0;
  EXPECT_EQ(db.checkColumns(source, checks.data(), "long_names", 1, mismatch, found), 1);
  EXPECT_EQ(checks[0].status, 1);
  db.dropTable("long_names", source);
}

TEST(FileDataSource, ConnectsReadsItsDriverAndIsRemoved) {
  const auto& env = DatabaseTestEnvironment::instance();
  const std::string path = env.dir().file("badges file.dsn");
  std::ofstream(path) << "[ODBC]\nDRIVER=SQLite3\nDatabase=" << env.dir().file("filedsn.db")
                      << "\n";
  const SQLDataSourceName source(path, SQLDataSourceName::kFileDsn);
  dbConnection db;
  std::string driver;
  EXPECT_EQ(db.driverOfSource(source, driver), 1);
  EXPECT_EQ(driver, "SQLite3");
  Filename folder;
  EXPECT_EQ(db.dataSourceFolder(source, folder), 1);
  EXPECT_EQ(folder.folder(), env.dir().path().string() + "/");
  ASSERT_EQ(db.connect(source, kErrorsReported), 0);
  EXPECT_EQ(db.dbmsName(), "SQLite");
  db.disconnect();
  EXPECT_EQ(db.removeDataSource(source, driver), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(db.driverOfSource(source, driver), 0);
}

}  // namespace
