// The ODBC connection of the open badge database: one scrollable browse
// cursor bound to the record buffer, the kept WHERE text, the error-report
// mode and the quote-all flag. It builds and runs every SQL statement of the
// badge database, reads the driver's catalogs and manages data sources.
// Return values: 1 success, 0 failure, counts -1 on failure; connect alone
// answers 0 for success and 1 for failure.
#pragma once

#include "database/SQLDataSourceName.h"
#include "foundation/Filename.h"
#include "platform/odbc/Odbc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a connection tells its owner about ODBC failures; the owner of the
// open database connects these.
struct OdbcNotifications {
  // Shows a failure: the driver's text first, then string `textId`. Unset,
  // nothing is shown (showOdbcFailure is the program's box).
  std::function<void(const std::string& driverText, int textId, int helpId, int style)> message;
  // Asks the program to end once the current work is done. Unset, the end is
  // posted to the event loop; either way the work under way goes on.
  std::function<void()> quit;
};
// The program's message box for an ODBC failure.
void showOdbcFailure(const std::string& driverText, int textId, int helpId, int style);
// Where the user picks a database file for a data source: the shell connects
// its Open file dialog (title string `titleId`, filter name and pattern);
// answers false on Cancel. Without one no file can be picked.
using DatabaseFileChooser = std::function<bool(int titleId, const std::string& filterName,
                                               const std::string& pattern, std::string& path)>;
void setDatabaseFileChooser(DatabaseFileChooser chooser);

// One expected column of the badge table and what the column check found.
struct ColumnCheck {
  std::string name;
  int16_t sqlType = 0;  // expected; replaced by the actual type
  int32_t minLength = 0;
  bool inSecondTable = false;
  // Results.
  int status = 0;  // p > 0 found at position p; 0 missing; -1 wrong type; -3 too short; -4 catalog unreadable
  int32_t precision = 0;
  int16_t scale = 0;
  int32_t length = 0;
  int16_t nullable = 0;
};

// A column of a table to create: name and type text.
struct ColumnDescription {
  std::string name;
  std::string typeText;
};

// SQL type families, recognised by their first choice.
enum SqlTypeFamily : int16_t {
  kFamilyNumeric = SQL_DOUBLE,
  kFamilyText = SQL_VARCHAR,
  kFamilyDate = SQL_DATE,
  kFamilyTime = SQL_TIME,
  kFamilyTimestamp = SQL_TIMESTAMP,
};
// The family's types, first choice first; empty for an unknown family.
const std::vector<int16_t>& typeFamilyList(int16_t family);
bool isTextType(int16_t sqlType);

// Error modes.
constexpr int16_t kErrorsSilent = 0;
constexpr int16_t kErrorsReported = 2;

class dbConnection {
 public:
  dbConnection();
  ~dbConnection();
  dbConnection(const dbConnection&) = delete;
  dbConnection& operator=(const dbConnection&) = delete;

  // ---- connection
  int connect(const SQLDataSourceName& source, int16_t mode);
  void disconnect();
  bool isConnected() const { return connection_ != nullptr; }
  int16_t setErrorMode(int16_t mode);
  int16_t errorMode() const { return errorMode_; }
  // The error report of every statement of the connection: shows the
  // driver's text; a memory failure (HY001, S1001 in ODBC 2) asks the
  // program to end.
  void reportError(const OdbcDiagnostic& diagnostic);
  bool quitRequested() const { return quitRequested_; }
  OdbcNotifications notifications;
  const SQLDataSourceName& dataSource() const { return source_; }
  // The connection text for a source: values that need it go in braces.
  static std::string connectionText(const SQLDataSourceName& source);

  // ---- browse cursor and records
  int openBrowseCursor(const SQLDataSourceName& source, ColumnBinding* columns, int count,
                       void* record);
  void closeBrowseCursor() { disconnect(); }
  // A connection that ended under the program (a server restarted) is made
  // again, the browse cursor with it, so that the next selection works
  // without reopening the database. False when it is lost and cannot be
  // made again; then everything stays as it was.
  bool restoreLostConnection();
  // `where` null keeps the kept WHERE text; a given one replaces it. A
  // selection that fails keeps the one before: its cursor, its position
  // and the kept WHERE text.
  int select(const std::string& table, const std::string& columns, const std::string& orderBy,
             const std::string* where);
  int64_t countRecords(const std::string& table, const std::string& keyColumn,
                       const std::string* where);
  // The key column is the last of `names`; with a BIGINT key it is written
  // into the text (its value read at the last parameter's offset) instead of
  // being bound.
  int insert(const std::string& table, ParamBinding* params, const std::vector<std::string>& names,
             int count, void* record, bool bigIntKey);
  // With `unchangedSinceRead` the row changes only while it still holds
  // the values the last re-read of it found (NULL equal to NULL), so that
  // what another workstation saved since is never overwritten unseen;
  // rowsChanged() is then 0.
  int update(const std::string& table, ParamBinding* params, const std::vector<std::string>& names,
             int count, void* record, bool bigIntKey, bool unchangedSinceRead = false);
  // Rows the last insert, update or delete changed; -1 when it failed or
  // the driver cannot tell. An update or delete by key that changed none
  // met a row another workstation had deleted or changed.
  int64_t rowsChanged() const { return rowsChanged_; }
  // Runs one statement without parameters (an INSERT ... SELECT that moves
  // a whole table inside the server); rowsChanged() then counts its rows.
  int execute(const std::string& sql);
  // With `paramCount` 0 the key is a BIGINT read at `key->offset`.
  int deleteByKey(const std::string& table, ParamBinding* key, int paramCount, void* record,
                  const std::string& keyColumn);

  // ---- batches of record statements
  // Until endBatch the statements run in one transaction, and a statement
  // text is prepared once however often it runs; one that fails leaves the
  // others of the batch standing.
  bool beginBatch();
  // Commits the batch and goes back to committing every statement; false
  // when the commit failed (the batch's statements are then lost).
  bool endBatch();

  // Reads the browse cursor's current row again by its key into the same
  // bound record, so that it shows what is stored now, not what the
  // cursor read earlier: `condition` names the row (its key bound as the
  // `paramCount` parameters at `key`, or written into the text). 1 when the
  // row is there, 0 when no row meets the condition any more (another
  // workstation deleted it), -1 when the statement failed.
  int rereadRow(const std::string& table, const std::string& columns, const std::string& condition,
                ParamBinding* key, int paramCount, void* record);

  // Set by an owner that reads every row it fetches again by its key
  // (rereadRow): a selection read to its end (SQLite) then holds the keys
  // alone. Otherwise it holds whole rows.
  void setRowsReadByKey(bool on) { rowsReadByKey_ = on; }
  // Whether the selection's cursor holds only the keys of its rows.
  bool selectionHoldsKeysOnly() const { return keysOnly_; }
  int fetchFirst();
  int fetchLast();
  int fetchNext();
  int fetchPrevious();
  int fetchAbsolute(int64_t row);
  int rowDeleted() const;
  // Whether the last fetch failed on a driver error rather than finding the
  // rows at their end.
  bool fetchFailed() const;

  // ---- driver information
  int16_t infoShort(uint16_t code);
  int32_t infoLong(uint16_t code);
  std::string dbmsName();
  // Limits 99, 101, 104, 108 with the documented caps for answers of 0.
  int64_t driverLimit(uint16_t code);

  // ---- identifiers
  // Every table and column name goes between double quotes (an inner one
  // doubled), on every driver: a name is then never taken for a reserved
  // word, and keeps its case where unquoted names would fold.
  static std::string quoteIdentifier(const std::string& name);
  // The most bytes a name may take on the source's driver, 0 when no limit
  // is known. A longer name is cut by some servers, which then cannot find
  // their own table.
  int64_t identifierLimit(const SQLDataSourceName& source);
  // The limit that `name` exceeds as a table name (which also names its
  // index, "_idx" added) or a column name; 0 when it fits.
  int64_t exceededIdentifierLimit(const SQLDataSourceName& source, const std::string& name,
                                  bool tableName);
  // Kept with the descriptor; names are quoted whatever it says.
  bool quoteAll() const { return quoteAll_; }
  void setQuoteAll(bool on) { quoteAll_ = on; }

  const std::string& whereText() const { return whereText_; }
  const std::string& lastSql() const { return sql_; }
  const std::string& lastCatalogError() const { return lastCatalogError_; }
  const std::string& secondTable() const { return secondTable_; }
  void setSecondTable(const std::string& table) { secondTable_ = table; }

  // ---- catalogs
  int checkColumns(const SQLDataSourceName& source, ColumnCheck* checks, const std::string& table,
                   int count, bool& mismatch, int& columnsFound);
  int findTable(const std::string& table, const SQLDataSourceName& source,
                std::string* catalogName);
  // 1 only when the table catalog request failed.
  int listTables(std::vector<std::string>& names, const SQLDataSourceName& source);
  int createTableWithIndex(const std::string& table, const SQLDataSourceName& source,
                           const ColumnDescription* columns, int count);
  // Drops the table, then its index (gone with the table on most drivers,
  // which is no failure): 1 when the table is gone, 0 when the drop failed.
  int dropTable(const std::string& table, const SQLDataSourceName& source);

  // ---- one transaction that keeps other writers out of a table
  // The statements of the connection run in one transaction from here until
  // endProtectedWrite, and no other connection writes to `table` meanwhile
  // (a table lock on PostgreSQL, the database's write lock on SQLite). 1 on
  // success; 0 and nothing held on failure.
  int beginProtectedWrite(const std::string& table, const std::string& keyColumn);
  // Commits (`commit`) or rolls back, and returns to one transaction per
  // statement. 1 when the commit or rollback succeeded.
  int endProtectedWrite(bool commit);
  bool inProtectedWrite() const { return protectedWrite_; }

  // ---- types
  // The type text of a family for CREATE TABLE; answers the type found, 0
  // when none.
  int16_t typeText(const SQLDataSourceName& source, int16_t family, std::string& text, int size,
                   int16_t preferred);
  int16_t findType(const int16_t* list, int count, TypeRow& row, int16_t preferred);
  // Column size of the type the family's list finds; 0 when none.
  int32_t typeSize(int16_t family, int16_t preferred);

  // ---- data sources
  static bool firstDataSource(std::string& name);
  static bool nextDataSource(std::string& name);
  // Adds an ODBC.INI source of `driver` whose database file is `databasePath`.
  static int addDataSource(const std::string& name, const std::string& driver,
                           const std::string& databasePath);
  int driverOfSource(const SQLDataSourceName& source, std::string& driver);
  // Where the source keeps its data, to tell when it has been pointed
  // elsewhere: the absolute database file of a file driver, "server:port/
  // database" of a database server; empty when the source names none.
  static std::string dataSourceTarget(const SQLDataSourceName& source);
  // The source's database file or folder, split into `place`; the current
  // folder and 0 when the source names none.
  int dataSourceFolder(const SQLDataSourceName& source, Filename& place);
  // A source whose FIL key names Access needs its database file (see
  // attachAccessFile); every source must be writable and scroll both ways.
  int isSuitableAccessSource(const SQLDataSourceName& source);
  // 1 when the source's database file exists, or once the user picked one
  // (a new file is made by the driver on the first connection).
  int attachAccessFile(const SQLDataSourceName& source);
  int removeDataSource(const SQLDataSourceName& source, const std::string& driver);
  int repairDataSource(SQLDataSourceName& source, const std::string& databasePath,
                       const std::string& driver, const std::string& defaultDir);

 private:
  struct DriverAnswers;
  const DriverAnswers& driverAnswers();
  bool setScrollOptions(odbcCURSOR& cursor);
  std::unique_ptr<odbcCONNECT> newConnection(const SQLDataSourceName& source, int16_t mode);
  std::unique_ptr<odbcCURSOR> newBrowseCursor(int boundColumns);
  std::string keyColumnText() const;
  bool runFolded(odbcCURSOR& cursor, std::string& sql, bool browse, bool keepWhere);
  int runStatement(const std::string& sql, ParamBinding* params, int bound, void* record,
                   std::vector<ParamBinding>* readParams = nullptr);
  void keepReadValues(const void* record);
  bool readValuesAreOf(const void* record) const;
  void keepWrittenValues(const ParamBinding* params, int count, const void* record);
  int readColumnAt(int32_t offset) const;
  int readRowByKey(const std::string& table, const std::string& columns, const std::string& condition,
                   ParamBinding* key, int paramCount, void* record);
  struct RowReread;
  void dropRowReread();
  std::string joinClause();
  static std::string bigIntKeyText(const ParamBinding& key, const void* record);
  int judgeColumns(const CatalogList<ColumnRow>& list, ColumnCheck* checks, int count,
                   bool secondTable);

  std::unique_ptr<odbcCONNECT> connection_;
  bool inBatch_ = false;
  std::string batchSql_;
  std::unique_ptr<odbcSTMT> batchStatement_;
  std::unique_ptr<odbcCURSOR> browse_;
  std::unique_ptr<RowReread> reread_;
  // The browse cursor's columns, bound again by the statement that re-reads a row.
  ColumnBinding* browseColumns_ = nullptr;
  int browseColumnCount_ = 0;
  void* browseRecord_ = nullptr;
  bool rereadFailed_ = false;
  int64_t rowsChanged_ = -1;
  bool keysOnly_ = false;
  bool rowsReadByKey_ = false;
  // The bound columns as the last re-read found them, at their record
  // offsets, and their indicators; empty before the first.
  std::vector<char> readValues_;
  std::vector<SQLLEN> readIndicators_;
  std::unique_ptr<DriverAnswers> answers_;
  std::string lastCatalogError_;
  std::string whereText_;
  std::string sql_;
  std::string secondTable_;
  SQLDataSourceName source_;
  int16_t errorMode_ = kErrorsReported;
  bool quoteAll_ = false;
  bool upperInsteadOfUcase_ = false;
  bool quitRequested_ = false;
  bool protectedWrite_ = false;
  // Ends the statement's transaction, unless one protected write holds it.
  void commitStatement();
  // SQLite only: whether a transaction may write pages out before its commit.
  void setCacheSpill(bool on);
};
