/*
 * Runs the badge database's SQL over one ODBC connection: a lasting browse cursor, bound to the
 * caller's record, moves through a selection, while short statements count, write and reread rows
 * by key. openBrowseCursor comes first, then select, then the moves, as each builds on what the
 * one before left. Errors arrive through a callback that marks a lost connection; reads and writes
 * then reconnect, restore the selection and try once more. Flags for batches, protected writes and
 * row writes decide when a commit may happen and whether reconnecting is allowed.
 */
#include "database/dbConnection.h"

#include "foundation/MessageDialog.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ids::str::kOdbcFailed, ids::str::kDatabaseInUse, ids::str::kErrorHeader, ids::str::kServerUnreachable;

}  // namespace

bool dbConnection::meansLostConnection(const OdbcDiagnostic& diagnostic, odbcCONNECT* connection) {
  // Class 08 is the connection's; a driver that words it otherwise still
  // knows its connection to be dead.
  return diagnostic.sqlState.starts_with("08") || (connection && connection->connectionLost());
}

// The flag is set before the message and cleared by a queued call, so failures that follow before
// the event loop gets to it stay quiet. The queued lambda captures the flag's pointer, not this,
// and so never touches a connection object destroyed meanwhile.
void dbConnection::tellUnreachable() {
  if (*unreachableTold_) return;
  *unreachableTold_ = true;
  if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, [told = unreachableTold_] { *told = false; }, Qt::QueuedConnection);
  if (notifications.message)
    notifications.message(fw::loadString(kErrorHeader), kServerUnreachable, ids::help::kOdbcFailed, MessageStyle::kQuestionOk);
}

// Set as the callback of the connection and also called directly for text that is too long. A loss
// only sets lost_, on which runAgainAfterLoss and runStatement act; other errors are shown.
void dbConnection::reportError(const OdbcDiagnostic& diagnostic) {
  // A lost connection is no fault of the statement: the operation that
  // meets it connects again, and says so itself only when it cannot.
  if (meansLostConnection(diagnostic, connection_.get())) {
    lost_ = true;
    if (!recovering_) tellUnreachable();
    return;
  }
  // A statement that gave up waiting for a lock says who holds the database
  // rather than showing the driver's bare answer as a fault.
  const bool locked = connection_ && connection_->dialect().meansLocked(diagnostic.sqlState, diagnostic.nativeError,
                                                                        diagnostic.message);
  if (notifications.message)
    notifications.message(diagnostic.message, locked ? kDatabaseInUse : kOdbcFailed, ids::help::kOdbcFailed,
                          MessageStyle::kQuestionOk);
  if (diagnostic.sqlState != "HY001" && diagnostic.sqlState != "S1001") return;
  // Out of memory: the program ends once the current work is done.
  quitRequested_ = true;
  if (notifications.quit)
    notifications.quit();
  else if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

// The lists are static, so the returned reference stays valid; an unknown family gives the empty
// list, not an error. The date, time and timestamp lists end with all the codes of the text list,
// so a text column also matches those families.
const std::vector<int16_t>& typeFamilyList(int16_t family) {
  static const std::vector<int16_t> numeric{8, 6, 2, 3, 7, 4, -5};
  static const std::vector<int16_t> text{12, 1, -9, -8, -10};
  static const std::vector<int16_t> date{9, 11, 12, 1, -9, -8, -10};
  static const std::vector<int16_t> time{10, 11, 12, 1, -9, -8, -10};
  static const std::vector<int16_t> timestamp{11, 12, 1, -9, -8, -10};
  static const std::vector<int16_t> none;
  switch (family) {
    case kFamilyNumeric: return numeric;
    case kFamilyText: return text;
    case kFamilyDate: return date;
    case kFamilyTime: return time;
    case kFamilyTimestamp: return timestamp;
    default: return none;
  }
}

bool isTextType(int16_t sqlType) {
  return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_WCHAR ||
         sqlType == SQL_WVARCHAR || sqlType == SQL_WLONGVARCHAR;
}

// What the driver says once per connection about cursors.
struct dbConnection::DriverAnswers {
  int64_t concurrencies = 0;
  int64_t cursorTypes = 0;
};

// The statement that reads rows again by key, prepared once for a walk
// through a selection and run for each row of it.
struct dbConnection::RowReread {
  std::unique_ptr<odbcCURSOR> cursor;
  std::string sql;
  const ColumnBinding* columns = nullptr;
  int columnCount = 0;
  void* record = nullptr;
  // The key parameters as bound: the driver keeps pointers to their indicators.
  std::vector<ParamBinding> params;

  // Whether the prepared statement can serve this request: same text, same parameter layout and
  // the same bound memory. Column and record pointers are compared as addresses, since the driver
  // writes to the places bound at first. Indicators are not compared: they may differ from row to
  // row, and readRowByKey copies them in before a run.
  bool fits(const std::string& text, const ColumnBinding* cols, int count, void* row, const ParamBinding* key,
            int paramCount) const {
    if (!cursor || sql != text || columns != cols || columnCount != count || record != row ||
        static_cast<int>(params.size()) != paramCount)
      return false;
    for (int i = 0; i < paramCount; ++i) {
      const ParamBinding& a = params[static_cast<std::size_t>(i)];
      const ParamBinding& b = key[i];
      if (a.number != b.number || a.cType != b.cType || a.sqlType != b.sqlType || a.columnSize != b.columnSize ||
          a.decimalDigits != b.decimalDigits || a.offset != b.offset)
        return false;
    }
    return true;
  }
};

dbConnection::dbConnection() = default;
// Defaulted here, where DriverAnswers and RowReread are complete types, as deleting them through
// smart pointers requires.
dbConnection::~dbConnection() = default;

// ---- connection

std::string dbConnection::connectionText(const SQLDataSourceName& source) {
  // An ODBC source Badges with user id clerk and no password gives DSN=Badges;UID=clerk, if
  // odbcConnectionValue leaves the values as they are. Empty credentials add no keyword.
  std::string text = (source.type == SQLDataSourceName::kFileDsn ? "FILEDSN=" : "DSN=") +
                     odbcConnectionValue(source.name);
  if (!source.userId.empty()) text += ";UID=" + odbcConnectionValue(source.userId);
  if (!source.password.empty()) text += ";PWD=" + odbcConnectionValue(source.password);
  return text;
}

// Returns 0 when connected and 1 on failure, unlike select, where 0 is failure. A source of the
// same name and type keeps the open connection and only takes the new error mode. For another
// source the old connection is closed first, so a failure leaves none.
int dbConnection::connect(const SQLDataSourceName& source, int16_t mode) {
  if (connection_ && source_.sameSource(source)) {
    if (mode != errorMode_) {
      connection_->setErrorMode(mode);
      errorMode_ = mode;
    }
    return 0;
  }
  if (connection_) disconnect();
  auto connection = newConnection(source, mode);
  if (!connection) return 1;
  connection_ = std::move(connection);
  source_ = source;
  errorMode_ = mode;
  upperInsteadOfUcase_ = false;
  return 0;
}

// Connects silently and sets mode and callback only afterwards, so a failed attempt shows nothing
// and the caller sees just the null. connection_ is left alone, which lets reopenAfterLoss keep
// the old one until the new one stands.
std::unique_ptr<odbcCONNECT> dbConnection::newConnection(const SQLDataSourceName& source, int16_t mode) {
  auto connection = odbcENV::instance().allocConnect();
  if (!connection) return nullptr;
  connection->setErrorMode(kErrorsSilent);
  if (!connection->driverConnect(connectionText(source))) return nullptr;
  connection->setErrorMode(mode);
  connection->setErrorCallback([this](const OdbcDiagnostic& diagnostic) { reportError(diagnostic); });
  return connection;
}

// True without reconnecting when nothing points to a loss; answers() is called only if neither
// lost_ nor the driver has reported one.
bool dbConnection::restoreLostConnection() {
  if (!connection_) return false;
  if (!lost_ && !connection_->connectionLost() && connection_->answers()) return true;
  return reopenAfterLoss();
}

// Replaces a dead connection and rebuilds the browse cursor on the new one with the same SQL,
// columns and record. It can also return false after the connection was replaced, when only the
// cursor could not be rebuilt; lost_ is already cleared then.
bool dbConnection::reopenAfterLoss() {
  if (!connection_) return false;
  // A transaction ends with its connection: what it held is gone, and
  // running its later statements alone would store half of it.
  if (inBatch_ || protectedWrite_) {
    tellUnreachable();
    return false;
  }
  // A row write begins again whole once its transaction has ended.
  if (rowWrite_) return false;
  // Made before anything old is dropped, so a failed attempt changes nothing and a later call can
  // try again.
  auto fresh = newConnection(source_, errorMode_);
  if (!fresh) {
    tellUnreachable();
    return false;
  }
  // Statements belong to their connection: the old cursor goes first.
  const bool browsing = browse_ != nullptr;
  dropRowReread();
  browse_.reset();
  connection_ = std::move(fresh);
  answers_.reset();
  upperInsteadOfUcase_ = false;
  lost_ = false;
  *unreachableTold_ = false;
  if (!browsing) return true;
  const int bound = keysOnly_ ? 1 : browseColumnCount_;
  if (browseSql_.empty()) {
    browse_ = connection_->newCursor();
    if (!browse_) return false;
    browse_->setErrorMode(errorMode_);
    return browse_->bindColumns(browseColumns_, bound, browseRecord_);
  }
  // The selection runs again; the next move finds its place by number.
  auto cursor = newBrowseCursor(bound);
  if (!cursor) return false;
  const ColumnBinding& key = browseColumns_[0];
  char* const keySlot = static_cast<char*>(browseRecord_) + key.offset;
  // Reading the selection to its end writes keys into the record; the slot is put back so that the
  // record keeps showing its row.
  std::vector<char> keptKey(keySlot, keySlot + (key.cType == kCText ? key.bufferLength : 8));
  const bool ran = cursor->executeDirect(browseSql_) &&
                   (!connection_->dialect().selectionReadsKeysOnly() || cursor->readAllAndEnd());
  std::copy(keptKey.begin(), keptKey.end(), keySlot);
  if (!ran) return false;
  browse_ = std::move(cursor);
  // browsePosition_ keeps its value here, as fetchOnce counts the next relative move from it.
  repositionBrowse_ = true;
  commitStatement();
  return true;
}

// Runs an operation and repeats it once after a lost connection. `failure` is the value by which
// run() tells that it failed, 0 for a selection and -1 for a count; without lost_ set, as after a
// plain SQL error, nothing is repeated. run must be harmless to repeat, so writes use runStatement
// instead, which first asks whether the write arrived.
template <class Result, class Run>
Result dbConnection::runAgainAfterLoss(Result failure, Run run) {
  if (lost_ && !reopenAfterLoss()) return failure;
  ++recovering_;
  Result result = run();
  if (result == failure && lost_ && reopenAfterLoss()) result = run();
  --recovering_;
  // Covers a loss during the repeat, which no reopen has announced.
  if (result == failure && lost_) tellUnreachable();
  return result;
}

// Statements and cursors go before the connection that owns their handles. The pointers to the
// caller's columns and record are forgotten too, so openBrowseCursor must run again before the
// next select.
void dbConnection::disconnect() {
  protectedWrite_ = false;
  rowWrite_ = false;
  keyStoreMade_ = false;
  // An unfinished batch is rolled back with its connection.
  batchStatement_.reset();
  batchSql_.clear();
  inBatch_ = false;
  dropRowReread();
  browse_.reset();
  browseColumns_ = nullptr;
  browseColumnCount_ = 0;
  browseRecord_ = nullptr;
  keysOnly_ = false;
  readValues_.clear();
  readIndicators_.clear();
  lost_ = false;
  browseSql_.clear();
  browsePosition_ = 0;
  repositionBrowse_ = false;
  connection_.reset();
  answers_.reset();
  source_ = SQLDataSourceName();
}

// Leaves the transaction open inside a protected or row write, whose statements must stand or fall
// together. inBatch_ is not tested: runStatementOnce returns before this call during a batch.
// connection_ must not be null.
void dbConnection::commitStatement() {
  if (!protectedWrite_ && !rowWrite_) connection_->commit();
}

// Opens a transaction that holds the write lock until endProtectedWrite; 1 when it is held. Calls
// do not nest: a second one returns 0 and leaves the first transaction alone. The table and key
// names matter only outside SQLite.
int dbConnection::beginProtectedWrite(const std::string& table, const std::string& keyColumn) {
  if (!connection_ || protectedWrite_) return 0;
  auto statement = connection_->newStatement();
  if (!statement) return 0;
  if (connection_->dialect().kind() == OdbcDialect::kSqlite) {
    // The database's write lock from the start: no reader can then hold
    // up the pages a large copy writes out before its commit, so they
    // leave memory as the copy goes (its journal keeps the file whole
    // until the commit). The transaction is begun by hand, as the driver
    // begins only deferred ones.
    sql_ = "BEGIN EXCLUSIVE";
    if (!statement->executeDirect(sql_)) return 0;
    protectedWrite_ = true;
    return 1;
  }
  // With auto-commit on, the lock would end with the statement that takes it.
  if (!connection_->setAutoCommit(false)) return 0;
  sql_ = connection_->dialect().writeLockText(quoteIdentifier(table), quoteIdentifier(keyColumn));
  if (!statement->executeDirect(sql_)) {
    connection_->rollback();
    connection_->setAutoCommit(true);
    return 0;
  }
  protectedWrite_ = true;
  return 1;
}

// Returns 1 only when the requested commit or rollback itself worked; a failed commit that was
// then undone still gives 0. The flag is cleared first, so a new protected write may begin
// whatever the outcome.
int dbConnection::endProtectedWrite(bool commit) {
  if (!connection_ || !protectedWrite_) return 0;
  protectedWrite_ = false;
  if (connection_->dialect().kind() == OdbcDialect::kSqlite) {
    auto statement = connection_->newStatement();
    const bool ended = statement && statement->executeDirect(commit ? "COMMIT" : "ROLLBACK");
    // A failed commit may leave the transaction open: it is undone.
    if (!ended && commit && statement) {
      odbcSilenced quiet(*statement);
      statement->executeDirect("ROLLBACK");
    }
    return ended ? 1 : 0;
  }
  const bool ended = commit ? connection_->commit() : connection_->rollback();
  // A failed commit leaves the transaction open: it is undone.
  if (!ended && commit) connection_->rollback();
  // Comes last because ODBC commits an open transaction when auto-commit is switched on.
  connection_->setAutoCommit(true);
  return ended ? 1 : 0;
}

// Returns the previous mode so that a caller can restore it. The connection and browse cursor
// change at once; writes and rereads take errorMode_ when they run.
int16_t dbConnection::setErrorMode(int16_t mode) {
  const int16_t previous = errorMode_;
  errorMode_ = mode;
  if (connection_) connection_->setErrorMode(mode);
  if (browse_) browse_->setErrorMode(mode);
  return previous;
}

// Asked once, then kept until answers_ is reset with its connection. A driver that cannot answer
// is no error to show, so the questions are silenced.
const dbConnection::DriverAnswers& dbConnection::driverAnswers() {
  if (!answers_) {
    answers_ = std::make_unique<DriverAnswers>();
    if (connection_) {
      odbcSilenced quiet(*connection_);
      answers_->concurrencies = connection_->infoNumber(SQL_SCROLL_CONCURRENCY, 4);
      answers_->cursorTypes = connection_->infoNumber(SQL_SCROLL_OPTIONS, 4);
    }
  }
  return *answers_;
}

// ---- identifiers

std::string dbConnection::quoteIdentifier(const std::string& name) {
  // An inner quote is doubled so that it cannot end the name: my"table becomes "my""table". The
  // outer quotes keep blanks and mixed case intact.
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// ---- statements

bool dbConnection::setScrollOptions(odbcCURSOR& cursor) {
  // The SQLite driver reads rows one at a time (its step mode) only for a
  // forward-only cursor; the cursor then keeps the scrolling itself.
  if (connection_ && connection_->dialect().kind() == OdbcDialect::kSqlite) {
    cursor.setRowCache(true);
    return cursor.setScrollOptions(SQL_CONCUR_READ_ONLY, SQL_CURSOR_FORWARD_ONLY, 1);
  }
  const DriverAnswers& answers = driverAnswers();
  const int64_t c = std::max<int64_t>(answers.concurrencies, 0);
  const int64_t t = std::max<int64_t>(answers.cursorTypes, 0);
  int concurrency, cursorType;
  // The tests run in order of preference and the first flag present wins: a driver offering both
  // OPT_VALUES and READ_ONLY gets SQL_CONCUR_VALUES. With no known flag no cursor is set up.
  if (c & SQL_SCCO_OPT_VALUES) concurrency = SQL_CONCUR_VALUES;
  else if (c & SQL_SCCO_READ_ONLY) concurrency = SQL_CONCUR_READ_ONLY;
  else if (c & SQL_SCCO_OPT_ROWVER) concurrency = SQL_CONCUR_ROWVER;
  else if (c & SQL_SCCO_LOCK) concurrency = SQL_CONCUR_LOCK;
  else return false;
  // A keyset cursor comes first: its rows stay fixed, yet it can report one deleted since, which
  // rowDeleted looks for. A driver with only static and forward-only cursors gets the static one.
  if (t & SQL_SO_KEYSET_DRIVEN) cursorType = SQL_CURSOR_KEYSET_DRIVEN;
  else if (t & SQL_SO_STATIC) cursorType = SQL_CURSOR_STATIC;
  else if (t & SQL_SO_FORWARD_ONLY) cursorType = SQL_CURSOR_FORWARD_ONLY;
  else if (t & SQL_SO_DYNAMIC) cursorType = SQL_CURSOR_DYNAMIC;
  else return false;
  return cursor.setScrollOptions(concurrency, cursorType, 1);
}

// Binds the first boundColumns columns; 1 means the key alone, so the key must be the first of
// browseColumns_. browse_ is not touched, so a failure leaves the present selection usable.
std::unique_ptr<odbcCURSOR> dbConnection::newBrowseCursor(int boundColumns) {
  auto cursor = connection_->newCursor();
  if (!cursor) return nullptr;
  cursor->setErrorMode(errorMode_);
  if (!setScrollOptions(*cursor) || !cursor->bindColumns(browseColumns_, boundColumns, browseRecord_)) return nullptr;
  return cursor;
}

// With a second table joined, both may have a column of this name, so the key is qualified by the
// alias from joinClause, as in "main"."ID".
std::string dbConnection::keyColumnText() const {
  const std::string name = quoteIdentifier(browseColumns_[0].name);
  return secondTable_.empty() ? name : quoteIdentifier("main") + "." + name;
}

// Follows directly on the first table's name: FROM "Cards" as main,"Notes" as sub. The condition
// that links the two must be in the WHERE text, or every pair of rows results.
std::string dbConnection::joinClause() {
  if (secondTable_.empty()) return {};
  return " as main," + quoteIdentifier(secondTable_) + " as sub";
}

// Runs SQL that may contain UCASE in a form the driver takes. A dialect with its own rewriting is
// served first; otherwise UCASE is tried once and, if that fails, UPPER replaces it for the rest
// of the connection. `sql` is changed in place to the text last run, which selectOnce keeps for
// reruns; keepWhere changes whereText_ likewise, so later counts start from the working form.
bool dbConnection::runFolded(odbcCURSOR& cursor, std::string& sql, bool browse, bool keepWhere) {
  if (!OdbcDialect::containsUcase(sql)) return cursor.executeDirect(sql);
  const OdbcDialect& dialect = connection_->dialect();
  if (dialect.rewritesCaseFolding()) {
    sql = dialect.rewriteCaseFolding(sql);
    if (keepWhere) whereText_ = dialect.rewriteCaseFolding(whereText_);
    return cursor.executeDirect(sql);
  }
  if (!upperInsteadOfUcase_) {
    bool ran;
    {
      // Only a test of whether the driver knows UCASE; a failure with another cause is left for
      // the UPPER run to report.
      odbcSilenced quiet(cursor);
      ran = cursor.executeDirect(sql);
    }
    if (ran) return true;
    upperInsteadOfUcase_ = true;
    cursor.close();
    if (browse && !setScrollOptions(cursor)) return false;
  }
  sql = OdbcDialect::ucaseToUpper(sql);
  if (keepWhere) whereText_ = OdbcDialect::ucaseToUpper(whereText_);
  return cursor.executeDirect(sql);
}

// Returns 1 or 0. A null `where` keeps the last selection's condition, while an empty one selects
// all rows. Success leaves the cursor before the first row, so a move must follow.
int dbConnection::select(const std::string& table, const std::string& columns,
                         const std::string& orderBy, const std::string* where) {
  return runAgainAfterLoss(0, [&] { return selectOnce(table, columns, orderBy, where); });
}

int dbConnection::selectOnce(const std::string& table, const std::string& columns,
                             const std::string& orderBy, const std::string* where) {
  if (!browse_ || !connection_ || browseColumnCount_ < 1) return 0;
  // Where an open statement would lock the database file, the selection is
  // read to its end at once: its keys alone when every move reads its row
  // again by key.
  const bool readToEnd = connection_->dialect().selectionReadsKeysOnly();
  // A selection of one column needs no reread, as the key is then the whole row.
  const bool keysOnly = readToEnd && rowsReadByKey_ && browseColumnCount_ > 1;
  // The new selection runs on a cursor of its own and replaces the old one
  // only once it has worked.
  auto cursor = newBrowseCursor(keysOnly ? 1 : browseColumnCount_);
  if (!cursor) return 0;
  // runFolded may rewrite whereText_ too; a failed selection puts it back, so that it still
  // describes the cursor kept in browse_.
  const std::string keptWhere = whereText_;
  if (where) whereText_ = *where;
  // Reading the keys writes them into the record, which shows the current
  // record until the next move.
  const ColumnBinding& key = browseColumns_[0];
  char* const keySlot = static_cast<char*>(browseRecord_) + key.offset;
  std::vector<char> keptKey(keySlot, keySlot + (key.cType == kCText ? key.bufferLength : 8));
  // A fetch also writes the column's indicator, so it is restored with the key's bytes.
  const SQLLEN keptIndicator = key.indicator;
  // Only the table name is quoted here: columns, condition and order go in as SQL text, so names
  // in them must come quoted. A keys-only selection may read SELECT "ID" FROM "Cards" ORDER BY
  // "ID".
  sql_ = "SELECT " + (keysOnly ? keyColumnText() : columns) + " FROM " + quoteIdentifier(table) + joinClause();
  if (!whereText_.empty()) sql_ += " WHERE " + whereText_;
  if (!orderBy.empty()) sql_ += " ORDER BY " + orderBy;
  const bool ran = runFolded(*cursor, sql_, true, true) && (!readToEnd || cursor->readAllAndEnd());
  std::copy(keptKey.begin(), keptKey.end(), keySlot);
  browseColumns_[0].indicator = keptIndicator;
  if (!ran) {
    whereText_ = keptWhere;
    return 0;
  }
  browse_ = std::move(cursor);
  dropRowReread();  // a new walk
  keysOnly_ = keysOnly;
  browseSql_ = sql_;
  // 0 stands for the place before the first row, a positive value for a row number, and -1 for a
  // place whose number is not known.
  browsePosition_ = 0;
  repositionBrowse_ = false;
  commitStatement();
  return 1;
}

// Returns -1 on failure, as distinct from 0 for no rows. A null `where` counts the current
// selection's condition, an empty one the whole table. The count runs on its own cursor, so the
// browse place is kept.
int64_t dbConnection::countRecords(const std::string& table, const std::string& /*keyColumn*/,
                                   const std::string* where) {
  return runAgainAfterLoss(int64_t{-1}, [&] { return countRecordsOnce(table, where); });
}

int64_t dbConnection::countRecordsOnce(const std::string& table, const std::string* where) {
  if (!connection_) return -1;
  auto cursor = connection_->newCursor();
  if (!cursor) return -1;
  cursor->setErrorMode(kErrorsReported);
  const std::string condition = where ? *where : whereText_;
  sql_ = "SELECT COUNT(*) FROM " + quoteIdentifier(table) + joinClause();
  if (!condition.empty()) sql_ += " WHERE " + condition;
  if (!runFolded(*cursor, sql_, false, where == nullptr)) return -1;
  if (!cursor->fetch()) return -1;
  // Counts come as INTEGER from some drivers and BIGINT from others.
  switch (cursor->columnSqlType(1)) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT: return cursor->getInt64(1).value_or(-1);
    // A count delivered as 42.0 is read as a double and cut to 42; NULL gives -1.
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_NUMERIC:
    case SQL_DECIMAL: {
      const auto value = cursor->getDouble(1);
      return value ? static_cast<int64_t>(*value) : -1;
    }
    default:
      // A driver reading rows one at a time may not know the type of a
      // computed column (SQLite in step mode): the driver converts.
      return cursor->getInt64(1).value_or(-1);
  }
}

// Gives the 64-bit key as digits to put into the SQL instead of a parameter. memcpy reads the slot
// whatever its alignment, and 24 bytes hold the longest value, 20 characters with its sign, and
// the ending zero.
std::string dbConnection::bigIntKeyText(const ParamBinding& key, const void* record) {
  int64_t value = 0;
  std::memcpy(&value, static_cast<const char*>(record) + key.offset, sizeof value);
  char text[24];
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

// Runs a write and, after a lost connection, repeats it only when it did not arrive. The check
// answers 1 for stored, which counts as success without a second run, 0 for not stored, which runs
// it again, and -1 for unknown, which fails rather than risk storing twice. A statement without a
// check is simply repeated.
int dbConnection::runStatement(const std::string& sql, ParamBinding* params, int bound,
                               void* record) {
  // Taken out at once, so that this statement's check cannot be applied to a later one.
  const WriteCheck check = std::move(writeCheck_);
  writeCheck_ = {};
  if (lost_ && !reopenAfterLoss()) return 0;
  ++recovering_;
  int result = runStatementOnce(sql, params, bound, record);
  if (!result && lost_ && reopenAfterLoss()) {
    // The write may have reached the database before the answer was lost.
    const int happened = check.sql.empty() ? 0 : writeHappened(check, record);
    if (happened > 0) {
      // The driver's count went with the connection, so a write that is found counts as one row.
      rowsChanged_ = 1;
      result = 1;
    } else if (happened == 0) {
      result = runStatementOnce(sql, params, bound, record);
    }
  }
  --recovering_;
  if (!result && lost_ && !rowWrite_) tellUnreachable();
  return result;
}

// Prepares the question that runStatement asks after a lost answer: is there a row with all the
// values just written? The comparison is null-safe, since = is never true for NULL in SQL. A
// 64-bit key stands last as digits and takes no parameter: three columns then use parameters 1 and
// 2. Call it right before runStatement, which consumes the check.
void dbConnection::expectWritten(const std::string& table, const std::vector<std::string>& names, int count,
                                 const ParamBinding* params, bool bigIntKey, const void* record) {
  writeCheck_ = {};
  writeCheck_.sql = "SELECT COUNT(*) FROM " + quoteIdentifier(table) + " WHERE ";
  for (int i = 0; i < count; ++i) {
    if (i) writeCheck_.sql += " AND ";
    if (bigIntKey && i == count - 1) {
      writeCheck_.sql += quoteIdentifier(names[i]) + " = " + bigIntKeyText(params[i], record);
      continue;
    }
    ParamBinding p = params[i];
    p.number = static_cast<int16_t>(writeCheck_.params.size() + 1);
    writeCheck_.params.push_back(p);
    writeCheck_.sql += connection_->dialect().nullSafeEquals(quoteIdentifier(names[i]));
  }
}

// The reverse of expectWritten: with doneWhenFound false, finding no row with this key proves the
// delete arrived.
void dbConnection::expectDeleted(const std::string& table, const std::string& keyColumn, const ParamBinding* key,
                                 int paramCount, const void* record) {
  writeCheck_ = {};
  writeCheck_.doneWhenFound = false;
  writeCheck_.sql = "SELECT COUNT(*) FROM " + quoteIdentifier(table) + " WHERE " + quoteIdentifier(keyColumn);
  if (paramCount <= 0) {
    writeCheck_.sql += " = " + bigIntKeyText(*key, record);
    return;
  }
  ParamBinding only = *key;
  only.number = 1;
  writeCheck_.params.push_back(only);
  writeCheck_.sql += " = ?";
}

// Returns 1 when the write arrived, 0 when not and -1 when the question failed. A count of 0 means
// "not yet" for an insert but "done" for a delete, which is what the comparison with doneWhenFound
// settles.
int dbConnection::writeHappened(const WriteCheck& check, void* record) {
  auto cursor = connection_->newCursor();
  if (!cursor) return -1;
  std::vector<ParamBinding> params = check.params;
  if (!params.empty() && !cursor->bindParameters(params.data(), static_cast<int>(params.size()), record)) return -1;
  if (!cursor->executeDirect(check.sql) || !cursor->fetch()) return -1;
  const int64_t found = cursor->getInt64(1).value_or(-1);
  cursor->close();
  if (found < 0) return -1;
  return (found > 0) == check.doneWhenFound ? 1 : 0;
}

// One try, without recovery. Outside a batch it notes the row count and commits; in a batch
// rowsChanged_ stays -1 and the commit waits for endBatch.
int dbConnection::runStatementOnce(const std::string& sql, ParamBinding* params, int bound, void* record) {
  rowsChanged_ = -1;
  if (!connection_) return 0;
  std::unique_ptr<odbcSTMT> single;
  odbcSTMT* statement = nullptr;
  if (inBatch_) {
    // Rows with the same SQL text share one prepared statement. A 64-bit key is part of the text,
    // so each new key there means preparing again.
    if (!batchStatement_ || batchSql_ != sql) {
      batchStatement_.reset();
      batchSql_.clear();
      auto prepared = connection_->newStatement();
      if (!prepared) return 0;
      prepared->setErrorMode(errorMode_);
      if (!prepared->prepare(sql)) return 0;
      batchStatement_ = std::move(prepared);
      batchSql_ = sql;
    }
    statement = batchStatement_.get();
  } else {
    single = connection_->newStatement();
    if (!single) return 0;
    statement = single.get();
  }
  statement->setErrorMode(errorMode_);
  if (bound > 0 && !statement->bindParameters(params, bound, record)) return 0;
  // Drivers differ on text longer than its column (one stores it, another
  // refuses it): it is refused on all of them.
  for (int i = 0; i < bound; ++i) {
    const ParamBinding& p = params[i];
    if (p.cType != kCText || !isTextType(p.sqlType) || p.columnSize <= 0 ||
        p.indicator == SQL_NULL_DATA)
      continue;
    const char* value = static_cast<const char*>(record) + p.offset;
    // A negative indicator means text ending at its zero byte, looked for in 256 bytes at most.
    // Length 12 for a column of size 10 is refused.
    const std::size_t length = p.indicator >= 0 ? static_cast<std::size_t>(p.indicator)
                                                : strnlen(value, 256);
    if (length > static_cast<std::size_t>(p.columnSize)) {
      // No driver raised this error, so the error mode has to be tested here.
      if (errorMode_ != kErrorsSilent)
        reportError({"22001", 0, "String data, right truncation"});
      return 0;
    }
  }
  if (inBatch_) return statement->execute() ? 1 : 0;
  if (!statement->executeDirect(sql)) return 0;
  {
    // A driver that cannot tell the row count has still carried out the write.
    odbcSilenced quiet(*statement);
    rowsChanged_ = statement->rowCount();
  }
  commitStatement();
  return 1;
}

// Puts the writes up to endBatch under one commit. During that time a lost connection is not
// reopened, as the rows before the loss would be missing.
bool dbConnection::beginBatch() {
  if (!connection_ || inBatch_) return false;
  if (!connection_->setAutoCommit(false)) return false;
  inBatch_ = true;
  return true;
}

// True only when the commit worked. There is no rollback here: disconnect is what abandons a
// batch.
bool dbConnection::endBatch() {
  if (!inBatch_) return false;
  batchStatement_.reset();
  batchSql_.clear();
  inBatch_ = false;
  if (!connection_) return false;
  const bool committed = connection_->commit();
  connection_->setAutoCommit(true);
  return committed;
}

// params and names run in parallel. With bigIntKey the key must be the last of them and is written
// as digits, not bound: columns A and ID with key 42 give ("A","ID") VALUES (?,42).
int dbConnection::insert(const std::string& table, ParamBinding* params,
                         const std::vector<std::string>& names, int count, void* record,
                         bool bigIntKey, bool skipTakenKey) {
  if (!connection_ || count < 1 || static_cast<int>(names.size()) < count) return 0;
  const int bound = bigIntKey ? count - 1 : count;
  sql_ = "INSERT INTO " + quoteIdentifier(table) + " (";
  for (int i = 0; i < count; ++i) sql_ += (i ? "," : "") + quoteIdentifier(names[i]);
  sql_ += ") VALUES (";
  for (int i = 0; i < bound; ++i) sql_ += i ? ",?" : "?";
  if (bigIntKey) sql_ += (bound ? "," : "") + bigIntKeyText(params[count - 1], record);
  sql_ += ")";
  // Both drivers store nothing for a row whose key is taken, rather than
  // failing with their own text.
  if (skipTakenKey && connection_->dialect().kind() != OdbcDialect::kOther) sql_ += " ON CONFLICT DO NOTHING";
  expectWritten(table, names, count, params, bigIntKey, record);
  return runStatement(sql_, params, bound, record);
}

// Sets no write check, so after a lost connection the statement runs again without asking; it must
// bear being run twice.
int dbConnection::execute(const std::string& sql) {
  sql_ = sql;
  return runStatement(sql_, nullptr, 0, nullptr);
}

// The last name is the key and goes into WHERE, the others into SET: A, B and ID give SET "A" =
// ?,"B" = ? WHERE "ID" = ?.
int dbConnection::update(const std::string& table, ParamBinding* params,
                         const std::vector<std::string>& names, int count, void* record,
                         bool bigIntKey) {
  if (!connection_ || count < 1 || static_cast<int>(names.size()) < count) return 0;
  const int bound = bigIntKey ? count - 1 : count;
  sql_ = "UPDATE " + quoteIdentifier(table) + " SET ";
  for (int i = 0; i < count - 1; ++i) sql_ += (i ? "," : "") + quoteIdentifier(names[i]) + " = ?";
  sql_ += " WHERE " + quoteIdentifier(names[count - 1]);
  sql_ += bigIntKey ? " = " + bigIntKeyText(params[count - 1], record) : " = ?";
  expectWritten(table, names, count, params, bigIntKey, record);
  return runStatement(sql_, params, bound, record);
}

// Finds a column by its offset in the record; -1 also while no row's values are kept, as
// readIndicators_ is then empty.
int dbConnection::readColumnAt(int32_t offset) const {
  for (int i = 0; i < browseColumnCount_ && static_cast<std::size_t>(i) < readIndicators_.size(); ++i)
    if (browseColumns_[i].offset == offset) return i;
  return -1;
}

namespace {

// Text takes its whole buffer, other types 8 bytes, so their slots in the record must be at least
// that wide.
std::size_t slotBytes(const ColumnBinding& column) {
  return column.cType == kCText ? static_cast<std::size_t>(std::max<int32_t>(column.bufferLength, 0)) : 8;
}

}  // namespace

// Copies the row as read, at the same offsets as in the record. The copy ends with the furthest
// slot: a number at 0 and a 20-byte text at 8 need 28 bytes. Gaps between slots stay zero.
void dbConnection::keepReadValues(const void* record) {
  const char* base = static_cast<const char*>(record);
  std::size_t end = 0;
  for (int i = 0; i < browseColumnCount_; ++i)
    end = std::max(end, static_cast<std::size_t>(browseColumns_[i].offset) + slotBytes(browseColumns_[i]));
  readValues_.assign(end, 0);
  readIndicators_.assign(static_cast<std::size_t>(browseColumnCount_), 0);
  for (int i = 0; i < browseColumnCount_; ++i) {
    const ColumnBinding& c = browseColumns_[i];
    std::memcpy(readValues_.data() + c.offset, base + c.offset, slotBytes(c));
    readIndicators_[static_cast<std::size_t>(i)] = c.indicator;
  }
}

// Whether the kept values belong to the row in `record`, judged by the key slot alone, over its
// whole width.
bool dbConnection::readValuesAreOf(const void* record) const {
  if (readValues_.empty() || browseColumnCount_ < 1) return false;
  const ColumnBinding& key = browseColumns_[0];
  return std::memcmp(readValues_.data() + key.offset, static_cast<const char*>(record) + key.offset,
                     slotBytes(key)) == 0;
}

// paramCount 0 or less means a 64-bit key, written as digits; otherwise the key is bound as the
// one parameter.
int dbConnection::deleteByKey(const std::string& table, ParamBinding* key, int paramCount,
                              void* record, const std::string& keyColumn) {
  if (!connection_) return 0;
  sql_ = "DELETE FROM " + quoteIdentifier(table) + " WHERE " + quoteIdentifier(keyColumn);
  expectDeleted(table, keyColumn, key, paramCount, record);
  if (paramCount <= 0) {
    sql_ += " = " + bigIntKeyText(*key, record);
    return runStatement(sql_, nullptr, 0, record);
  }
  // The key is the statement's only parameter, whatever its place in a record.
  ParamBinding only = *key;
  only.number = 1;
  sql_ += " = ?";
  const int result = runStatement(sql_, &only, 1, record);
  key->indicator = only.indicator;
  return result;
}

// Leaves a bound cursor without a selection. The addresses of columns and record are kept and
// written to by fetches, so both must stay in place until disconnect or the next open. The key
// must be the first column, as keys-only selections and readValuesAreOf rely on it.
int dbConnection::openBrowseCursor(const SQLDataSourceName& source, ColumnBinding* columns,
                                   int count, void* record) {
  if (connect(source, kErrorsReported) != 0) return 0;
  dropRowReread();
  browse_ = connection_->newCursor();
  if (!browse_) return 0;
  browse_->setErrorMode(kErrorsReported);
  browseColumns_ = columns;
  browseColumnCount_ = count;
  browseRecord_ = record;
  return browse_->bindColumns(columns, count, record) ? 1 : 0;
}

// Returns 1 for a row read, 0 for a row that is gone and -1 for a failure. Only -1 can lead to a
// reconnect, so a deleted row is not mistaken for a lost connection. rereadFailed_ passes the
// failure on to fetchFailed.
int dbConnection::rereadRow(const std::string& table, const std::string& columns, const std::string& condition,
                            ParamBinding* key, int paramCount, void* record) {
  const int result =
      runAgainAfterLoss(-1, [&] { return readRowByKey(table, columns, condition, key, paramCount, record); });
  rereadFailed_ = result < 0;
  if (result == 1) keepReadValues(record);
  return result;
}

void dbConnection::dropRowReread() { reread_.reset(); }

// SQL with UCASE gets a new cursor for each call; other text runs on the statement kept in
// reread_, so a walk through many rows prepares it once.
int dbConnection::readRowByKey(const std::string& table, const std::string& columns, const std::string& condition,
                               ParamBinding* key, int paramCount, void* record) {
  if (!connection_ || !browseColumns_) return -1;
  std::string sql = "SELECT " + columns + " FROM " + quoteIdentifier(table) + joinClause() + " WHERE " + condition;
  if (OdbcDialect::containsUcase(sql)) {
    // Case folding may be rewritten on a first failure: run as it comes.
    dropRowReread();
    auto cursor = connection_->newCursor();
    if (!cursor) return -1;
    cursor->setErrorMode(errorMode_);
    if (!cursor->bindColumns(browseColumns_, browseColumnCount_, record)) return -1;
    if (paramCount > 0 && !cursor->bindParameters(key, paramCount, record)) return -1;
    if (!runFolded(*cursor, sql, false, false)) return -1;
    const bool found = cursor->fetch();
    // fetch is false both at no row and on an error; foundNoRow tells them apart, so an error is
    // not taken for a deleted row.
    const bool gone = !found && cursor->foundNoRow();
    cursor->close();
    return found ? 1 : gone ? 0 : -1;
  }
  if (!reread_ || !reread_->fits(sql, browseColumns_, browseColumnCount_, record, key, paramCount)) {
    dropRowReread();
    auto prepared = std::make_unique<RowReread>();
    prepared->cursor = connection_->newCursor();
    if (!prepared->cursor) return -1;
    prepared->cursor->setErrorMode(errorMode_);
    // The vector must not be resized after binding, or the addresses given to the driver would no
    // longer hold.
    prepared->params.assign(key, key + std::max(paramCount, 0));
    if (!prepared->cursor->bindColumns(browseColumns_, browseColumnCount_, record)) return -1;
    if (paramCount > 0 && !prepared->cursor->bindParameters(prepared->params.data(), paramCount, record)) return -1;
    if (!prepared->cursor->prepare(sql)) return -1;
    prepared->sql = std::move(sql);
    prepared->columns = browseColumns_;
    prepared->columnCount = browseColumnCount_;
    prepared->record = record;
    reread_ = std::move(prepared);
  }
  odbcCURSOR& cursor = *reread_->cursor;
  cursor.setErrorMode(errorMode_);
  // Key values are read from the record, but the indicators are bound in the kept copies and would
  // still describe the previous row's key.
  for (int i = 0; i < paramCount; ++i) reread_->params[static_cast<std::size_t>(i)].indicator = key[i].indicator;
  if (!cursor.execute()) {
    dropRowReread();
    return -1;
  }
  // The statement ends here, so it holds no lock of the database between moves.
  const bool found = cursor.fetch();
  const bool gone = !found && cursor.foundNoRow();
  cursor.close();
  return found ? 1 : gone ? 0 : -1;
}

int dbConnection::fetchFirst() { return fetchBrowse(Move::kFirst, 0); }
int dbConnection::fetchLast() { return fetchBrowse(Move::kLast, 0); }
int dbConnection::fetchNext() { return fetchBrowse(Move::kNext, 0); }
int dbConnection::fetchPrevious() { return fetchBrowse(Move::kPrevious, 0); }
int dbConnection::fetchAbsolute(int64_t row) { return fetchBrowse(Move::kAbsolute, row); }

int dbConnection::fetchBrowse(Move move, int64_t row) {
  // A new move forgets the last reread's failure, which fetchFailed would otherwise go on
  // reporting.
  rereadFailed_ = false;
  return runAgainAfterLoss(0, [&] { return fetchOnce(move, row) ? 1 : 0; });
}

bool dbConnection::fetchOnce(Move move, int64_t row) {
  if (!browse_) return false;
  // A selection run again on a new connection stands before its first row:
  // a move from the old place goes there by number.
  if (repositionBrowse_ && (move == Move::kNext || move == Move::kPrevious)) {
    // After a loss at row 7, next becomes a move to row 8 and previous one to row 6. At 0 or -1
    // there is no number to count from, so the move fails.
    if (browsePosition_ <= 0) return false;
    row = browsePosition_ + (move == Move::kNext ? 1 : -1);
    move = Move::kAbsolute;
  }
  bool fetched = false;
  switch (move) {
    case Move::kFirst: fetched = browse_->fetchFirst(); break;
    case Move::kLast: fetched = browse_->fetchLast(); break;
    case Move::kNext: fetched = browse_->fetchNext(); break;
    case Move::kPrevious: fetched = browse_->fetchPrevious(); break;
    case Move::kAbsolute: fetched = browse_->fetchAbsolute(row); break;
  }
  if (!fetched) return false;
  repositionBrowse_ = false;
  switch (move) {
    case Move::kFirst: browsePosition_ = 1; break;
    // The last row's number is not known, so next and previous keep -1 until a first or absolute
    // move sets a number again.
    case Move::kLast: browsePosition_ = -1; break;
    case Move::kNext: browsePosition_ = browsePosition_ > 0 ? browsePosition_ + 1 : -1; break;
    case Move::kPrevious: browsePosition_ = browsePosition_ > 0 ? browsePosition_ - 1 : -1; break;
    case Move::kAbsolute: browsePosition_ = row; break;
  }
  return true;
}

// A row that could not be read again by its key failed as a fetch does.
bool dbConnection::fetchFailed() const { return rereadFailed_ || (browse_ && browse_->fetchFailed()); }

// Without a cursor the answer is 1, so the record is not taken for a live row.
int dbConnection::rowDeleted() const {
  return !browse_ || browse_->rowStatus() == SQL_ROW_DELETED ? 1 : 0;
}

// ---- driver information

int16_t dbConnection::infoShort(uint16_t code) {
  if (!connection_) return -1;
  odbcSilenced quiet(*connection_);
  return static_cast<int16_t>(connection_->infoNumber(code, 2));
}

int32_t dbConnection::infoLong(uint16_t code) {
  if (!connection_) return -1;
  odbcSilenced quiet(*connection_);
  return static_cast<int32_t>(connection_->infoNumber(code, 4));
}

std::string dbConnection::dbmsName() {
  if (!connection_) return {};
  odbcSilenced quiet(*connection_);
  return connection_->infoText(SQL_DBMS_NAME, 80);
}

// The two codes named here are answered in 16 bits, the others are read as 32. A failed question,
// -1, is raised to 0, which in ODBC stands for no limit or an unknown one, before the dialect has
// its say.
int64_t dbConnection::driverLimit(uint16_t code) {
  const bool shortAnswer = code == SQL_MAX_COLUMNS_IN_ORDER_BY || code == SQL_MAX_COLUMNS_IN_TABLE;
  const int64_t answered = shortAnswer ? infoShort(code) : infoLong(code);
  return OdbcDialect::limit(code, std::max<int64_t>(answered, 0));
}
