// The writes of dbConnection to the row of the record read last, and the
// keys of new records: a record is written only as the row it was read
// from, and a key is never given twice.
#include "database/dbConnection.h"

#include "database/dbRecord.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Where the last key each table gave is kept, beside the tables.
constexpr const char* kKeyStore = "QM_lastKeys";
constexpr const char* kKeyStoreTable = "QM_table";
constexpr const char* kKeyStoreLast = "QM_lastKey";
constexpr const char* kOwnSavepoint = "QM_ownTransaction";
// A second workstation may make the table's row in the same moment.
constexpr int kKeyAttempts = 3;

std::size_t boundBytes(const ColumnBinding& column) {
  return column.cType == kCText ? static_cast<std::size_t>(std::max<int32_t>(column.bufferLength, 0)) : 8;
}

// A row as the database gave it back through the record's bindings: per
// column its indicator and the bytes the value takes. Equal forms, equal
// rows, whatever the driver made of the stored value.
std::string rowForm(const ColumnBinding* columns, int count, const char* values, const SQLLEN* indicators) {
  std::string form;
  for (int i = 0; i < count; ++i) {
    const ColumnBinding& c = columns[i];
    const SQLLEN indicator = indicators[i];
    form.append(reinterpret_cast<const char*>(&indicator), sizeof indicator);
    if (indicator == SQL_NULL_DATA) continue;
    const char* value = values + c.offset;
    const std::size_t length = c.cType == kCText ? strnlen(value, boundBytes(c)) : 8;
    form.append(value, length);
    form += '\0';
  }
  return form;
}

}  // namespace

int dbConnection::readRowForWrite(const RecordRow& row, std::vector<ColumnBinding>& columns,
                                  std::vector<char>& values) {
  columns.assign(browseColumns_, browseColumns_ + browseColumnCount_);
  std::size_t end = 0;
  for (const ColumnBinding& c : columns) end = std::max(end, static_cast<std::size_t>(c.offset) + boundBytes(c));
  values.assign(end, 0);
  auto cursor = connection_->newCursor();
  if (!cursor) return -1;
  cursor->setErrorMode(errorMode_);
  if (!cursor->bindColumns(columns.data(), browseColumnCount_, values.data())) return -1;
  if (row.paramCount > 0 && !cursor->bindParameters(row.key, row.paramCount, row.record)) return -1;
  // PostgreSQL holds the row from here to the commit; SQLite's write lock,
  // taken before, holds the whole database.
  const bool postgres = connection_->dialect().kind() == OdbcDialect::kPostgres;
  const std::string sql = "SELECT " + row.columns + " FROM " + quoteIdentifier(row.table) + joinClause() + " WHERE " +
                          row.condition + (postgres ? " FOR UPDATE" : "");
  if (!cursor->executeDirect(sql)) return -1;
  const bool found = cursor->fetch();
  const bool gone = !found && cursor->foundNoRow();
  cursor->close();
  return found ? 1 : gone ? 0 : -1;
}

// The PostgreSQL driver closes the open selection when it rolls a
// transaction back: there the transaction goes back to its first savepoint
// and commits instead, which undoes as much and keeps the selection. After
// a server error the driver has rolled back itself: the selection is lost.
bool dbConnection::beginOwnTransaction() {
  if (!connection_->setAutoCommit(false)) return false;
  rowWrite_ = true;
  if (connection_->dialect().kind() == OdbcDialect::kPostgres &&
      !execute("SAVEPOINT " + quoteIdentifier(kOwnSavepoint))) {
    rowWrite_ = false;
    connection_->rollback();
    connection_->setAutoCommit(true);
    return false;
  }
  return true;
}

void dbConnection::endOwnTransaction(bool commit, bool& committed) {
  const bool postgres = connection_->dialect().kind() == OdbcDialect::kPostgres;
  const int64_t changed = rowsChanged_;
  bool undone = false;
  if (!commit && postgres) {
    const int16_t mode = setErrorMode(kErrorsSilent);
    undone = execute("ROLLBACK TO SAVEPOINT " + quoteIdentifier(kOwnSavepoint)) != 0;
    setErrorMode(mode);
  }
  rowsChanged_ = changed;
  rowWrite_ = false;
  if (!commit && postgres && !undone && browse_) selectionLost_ = true;
  const bool ended = commit || undone ? connection_->commit() : connection_->rollback();
  // A failed commit leaves the transaction open: it is undone.
  if (!ended && (commit || undone)) connection_->rollback();
  committed = commit && ended;
  connection_->setAutoCommit(true);
}

// A connection lost inside the write ends its transaction: the write runs
// again whole on a new connection, where a row that already holds what it
// writes shows that the first try reached the database before the loss.
dbConnection::RowWrite dbConnection::writeRow(const RecordRow& row, bool unchangedSinceRead,
                                              const std::vector<int32_t>& writtenOffsets,
                                              const std::function<int()>& write) {
  if (protectedWrite_ || inBatch_ || rowWrite_) return writeRowOnce(row, unchangedSinceRead, writtenOffsets, write, false);
  if (lost_ && !reopenAfterLoss()) return RowWrite::kFailed;
  ++recovering_;
  RowWrite result = writeRowOnce(row, unchangedSinceRead, writtenOffsets, write, false);
  if (result == RowWrite::kFailed && lost_ && reopenAfterLoss())
    result = writeRowOnce(row, unchangedSinceRead, writtenOffsets, write, true);
  --recovering_;
  if (result == RowWrite::kFailed && lost_) tellUnreachable();
  return result;
}

bool dbConnection::rowHoldsWrite(const std::vector<ColumnBinding>& columns, const std::vector<char>& values,
                                 const std::vector<int32_t>& writtenOffsets, const void* record) const {
  const char* written = static_cast<const char*>(record);
  for (int i = 0; i < browseColumnCount_; ++i) {
    const ColumnBinding& c = columns[static_cast<std::size_t>(i)];
    const bool isWritten = std::find(writtenOffsets.begin(), writtenOffsets.end(), c.offset) != writtenOffsets.end();
    if (!isWritten) {
      if (rowForm(&c, 1, values.data(), &c.indicator) !=
          rowForm(&browseColumns_[i], 1, readValues_.data(), &readIndicators_[static_cast<std::size_t>(i)]))
        return false;
      continue;
    }
    if (c.indicator == SQL_NULL_DATA) {
      // The record writes NULL for a field with no data and for an empty date.
      const char* slot = written + c.offset;
      if (slot[0] != '\0' && std::strcmp(slot, dbRecord::kNoData) != 0) return false;
      continue;
    }
    const std::size_t size = boundBytes(c);
    if (c.cType != kCText) {
      if (std::memcmp(values.data() + c.offset, written + c.offset, size) != 0) return false;
      continue;
    }
    // Stored texts may come back padded with blanks.
    std::string_view stored(values.data() + c.offset, strnlen(values.data() + c.offset, size));
    std::string_view mine(written + c.offset, strnlen(written + c.offset, size));
    while (!stored.empty() && stored.back() == ' ') stored.remove_suffix(1);
    while (!mine.empty() && mine.back() == ' ') mine.remove_suffix(1);
    if (stored != mine) return false;
  }
  return true;
}

void dbConnection::keepStoredValues(const std::vector<ColumnBinding>& columns, const std::vector<char>& values,
                                    const std::vector<int32_t>& writtenOffsets) {
  for (const int32_t offset : writtenOffsets) {
    const int column = readColumnAt(offset);
    if (column < 0) continue;
    const ColumnBinding& c = columns[static_cast<std::size_t>(column)];
    std::memcpy(readValues_.data() + c.offset, values.data() + c.offset, boundBytes(c));
    readIndicators_[static_cast<std::size_t>(column)] = c.indicator;
  }
}

dbConnection::RowWrite dbConnection::writeRowOnce(const RecordRow& row, bool unchangedSinceRead,
                                                  const std::vector<int32_t>& writtenOffsets,
                                                  const std::function<int()>& write, bool afterLoss) {
  rowsChanged_ = -1;
  if (!connection_ || !browseColumns_) return RowWrite::kFailed;
  // Inside a transaction of its own caller the write joins that one.
  const bool enclosed = protectedWrite_ || inBatch_ || rowWrite_;
  if (!enclosed && !beginOwnTransaction()) return RowWrite::kFailed;
  const auto finish = [&](bool commit) {
    bool committed = true;
    if (!enclosed) endOwnTransaction(commit, committed);
    return committed;
  };
  const bool postgres = connection_->dialect().kind() == OdbcDialect::kPostgres;
  if (!postgres && !execute(connection_->dialect().writeLockText(quoteIdentifier(row.table),
                                                                 quoteIdentifier(browseColumns_[0].name)))) {
    finish(false);
    return RowWrite::kFailed;
  }
  std::vector<ColumnBinding> columns;
  std::vector<char> values;
  const int found = readRowForWrite(row, columns, values);
  const auto indicatorsOf = [](const std::vector<ColumnBinding>& read) {
    std::vector<SQLLEN> indicators;
    for (const ColumnBinding& c : read) indicators.push_back(c.indicator);
    return indicators;
  };
  RowWrite refused = RowWrite::kWritten;
  if (found < 0) {
    refused = RowWrite::kFailed;
  } else if (found == 0) {
    refused = RowWrite::kGone;
  } else if (unchangedSinceRead && readValuesAreOf(row.record)) {
    // A record never read by key here is written as it is.
    const std::vector<SQLLEN> now = indicatorsOf(columns);
    if (rowForm(columns.data(), browseColumnCount_, values.data(), now.data()) !=
        rowForm(browseColumns_, browseColumnCount_, readValues_.data(), readIndicators_.data()))
      refused = RowWrite::kChangedElsewhere;
  }
  if (refused == RowWrite::kChangedElsewhere && afterLoss && !writtenOffsets.empty() &&
      rowHoldsWrite(columns, values, writtenOffsets, row.record)) {
    keepStoredValues(columns, values, writtenOffsets);
    if (!finish(true)) return RowWrite::kFailed;
    rowsChanged_ = 1;
    return RowWrite::kWritten;
  }
  if (refused != RowWrite::kWritten) {
    finish(false);
    rowsChanged_ = refused == RowWrite::kFailed ? -1 : 0;
    return refused;
  }
  const int wrote = write();
  if (wrote != 1) {
    finish(false);
    rowsChanged_ = wrote < 0 ? 0 : -1;
    return wrote < 0 ? RowWrite::kGone : RowWrite::kFailed;
  }
  const int64_t changed = rowsChanged_;
  // What the database made of the values written is what the next
  // comparison expects of these columns; the others keep what was read.
  if (changed != 0 && !writtenOffsets.empty() && readValuesAreOf(row.record)) {
    if (readRowForWrite(row, columns, values) != 1) {
      finish(false);
      return RowWrite::kFailed;
    }
    keepStoredValues(columns, values, writtenOffsets);
  }
  if (!finish(changed != 0)) return RowWrite::kFailed;
  rowsChanged_ = changed;
  return changed == 0 ? RowWrite::kGone : RowWrite::kWritten;
}

uint64_t dbConnection::readVersion(const void* record) const {
  if (!readValuesAreOf(record)) return 0;
  const uint64_t version = std::hash<std::string>{}(
      rowForm(browseColumns_, browseColumnCount_, readValues_.data(), readIndicators_.data()));
  return version ? version : 1;
}

std::optional<int64_t> dbConnection::readKeyNumber(const std::string& sql, ParamBinding* param, void* record) {
  auto cursor = connection_->newCursor();
  if (!cursor) return std::nullopt;
  cursor->setErrorMode(errorMode_);
  if (param && !cursor->bindParameters(param, 1, record)) return std::nullopt;
  if (!cursor->executeDirect(sql) || !cursor->fetch()) return std::nullopt;
  return cursor->getInt64(1);
}

int64_t dbConnection::takeNextKey(const std::string& table, const std::string& keyColumn, int64_t floor) {
  if (!connection_ || connection_->dialect().kind() == OdbcDialect::kOther) return -1;
  if (protectedWrite_ || inBatch_ || rowWrite_) return -1;
  // The transaction below cannot open a lost connection again itself.
  if (!restoreLostConnection()) return kKeyNotTaken;
  const std::string store = quoteIdentifier(kKeyStore);
  const std::string named = " WHERE " + quoteIdentifier(kKeyStoreTable) + " = ?";
  const std::string last = quoteIdentifier(kKeyStoreLast);
  if (!keyStoreMade_) {
    // Made by whichever workstation comes first; one making it in the same
    // moment fails here, and the table is there all the same.
    const int16_t mode = setErrorMode(kErrorsSilent);
    execute("CREATE TABLE IF NOT EXISTS " + store + " (" + quoteIdentifier(kKeyStoreTable) +
            " VARCHAR(255) NOT NULL PRIMARY KEY, " + last + " BIGINT NOT NULL)");
    setErrorMode(mode);
    keyStoreMade_ = true;
  }
  std::vector<char> name(table.begin(), table.end());
  name.push_back('\0');
  ParamBinding tableName;
  tableName.number = 1;
  tableName.cType = kCText;
  tableName.sqlType = SQL_VARCHAR;
  tableName.columnSize = 255;
  for (int attempt = 0; attempt < kKeyAttempts; ++attempt) {
    if (!beginOwnTransaction()) return kKeyNotTaken;
    // Holds the table's row (SQLite: the database) until the commit, so
    // that workstations take their keys one after another.
    sql_ = "UPDATE " + store + " SET " + last + " = " + last + named;
    bool ran = runStatement(sql_, &tableName, 1, name.data()) != 0;
    bool madeElsewhere = false;
    if (ran && rowsChanged_ == 0) {
      const int16_t mode = setErrorMode(kErrorsSilent);
      sql_ = "INSERT INTO " + store + " (" + quoteIdentifier(kKeyStoreTable) + ", " + last + ") VALUES (?, 0)";
      madeElsewhere = runStatement(sql_, &tableName, 1, name.data()) == 0;
      setErrorMode(mode);
    }
    int64_t next = -1;
    if (ran && !madeElsewhere) {
      // A database made before keys were kept, or rows another program
      // added: the table's own keys count too.
      const auto given = readKeyNumber("SELECT " + last + " FROM " + store + named, &tableName, name.data());
      const auto highest = readKeyNumber("SELECT COALESCE(MAX(" + quoteIdentifier(keyColumn) + "), 0) FROM " +
                                             quoteIdentifier(table),
                                         nullptr, nullptr);
      ran = given && highest;
      if (ran) {
        next = std::max({*given + 1, *highest + 1, floor});
        sql_ = "UPDATE " + store + " SET " + last + " = " + std::to_string(next) + named;
        ran = runStatement(sql_, &tableName, 1, name.data()) != 0;
      }
    }
    bool committed = false;
    endOwnTransaction(ran && !madeElsewhere, committed);
    if (madeElsewhere) continue;
    return ran && committed ? next : kKeyNotTaken;
  }
  return kKeyNotTaken;
}
