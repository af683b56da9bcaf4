/*
 * Wraps the ODBC environment, connections, statements and cursors in classes that own their driver
 * handles. odbcENV allocates a connection, driverConnect() opens it and picks the SQL dialect, and
 * the connection then hands out statements and cursors that take over its error mode and callback.
 * Return codes mostly go through check(), which sets succeeded_ and, on failure, stores the
 * driver's diagnostic and may call the callback. A cursor can keep the rows it has read in memory
 * and scroll among them without the driver; that needs bindColumns() before the first fetch.
 */
#include "platform/odbc/Odbc.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Walks the handle's diagnostic records from 1 until there are no more. State and native code come
// from the first record, the messages of all are joined by line breaks. It must run before the
// next ODBC call on the same handle, which would discard the records. Without any record the state
// becomes the general error HY000.
OdbcDiagnostic readDiagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  OdbcDiagnostic d;
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[SQL_MAX_MESSAGE_LENGTH + 1] = {};
  SQLSMALLINT length = 0;
  for (SQLSMALLINT record = 1;; ++record) {
    const SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, text,
                                       sizeof text, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (record == 1) {
      d.sqlState = reinterpret_cast<char*>(state);
      d.nativeError = native;
    } else {
      d.message += '\n';
    }
    d.message += reinterpret_cast<char*>(text);
  }
  if (d.sqlState.empty()) d.sqlState = "HY000";
  return d;
}

// A text column of the current row, however long: SQLGetData hands it out
// in parts, each answered with "01004" (data truncated) until the last.
std::string columnText(SQLHSTMT stmt, SQLUSMALLINT column) {
  std::string text;
  char buffer[256];
  for (;;) {
    SQLLEN length = 0;
    // The length answered is what was left before this call. A text of 600 characters comes as
    // 255, 255 and 90: the lengths 600 and 345 do not fit in 256 bytes, 90 does and ends the loop.
    // A NULL column gives an empty text.
    const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &length);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA) return text;
    // A part fills the buffer but for its terminator unless it is the last.
    const bool more = rc == SQL_SUCCESS_WITH_INFO &&
                      (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof buffer));
    text.append(buffer, more ? sizeof buffer - 1 : static_cast<std::size_t>(length));
    if (!more) break;
  }
  return text;
}

// NULL and a failed read both give 0.
int64_t columnNumber(SQLHSTMT stmt, SQLUSMALLINT column) {
  SQLBIGINT value = 0;
  SQLLEN length = 0;
  if (!SQL_SUCCEEDED(SQLGetData(stmt, column, SQL_C_SBIGINT, &value, 0, &length)) ||
      length == SQL_NULL_DATA)
    return 0;
  return value;
}

}  // namespace

// Compares byte by byte. The lambda takes unsigned char because tolower is undefined for negative
// values.
bool odbcSameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// ---- odbcHandle

odbcHandle::~odbcHandle() = default;

// Success with info counts as success, but SQL_NO_DATA does not. Callers for which "no row" is no
// error must handle that code before they come here.
bool odbcHandle::check(SQLRETURN rc) {
  succeeded_ = SQL_SUCCEEDED(rc);
  if (!succeeded_) fail(readDiagnostic(type_, handle_));
  return succeeded_;
}

// The diagnostic is stored in any case; error mode 0 only silences the callback.
void odbcHandle::fail(const OdbcDiagnostic& diagnostic) {
  succeeded_ = false;
  lastError_ = diagnostic;
  if (errorMode_ != 0 && callback_) callback_(lastError_);
}

// ---- odbcENV

odbcENV& odbcENV::instance() {
  static odbcENV env;
  return env;
}

odbcENV::odbcENV() {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  // The version has to be set before a connection handle can be allocated from this environment.
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

odbcENV::~odbcENV() {
  if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

// Steps through the driver manager's list of data sources, one per call, with `direction` choosing
// the first or the next. The end of the list and an error both clear the stored name and
// description and answer false.
bool odbcENV::readDataSource(SQLUSMALLINT direction) {
  SQLCHAR name[SQL_MAX_DSN_LENGTH * 4 + 1] = {};
  SQLCHAR description[512] = {};
  SQLSMALLINT nameLength = 0, descriptionLength = 0;
  const SQLRETURN rc = SQLDataSources(env_, direction, name, sizeof name, &nameLength,
                                      description, sizeof description, &descriptionLength);
  if (!SQL_SUCCEEDED(rc)) {
    sourceName_.clear();
    sourceDescription_.clear();
    return false;
  }
  sourceName_ = reinterpret_cast<char*>(name);
  sourceDescription_ = reinterpret_cast<char*>(description);
  return true;
}

std::unique_ptr<odbcCONNECT> odbcENV::allocConnect() {
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc))) return nullptr;
  return std::unique_ptr<odbcCONNECT>(new odbcCONNECT(dbc));
}

// ---- odbcCONNECT

odbcCONNECT::~odbcCONNECT() {
  // ODBC does not free the handle of an open connection, so the disconnect comes first.
  // Disconnecting also drops the connection's statements, so odbcSTMT and odbcCURSOR objects must
  // be destroyed before their connection.
  if (connected_) SQLDisconnect(handle_);
  SQLFreeHandle(SQL_HANDLE_DBC, handle_);
}

bool odbcCONNECT::driverConnect(const std::string& connectionText) {
  SQLCHAR out[512] = {};
  SQLSMALLINT outLength = 0;
  // A copy, because the ODBC functions take a pointer to non-const text.
  std::string text = connectionText;
  const SQLRETURN rc =
      SQLDriverConnect(handle_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                       static_cast<SQLSMALLINT>(text.size()), out, sizeof out, &outLength,
                       SQL_DRIVER_NOPROMPT);
  if (!check(rc)) return false;
  connected_ = true;
  // The name is asked for with the callback silenced: a driver that cannot tell it is no
  // connection error, and the dialect is then chosen from an empty name.
  const int16_t mode = errorMode_;
  errorMode_ = 0;
  dialect_ = OdbcDialect::forDbmsName(infoText(SQL_DBMS_NAME));
  errorMode_ = mode;
  // Keywords the driver reads only while connecting: connected again with
  // them, now that the driver is known.
  if (const std::string keywords = dialect_.connectionKeywords();
      !keywords.empty() && connectionText.find(keywords) == std::string::npos) {
    SQLDisconnect(handle_);
    connected_ = false;
    // The new text contains the keywords, so the test above fails in the inner call and the
    // reconnecting stops after one round, given that the driver reports the same name.
    return driverConnect(connectionText + ";" + keywords);
  }
  for (const std::string& setting : dialect_.connectionSettings()) {
    if (!runSilently(setting)) {
      // Without its settings the connection would store text differently.
      SQLDisconnect(handle_);
      connected_ = false;
      // runSilently() only stores its diagnostic; this reports it through the callback.
      fail(lastError_);
      return false;
    }
  }
  // A failed infoText() above may have left the flag false although the connection is good.
  succeeded_ = true;
  return true;
}

// Works on a bare statement handle instead of an odbcSTMT, so that a failure does not reach the
// callback. The diagnostic is read before the handle is freed, since it goes with it.
bool odbcCONNECT::runSilently(const std::string& sql) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, handle_, &stmt))) return false;
  std::string text = sql;
  const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  const bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
  if (!ok) lastError_ = readDiagnostic(SQL_HANDLE_STMT, stmt);
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return ok;
}

// Shared by newStatement() and newCursor(). Passing on error mode and callback makes a statement's
// failures reach the same receiver as the connection's. Null means the allocation failed and has
// been reported by check().
template <class T>
std::unique_ptr<T> odbcCONNECT::allocStatement() {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!check(SQLAllocHandle(SQL_HANDLE_STMT, handle_, &stmt))) return nullptr;
  std::unique_ptr<T> result(new T(stmt));
  result->setErrorMode(errorMode_);
  result->setErrorCallback(callback_);
  return result;
}

std::unique_ptr<odbcSTMT> odbcCONNECT::newStatement() { return allocStatement<odbcSTMT>(); }

std::unique_ptr<odbcCURSOR> odbcCONNECT::newCursor() { return allocStatement<odbcCURSOR>(); }

bool odbcCONNECT::rollback() { return check(SQLEndTran(SQL_HANDLE_DBC, handle_, SQL_ROLLBACK)); }

// Leaves out check() on purpose of the question: neither the last error nor the callback is
// touched. A driver that cannot answer counts as still connected.
bool odbcCONNECT::connectionLost() {
  SQLUINTEGER dead = SQL_CD_FALSE;
  const SQLRETURN rc = SQLGetConnectAttr(handle_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
  return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

bool odbcCONNECT::commit() { return check(SQLEndTran(SQL_HANDLE_DBC, handle_, SQL_COMMIT)); }

bool odbcCONNECT::setAutoCommit(bool on) {
  const auto value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
  // The attribute is a number, carried in the pointer argument itself rather than pointed to.
  return check(SQLSetConnectAttr(handle_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER));
}

CatalogList<ColumnRow> odbcCONNECT::columns(const std::string& table) {
  CatalogList<ColumnRow> list;
  auto stmt = newStatement();
  if (!stmt) {
    // check() has already reported this failure on the connection; here it is only copied into the
    // list.
    list.failed = true;
    list.errorText = lastError_.message;
    return list;
  }
  std::string name = table;
  const SQLRETURN rc = SQLColumns(stmt->handle(), nullptr, 0, nullptr, 0,
                                  reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, nullptr, 0);
  if (!SQL_SUCCEEDED(rc)) {
    OdbcDiagnostic d = readDiagnostic(SQL_HANDLE_STMT, stmt->handle());
    list.failed = true;
    list.errorText = d.message;
    // The failure belongs to the local statement, which ends with this method, so its diagnostic
    // is moved to the connection, where the caller looks for it.
    fail(d);
    return list;
  }
  while (SQL_SUCCEEDED(SQLFetch(stmt->handle()))) {
    // The table name is a search pattern to the driver ('_' matches any
    // character): only the table itself counts.
    if (!odbcSameName(columnText(stmt->handle(), 3), table)) continue;
    // The column numbers are those ODBC fixes for SQLColumns: 4 name, 5 type, 7 size, 9 decimal
    // digits, 11 nullable. They are read in rising order because many drivers allow SQLGetData
    // only that way. A search for "A_B" also brings the columns of "AXB", which the test above
    // drops.
    ColumnRow row;
    row.name = columnText(stmt->handle(), 4);
    // Converted before the size, since columnSize() takes the converted type.
    row.dataType = OdbcDialect::systemType(static_cast<int16_t>(columnNumber(stmt->handle(), 5)));
    row.precision = OdbcDialect::columnSize(
        row.dataType, static_cast<int32_t>(columnNumber(stmt->handle(), 7)));
    row.scale = static_cast<int16_t>(columnNumber(stmt->handle(), 9));
    row.nullable = static_cast<int16_t>(columnNumber(stmt->handle(), 11));
    list.rows.push_back(std::move(row));
  }
  succeeded_ = true;
  return list;
}

CatalogList<TableRow> odbcCONNECT::tables() {
  CatalogList<TableRow> list;
  auto stmt = newStatement();
  if (!stmt) {
    list.failed = true;
    list.errorText = lastError_.message;
    return list;
  }
  // Limits the list to ordinary tables and views, which leaves out system tables.
  std::string types = "'TABLE','VIEW'";
  const SQLRETURN rc =
      SQLTables(stmt->handle(), nullptr, 0, nullptr, 0, nullptr, 0,
                reinterpret_cast<SQLCHAR*>(types.data()), SQL_NTS);
  if (!SQL_SUCCEEDED(rc)) {
    OdbcDiagnostic d = readDiagnostic(SQL_HANDLE_STMT, stmt->handle());
    list.failed = true;
    list.errorText = d.message;
    fail(d);
    return list;
  }
  while (SQL_SUCCEEDED(SQLFetch(stmt->handle())))
    list.rows.push_back({columnText(stmt->handle(), 1), columnText(stmt->handle(), 3)});
  succeeded_ = true;
  return list;
}

std::optional<TypeRow> odbcCONNECT::typeInfo(int16_t sqlType) {
  auto stmt = newStatement();
  if (!stmt) return std::nullopt;
  const SQLRETURN rc = SQLGetTypeInfo(stmt->handle(), OdbcDialect::driverType(sqlType));
  if (!SQL_SUCCEEDED(rc)) {
    fail(readDiagnostic(SQL_HANDLE_STMT, stmt->handle()));
    return std::nullopt;
  }
  succeeded_ = true;
  // No row means that the driver has no such type. succeeded_ is already true by then, which tells
  // this case from a failed query. Of several rows only the first is used; ODBC lists the closest
  // match first.
  if (!SQL_SUCCEEDED(SQLFetch(stmt->handle()))) return std::nullopt;
  TypeRow row;
  row.dataType = OdbcDialect::systemType(static_cast<int16_t>(columnNumber(stmt->handle(), 2)));
  row.typeName = OdbcDialect::typeName(columnText(stmt->handle(), 1), row.dataType);
  row.columnSize = OdbcDialect::columnSize(
      row.dataType, static_cast<int32_t>(columnNumber(stmt->handle(), 3)));
  return row;
}

int64_t odbcCONNECT::infoNumber(SQLUSMALLINT code, int size) {
  // Some drivers write fewer bytes than the size asked for.
  uint32_t value = 0;
  const SQLRETURN rc = SQLGetInfo(handle_, code, &value, static_cast<SQLSMALLINT>(size), nullptr);
  if (!check(rc)) return -1;
  // The two bytes are copied from the start of the value, where the driver wrote them, so the
  // result is right in either byte order. Results are unsigned, which leaves -1 free to mean
  // failure.
  if (size == 2) {
    uint16_t shortValue = 0;
    std::memcpy(&shortValue, &value, 2);
    return shortValue;
  }
  return value;
}

std::string odbcCONNECT::infoText(SQLUSMALLINT code, std::size_t maxLength) {
  // One more than the longest text, for the terminator. A longer text is cut by the driver and
  // still counts as success.
  std::string buffer(maxLength + 1, '\0');
  SQLSMALLINT length = 0;
  const SQLRETURN rc = SQLGetInfo(handle_, code, buffer.data(),
                                  static_cast<SQLSMALLINT>(buffer.size()), &length);
  if (!check(rc)) return {};
  // Cuts at the terminator and not at `length`, which for a cut text is the full length and would
  // exceed the buffer.
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// ---- odbcSTMT

odbcSTMT::~odbcSTMT() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }

// Binding stores addresses, not values: the driver reads record and indicators when the statement
// executes. Both `params` and `record` must therefore stay in place until then, and may be
// refilled between executions. Binding stops at the first failure.
bool odbcSTMT::bindParameters(ParamBinding* params, int count, void* record) {
  auto* base = static_cast<char*>(record);
  for (int i = 0; i < count; ++i) {
    ParamBinding& p = params[i];
    const SQLLEN bufferLength = p.cType == kCText ? 256 : 0;
    const SQLRETURN rc = SQLBindParameter(
        handle_, static_cast<SQLUSMALLINT>(p.number), SQL_PARAM_INPUT, p.cType,
        OdbcDialect::driverType(p.sqlType), static_cast<SQLULEN>(p.columnSize), p.decimalDigits,
        base + p.offset, bufferLength, &p.indicator);
    if (!check(rc)) return false;
  }
  return true;
}

bool odbcSTMT::executeDirect(const std::string& sql) {
  std::string text = sql;
  const SQLRETURN rc = SQLExecDirect(handle_, reinterpret_cast<SQLCHAR*>(text.data()),
                                     static_cast<SQLINTEGER>(text.size()));
  if (rc == SQL_NO_DATA) {  // an UPDATE or DELETE that met no row
    succeeded_ = true;
    return true;
  }
  return check(rc);
}

bool odbcSTMT::prepare(const std::string& sql) {
  std::string text = sql;
  return check(SQLPrepare(handle_, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())));
}

bool odbcSTMT::execute() {
  const SQLRETURN rc = SQLExecute(handle_);
  if (rc == SQL_NO_DATA) {
    succeeded_ = true;
    return true;
  }
  return check(rc);
}

// A driver that does not know the count may answer -1 itself; succeeded_ then stays true, unlike
// after a failure.
int64_t odbcSTMT::rowCount() {
  SQLLEN count = -1;
  if (!check(SQLRowCount(handle_, &count))) return -1;
  return count;
}

// ---- odbcCURSOR

bool odbcCURSOR::close() {
  // Closing a cursor that is not open is no failure.
  SQLFreeStmt(handle_, SQL_CLOSE);
  // SQL_CLOSE drops the result but keeps the prepared statement and the column bindings, so the
  // cursor can be executed again without a new bindColumns(). The cached rows belong to the old
  // result and have to go.
  clearCache();
  position_ = 0;
  atEnd_ = false;
  failedAtEnd_ = fetchFailed_ = false;
  succeeded_ = true;
  return true;
}

// Concurrency and cursor type must be set before the statement is executed. The chain stops at the
// first attribute the driver refuses.
bool odbcCURSOR::setScrollOptions(int concurrency, int cursorType, int rowsetSize) {
  auto set = [&](SQLINTEGER attribute, SQLULEN value) {
    const SQLRETURN rc =
        SQLSetStmtAttr(handle_, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
    // A driver that substitutes another cursor type answers with info.
    return check(rc);
  };
  return set(SQL_ATTR_CONCURRENCY, static_cast<SQLULEN>(concurrency)) &&
         set(SQL_ATTR_CURSOR_TYPE, static_cast<SQLULEN>(cursorType)) &&
         set(SQL_ATTR_ROW_ARRAY_SIZE, static_cast<SQLULEN>(rowsetSize)) &&
         check(SQLSetStmtAttr(handle_, SQL_ATTR_ROW_STATUS_PTR, &rowStatus_, 0));
}

namespace {

// Any type but text is copied as 8 bytes, so its place in the record must be that wide.
std::size_t boundLength(const ColumnBinding& c) {
  return c.cType == kCText ? static_cast<std::size_t>(std::max<int32_t>(c.bufferLength, 0)) : 8;
}

// Bytes of a bound value worth keeping: text up to and with its terminator,
// nothing of a NULL text.
std::size_t storedLength(const ColumnBinding& c, const char* value) {
  // Reads c.indicator, which must already belong to the same row as `value`.
  if (c.cType != kCText) return 8;
  if (c.indicator == SQL_NULL_DATA) return 0;
  const std::size_t bound = boundLength(c);
  // "Smith" in a buffer of 40 keeps 6 bytes. A text that fills the buffer without a terminator
  // keeps the whole buffer and no byte beyond it.
  return std::min(strnlen(value, bound) + 1, bound);
}

}  // namespace

// The driver and the cursor both keep these addresses, and each fetch writes to them, so `columns`
// and `record` must outlive the fetching. The cache is emptied because its rows are packed for the
// old bindings.
bool odbcCURSOR::bindColumns(ColumnBinding* columns, int count, void* record) {
  auto* base = static_cast<char*>(record);
  columns_ = columns;
  columnCount_ = count;
  record_ = base;
  clearCache();
  rowSize_ = 0;
  // The most a packed row can take: with 8-byte indicators, a text of 40 and a number need 48 + 16
  // = 64 bytes.
  for (int i = 0; i < count; ++i) rowSize_ += boundLength(columns[i]) + sizeof(SQLLEN);
  for (int i = 0; i < count; ++i) {
    ColumnBinding& c = columns[i];
    const SQLLEN length = c.cType == kCText ? c.bufferLength : 0;
    if (!check(SQLBindCol(handle_, static_cast<SQLUSMALLINT>(c.column), c.cType, base + c.offset,
                          length, &c.indicator)))
      return false;
  }
  return true;
}

void odbcCURSOR::clearCache() {
  // The row pointers lead into the blocks, so both are dropped together.
  cachedRows_.clear();
  cacheBlocks_.clear();
  cacheBlockFree_ = 0;
}

// The same for all blocks in use: rowSize_ changes only in bindColumns(), which empties the cache
// first.
std::size_t odbcCURSOR::cacheBlockSize() const { return std::max(kCacheBlockBytes, rowSize_); }

// Fetches the next driver row into the bound buffers and appends a packed copy to the cache. Once
// atEnd_ is set the driver is not asked again until close(); failedAtEnd_ tells an end by error
// from the plain end of the result.
bool odbcCURSOR::readNextIntoCache() {
  if (atEnd_) return false;
  const SQLRETURN rc = SQLFetch(handle_);
  if (rc == SQL_NO_DATA) {
    atEnd_ = true;
    return false;
  }
  if (!check(rc)) {
    atEnd_ = failedAtEnd_ = true;
    return false;
  }
  // Rows are packed into large blocks, text only up to its terminator: no
  // allocation per row, and a growing cache never moves the rows it holds.
  if (cacheBlockFree_ < rowSize_) {
    // Room for the largest possible row is required before packing, so the copy below needs no
    // checks. What is left of the old block stays unused.
    const std::size_t blockSize = std::max(kCacheBlockBytes, rowSize_);
    cacheBlocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
    cacheBlockFree_ = blockSize;
  }
  // The free part lies at the end of the block: with 400 of 1000 bytes free, the row starts at
  // byte 600.
  char* const start = cacheBlocks_.back().get() + (cacheBlockSize() - cacheBlockFree_);
  char* row = start;
  for (int i = 0; i < columnCount_; ++i) {
    const ColumnBinding& c = columns_[i];
    // Each column is its indicator followed by its value, without padding. Values may lie
    // unaligned, hence memcpy and no typed access.
    std::memcpy(row, &c.indicator, sizeof c.indicator);
    row += sizeof c.indicator;
    const std::size_t length = storedLength(c, record_ + c.offset);
    std::memcpy(row, record_ + c.offset, length);
    row += length;
  }
  // Only the bytes used are taken: "Smith" and a number need 8 + 6 + 8 + 8 = 30 of the 64
  // reserved.
  cacheBlockFree_ -= static_cast<std::size_t>(row - start);
  cachedRows_.push_back(start);
  return true;
}

// Unpacks a cached row into the caller's record. `index` counts from 0 and must be below the
// number of cached rows.
void odbcCURSOR::restoreRow(std::size_t index) {
  const char* row = cachedRows_[index];
  for (int i = 0; i < columnCount_; ++i) {
    ColumnBinding& c = columns_[i];
    // The indicator comes first because storedLength() needs it to find the same length as when
    // the row was packed; otherwise all later columns would be read from the wrong place.
    std::memcpy(&c.indicator, row, sizeof c.indicator);
    row += sizeof c.indicator;
    char* value = record_ + c.offset;
    const std::size_t length = storedLength(c, row);
    std::memcpy(value, row, length);
    // The rest of a text buffer reads as it did after a fresh fetch into a
    // cleared record.
    std::memset(value + length, 0, boundLength(c) - length);
    row += length;
  }
}

// Positions count from 1; 0 is before the first row and the row count plus 1 is after the last.
// The direction is turned into a target row, the cache is filled up to it, and the row is put into
// the record.
bool odbcCURSOR::fetchCached(SQLSMALLINT direction, int64_t offset) {
  int64_t target = 0;
  switch (direction) {
    case SQL_FETCH_FIRST: target = 1; break;
    case SQL_FETCH_NEXT: target = position_ + 1; break;
    case SQL_FETCH_PRIOR: target = position_ - 1; break;
    case SQL_FETCH_LAST:
      // The last row is known only when the whole result has been read. An empty result gives
      // target 0 and ends as "before the first row".
      while (readNextIntoCache()) {
      }
      target = static_cast<int64_t>(cachedRows_.size());
      break;
    case SQL_FETCH_ABSOLUTE:
      if (offset < 0) {
        while (readNextIntoCache()) {
        }
        // Negative offsets count from the end: of 10 rows, -1 gives 10 and -3 gives 8.
        target = static_cast<int64_t>(cachedRows_.size()) + 1 + offset;
      } else {
        target = offset;
      }
      break;
    default: return false;
  }
  if (target < 1) {
    position_ = 0;
    succeeded_ = false;
    return false;
  }
  // Set only by the loop below. Rows read inside the switch do not count; their target is restored
  // from the cache.
  bool justRead = false;
  while (static_cast<int64_t>(cachedRows_.size()) < target && readNextIntoCache()) justRead = true;
  if (static_cast<int64_t>(cachedRows_.size()) < target) {
    // Stands just after the last row, so that a following SQL_FETCH_PRIOR returns it: with 5 rows
    // the position is 6 and the step back gives 5.
    position_ = static_cast<int64_t>(cachedRows_.size()) + 1;
    succeeded_ = false;
    // Tells a result broken off by an error from one that simply ended.
    fetchFailed_ = failedAtEnd_;
    return false;
  }
  // A row the driver has just fetched is in the bound buffers already.
  if (!(justRead && target == static_cast<int64_t>(cachedRows_.size()))) restoreRow(static_cast<std::size_t>(target - 1));
  position_ = target;
  succeeded_ = true;
  return true;
}

bool odbcCURSOR::readAllAndEnd() {
  if (!rowCache_ || !columns_) return false;
  while (readNextIntoCache()) {
  }
  // Frees the driver's cursor while the rows stay available. close() would not do here, as it
  // empties the cache. atEnd_ is set by now, so later scrolling does not fetch from the closed
  // cursor. position_ has not moved, but the record holds the row read last, so a fetch is needed
  // before it is used.
  SQLFreeStmt(handle_, SQL_CLOSE);
  return !failedAtEnd_;
}

bool odbcCURSOR::fetchScroll(SQLSMALLINT direction, int64_t offset) {
  // Preset because the cached path has no driver call that would write a row status.
  rowStatus_ = SQL_ROW_SUCCESS;
  noRow_ = false;
  fetchFailed_ = false;
  // Without bound columns there is nothing to copy, so such a cursor scrolls in the driver even
  // with the cache on.
  if (rowCache_ && columns_) return fetchCached(direction, offset);
  const SQLRETURN rc = SQLFetchScroll(handle_, direction, static_cast<SQLLEN>(offset));
  if (rc == SQL_NO_DATA) {
    succeeded_ = false;
    noRow_ = true;
    return false;
  }
  fetchFailed_ = !check(rc);
  return !fetchFailed_;
}

// Goes straight to the driver and touches neither cache nor position_. On a cursor that scrolls in
// the cache, a row fetched here would be missing from it.
bool odbcCURSOR::fetch() {
  noRow_ = false;
  const SQLRETURN rc = SQLFetch(handle_);
  if (rc == SQL_NO_DATA) {
    succeeded_ = false;
    noRow_ = true;
    return false;
  }
  return check(rc);
}

int16_t odbcCURSOR::columnSqlType(int column) {
  SQLSMALLINT type = 0;
  if (!check(SQLDescribeCol(handle_, static_cast<SQLUSMALLINT>(column), nullptr, 0, nullptr,
                            &type, nullptr, nullptr, nullptr)))
    return 0;
  return OdbcDialect::systemType(type);
}

// NULL and a failed read both give no value; succeeded_ is true for the NULL.
std::optional<int64_t> odbcCURSOR::getInt64(int column) {
  SQLBIGINT value = 0;
  SQLLEN length = 0;
  if (!check(SQLGetData(handle_, static_cast<SQLUSMALLINT>(column), SQL_C_SBIGINT, &value, 0,
                        &length)) ||
      length == SQL_NULL_DATA)
    return std::nullopt;
  return value;
}

std::optional<double> odbcCURSOR::getDouble(int column) {
  double value = 0;
  SQLLEN length = 0;
  if (!check(SQLGetData(handle_, static_cast<SQLUSMALLINT>(column), SQL_C_DOUBLE, &value, 0,
                        &length)) ||
      length == SQL_NULL_DATA)
    return std::nullopt;
  return value;
}

// ---- connection strings

std::string odbcConnectionValue(const std::string& value) {
  // Blanks at either end also call for braces, since they would otherwise be lost when the
  // connection string is parsed.
  const bool plain = value.find_first_of(";{}=") == std::string::npos &&
                     (value.empty() || (value.front() != ' ' && value.back() != ' '));
  if (plain) return value;
  std::string braced = "{";
  for (char c : value) {
    braced += c;
    // A closing brace inside is doubled so that it does not end the value: "a}b;c" becomes
    // "{a}}b;c}".
    if (c == '}') braced += '}';
  }
  return braced + "}";
}
