/*
 * Exercises dbConnection against live SQLite and PostgreSQL sources: statements, scrolling, text
 * conversion, error reporting, login and quoting. The fixture drops its table before and after
 * each test and gathers the messages the connection sends. Its helpers build the table, bind one
 * record buffer for writing and reading, and insert rows with ascending keys. A cursor has to be
 * opened before a select, and a select has to succeed before rows are fetched into the bound
 * buffer. The tests after the fixture's own use separate connections, or none at all.
 */
#include "database/dbConnection.h"

#include "tests/database/DbTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The record buffer the tests bind: key as a double or a 64-bit integer,
// a name and an amount.
struct Record {
  double key = 0;
  int64_t bigKey = 0;
  // Larger than the 40-character column, so a text too long for the column still fits here and it
  // is the insert that must refuse it.
  char name[256] = {};
  double amount = 0;
};

// The part of a notification the tests look at; the help number and the style are dropped.
struct Message {
  std::string text;
  int textId;
};

class ConnectionTest : public ::testing::TestWithParam<TestDriver> {
 protected:
  void SetUp() override {
    source_ = DatabaseTestEnvironment::instance().source(GetParam());
    // Set before the first call on the connection. Tests count messages from zero, so dropping a
    // table that does not exist must not report anything.
    db_.notifications.message = [this](const std::string& text, int id, int, MessageStyle) {
      messages_.push_back({text, id});
    };
    db_.dropTable(table_, source_);
  }
  void TearDown() override {
    db_.dropTable(table_, source_);
  }

  // The badge table: key (double or BIGINT), "First Name", "Amount".
  void createTable(bool bigKey) {
    // The type names come from the driver's catalog because they differ: a plain number is
    // "double" on SQLite and "float8" on PostgreSQL. An answer of 0 means no type was found.
    std::string keyType, nameType, amountType;
    ASSERT_NE(db_.typeText(source_, kFamilyNumeric, keyType, 0, bigKey ? SQL_BIGINT : 0), 0);
    ASSERT_NE(db_.typeText(source_, kFamilyText, nameType, 40, 0), 0);
    ASSERT_NE(db_.typeText(source_, kFamilyNumeric, amountType, 0, 0), 0);
    const ColumnDescription columns[] = {
        {"Key", keyType}, {"First Name", nameType}, {"Amount", amountType}};
    ASSERT_EQ(db_.createTableWithIndex(table_, source_, columns, 3), 1);
  }

  void openCursor(bool bigKey) {
    // Column numbers follow the order of columnList(): key, name, amount. Offsets count from the
    // start of record_, and only the key's type and place depend on bigKey.
    columns_[0] = {1, bigKey ? kCBigInt : kCDouble,
                   static_cast<int32_t>(bigKey ? offsetof(Record, bigKey) : offsetof(Record, key)),
                   0};
    // 41 bytes hold the column's 40 characters and the closing null.
    columns_[1] = {2, kCText, offsetof(Record, name), 41};
    columns_[2] = {3, kCDouble, offsetof(Record, amount), 0};
    // Later fetches write into record_ and into the indicators of columns_, so both are members
    // that outlive this call.
    ASSERT_EQ(db_.openBrowseCursor(source_, columns_, 3, &record_), 1);
  }

  std::string columnList() {
    return db_.quoteIdentifier("Key") + "," + db_.quoteIdentifier("First Name") + "," +
           db_.quoteIdentifier("Amount");
  }

  // An empty condition selects every row. The connection keeps the condition, so a later
  // countRecords given a null condition counts under the one from here.
  int selectAll(const std::string& where = {}) {
    return db_.select(table_, columnList(), db_.quoteIdentifier("Key"), &where);
  }

  void bindRecord(bool bigKey) {
    // Numbered in the order of names_, with the key last, because an UPDATE has its key mark in
    // the WHERE clause, after the marks of the SET list.
    params_[0] = {1, kCText, SQL_VARCHAR, 40, 0, offsetof(Record, name), SQL_NTS};
    params_[1] = {2, kCDouble, SQL_DOUBLE, 15, 0, offsetof(Record, amount), 0};
    // A 64-bit key has up to 19 digits, more than the 15 a double carries reliably.
    params_[2] = bigKey ? ParamBinding{3, kCBigInt, SQL_BIGINT, 19, 0, offsetof(Record, bigKey), 0}
                        : ParamBinding{3, kCDouble, SQL_DOUBLE, 15, 0, offsetof(Record, key), 0};
  }

  // For tables with a double key only. The name is copied unchecked, so it must be shorter than
  // the 256 bytes of the buffer. Returns 1 when the row is stored, 0 when it is refused.
  int insert(double key, const char* name, double amount = 0) {
    record_.key = key;
    std::strcpy(record_.name, name);
    record_.amount = amount;
    bindRecord(false);
    return db_.insert(table_, params_, names_, 3, &record_, false);
  }

  // Keys are the positions counted from 1, so {"a", "b"} gives keys 1 and 2. The cursor is left
  // open, ready for selectAll().
  void insertRows(const std::vector<std::string>& names) {
    createTable(false);
    openCursor(false);
    for (std::size_t i = 0; i < names.size(); ++i)
      ASSERT_EQ(insert(static_cast<double>(i + 1), names[i].c_str()), 1) << names[i];
  }

  std::string table_ = "Badges";
  SQLDataSourceName source_;
  dbConnection db_;
  Record record_;
  ColumnBinding columns_[3];
  ParamBinding params_[3];
  // Must stay in the order of params_, as each name belongs to the binding at the same index.
  const std::vector<std::string> names_{"First Name", "Amount", "Key"};
  std::vector<Message> messages_;
};

TEST_P(ConnectionTest, RecordOperationsByDoubleAndBigIntKey) {
  struct KeyKind {
    bool big;
    double key;
    int64_t bigKey;
    std::string keyText;  // as the statements carry it
  };
  // 2^53 + 1: a double cannot hold it, so any detour through one shows.
  const KeyKind kinds[] = {{false, 2.5, 0, "?"}, {true, 0, 9007199254740993, "9007199254740993"}};
  for (const KeyKind& kind : kinds) {
    SCOPED_TRACE(kind.big ? "BIGINT key" : "double key");
    db_.dropTable(table_, source_);
    createTable(kind.big);
    openCursor(kind.big);
    db_.setQuoteAll(true);
    // Binding once is enough: the bindings hold offsets, so each statement reads whatever put()
    // last wrote to record_.
    bindRecord(kind.big);

    // Sets both key fields, and the binding decides which one counts. Offset 1 gives 3.5 for the
    // double key and 9007199254740994 for the 64-bit one.
    const auto put = [&](int64_t offset, const char* name, double amount) {
      record_.key = kind.key + static_cast<double>(offset);
      record_.bigKey = kind.bigKey + offset;
      std::strcpy(record_.name, name);
      record_.amount = amount;
    };
    put(0, "Ann", 10);
    ASSERT_EQ(db_.insert(table_, params_, names_, 3, &record_, kind.big), 1);
    // A 64-bit key is written as digits into the statement, which leaves two marks; a double key
    // keeps its own third mark.
    EXPECT_EQ(db_.lastSql(), "INSERT INTO \"Badges\" (\"First Name\",\"Amount\",\"Key\") VALUES (?,?" +
                                 (kind.big ? ",9007199254740993" : std::string(",?")) + ")");
    put(1, "Bob", 20);
    ASSERT_EQ(db_.insert(table_, params_, names_, 3, &record_, kind.big), 1);
    EXPECT_EQ(db_.countRecords(table_, "Key", nullptr), 2);
    EXPECT_EQ(db_.lastSql(), "SELECT COUNT(*) FROM \"Badges\"");

    put(0, "Anna", 11);
    ASSERT_EQ(db_.update(table_, params_, names_, 3, &record_, kind.big), 1);
    EXPECT_EQ(db_.lastSql(), "UPDATE \"Badges\" SET \"First Name\" = ?,\"Amount\" = ? WHERE \"Key\" = " +
                                 (kind.big ? "9007199254740993" : std::string("?")));
    put(1, "", 0);
    // The third argument is the number of marks to bind: none when the key's digits are in the
    // statement. Name and amount play no part in the delete.
    ASSERT_EQ(db_.deleteByKey(table_, &params_[2], kind.big ? 0 : 1, &record_, "Key"), 1);
    EXPECT_EQ(db_.lastSql(), "DELETE FROM \"Badges\" WHERE \"Key\" = " +
                                 (kind.big ? "9007199254740994" : std::string("?")));
    // An update that meets no row is no failure.
    put(7, "Nobody", 0);
    EXPECT_EQ(db_.update(table_, params_, names_, 3, &record_, kind.big), 1);

    EXPECT_EQ(db_.countRecords(table_, "Key", nullptr), 1);
    ASSERT_EQ(selectAll(), 1);
    EXPECT_EQ(db_.lastSql(),
              "SELECT \"Key\",\"First Name\",\"Amount\" FROM \"Badges\" ORDER BY \"Key\"");
    // Emptied so that the values checked next can only come from the fetch, not from an earlier
    // put().
    record_ = Record();
    ASSERT_EQ(db_.fetchFirst(), 1);
    if (kind.big)
      EXPECT_EQ(record_.bigKey, 9007199254740993);
    else
      EXPECT_EQ(record_.key, 2.5);
    EXPECT_STREQ(record_.name, "Anna");
    EXPECT_EQ(record_.amount, 11);
    EXPECT_EQ(db_.fetchNext(), 0);

    // The unique index refuses a second record with the same key.
    put(0, "Twin", 0);
    EXPECT_EQ(db_.insert(table_, params_, names_, 3, &record_, kind.big), 0);
    EXPECT_FALSE(messages_.empty());
    messages_.clear();
    db_.setQuoteAll(false);
  }
}

TEST_P(ConnectionTest, CaseFoldingAndLikeMeanTheSameOnEveryDriver) {
  // "\xE9" is é and "\xC9" É in Windows-1252.
  insertRows({"smith", "SMITH", "Smyth", "jones", "\xE9mile"});
  const std::string name = db_.quoteIdentifier("First Name");
  struct Case {
    std::string where;
    int64_t count;
  };
  // UCASE folds "smith" and "SMITH" to one text, hence 2. UCASE inside a quoted literal is plain
  // text, so that case finds only "jones". LIKE heeds case even on SQLite, whose default does not,
  // so 'sm%' finds only "smith".
  const Case cases[] = {
      {"UCASE(" + name + ") = 'SMITH'", 2},
      {"UCASE(" + name + ") LIKE 'SM%' AND UCASE(" + name + ") <> 'SMYTH'", 2},
      {"(UCASE(" + name + ") = 'JONES') OR " + name + " = 'UCASE(x)'", 1},
      // Folding is ASCII-only: accented letters compare exactly.
      {"UCASE(" + name + ") = '\xE9MILE'", 1},
      {"UCASE(" + name + ") = '\xC9MILE'", 0},
      {name + " LIKE 'sm%'", 1},
      {name + " = '\xE9mile'", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(db_.countRecords(table_, "Key", &c.where), c.count);
    ASSERT_EQ(selectAll(c.where), 1);
    int64_t fetched = 0;
    // The rows walked must agree with the count, so both statements have to understand the
    // condition alike.
    for (int ok = db_.fetchFirst(); ok; ok = db_.fetchNext()) ++fetched;
    EXPECT_EQ(fetched, c.count);
    // The kept condition counts the same without being given again.
    EXPECT_EQ(db_.countRecords(table_, "Key", nullptr), c.count);
  }
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(db_.whereText().find("UCASE("), std::string::npos);
  // Windows-1252 text comes back byte for byte.
  ASSERT_EQ(selectAll(name + " LIKE '%mile'"), 1);
  ASSERT_EQ(db_.fetchFirst(), 1);
  EXPECT_STREQ(record_.name, "\xE9mile");
}

TEST_P(ConnectionTest, ScrollingLandsOnTheRightKeys) {
  insertRows({"a", "b", "c", "d", "e"});
  ASSERT_EQ(selectAll(), 1);
  // A failed fetch gives -1, which is no row's key, so a key left in the buffer cannot pass for a
  // success.
  const auto keyAfter = [&](int fetched) { return fetched ? record_.key : -1.0; };
  EXPECT_EQ(keyAfter(db_.fetchFirst()), 1);
  EXPECT_EQ(keyAfter(db_.fetchNext()), 2);
  EXPECT_EQ(keyAfter(db_.fetchLast()), 5);
  EXPECT_EQ(keyAfter(db_.fetchPrevious()), 4);
  EXPECT_EQ(keyAfter(db_.fetchAbsolute(3)), 3);
  EXPECT_STREQ(record_.name, "c");
  EXPECT_EQ(db_.rowDeleted(), 0);
  EXPECT_EQ(keyAfter(db_.fetchAbsolute(1)), 1);
  // Stepping before the first row answers 0 and leaves the cursor usable: the next fetchLast still
  // lands on key 5.
  EXPECT_EQ(db_.fetchPrevious(), 0);
  EXPECT_EQ(keyAfter(db_.fetchLast()), 5);
  EXPECT_EQ(db_.fetchNext(), 0);

  db_.closeBrowseCursor();
  // Without a cursor, fetches and selects answer 0 and the current row counts as deleted.
  EXPECT_EQ(db_.fetchFirst(), 0);
  EXPECT_EQ(db_.rowDeleted(), 1);
  EXPECT_EQ(selectAll(), 0);
}

// Walking back must give every row as the forward walk did: NULL, empty,
// full-width and short text after long, over enough rows to fill more than
// one block of the SQLite cursor's row cache.
TEST_P(ConnectionTest, WalkingBackReadsEveryRowAsWalkingForward) {
  createTable(false);
  const std::string t = db_.quoteIdentifier(table_), key = db_.quoteIdentifier("Key"),
                    name = db_.quoteIdentifier("First Name"), amount = db_.quoteIdentifier("Amount");
  const std::string full(40, 'x');
  // Row i gets its name by i % 4: row 1 is empty, row 2 has 40 characters, row 3 is "r3", row 4 is
  // NULL. Only the way of producing 6000 numbers differs between the drivers.
  const std::string names = GetParam() == TestDriver::kSqlite
                                ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                                  "SELECT i, CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN '" + full +
                                  "' ELSE 'r' || i END, i / 2.0 FROM n"
                                : "SELECT i, CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN '" + full +
                                  "' ELSE 'r' || i END, i / 2.0 FROM generate_series(1, 6000) AS i";
  ASSERT_EQ(runSql(source_, "INSERT INTO " + t + " (" + key + "," + name + "," + amount + ") " + names), "");
  openCursor(false);
  ASSERT_EQ(selectAll(), 1);
  struct Seen {
    double key;
    SQLLEN indicator;
    std::string name;
    double amount;
    bool operator==(const Seen&) const = default;
  };
  const auto seen = [&] {
    // For a NULL the name buffer may still hold another row's text, so it is left out; the
    // indicator tells NULL from an empty text.
    return Seen{record_.key, columns_[1].indicator,
                columns_[1].indicator == SQL_NULL_DATA ? "" : std::string(record_.name), record_.amount};
  };
  std::vector<Seen> forward;
  for (int row = db_.fetchFirst(); row; row = db_.fetchNext()) forward.push_back(seen());
  ASSERT_EQ(forward.size(), 6000u);
  // Index 1 is row 2, the full-width text, and index 3 is row 4, the NULL.
  EXPECT_EQ(forward[1].name, full);
  EXPECT_EQ(forward[3].indicator, SQL_NULL_DATA);
  std::vector<Seen> backward;
  for (int row = db_.fetchLast(); row; row = db_.fetchPrevious()) backward.push_back(seen());
  std::reverse(backward.begin(), backward.end());
  EXPECT_TRUE(backward == forward);
  // Absolute positions count from 1 and the vector from 0. Row 4002 leaves 2 when divided by 4, so
  // it has the full-width name.
  ASSERT_EQ(db_.fetchAbsolute(4002), 1);
  EXPECT_TRUE(seen() == forward[4001]);
}

TEST_P(ConnectionTest, FailuresReachTheCallbackWithTheDriversText) {
  insertRows({"a"});
  EXPECT_EQ(db_.countRecords(table_, "Key", nullptr), 1);
  const std::string broken = "Key = = (";
  EXPECT_EQ(selectAll(broken), 0);
  // One failure gives exactly one message, and its text comes from the driver: "syntax" occurs in
  // the wording of both.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].textId, 25161);
  EXPECT_FALSE(messages_[0].text.empty());
  EXPECT_NE(messages_[0].text.find("syntax"), std::string::npos) << messages_[0].text;

  // Error mode 0 silences the callback; the answer still tells the failure.
  messages_.clear();
  db_.setErrorMode(kErrorsSilent);
  EXPECT_EQ(selectAll(broken), 0);
  EXPECT_TRUE(messages_.empty());
}

TEST_P(ConnectionTest, DriverInformationIsNormalised) {
  // connect answers 0 for success, where select and insert answer 1.
  ASSERT_EQ(db_.connect(source_, kErrorsReported), 0);
  EXPECT_FALSE(db_.dbmsName().empty());
  // ODBC reports 0 for a limit that is absent or unknown; driverLimit must still give callers a
  // positive number to work with.
  EXPECT_GT(db_.driverLimit(SQL_MAX_COLUMNS_IN_ORDER_BY), 0);
  EXPECT_GT(db_.driverLimit(SQL_MAX_COLUMNS_IN_TABLE), 4);
  EXPECT_GT(db_.driverLimit(SQL_MAX_ROW_SIZE), 0);
  const int64_t literal = db_.driverLimit(SQL_MAX_CHAR_LITERAL_LEN);
  EXPECT_GT(literal, 0);
  // Whatever the driver states, the literal length is held to at most 255.
  EXPECT_LE(literal, 255);
  db_.disconnect();
  // The identifier case values ODBC defines are positive, so -1 cannot be taken for one of them.
  EXPECT_EQ(db_.infoShort(SQL_IDENTIFIER_CASE), -1);
  EXPECT_EQ(db_.dbmsName(), "");
}

TEST_P(ConnectionTest, PasswordCannotAddKeywords) {
  // A password that would name another database if it could add keywords.
  const std::string elsewhere = DatabaseTestEnvironment::instance().dir().file("elsewhere.db");
  SQLDataSourceName source = source_;
  source.userId = GetParam() == TestDriver::kSqlite ? "u" : "postgres";
  source.password = "x;Database=" + elsewhere + ";Servername={/nowhere}";
  // The password goes in braces with each closing brace doubled: its final "}" becomes "}}", and
  // the enclosing brace makes three.
  EXPECT_EQ(dbConnection::connectionText(source),
            "DSN=" + source.name + ";UID=" + source.userId + ";PWD={x;Database=" + elsewhere +
                ";Servername={/nowhere}}}");
  ASSERT_EQ(db_.connect(source, kErrorsReported), 0);
  insertRows({"here"});
  EXPECT_EQ(db_.countRecords(table_, "Key", nullptr), 1);
  // SQLite would create the file if the Database keyword got through; on PostgreSQL the false
  // Servername would already have made the connect fail.
  EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

TEST_P(ConnectionTest, TextLongerThanItsColumnIsRefusedOnEveryDriver) {
  insertRows({"short"});
  const std::string tooLong(41, 'x');
  EXPECT_EQ(insert(9, tooLong.c_str()), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(db_.countRecords(table_, "Key", nullptr), 1);
  // Dropping one character leaves 40, which fits. Key 9 is free because the refused insert stored
  // nothing.
  EXPECT_EQ(insert(9, tooLong.substr(1).c_str()), 1);
}

TEST_P(ConnectionTest, DatesAndTimesReadBackAsText) {
  // Text bindings sized from the column catalog, as the record buffer sizes them.
  const ColumnDescription columns[] = {
      {"Key", "float8"}, {"Day", "date"}, {"At", "time"}, {"Stamp", "timestamp"}};
  ASSERT_EQ(db_.createTableWithIndex(table_, source_, columns, 4), 1);
  ColumnCheck checks[] = {{"Key", SQL_DOUBLE}, {"Day", SQL_DATE}, {"At", SQL_TIME},
                          {"Stamp", SQL_TIMESTAMP}};
  // Starts as true, so the false expected below must have been set by the call.
  bool mismatch = true;
  int found = 0;
  // Has to run before the bindings are built: it fills in each column's sqlType and precision,
  // which they use.
  ASSERT_EQ(db_.checkColumns(source_, checks, table_, 4, mismatch, found), 1);
  EXPECT_FALSE(mismatch);

  struct Row {
    double key;
    char text[3][256];
  } row{};
  ParamBinding params[4];
  ColumnBinding bound[4];
  params[0] = {1, kCDouble, SQL_DOUBLE, 15, 0, offsetof(Row, key), 0};
  bound[0] = {1, kCDouble, offsetof(Row, key), 0};
  for (int i = 1; i < 4; ++i) {
    // The texts lie 256 bytes apart, so Day, At and Stamp start 0, 256 and 512 bytes into the
    // array.
    const int32_t offset = static_cast<int32_t>(offsetof(Row, text) + 256 * (i - 1));
    params[i] = {static_cast<int16_t>(i + 1), kCText, checks[i].sqlType, checks[i].precision, 0,
                 offset, SQL_NTS};
    bound[i] = {static_cast<int16_t>(i + 1), kCText, offset,
                OdbcDialect::textBindingLength(checks[i].sqlType, checks[i].precision)};
  }
  row.key = 1;
  std::strcpy(row.text[0], "2024-05-06");
  std::strcpy(row.text[1], "07:08:09");
  std::strcpy(row.text[2], "2024-05-06 07:08:09");
  const std::vector<std::string> names{"Day", "At", "Stamp", "Key"};
  // The insert takes the key last, as names does, so the bindings are reordered and then
  // renumbered 1 to 4. The cursor's bindings keep the column order.
  ParamBinding ordered[4] = {params[1], params[2], params[3], params[0]};
  for (int i = 0; i < 4; ++i) ordered[i].number = static_cast<int16_t>(i + 1);
  ASSERT_EQ(db_.insert(table_, ordered, names, 4, &row, false), 1)
      << (messages_.empty() ? "" : messages_[0].text);

  row = Row{};
  ASSERT_EQ(db_.openBrowseCursor(source_, bound, 4, &row), 1);
  const std::string list = db_.quoteIdentifier("Key") + "," + db_.quoteIdentifier("Day") + "," +
                           db_.quoteIdentifier("At") + "," + db_.quoteIdentifier("Stamp");
  const std::string all;
  ASSERT_EQ(db_.select(table_, list, "", &all), 1);
  ASSERT_EQ(db_.fetchFirst(), 1);
  EXPECT_STREQ(row.text[0], "2024-05-06");
  EXPECT_STREQ(row.text[1], "07:08:09");
  // A driver may add fractions of a second; the first 19 characters are the date and time down to
  // the second.
  EXPECT_EQ(std::string(row.text[2]).substr(0, 19), "2024-05-06 07:08:09");
}

INSTANTIATE_FOR_BOTH_DRIVERS(ConnectionTest);

TEST(PostgresLogin, StoredUserAndPasswordLogIn) {
  auto& env = DatabaseTestEnvironment::instance();
  struct Case {
    std::string user, password;
    bool connects;
  };
  const Case cases[] = {
      {"SCOTT", "TIGER", true},
      {"SCOTT", "LION", false},
      {"BRACE", "a;b}c{=d", true},  // braces and semicolons travel intact
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + "/" + c.password);
    dbConnection db;
    // Offset 0, because the buffer itself is the record; 64 bytes include the closing null.
    ColumnBinding who{1, kCText, 0, 64};
    char buffer[64] = {};
    // Opening the cursor also connects, so a refused login shows here as 0.
    const int opened = db.openBrowseCursor(env.passwordSource(c.user, c.password), &who, 1, buffer);
    ASSERT_EQ(opened, c.connects ? 1 : 0);
    if (!c.connects) continue;
    // pg_roles has one row for each role, so this leaves exactly one, and the selected
    // current_user is the name the server logged in.
    const std::string where = "rolname = current_user";
    ASSERT_EQ(db.select("pg_roles", "current_user", "", &where), 1);
    ASSERT_EQ(db.fetchFirst(), 1);
    EXPECT_STREQ(buffer, c.user.c_str());
  }
}

TEST(OdbcErrorReport, MemoryFailureAsksTheOwnerToEndAfterTheCurrentWork) {
  struct Case {
    const char* state;
    bool quits;
  };
  // HY001 and S1001 are the ODBC 3 and ODBC 2 states for a failed memory allocation. A syntax
  // error or a general error is shown but does not end the program.
  const Case cases[] = {{"HY001", true}, {"S1001", true}, {"42601", false}, {"HY000", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    dbConnection db;
    int quits = 0;
    std::vector<std::string> shown;
    db.notifications.quit = [&] { ++quits; };
    db.notifications.message = [&](const std::string& text, int id, int help, MessageStyle style) {
      shown.push_back(text);
      EXPECT_EQ(id, 25161);
      EXPECT_EQ(help, 10072);
      EXPECT_EQ(style.word(), 32);
    };
    db.reportError({c.state, 0, "driver says no"});
    EXPECT_EQ(shown, std::vector<std::string>{"driver says no"});
    EXPECT_EQ(quits, c.quits ? 1 : 0);
    EXPECT_EQ(db.quitRequested(), c.quits);
  }
}

// Without an owner's quit the end goes to the event loop: the call returns,
// and the loop ends when it next runs.
TEST(OdbcErrorReport, UnconnectedQuitEndsTheEventLoopNotTheProcess) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  // Qt keeps references to argc and argv, so they are locals that live as long as the application
  // object.
  QCoreApplication application(argc, argv);
  dbConnection db;
  db.reportError({"S1001", 0, "no memory"});
  EXPECT_TRUE(db.quitRequested());
  QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });  // a missing quit fails, not hangs
  // 0 comes from the requested quit; the timer would end the loop with 7.
  EXPECT_EQ(application.exec(), 0);
}

TEST(QuoteIdentifier, QuotesEveryNameAndDoublesInnerQuotes) {
  struct Case {
    std::string name, expected;
  };
  // Inner quotes are doubled, so even the name with a semicolon stays one identifier. The
  // "Stra\xDF" literal is split because the following "e" is a hex digit and would be read as part
  // of the escape.
  const Case cases[] = {
      {"LastName", "\"LastName\""},
      {"last_name2", "\"last_name2\""},
      {"Limit", "\"Limit\""},
      {"First Name", "\"First Name\""},
      {"O'Hara", "\"O'Hara\""},
      {"Stra\xDF" "e", "\"Stra\xDF" "e\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"x\"; DROP TABLE t; --", "\"x\"\"; DROP TABLE t; --\""},
  };
  for (const Case& c : cases) EXPECT_EQ(dbConnection::quoteIdentifier(c.name), c.expected) << c.name;
}

}  // namespace
