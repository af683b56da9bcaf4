// The ODBC class library: environment, connection, statement, cursor and
// catalog requests over the unixODBC C API. Every object reports a failed
// call through its error callback unless its error mode is 0; the answers
// of the driver are normalised in one place (OdbcDialect).
#pragma once

#include "platform/odbc/OdbcDialect.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct OdbcDiagnostic {
  std::string sqlState;  // five characters, e.g. "42601"
  int32_t nativeError = 0;
  std::string message;   // the driver's own text
};

using OdbcErrorCallback = std::function<void(const OdbcDiagnostic&)>;

// C data types of bindings.
enum OdbcCType : int16_t { kCText = SQL_C_CHAR, kCDouble = SQL_C_DOUBLE, kCBigInt = SQL_C_SBIGINT };

// One bound result column; the value lands at `offset` in the record buffer.
struct ColumnBinding {
  int16_t column = 0;        // from 1
  int16_t cType = kCText;
  int32_t offset = 0;
  int32_t bufferLength = 0;  // text: column size + 1; numbers: 0
  SQLLEN indicator = 0;      // length or SQL_NULL_DATA after each fetch
  char name[128] = {};
};

// One bound statement parameter; the value is read at `offset` in the record
// buffer when the statement runs.
struct ParamBinding {
  int16_t number = 0;  // from 1
  int16_t cType = kCText;
  int16_t sqlType = SQL_VARCHAR;
  int32_t columnSize = 0;
  int16_t decimalDigits = 0;
  int32_t offset = 0;
  SQLLEN indicator = SQL_NTS;  // 0 value present, SQL_NULL_DATA, SQL_NTS
};

struct ColumnRow {
  std::string name;
  int16_t dataType = 0;
  int32_t precision = 0;  // column size
  int16_t scale = 0;
  int16_t nullable = 0;
};

struct TableRow {
  std::string catalog;
  std::string name;
};

struct TypeRow {
  std::string typeName;
  int16_t dataType = 0;
  int32_t columnSize = 0;
};

template <class Row>
struct CatalogList {
  bool failed = false;
  std::string errorText;
  std::vector<Row> rows;
};

class odbcHandle {
 public:
  odbcHandle(const odbcHandle&) = delete;
  odbcHandle& operator=(const odbcHandle&) = delete;
  virtual ~odbcHandle();

  int16_t errorMode() const { return errorMode_; }
  void setErrorMode(int16_t mode) { errorMode_ = mode; }
  void setErrorCallback(OdbcErrorCallback callback) { callback_ = std::move(callback); }
  const OdbcErrorCallback& errorCallback() const { return callback_; }
  // Whether the last call succeeded.
  bool succeeded() const { return succeeded_; }
  const OdbcDiagnostic& lastError() const { return lastError_; }
  SQLHANDLE handle() const { return handle_; }

 protected:
  odbcHandle(SQLSMALLINT type, SQLHANDLE handle) : type_(type), handle_(handle) {}
  // Records the outcome of a call; a failure is reported through the
  // callback unless the error mode is 0.
  bool check(SQLRETURN rc);
  void fail(const OdbcDiagnostic& diagnostic);

  SQLSMALLINT type_;
  SQLHANDLE handle_;
  int16_t errorMode_ = 1;
  OdbcErrorCallback callback_;
  bool succeeded_ = true;
  OdbcDiagnostic lastError_;
};

// Silences a handle's error callback for one scope.
class odbcSilenced {
 public:
  explicit odbcSilenced(odbcHandle& handle) : handle_(handle), mode_(handle.errorMode()) {
    handle_.setErrorMode(0);
  }
  ~odbcSilenced() { handle_.setErrorMode(mode_); }
  odbcSilenced(const odbcSilenced&) = delete;
  odbcSilenced& operator=(const odbcSilenced&) = delete;

 private:
  odbcHandle& handle_;
  int16_t mode_;
};

class odbcSTMT;
class odbcCURSOR;

class odbcCONNECT : public odbcHandle {
 public:
  ~odbcCONNECT() override;

  // SQLDriverConnect without a prompt; then the connection settings the
  // driver needs (see OdbcDialect).
  bool driverConnect(const std::string& connectionText);
  bool isConnected() const { return connected_; }
  // Whether the driver knows the connection to have ended under it (a
  // server restarted, say); false when the driver cannot tell.
  bool connectionLost();
  // Whether the server answers a trivial statement; nothing is reported.
  bool answers() { return runSilently("SELECT 1"); }
  const OdbcDialect& dialect() const { return dialect_; }

  // New statements and cursors take this connection's error mode and callback.
  std::unique_ptr<odbcSTMT> newStatement();
  std::unique_ptr<odbcCURSOR> newCursor();
  bool rollback();
  bool commit();
  // Off: statements wait for commit() (or a rollback on disconnect).
  bool setAutoCommit(bool on);

  CatalogList<ColumnRow> columns(const std::string& table);
  // Tables and views.
  CatalogList<TableRow> tables();
  // The first row of the type catalog for an SQL type; none when the driver
  // offers no such type or the request failed.
  std::optional<TypeRow> typeInfo(int16_t sqlType);

  // Driver information as a 2- or 4-byte number, or a text; the error mode
  // decides whether a failure is reported. -1 / empty on failure.
  int64_t infoNumber(SQLUSMALLINT code, int size);
  std::string infoText(SQLUSMALLINT code, std::size_t maxLength = 255);

 private:
  friend class odbcENV;
  explicit odbcCONNECT(SQLHDBC handle) : odbcHandle(SQL_HANDLE_DBC, handle) {}
  template <class T>
  std::unique_ptr<T> allocStatement();
  bool runSilently(const std::string& sql);

  bool connected_ = false;
  OdbcDialect dialect_;
};

class odbcSTMT : public odbcHandle {
 public:
  ~odbcSTMT() override;

  // Binds `count` parameters to values in `record`.
  bool bindParameters(ParamBinding* params, int count, void* record);
  // Executes `sql`; an UPDATE or DELETE that meets no row succeeds.
  bool executeDirect(const std::string& sql);
  // Prepares `sql` once for execute(), which runs it with the values the
  // parameters are bound to at that moment.
  bool prepare(const std::string& sql);
  bool execute();
  int64_t rowCount();

 protected:
  friend class odbcCONNECT;
  explicit odbcSTMT(SQLHSTMT handle) : odbcHandle(SQL_HANDLE_STMT, handle) {}
};

class odbcCURSOR : public odbcSTMT {
 public:
  bool close();
  // Concurrency (1 read-only, 2 lock, 3 row version, 4 values), cursor type
  // (0 forward only, 1 keyset, 2 dynamic, 3 static) and row-set size.
  bool setScrollOptions(int concurrency, int cursorType, int rowsetSize);
  bool bindColumns(ColumnBinding* columns, int count, void* record);
  // Scrolling kept by this cursor over a forward-only driver cursor: rows
  // are fetched from the driver only when first reached (a driver in step
  // mode answers the first row without reading the rest) and their bound
  // values kept, so that every fetch direction works.
  void setRowCache(bool on) { rowCache_ = on; }
  bool rowCache() const { return rowCache_; }
  // With the row cache on: reads every remaining row into the cache and
  // ends the driver's statement, so that it holds nothing of the database
  // while the rows are moved through. False when a fetch failed.
  bool readAllAndEnd();

  // True when a row was fetched into the bound buffer.
  bool fetchFirst() { return fetchScroll(SQL_FETCH_FIRST, 0); }
  bool fetchNext() { return fetchScroll(SQL_FETCH_NEXT, 0); }
  bool fetchLast() { return fetchScroll(SQL_FETCH_LAST, 0); }
  bool fetchPrevious() { return fetchScroll(SQL_FETCH_PRIOR, 0); }
  bool fetchAbsolute(int64_t row) { return fetchScroll(SQL_FETCH_ABSOLUTE, row); }
  // Status of the fetched row (SQL_ROW_SUCCESS, SQL_ROW_DELETED, ...).
  int rowStatus() const { return rowStatus_; }
  // Whether the last fetch found no row because the driver failed (a lost
  // server, say) rather than because the rows had ended.
  bool fetchFailed() const { return fetchFailed_; }

  // Unbound reading of the current row (counts).
  bool fetch();
  // Whether the last fetch found no row (rather than failing).
  bool foundNoRow() const { return noRow_; }
  // SQL type of a result column; 0 on failure.
  int16_t columnSqlType(int column);
  std::optional<int64_t> getInt64(int column);
  std::optional<double> getDouble(int column);

 private:
  friend class odbcCONNECT;
  explicit odbcCURSOR(SQLHSTMT handle) : odbcSTMT(handle) {}
  bool fetchScroll(SQLSMALLINT direction, int64_t offset);
  bool fetchCached(SQLSMALLINT direction, int64_t offset);
  bool readNextIntoCache();
  void restoreRow(std::size_t index);
  SQLUSMALLINT rowStatus_ = SQL_ROW_SUCCESS;
  bool rowCache_ = false;
  bool noRow_ = false;
  ColumnBinding* columns_ = nullptr;
  int columnCount_ = 0;
  char* record_ = nullptr;
  void clearCache();
  std::size_t cacheBlockSize() const;
  static constexpr std::size_t kCacheBlockBytes = 256 * 1024;
  std::vector<std::unique_ptr<char[]>> cacheBlocks_;
  std::size_t cacheBlockFree_ = 0;  // bytes left in the last block
  std::vector<const char*> cachedRows_;  // where each cached row starts
  std::size_t rowSize_ = 0;  // most bytes one cached row takes
  int64_t position_ = 0;  // 1-based; 0 before the first row
  bool atEnd_ = false;
  bool failedAtEnd_ = false;  // the cache ended on a driver failure
  bool fetchFailed_ = false;
};

// The one ODBC environment of the program (ODBC 3 behaviour).
class odbcENV {
 public:
  static odbcENV& instance();

  // Enumerates the user and system data sources; true when one was read,
  // whose name and description (the driver) are then exposed.
  bool firstDataSource() { return readDataSource(SQL_FETCH_FIRST); }
  bool nextDataSource() { return readDataSource(SQL_FETCH_NEXT); }
  const std::string& sourceName() const { return sourceName_; }
  const std::string& sourceDescription() const { return sourceDescription_; }

  std::unique_ptr<odbcCONNECT> allocConnect();

 private:
  odbcENV();
  ~odbcENV();
  bool readDataSource(SQLUSMALLINT direction);

  SQLHENV env_ = SQL_NULL_HENV;
  std::string sourceName_;
  std::string sourceDescription_;
};

// Connection-string values: a value holding ';', braces, '=' or blanks at
// its ends goes in braces (a closing brace doubled), so that it cannot add
// keywords of its own.
std::string odbcConnectionValue(const std::string& value);

// Catalog names compared as the drivers' catalogs compare them: ASCII
// letters without regard to case.
bool odbcSameName(const std::string& a, const std::string& b);
