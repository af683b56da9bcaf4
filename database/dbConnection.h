// The ODBC connection of the open badge database: one scrollable browse
// cursor bound to the record buffer, the kept WHERE text, the error-report
// mode and the quote-all flag. It builds and runs every SQL statement of the
// badge database, reads the driver's catalogs and manages data sources.
// Return values: 1 success, 0 failure, counts -1 on failure; connect alone
// answers 0 for success and 1 for failure.
#pragma once

#include "database/SQLDataSourceName.h"
#include "foundation/Filename.h"
#include "foundation/MessageDialog.h"
#include "platform/odbc/Odbc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a connection tells its owner about ODBC failures; the owner of the
// open database connects these.
struct OdbcNotifications {
  // Shows a failure: the driver's text first, then string `textId`. Unset,
  // nothing is shown; the program's wiring shows its box.
  std::function<void(const std::string& driverText, int textId, int helpId, MessageStyle style)> message;
  // Asks the program to end once the current work is done. Unset, the end is
  // posted to the event loop; either way the work under way goes on.
  std::function<void()> quit;
};
// Whether a data source's database file is in place; a missing one is for
// the user to name, in a file dialog of this title string, filter name and
// pattern.
struct DatabaseFileNeed {
  enum State { kNoFile, kPresent, kMissing };
  State state = kNoFile;  // kNoFile: the driver is unknown or keeps no database file
  int titleId = 0;
  std::string filterName;
  std::string pattern;
};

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
  // made again (the user is told the server cannot be reached).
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
  // With `skipTakenKey` a key another row holds already stores nothing and
  // fails nothing: rowsChanged() is then 0 (where the driver can say so).
  int insert(const std::string& table, ParamBinding* params, const std::vector<std::string>& names,
             int count, void* record, bool bigIntKey, bool skipTakenKey = false);
  int update(const std::string& table, ParamBinding* params, const std::vector<std::string>& names,
             int count, void* record, bool bigIntKey);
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

  // ---- writes to the row of the record read last
  // What a write to a record's row found.
  enum class RowWrite { kWritten, kChangedElsewhere, kGone, kFailed };
  // The row of a record, named as rereadRow names it.
  struct RecordRow {
    std::string table, columns, condition;
    ParamBinding* key = nullptr;
    int paramCount = 0;
    void* record = nullptr;
  };
  // Runs `write` (the record's statements: 1 written, 0 failed, -1 when
  // they met no row) in one transaction that holds
  // the row from a first read to the commit, so no other workstation
  // writes it in between. With `unchangedSinceRead` nothing is written
  // unless that read gives back what the last re-read of the record gave
  // (the database's own forms compared, not the values written). After the
  // write the row is read again: the columns at `writtenOffsets` keep what
  // the database now holds, for the next comparison. kGone and
  // kChangedElsewhere leave rowsChanged() 0.
  RowWrite writeRow(const RecordRow& row, bool unchangedSinceRead, const std::vector<int32_t>& writtenOffsets,
                    const std::function<int()>& write);
  // Whether a failed writeRow or takeNextKey closed the selection's cursor
  // (the PostgreSQL driver does on a server error in a transaction): the
  // selection must be run again. Asking clears it.
  bool takeSelectionLost() { return std::exchange(selectionLost_, false); }
  // A fingerprint of the row as the last re-read of `record` gave it back;
  // equal fingerprints, equal rows. 0 when the record was not read by key.
  uint64_t readVersion(const void* record) const;
  // The next key of `table`: above every key the table ever gave, from any
  // workstation and after any delete, and not below `floor`. The last key
  // given is kept in the database itself (one row per table, made on first
  // use from the keys the table holds). -1 when it cannot be kept here;
  // kKeyNotTaken when it is kept but could not be taken now.
  static constexpr int64_t kKeyNotTaken = -2;
  int64_t takeNextKey(const std::string& table, const std::string& keyColumn, int64_t floor);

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
  // Never over a table that exists: its CREATE TABLE fails. 1 once the
  // table and its unique index are made; a table whose index cannot be made
  // goes again, and the answer is 0 with lastCatalogError saying why (shown
  // too, unless the error mode is silent).
  int createTableWithIndex(const std::string& table, const SQLDataSourceName& source,
                           const ColumnDescription* columns, int count);
  // Drops the table, then its index (gone with the table on most drivers,
  // which is no failure): 1 when the table is gone, 0 when the drop failed.
  int dropTable(const std::string& table, const SQLDataSourceName& source);

  // ---- one transaction that keeps other writers out of a table
  // The statements of the connection run in one transaction from here until
  // endProtectedWrite, and no other connection writes to `table` meanwhile
  // (a table lock on PostgreSQL; on SQLite the database's exclusive lock,
  // which keeps readers out too). 1 on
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
  static int driverOfSource(const SQLDataSourceName& source, std::string& driver);
  // Where the source keeps its data, to tell when it has been pointed
  // elsewhere: the absolute database file of a file driver, "server:port/
  // database" of a database server; empty when the source names none.
  static std::string dataSourceTarget(const SQLDataSourceName& source);
  // The source's database file or folder, split into `place`; the current
  // folder and 0 when the source names none.
  int dataSourceFolder(const SQLDataSourceName& source, Filename& place);
  // A source whose FIL key names Access needs its database file in place;
  // every source must be writable and scroll both ways.
  int isSuitableAccessSource(const SQLDataSourceName& source);
  DatabaseFileNeed databaseFileNeed(const SQLDataSourceName& source);
  // Names the file the user picked as the source's database file: 1 when
  // the source then reaches it (a new file is made by the driver on the
  // first connection).
  int attachAccessFile(const SQLDataSourceName& source, const std::string& chosenPath);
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
  int runStatement(const std::string& sql, ParamBinding* params, int bound, void* record);
  void keepReadValues(const void* record);
  bool readValuesAreOf(const void* record) const;

  // ---- a connection lost under the program (a server restarted)
  // The driver said the connection is gone: the next statement opens a new
  // one first. Reads then simply run again; a write runs again only once
  // the database shows that it did not happen before the loss.
  static bool meansLostConnection(const OdbcDiagnostic& diagnostic, odbcCONNECT* connection);
  // A new connection in place of the lost one, with the selection run again
  // on it; false (after the plain message) while the server cannot be reached.
  bool reopenAfterLoss();
  void tellUnreachable();
  template <class Result, class Run>
  Result runAgainAfterLoss(Result failure, Run run);
  int selectOnce(const std::string& table, const std::string& columns, const std::string& orderBy,
                 const std::string* where);
  int64_t countRecordsOnce(const std::string& table, const std::string* where);
  int runStatementOnce(const std::string& sql, ParamBinding* params, int bound, void* record);
  // How the next write is seen to have happened: rows holding the written
  // values (insert, update) or no row of the key (delete).
  struct WriteCheck {
    std::string sql;
    std::vector<ParamBinding> params;
    bool doneWhenFound = true;
  };
  void expectWritten(const std::string& table, const std::vector<std::string>& names, int count,
                     const ParamBinding* params, bool bigIntKey, const void* record);
  void expectDeleted(const std::string& table, const std::string& keyColumn, const ParamBinding* key,
                     int paramCount, const void* record);
  // 1 when the write happened, 0 when not, -1 when that cannot be told.
  int writeHappened(const WriteCheck& check, void* record);
  enum class Move { kFirst, kLast, kNext, kPrevious, kAbsolute };
  int fetchBrowse(Move move, int64_t row);
  bool fetchOnce(Move move, int64_t row);
  bool lost_ = false;
  int recovering_ = 0;
  // Set once the user has been told; cleared when the event loop runs again,
  // so that one command shows it once.
  std::shared_ptr<bool> unreachableTold_ = std::make_shared<bool>(false);
  WriteCheck writeCheck_;
  // The selection's statement as it last ran, its cursor's position (-1 not
  // known) and whether a new cursor must be placed there by number.
  std::string browseSql_;
  int64_t browsePosition_ = 0;
  bool repositionBrowse_ = false;
  int readColumnAt(int32_t offset) const;
  int readRowForWrite(const RecordRow& row, std::vector<ColumnBinding>& columns, std::vector<char>& values);
  RowWrite writeRowOnce(const RecordRow& row, bool unchangedSinceRead, const std::vector<int32_t>& writtenOffsets,
                        const std::function<int()>& write, bool afterLoss);
  // Whether a row read for a write holds what the record writes, and what
  // was shown in every column it does not write.
  bool rowHoldsWrite(const std::vector<ColumnBinding>& columns, const std::vector<char>& values,
                     const std::vector<int32_t>& writtenOffsets, const void* record) const;
  // The written columns of the record's row expect what the database holds now.
  void keepStoredValues(const std::vector<ColumnBinding>& columns, const std::vector<char>& values,
                        const std::vector<int32_t>& writtenOffsets);
  bool beginOwnTransaction();
  void endOwnTransaction(bool commit, bool& committed);
  std::optional<int64_t> readKeyNumber(const std::string& sql, ParamBinding* param, void* record);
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
  // Inside writeRow or takeNextKey: statements wait for its commit.
  bool rowWrite_ = false;
  bool keyStoreMade_ = false;
  bool selectionLost_ = false;
  // Ends the statement's transaction, unless one protected write holds it.
  void commitStatement();
};
