// The plain unixODBC side of the record benchmarks: a connection made with
// the driver manager's own calls and one statement scrolling and bound as
// the layer's browse cursor is, so that only the layer's own work differs.
#pragma once

#include "database/dbRecord.h"
#include "platform/odbc/Odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

class PlainOdbc {
 public:
  // Connects by the connection text; connected() tells whether it worked.
  explicit PlainOdbc(std::string text) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                                nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    if (!connected_) return;
    // The scroll options the layer takes from the driver's answers.
    SQLUINTEGER concurrencies = 0, cursorTypes = 0;
    SQLGetInfo(dbc, SQL_SCROLL_CONCURRENCY, &concurrencies, 4, nullptr);
    SQLGetInfo(dbc, SQL_SCROLL_OPTIONS, &cursorTypes, 4, nullptr);
    concurrency = (concurrencies & SQL_SCCO_OPT_VALUES)   ? SQL_CONCUR_VALUES
                  : (concurrencies & SQL_SCCO_READ_ONLY)  ? SQL_CONCUR_READ_ONLY
                  : (concurrencies & SQL_SCCO_OPT_ROWVER) ? SQL_CONCUR_ROWVER
                                                          : SQL_CONCUR_LOCK;
    cursorType = (cursorTypes & SQL_SO_KEYSET_DRIVEN) ? SQL_CURSOR_KEYSET_DRIVEN : SQL_CURSOR_STATIC;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  }
  ~PlainOdbc() {
    if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (connected_) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  PlainOdbc(const PlainOdbc&) = delete;
  PlainOdbc& operator=(const PlainOdbc&) = delete;

  bool connected() const { return connected_; }

  // The driver's first diagnostic message for a handle.
  static std::string diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR sqlState[6] = {}, message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, sqlState, &native, message, sizeof message, &length);
    return reinterpret_cast<char*>(message);
  }
  // The number a COUNT statement answers, on a statement of its own; -1
  // when it fails, with `error` telling why.
  int64_t count(std::string& sql, std::string& error) {
    SQLHSTMT counter;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &counter);
    SQLBIGINT answer = -1;
    if (SQL_SUCCEEDED(SQLExecDirect(counter, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) {
      SQLFetch(counter);
      SQLGetData(counter, 1, SQL_C_SBIGINT, &answer, 0, nullptr);
    } else {
      error = diagnostic(SQL_HANDLE_STMT, counter);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, counter);
    return answer;
  }
  // Runs the statement on the browse statement, with the layer's scroll
  // options; false when it fails.
  bool execute(std::string& sql) {
    SQLFreeStmt(stmt, SQL_CLOSE);
    SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(concurrency), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursorType), 0);
    return SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS));
  }
  // Binds the statement's columns into the record as the layer does.
  void bind(std::vector<ColumnBinding>& columns, dbRecord& record) {
    for (ColumnBinding& c : columns)
      SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c.column), c.cType, record.data() + c.offset,
                 c.cType == kCText ? c.bufferLength : 0, &c.indicator);
  }

  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLULEN concurrency = SQL_CONCUR_LOCK;
  SQLULEN cursorType = SQL_CURSOR_STATIC;

 private:
  bool connected_ = false;
};
