/*
 * Reduces the DBMS name to one of three kinds and lets that kind choose the SQL text, connection
 * settings and lock test for a database. The kind is an object's only state, and nothing here
 * calls the driver: callers pass in what it answered and get back text, codes or sizes. The static
 * functions map type codes, sizes and limits alike for every kind. Rewriting of UCASE rests on a
 * single scanner that steps over literals and quoted names, so text inside quotes is left as it
 * was.
 */
#include "platform/odbc/OdbcDialect.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

constexpr std::string_view kUcase = "UCASE(";
constexpr int32_t kSlotBytes = 256;

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Walks `sql`, calling `visit(i)` at every position outside text literals
// and quoted names; visit answers how many characters it consumed (0 = one
// character, handled as plain text).
template <class Visit>
void walkOutsideQuotes(const std::string& sql, Visit visit) {
  char quote = 0;
  for (std::size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote reopens at once
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      ++i;
      continue;
    }
    // The answer may carry the walk past quotes without looking at them: closingParen returns the
    // whole length to end early, and rewriteCaseFolding jumps over a complete call.
    const std::size_t used = visit(i);
    i += used ? used : 1;
  }
}

// The match is case-sensitive, and the character before it must not belong to a name, so MY_UCASE(
// is left alone. Near the end of the text compare sees a shorter piece, which simply differs.
bool ucaseAt(const std::string& sql, std::size_t i) {
  return sql.compare(i, kUcase.size(), kUcase) == 0 && (i == 0 || !isNameChar(sql[i - 1]));
}

// Index of the parenthesis that closes the one before `start`, skipping
// literals; npos when it is missing.
std::size_t closingParen(const std::string& sql, std::size_t start) {
  // Depth starts at 1 for the parenthesis already passed. In "UCASE(f(a))" start is 6 and the tail
  // "f(a))": depth goes to 2, 1, then 0 at tail index 4, which gives 10.
  int depth = 1;
  std::size_t found = std::string::npos;
  std::string tail = sql.substr(start);
  walkOutsideQuotes(tail, [&](std::size_t i) -> std::size_t {
    if (found != std::string::npos) return tail.size();
    if (tail[i] == '(') ++depth;
    if (tail[i] == ')' && --depth == 0) found = start + i;
    return 0;
  });
  return found;
}

}  // namespace

// A substring in any letter case is enough; a name holding neither word gives kOther, which gets
// no connection settings.
OdbcDialect OdbcDialect::forDbmsName(const std::string& dbmsName) {
  std::string lower = dbmsName;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("sqlite") != std::string::npos) return OdbcDialect(kSqlite);
  if (lower.find("postgres") != std::string::npos) return OdbcDialect(kPostgres);
  return OdbcDialect(kOther);
}

std::vector<std::string> OdbcDialect::connectionSettings() const {
  switch (kind_) {
    case kSqlite: return {"PRAGMA case_sensitive_like=ON"};
    case kPostgres:
      // PostgreSQL reads a lock_timeout without a unit as milliseconds, so 5 seconds are sent as
      // 5000.
      return {"SET client_encoding TO 'WIN1252'", "SET lock_timeout TO " + std::to_string(kLockWaitSeconds * 1000)};
    default: return {};
  }
}

std::string OdbcDialect::connectionKeywords() const {
  // The driver waits its timeout once for the lock and once more to end
  // the statement: half of it each.
  return kind_ == kSqlite ? "Timeout=" + std::to_string(kLockWaitSeconds * 1000 / 2) : std::string();
}

bool OdbcDialect::meansLocked(const std::string& sqlState, int32_t nativeError, const std::string& message) const {
  switch (kind_) {
    case kSqlite: {
      // SQLITE_BUSY and SQLITE_LOCKED; the driver's native code is not
      // always the engine's, its text is.
      constexpr int32_t kBusy = 5, kLocked = 6;
      return nativeError == kBusy || nativeError == kLocked ||
             message.find("database is locked") != std::string::npos ||
             message.find("database table is locked") != std::string::npos;
    }
    // 55P03 is PostgreSQL's lock_not_available state; the message is not consulted because its
    // wording depends on the server's language.
    case kPostgres: return sqlState == "55P03";
    default: return false;
  }
}

std::string OdbcDialect::nullSafeEquals(const std::string& column) const {
  // SQLite has no IS NOT DISTINCT FROM before 3.39; its IS means the same.
  return column + (kind_ == kSqlite ? " IS ?" : " IS NOT DISTINCT FROM ?");
}

std::string OdbcDialect::textByteLength(const std::string& expression) const {
  return kind_ == kSqlite ? "LENGTH(CAST(" + expression + " AS BLOB))" : "LENGTH(" + expression + ")";
}

std::string OdbcDialect::storedDateValue(const std::string& quotedColumn) const {
  // RTRIM comes first so that a value of blanks only also shrinks to the empty text and becomes
  // NULL.
  return kind_ == kSqlite ? "NULLIF(RTRIM(" + quotedColumn + "), '')" : quotedColumn;
}

std::string OdbcDialect::dateValueFromText(const std::string& text, const std::string& typeName) const {
  // NULLIF sits inside the cast because PostgreSQL refuses to convert an empty text to a date;
  // NULL passes through the cast unchanged.
  const std::string value = "NULLIF(" + text + ", '')";
  return kind_ == kSqlite ? value : "CAST(" + value + " AS " + typeName + ")";
}

int16_t OdbcDialect::systemType(int16_t driverType) {
  switch (driverType) {
    case SQL_TYPE_DATE: return SQL_DATE;
    case SQL_TYPE_TIME: return SQL_TIME;
    case SQL_TYPE_TIMESTAMP: return SQL_TIMESTAMP;
    // Other codes pass through, so a code that is already 9-11 may be mapped again without harm.
    default: return driverType;
  }
}

int16_t OdbcDialect::driverType(int16_t systemType) {
  switch (systemType) {
    case SQL_DATE: return SQL_TYPE_DATE;
    case SQL_TIME: return SQL_TYPE_TIME;
    case SQL_TIMESTAMP: return SQL_TYPE_TIMESTAMP;
    default: return systemType;
  }
}

int32_t OdbcDialect::columnSize(int16_t systemType, int32_t size) {
  if (size > 0) return size;
  switch (systemType) {
    // The sizes count characters: 10 for YYYY-MM-DD, 8 for HH:MM:SS, and 23 for a timestamp with
    // three decimals.
    case SQL_DATE: return 10;
    case SQL_TIME: return 8;
    case SQL_TIMESTAMP: return 23;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    // One byte of the slot stays free for the terminator that textBindingLength adds.
    case SQL_WLONGVARCHAR: return kSlotBytes - 1;
    default: return size;
  }
}

std::string OdbcDialect::typeName(const std::string& name, int16_t systemType) {
  if (systemType == SQL_TIMESTAMP && name == "timestamptz") return "timestamp";
  return name;
}

int32_t OdbcDialect::textBindingLength(int16_t systemType, int32_t columnSize) {
  // A VARCHAR of 30 gives 31 and a date of size 0 gives 11. Text without a length gets the full
  // 256, and a VARCHAR of 1000 is cut to 256 by the last line.
  int32_t length = std::max(columnSize, 0) + 1;
  switch (systemType) {
    case SQL_DATE: length = std::max(length, 11); break;
    case SQL_TIME: length = std::max(length, 9); break;
    case SQL_TIMESTAMP: length = std::max(length, 24); break;
    default:
      if (columnSize <= 0) length = kSlotBytes;
      break;
  }
  return std::min(length, kSlotBytes);
}

int64_t OdbcDialect::limit(int infoCode, int64_t answered) {
  if (answered > 0) {
    // Even a known literal length is capped: 100 stays 100, 8000 becomes 255. Zero and negative
    // answers go to the table below.
    if (infoCode == SQL_MAX_CHAR_LITERAL_LEN) return std::min<int64_t>(answered, 255);
    return answered;
  }
  switch (infoCode) {
    case SQL_MAX_COLUMNS_IN_ORDER_BY: return 16;
    case SQL_MAX_COLUMNS_IN_TABLE: return 255;
    case SQL_MAX_ROW_SIZE: return 65535;
    case SQL_MAX_CHAR_LITERAL_LEN: return 255;
    default: return 0;
  }
}

bool OdbcDialect::containsUcase(const std::string& sql) {
  bool found = false;
  walkOutsideQuotes(sql, [&](std::size_t i) -> std::size_t {
    found = found || ucaseAt(sql, i);
    return 0;
  });
  return found;
}

std::string OdbcDialect::likePatternText(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\') out += c;
  }
  return out;
}

std::string OdbcDialect::ucaseToUpper(const std::string& sql) {
  std::string out = sql;
  walkOutsideQuotes(sql, [&](std::size_t i) -> std::size_t {
    if (!ucaseAt(sql, i)) return 0;
    // UCASE and UPPER are both five letters, so positions found in sql stay valid in out. The walk
    // resumes just after the parenthesis and so reaches nested calls too.
    out.replace(i, 5, "UPPER");
    return kUcase.size();
  });
  return out;
}

std::string OdbcDialect::rewriteCaseFolding(const std::string& sql) const {
  if (kind_ != kPostgres) return ucaseToUpper(sql);
  // PostgreSQL's UPPER follows the database's locale; under the C collation
  // it folds ASCII letters only, as SQLite does.
  std::string out;
  std::size_t copied = 0;
  walkOutsideQuotes(sql, [&](std::size_t i) -> std::size_t {
    if (i < copied || !ucaseAt(sql, i)) return 0;
    const std::size_t open = i + kUcase.size();
    const std::size_t close = closingParen(sql, open);
    // A call that is never closed is copied as it stands.
    if (close == std::string::npos) return 0;
    out += sql.substr(copied, i - copied);
    // The recursion handles nested calls, since the walk skips the whole argument. The inner
    // parentheses make COLLATE apply to the entire argument, not just its last operand: UCASE(a ||
    // b) becomes UPPER((a || b) COLLATE "C").
    out += "UPPER((" + rewriteCaseFolding(sql.substr(open, close - open)) + ") COLLATE \"C\")";
    copied = close + 1;
    return close + 1 - i;
  });
  out += sql.substr(std::min(copied, sql.size()));
  return out;
}

std::string OdbcDialect::writeLockText(const std::string& quotedTable, const std::string& quotedKey) const {
  // PostgreSQL accepts LOCK TABLE only inside a transaction and has no unlock statement; the lock
  // goes when the transaction ends.
  if (kind_ == kPostgres) return "LOCK TABLE " + quotedTable + " IN EXCLUSIVE MODE";
  return "UPDATE " + quotedTable + " SET " + quotedKey + " = " + quotedKey + " WHERE 1 = 0";
}
