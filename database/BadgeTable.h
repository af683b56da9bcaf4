// The badge table of the open database: the record buffer and its binding
// to the browse cursor of the database's connection, the selection with its counts, the
// current record and the record operations. Answers: 1 success, 0 failure;
// counts -1 on failure.
#pragma once

#include "database/BadgeDescriptor.h"
#include "database/dbConnection.h"
#include "database/dbRecord.h"

#include <functional>
#include <string>
#include <vector>

class PhotoFileIndex;
class PhotoStore;

// What the driver allows, learned when the table is opened.
struct DriverLimits {
  int32_t maxColumnNameLength = 0;
  int32_t maxRowSize = 0;
  int32_t maxLiteralLength = 0;
  int32_t maxOrderByColumns = 0;
  int32_t userFieldLimit = 0;
};

// The first column that kept connectTable from binding the table; the
// windows tell the user.
struct ColumnProblem {
  enum Reason {
    kNone,
    kMissing,            // `column` is not in the table
    kWrongType,          // `column` cannot hold `expectedType` (an SQL type)
    kTooShort,           // `column` holds fewer than `minLength` characters
    kCatalogUnreadable,  // the driver's catalog said `catalogError`
  };
  Reason reason = kNone;
  std::string column;
  int16_t expectedType = 0;
  int32_t minLength = 0;
  std::string catalogError;
};

class BadgeTable {
 public:
  // The table follows `descriptor`'s fields and location and runs its
  // statements on `connection`; a deleted record's photo files go through
  // `photos`.
  BadgeTable(BadgeDescriptor& descriptor, PhotoStore& photos, dbConnection& connection);
  BadgeTable(const BadgeTable&) = delete;
  BadgeTable& operator=(const BadgeTable&) = delete;

  // Checks the table's columns against the fields and binds the browse
  // cursor to the record buffer; 0 when it could not, and `why` names the
  // column that does not fit, where one does not.
  int connectTable(ColumnProblem* why = nullptr);
  void closeTable();
  // Creates the badge table: the four special columns, then the user fields.
  // A name longer than the driver keeps is refused first, with a message.
  bool createTable();
  bool namesFitTheDriver();
  // Whether the table holds exactly this program's fields and special
  // columns, so its structure may be rebuilt.
  bool canReviseFields() const;

  void clearRecord();
  void storeNullNumbers();
  void trimRecord();
  void setRowDeleted(int32_t flag);
  bool keyIsBigInteger() const;
  // The key of `buffer` (the current record when null) as a 64-bit integer.
  int64_t recordKey(const dbRecord* buffer = nullptr) const;
  // A key for a new record: not below the current time in seconds, and
  // never one the table gave before, from any workstation. False, with no
  // key made, when the database keeps the last key given but it cannot be
  // taken now: a key from the clock alone could be one given before to a
  // badge another workstation has since deleted.
  bool setKeyToTime();
  // Takes the other table's current record, field by field by name.
  void copyRecordFrom(const BadgeTable& other);
  // Bytes a row of the table needs (cached until the table is connected
  // again).
  int32_t computeRecordSize();

  // `where` null runs the kept selection again; an empty text selects all.
  int select(const std::string* where);
  int selectAll();
  int selectNone();
  int selectByKey(const dbRecord* buffer = nullptr);
  int reselect();
  std::string columnList();
  std::string orderByText();
  std::string joinCondition(const std::string& text);
  // How many records of the table meet `condition` (joined as the selection
  // joins it); -1 when the count failed.
  int64_t countRecordsWhere(const std::string& condition);
  std::string rewriteSpecialNames(const std::string& where);
  int32_t sortEntry(int32_t position) const;
  int firstRecord();
  int lastRecord();
  int nextRecord();
  int previousRecord();
  // The next record with the values the selection read, where its cursor
  // holds whole rows (read again by key only where it holds keys): for a
  // walk that acts on each record at once (Delete Selected).
  int nextRecordAsSelected();
  int gotoRecord(int64_t n);
  // After a fetch: the row read again by its key (where `readAgain`, or
  // where the cursor holds keys alone); false when that failed.
  bool afterFetch(bool readAgain = true);
  // Whether the last move failed to read a row, rather than ending at the
  // selection's end.
  bool fetchFailed() const { return connection_.fetchFailed(); }
  // Until endBatch the table's statements run in one transaction (where the
  // driver allows it): a failed commit undoes them all.
  bool beginBatch() { return connection_.beginBatch(); }
  bool endBatch() { return connection_.endBatch(); }
  // Deletes the current record as it was read, with its photo files, and
  // selects again near it. kGone (another workstation deleted it first)
  // selects again too; kChangedElsewhere leaves the record as it was read.
  dbConnection::RowWrite deleteRecord();
  // The current record read again as it is stored now (after another
  // workstation changed it), or the nearest one before it.
  void readCurrentAgain();
  // Deletes the current record's rows and photo files (found in `photos`
  // when given), without selecting again: 1 deleted, 0 failed, -1 when no
  // row had its key (another workstation deleted it).
  int deleteCurrentRows(PhotoFileIndex* photos);
  // Where a record changed since it was read: saves, deletes and a cleared
  // flag act only on the record as it was read (0 otherwise, rowsChanged()
  // 0); updatePhotoFile on a record deleted elsewhere removes the photo's
  // files: the caller says so.
  int updateRecord();
  int insertRecord(bool selectNew);
  // Selects again and moves to record `n`, or the nearest one before it.
  void reselectNear(int32_t n);
  // Whether a row with the current record's key is still stored.
  bool recordStillStored();
  int setChangedFlag(bool set);
  // Clears the Changed flag only while the record is stored as it was read
  // when its fingerprint was `version` (readVersion).
  int clearChangedFlagAsRead(uint64_t version);
  // The same for the record with `key`, read by its key without moving the
  // cursor; no record is current afterwards.
  int clearChangedFlagAsRead(int64_t key, uint64_t version);
  // The fingerprint of the current record as it was read; 0 when it was not
  // read by key.
  uint64_t readVersion() const;
  dbConnection::RowWrite updatePhotoFile();
  int setPhotoFile();
  // The import's inserts: silent about refused rows, and in one transaction
  // where the driver has them, until endImport; false when its commit failed
  // (every record of the run is then lost).
  void beginImport();
  bool endImport();

  const dbRecord& record() const { return record_; }
  // Changes to the current record, stored by the record statements: the
  // whole record from `values` (what a window filled in, or a copy kept
  // before a refused write), or one value of it. The buffer stays where the
  // cursor is bound.
  void setRecord(const dbRecord& values);
  void setFieldText(int32_t field, const zString& text) { record_.setFieldText(field, text); }
  void setFieldNumber(int32_t field, double value) { record_.setFieldNumber(field, value); }
  void setFieldNoData(int32_t field) { record_.setFieldNoData(field); }
  // In the key column's type.
  void setRecordKey(int64_t key);
  void setRecordPhoto(const zString& name) { record_.setPhoto(name); }
  void setRecordChanged(const zString& mark) { record_.setChanged(mark); }
  void setRecordTemplate(double design) { record_.setTemplateNumber(design); }
  const std::vector<ColumnBinding>& bindings() const { return bindings_; }
  int64_t tableCount() const { return tableCount_; }
  int64_t selectionCount() const { return selectionCount_; }
  int32_t currentRecord() const { return currentRecord_; }
  // The WHERE text of the last selection that found records.
  const std::string& lastWhere() const { return lastWhere_; }
  void setLastWhere(const std::string& where) { lastWhere_ = where; }
  // The catalog the table was found in.
  const zString& databaseName() const { return databaseName_; }
  void setDatabaseName(const zString& name) { databaseName_ = name; }
  // The width of the photo-file column.
  int32_t photoColumnWidth() const { return photoColumnWidth_; }
  void setPhotoColumnWidth(int32_t width) { photoColumnWidth_ = width; }
  const DriverLimits& limits() const { return limits_; }
  // What a new database's driver allows, learned by its creation.
  void setLimits(const DriverLimits& limits) { limits_ = limits; }
  // Columns the column check found in the table, and whether they differ
  // from the expected ones.
  int32_t columnsFound() const { return columnsFound_; }
  bool columnMismatch() const { return columnMismatch_; }
  void setColumnCheck(int32_t found, bool mismatch) {
    columnsFound_ = found;
    columnMismatch_ = mismatch;
  }
  // Drops the cached row size and the current record number.
  void resetState();
  // The main frame recomputes its command states after a move.
  void setCommandStatesChanged(std::function<void()> changed) { commandStatesChanged_ = std::move(changed); }

 private:
  int moveTo(int (dbConnection::*fetch)(), int64_t number, bool readAgain = true);
  int rereadCurrentRow();
  dbConnection::RecordRow currentRow(ParamBinding& key);
  dbConnection::RowWrite writeCurrentRow(bool unchangedSinceRead, const std::vector<int32_t>& written,
                                         const std::function<int()>& write);
  int deleteRows();
  dbConnection::RowWrite writeSpecialColumns(const std::vector<int>& specials, bool unchangedSinceRead);
  void notifyCommandStates();
  struct StatementColumns;
  void addFieldParams(StatementColumns& columns, bool forUpdate);
  void addSpecialParams(StatementColumns& columns);
  ParamBinding keyParam() const;
  int runSpecialUpdate(const std::vector<int>& specials);

  BadgeDescriptor& descriptor_;
  PhotoStore& photos_;
  dbConnection& connection_;
  dbRecord record_;
  std::vector<ColumnBinding> bindings_;
  int64_t tableCount_ = 0;
  int64_t selectionCount_ = 0;
  int32_t currentRecord_ = 0;
  std::string lastWhere_;
  zString databaseName_;
  int32_t photoColumnWidth_ = 12;
  int32_t recordSize_ = -1;
  DriverLimits limits_;
  int32_t columnsFound_ = 0;
  bool columnMismatch_ = false;
  std::function<void()> commandStatesChanged_;
  int16_t modeBeforeImport_ = 0;
  bool importBatch_ = false;
  // The key setKeyToTime made last; -1 before.
  int64_t madeKey_ = -1;
};
