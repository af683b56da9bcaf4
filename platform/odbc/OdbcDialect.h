// The one place where the differences between ODBC drivers are evened out,
// so that the same SQL and the same answers work on every driver the badge
// databases use (the SQLite3 driver and psqlODBC).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class OdbcDialect {
 public:
  enum Kind { kOther, kSqlite, kPostgres };

  OdbcDialect() = default;
  // From the DBMS name the driver reports (driver information 17).
  static OdbcDialect forDbmsName(const std::string& dbmsName);
  Kind kind() const { return kind_; }

  // Statements run on every new connection: a case-sensitive LIKE on SQLite
  // (as elsewhere) and Windows-1252 text on PostgreSQL.
  std::vector<std::string> connectionSettings() const;
  // On every driver a statement that meets another workstation's lock
  // waits about kLockWaitSeconds, then fails. The SQLite driver takes its
  // wait only from the connection text (an engine busy timeout set later
  // covers only part of its waiting): these keywords are added to it.
  static constexpr int kLockWaitSeconds = 5;
  std::string connectionKeywords() const;
  // Whether a failure means the statement gave up waiting for a lock that
  // another connection holds (SQLite's busy and locked answers, PostgreSQL's
  // lock timeout).
  bool meansLocked(const std::string& sqlState, int32_t nativeError, const std::string& message) const;
  // An open SQLite statement keeps the database file's read lock, which
  // stops every other writer until it ends: a selection there reads its
  // keys to the end and ends the statement, and reads each row by its key.
  bool selectionReadsKeysOnly() const { return kind_ == kSqlite; }

  // Type codes: the ODBC 3 date, time and timestamp codes 91-93 become the
  // 9-11 that the system uses, and back for requests to the driver.
  static int16_t systemType(int16_t driverType);
  static int16_t driverType(int16_t systemType);
  // A column size of 0 for a type that has a natural size (date, time,
  // timestamp, length-less text) becomes that size.
  static int32_t columnSize(int16_t systemType, int32_t size);
  // Type names for CREATE TABLE: plain timestamps, never with a time zone.
  static std::string typeName(const std::string& name, int16_t systemType);
  // Bytes a text binding of a column needs (terminator included): never
  // below what a date, time or timestamp needs as text, never above the
  // record's 256-byte slot.
  static int32_t textBindingLength(int16_t systemType, int32_t columnSize);
  // A driver limit of 0 means "not known": the documented cap instead.
  static int64_t limit(int infoCode, int64_t answered);
  // Bytes of a table or column name the server keeps when the driver does
  // not say (PostgreSQL cuts longer names at 63); 0 when none is known.
  int64_t identifierLimit() const { return kind_ == kPostgres ? 63 : 0; }
  // The longest table name when the driver answers 0 for it.
  int64_t tableNameCap() const { return kind_ == kPostgres ? 63 : 128; }

  // A LIKE pattern holding the user's text: backslash is PostgreSQL's LIKE
  // escape and nothing on SQLite, so every such LIKE names it as its escape
  // (kLikeEscape after the pattern) and a backslash meant as itself is
  // doubled; "%" and "_" stay wildcards.
  static std::string likePatternText(const std::string& text);
  static constexpr const char* kLikeEscape = " ESCAPE '\\'";

  // The statement that, run first in a transaction, keeps other connections
  // from writing to the table until the transaction ends: a table lock that
  // still lets others read (PostgreSQL), or a write that changes no row and
  // so takes the database's write lock (SQLite and others).
  std::string writeLockText(const std::string& quotedTable, const std::string& quotedKey) const;
  // `column` compared with one parameter so that NULL equals NULL.
  std::string nullSafeEquals(const std::string& column) const;
  // Bytes of a text value as the program writes and measures it: SQLite
  // counts characters of whatever bytes it holds, so the bytes themselves
  // are counted there; a PostgreSQL text in Windows-1252 has a byte per
  // character.
  std::string textByteLength(const std::string& expression) const;
  // A date, time or timestamp column's value as a copy writes it: SQLite
  // may hold an empty text there, which the program stores as NULL; other
  // drivers keep only real values in such a column.
  std::string storedDateValue(const std::string& quotedColumn) const;
  // A text as the value of a date, time or timestamp column (`typeName`
  // DATE, TIME or TIMESTAMP), an empty text as NULL: PostgreSQL converts a
  // text only when told, SQLite keeps the text as it is.
  std::string dateValueFromText(const std::string& text, const std::string& typeName) const;

  // Case-insensitive comparisons are written UCASE(x). Folding is ASCII-only
  // on every driver (accented letters compare exactly), so that a search
  // finds the same records on each. False for an unknown driver, which then
  // gets the UCASE text first and the UPPER form when it refuses it.
  bool rewritesCaseFolding() const { return kind_ != kOther; }
  std::string rewriteCaseFolding(const std::string& sql) const;
  // Every UCASE( outside literals and quoted names becomes UPPER(.
  static std::string ucaseToUpper(const std::string& sql);
  // Whether the text holds UCASE( outside literals and quoted names.
  static bool containsUcase(const std::string& sql);

 private:
  explicit OdbcDialect(Kind kind) : kind_(kind) {}
  Kind kind_ = kOther;
};
