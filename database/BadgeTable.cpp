// The badge table of the open database: the record buffer's binding,
// selection, moving through it, and the statements that change a record.
#include "database/BadgeTable.h"
#include "database/PhotoFileIndex.h"
#include "database/PhotoStore.h"
#include "platform/odbc/OdbcDialect.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// A new record whose key another workstation took in the same moment tries
// the next key; keys taken so often in a row mean something else is wrong.
constexpr int kInsertAttempts = 5;

// These numbers index the descriptor's special columns, the two tables below and the first
// bindings alike. Key and photo come first because a database with two special columns has only
// those.
constexpr int kKey = 0, kPhoto = 1, kTemplate = 2, kChanged = 3;
// Names of the special columns in their separate table.
const char* const kSeparateNames[] = {"QM_datakey", "QM_photoFile", "QM_template", "QM_changed"};
// Slots of the record buffer in the order of kKey to kChanged; this order, the one of
// kSeparateNames and the constants have to change together.
constexpr int32_t kSpecialOffsets[] = {dbRecord::kKeyOffset, dbRecord::kPhotoOffset,
                                       dbRecord::kTemplateOffset, dbRecord::kChangedOffset};

// Number fields keep a double in their slot of the record, with a separate mark for no data; kText
// fields keep a terminated text.
bool isNumberField(const FieldDefinition& f) { return f.type != FieldDefinition::kText; }

// Gives the type to ask the column check for. Logical and plain text fields both fall to
// SQL_VARCHAR; the type the column really has replaces this one after the check.
int16_t expectedType(const FieldDefinition& f) {
  if (isNumberField(f)) return SQL_DOUBLE;
  switch (f.kind) {
    case FieldDefinition::kDate: return SQL_DATE;
    case FieldDefinition::kTime: return SQL_TIME;
    case FieldDefinition::kTimestamp: return SQL_TIMESTAMP;
    default: return SQL_VARCHAR;
  }
}

// The column must come quoted already. Key 42 gives `"key" = 42`; the longest 64-bit number with
// its sign takes 20 characters, so the buffer never cuts it.
std::string keyCondition(const std::string& quotedColumn, int64_t key) {
  char text[64];
  std::snprintf(text, sizeof text, " = %" PRId64, key);
  return quotedColumn + text;
}

// Works in place on a terminated text and removes blanks only: "AB  " becomes "AB", and a text of
// nothing but blanks becomes empty.
void trimRight(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

}  // namespace

// ------------------------------------------------------------- binding

BadgeTable::BadgeTable(BadgeDescriptor& descriptor, PhotoStore& photos, dbConnection& connection)
    : descriptor_(descriptor), photos_(photos), connection_(connection) {}

// -1 makes computeRecordSize() add up the sizes again; 0 means that no record is current, since
// records count from 1.
void BadgeTable::resetState() {
  recordSize_ = -1;
  currentRecord_ = 0;
}

// Relies on what the last connectTable() found: with 6 fields and 4 special columns the check must
// have reported exactly 10 columns and no mismatch.
bool BadgeTable::canReviseFields() const {
  return columnsFound_ == descriptor_.fields().count() + descriptor_.specialColumnCount() && !columnMismatch_ &&
         descriptor_.location().separateSpecialColumns == 0;
}

// The eight bytes of the key slot hold a 64-bit integer or a double depending on this answer, so
// code that reads or writes the key has to ask here first. The type is the one connectTable() took
// from the column itself.
bool BadgeTable::keyIsBigInteger() const { return descriptor_.specialColumns()[kKey].sqlType == SQL_BIGINT; }

// Checks the columns, copies their real types and sizes into the descriptor, binds each to its
// slot of the record and opens the browse cursor. Checks and bindings share one order, special
// columns first and then the fields, so field i is always at position s + i. Returns 0 when a
// column does not fit; `why` then names the first such column.
int BadgeTable::connectTable(ColumnProblem* why) {
  const int32_t n = descriptor_.fields().count();
  const int s = descriptor_.specialColumnCount();
  const bool separate = descriptor_.location().separateSpecialColumns != 0;
  connection_.setSecondTable(separate ? std::string(descriptor_.location().separateTable) : std::string());
  std::vector<ColumnCheck> checks;
  // In the separate layout the key is still checked in the main table under its own name; the
  // others are looked for in the second table under their fixed names.
  auto special = [&](int i, int16_t type, int32_t minLength) {
    ColumnCheck c;
    c.name = separate && i != kKey ? kSeparateNames[i] : descriptor_.specialColumns()[static_cast<std::size_t>(i)].name;
    c.sqlType = type;
    c.minLength = minLength;
    c.inSecondTable = separate && i != kKey;
    checks.push_back(c);
  };
  special(kKey, SQL_DOUBLE, 0);
  // This width stands until the check succeeds; the binding loop below then puts the column's real
  // length in its place.
  descriptor_.specialColumns_[kPhoto].length = static_cast<int16_t>(photoColumnWidth_);
  special(kPhoto, SQL_VARCHAR, 12);
  // Databases with two special columns have no template and no changed flag, so the fields then
  // start at position 2 instead of 4.
  if (s == 4) {
    special(kTemplate, SQL_DOUBLE, 0);
    special(kChanged, SQL_VARCHAR, 1);
  }
  // The fields must follow the special columns here: the error report and the binding loop both
  // find field i by adding the special column count.
  for (const FieldDefinition& f : descriptor_.fields().fields) {
    ColumnCheck c;
    c.name = f.name;
    c.sqlType = expectedType(f);
    c.minLength = isNumberField(f) ? 0 : 1;
    checks.push_back(c);
  }
  columnMismatch_ = false;
  int found = 0;
  const int checked = connection_.checkColumns(descriptor_.location().dataSource, checks.data(), descriptor_.location().table,
                                              static_cast<int>(checks.size()), columnMismatch_, found);
  columnsFound_ = found;
  if (checked != 1) {
    connection_.closeBrowseCursor();
    // Only the first column that failed is reported. When no single column is marked as failed,
    // `why` stays as the caller passed it.
    const auto bad = std::find_if(checks.begin(), checks.end(), [](const ColumnCheck& c) { return c.status < 1; });
    if (why && bad != checks.end()) {
      *why = {};
      why->column = bad->name;
      switch (bad->status) {
        case 0: why->reason = ColumnProblem::kMissing; break;
        case -4:
          why->reason = ColumnProblem::kCatalogUnreadable;
          why->catalogError = connection_.lastCatalogError();
          break;
        case -3:
          why->reason = ColumnProblem::kTooShort;
          why->minLength = bad->minLength;
          break;
        default: {
          // The check replaced the expected type by the column's; the
          // problem names the one this field needs.
          const auto i = static_cast<std::size_t>(bad - checks.begin());
          // Positions below this count are special columns. With 4 of them, position 6 is field 2.
          const auto specials = static_cast<std::size_t>(s);
          why->reason = ColumnProblem::kWrongType;
          why->expectedType = i < specials ? (i == kPhoto || i == kChanged ? SQL_VARCHAR : SQL_DOUBLE)
                                           : expectedType(descriptor_.fields().fields[i - specials]);
        }
      }
    }
    return 0;
  }

  // Growing can move the buffer, so it has to happen before the cursor is given the address of the
  // record.
  record_.reserveFields(n);
  bindings_.assign(static_cast<std::size_t>(n + s), ColumnBinding{});
  for (int i = 0; i < s; ++i) {
    SpecialColumn& sc = descriptor_.specialColumns_[static_cast<std::size_t>(i)];
    const ColumnCheck& c = checks[static_cast<std::size_t>(i)];
    ColumnBinding& b = bindings_[static_cast<std::size_t>(i)];
    // ODBC counts result columns from 1. With 4 special columns the key is column 1 and the first
    // field is column 5, the same order in which columnList() names them.
    b.column = static_cast<int16_t>(i + 1);
    b.offset = kSpecialOffsets[i];
    sc.sqlType = c.sqlType;
    sc.precision = static_cast<int16_t>(c.precision);
    sc.scale = c.scale;
    // Photo and changed flag are texts; key and template are numbers and need no buffer length.
    if (i == kPhoto || i == kChanged) {
      b.cType = kCText;
      b.bufferLength = OdbcDialect::textBindingLength(c.sqlType, c.length);
      sc.length = static_cast<int16_t>(c.length);
    } else {
      // A BIGINT key is fetched as an integer because a double holds whole numbers exactly only up
      // to 2^53. The template number is fetched as a double whatever its column type.
      b.cType = i == kKey && c.sqlType == SQL_BIGINT ? kCBigInt : kCDouble;
    }
    // columnList() builds the select from this name, which in the separate layout is the fixed
    // name of the second table's column.
    std::snprintf(b.name, sizeof b.name, "%s", c.name.c_str());
  }
  for (int32_t i = 0; i < n; ++i) {
    // The definition in the descriptor is changed itself: the statements later take type,
    // precision, scale and length of their parameters from it.
    FieldDefinition& f = descriptor_.fields_.fields[static_cast<std::size_t>(i)];
    const ColumnCheck& c = checks[static_cast<std::size_t>(s + i)];
    ColumnBinding& b = bindings_[static_cast<std::size_t>(s + i)];
    b.column = static_cast<int16_t>(s + i + 1);
    b.offset = dbRecord::fieldOffset(i);
    f.nullable = c.nullable;
    f.sqlType = c.sqlType;
    f.precision = static_cast<int16_t>(c.precision);
    f.scale = c.scale;
    if (isNumberField(f)) {
      b.cType = kCDouble;
    } else {
      b.cType = kCText;
      // Drivers that answer a size of 0 for dates still get room for the
      // text; no binding runs past the record's slot.
      b.bufferLength = OdbcDialect::textBindingLength(c.sqlType, c.length);
      // A negative length would turn into a huge one when made unsigned, so it is stored as 0.
      f.length = static_cast<uint32_t>(std::max<int32_t>(c.length, 0));
    }
    std::snprintf(b.name, sizeof b.name, "%s", c.name.c_str());
  }
  limits_.maxColumnNameLength = connection_.infoShort(SQL_MAX_COLUMN_NAME_LEN);
  // The column types the sum is made of may just have changed.
  recordSize_ = -1;
  // The bindings are filled by now, so this empties the slots without growing the buffer.
  clearRecord();
  // Every move reads its row again by key (afterFetch).
  connection_.setRowsReadByKey(true);
  // From here until closeTable() fetched rows land directly in the record buffer, which must not
  // move in that time.
  return connection_.openBrowseCursor(descriptor_.location().dataSource, bindings_.data(), static_cast<int>(bindings_.size()),
                                     record_.data());
}

// The cursor was given the address of the bindings, so it closes before they go. Empty bindings
// also tell clearRecord() that the buffer may grow again.
void BadgeTable::closeTable() {
  connection_.closeBrowseCursor();
  bindings_.clear();
}

// Brings the record to the state of a new, empty badge. Number fields are marked as having no
// data, not set to 0, so that they are stored as NULL if nobody fills them. The key needs no type
// test here because zero has the same bits as an integer and as a double.
void BadgeTable::clearRecord() {
  record_.setKeyInteger(0);
  record_.clearSlot(dbRecord::kPhotoOffset);
  record_.setTemplateNumber(0);
  record_.clearSlot(dbRecord::kChangedOffset);
  record_.setRowDeleted(0);
  // A grown buffer moves: only while no cursor is bound to it.
  if (bindings_.empty()) record_.reserveFields(descriptor_.fields().count());
  // While a cursor is bound the buffer may have room for fewer fields than the descriptor defines;
  // the fields beyond its capacity are left alone.
  const int32_t count = std::min(descriptor_.fields().count(), record_.fieldCapacity());
  for (int32_t i = 0; i < count; ++i) {
    if (isNumberField(descriptor_.fields().fields[static_cast<std::size_t>(i)]))
      record_.setFieldNoData(i);
    else
      record_.setFieldText(i, {});
  }
  // The descriptor keeps its own copy of the template number, which would otherwise still be that
  // of the record before.
  descriptor_.setCurrentTemplateNumber(0);
}

// A driver leaves the buffer untouched for a NULL and reports it only in the indicator of the
// binding. This turns the indicator into the mark in the record, so that an empty number stays
// apart from a stored 0.
void BadgeTable::storeNullNumbers() {
  const std::size_t s = static_cast<std::size_t>(descriptor_.specialColumnCount());
  for (int32_t i = 0; i < descriptor_.fields().count(); ++i) {
    const std::size_t b = s + static_cast<std::size_t>(i);
    // Fields the descriptor gained after the binding have no indicator; the range test skips them.
    if (b < bindings_.size() && isNumberField(descriptor_.fields().fields[static_cast<std::size_t>(i)]) &&
        bindings_[b].indicator == SQL_NULL_DATA)
      record_.setFieldNoData(i);
  }
}

// Columns of fixed width deliver their texts filled up with blanks. Without the trim a blank date
// would not count as empty in addFieldParams(), and a photo name would carry the blanks along to
// the photo store.
void BadgeTable::trimRecord() {
  trimRight(record_.data() + dbRecord::kPhotoOffset);
  for (int32_t i = 0; i < descriptor_.fields().count(); ++i)
    if (!isNumberField(descriptor_.fields().fields[static_cast<std::size_t>(i)]))
      trimRight(record_.data() + dbRecord::fieldOffset(i));
}

// clearRecord() sets the mark to 0 itself, so the mark has to be set after it.
void BadgeTable::setRowDeleted(int32_t flag) {
  if (flag) clearRecord();
  record_.setRowDeleted(flag);
}

// Reads the key from `buffer`, or from the own record when it is null. The form of the key comes
// from this table's descriptor in both cases, so a foreign buffer must hold it in the same form.
int64_t BadgeTable::recordKey(const dbRecord* buffer) const {
  const dbRecord& r = buffer ? *buffer : record_;
  if (keyIsBigInteger()) return r.keyInteger();
  const double key = r.keyDouble();
  // Converting an infinite or undefined double to an integer has no defined result; such a key
  // reads as 0. A fraction is cut off, so 12.7 gives 12.
  return std::isfinite(key) ? static_cast<int64_t>(key) : 0;
}

// Gives the record a fresh key. The connection is asked for the next one; where it cannot keep a
// last key, or no table is open, the key is made from the clock. Returns false only when the
// connection reports the key as not taken, and the record then keeps its old key.
bool BadgeTable::setKeyToTime() {
  // Shared by all tables of the running program, so that two keys made within one second differ.
  static int64_t lastMade = 0;
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const bool open = connection_.isConnected() && !descriptor_.location().table.empty();
  const std::string keyName = descriptor_.specialColumns()[kKey].name;
  int64_t key = open ? connection_.takeNextKey(descriptor_.location().table, keyName, now) : -1;
  if (key == dbConnection::kKeyNotTaken) {
    // No key made here can be -1, so insertRecord() will not take the key still in the record for
    // one made here.
    madeKey_ = -1;
    return false;
  }
  if (key < 0) {
    // A driver where the last key cannot be kept: the time, past the keys
    // made here and those stored now.
    key = std::max(now, lastMade + 1);
    const std::string column = connection_.quoteIdentifier(keyName);
    // With a clock at 1700000000 and the same number made before, the search starts at 1700000001
    // and goes on to 1700000002 if that is stored. A count that fails is negative and ends the
    // search too. Without an open table there is nothing to compare with and the loop does not
    // run.
    for (; open; ++key) {
      const std::string condition = keyCondition(column, key);
      if (connection_.countRecords(descriptor_.location().table, keyName, &condition) <= 0) break;
    }
  }
  // A key from the connection may be lower than one made earlier from the clock; the mark must not
  // go back.
  lastMade = std::max(lastMade, key);
  // insertRecord() compares the record's key with this one to decide whether it may move on to
  // another key.
  madeKey_ = key;
  setRecordKey(key);
  return true;
}

// Copies as much as both buffers hold. If `values` is smaller, the end of the own record keeps
// what it had; the buffer never grows, so this works while a cursor is bound.
void BadgeTable::setRecord(const dbRecord& values) {
  std::memcpy(record_.data(), values.data(), static_cast<std::size_t>(std::min(record_.size(), values.size())));
}

// The counterpart of recordKey(): writes the key in the form the key column was bound with.
void BadgeTable::setRecordKey(int64_t key) {
  if (keyIsBigInteger())
    record_.setKeyInteger(key);
  else
    record_.setKeyDouble(static_cast<double>(key));
}

// Takes over a record from a table whose fields may be ordered or defined differently. Fields are
// paired by name and type, and the first match wins; fields without a partner keep their present
// value, so clear the record first if they should be empty.
void BadgeTable::copyRecordFrom(const BadgeTable& other) {
  // The key bytes are copied as they are, which needs both tables to hold the key in the same
  // form.
  std::memcpy(record_.data() + dbRecord::kKeyOffset, other.record_.data() + dbRecord::kKeyOffset, 8);
  record_.setPhoto(other.record_.photo());
  record_.setTemplateNumber(other.record_.templateNumber());
  record_.setChanged(other.record_.changed());
  for (int32_t j = 0; j < other.descriptor_.fields().count(); ++j) {
    const FieldDefinition& from = other.descriptor_.fields().fields[static_cast<std::size_t>(j)];
    for (int32_t i = 0; i < descriptor_.fields().count(); ++i) {
      const FieldDefinition& to = descriptor_.fields().fields[static_cast<std::size_t>(i)];
      // A field that kept its name but changed between text and number is not carried over: its
      // slot would be read in the wrong form.
      if (to.name != from.name || to.type != from.type) continue;
      // A number the fetch found NULL is marked as no data (storeNullNumbers).
      if (isNumberField(from) && other.record_.fieldIsNoData(j)) {
        record_.setFieldNoData(i);
      } else {
        std::memcpy(record_.data() + dbRecord::fieldOffset(i), other.record_.data() + dbRecord::fieldOffset(j),
                    dbRecord::kSlot);
        // A text that fills the slot to its end still has to be terminated, or trimRight() would
        // read on into the next field.
        record_.data()[dbRecord::fieldOffset(i) + dbRecord::kSlot - 1] = '\0';
      }
      break;
    }
  }
}

// Adds up what a row takes by the driver's type sizes and the lengths of the texts, once for each
// connection of the table. The driver's limits for rows and literals are read along with it, so
// they are only set after the first call.
int32_t BadgeTable::computeRecordSize() {
  if (recordSize_ != -1) return recordSize_;
  limits_.maxRowSize = static_cast<int32_t>(connection_.driverLimit(SQL_MAX_ROW_SIZE));
  const int32_t literal = connection_.infoLong(SQL_MAX_CHAR_LITERAL_LEN);
  // Keeps the limit between 1 and 255: an answer of 100 stays 100, while 0 (no limit known) and
  // 4000 both become 255.
  limits_.maxLiteralLength = literal <= 0 || literal > 255 ? 255 : literal;
  int32_t size = connection_.typeSize(kFamilyNumeric, descriptor_.specialColumns()[kTemplate].sqlType) +
                 connection_.typeSize(kFamilyNumeric, descriptor_.specialColumns()[kKey].sqlType) +
                 descriptor_.specialColumns()[kChanged].length + descriptor_.specialColumns()[kPhoto].length;
  for (const FieldDefinition& f : descriptor_.fields().fields) {
    if (isNumberField(f)) {
      size += connection_.typeSize(kFamilyNumeric, f.sqlType);
      continue;
    }
    // Dates and times are held as text in the record, but count here with the size of their column
    // type; the other kinds count with their text length.
    switch (f.kind) {
      case FieldDefinition::kDate: size += connection_.typeSize(kFamilyDate, f.sqlType); break;
      case FieldDefinition::kTime:
        size += connection_.typeSize(kFamilyTime, f.sqlType) + connection_.typeSize(kFamilyTimestamp, f.sqlType);
        break;
      case FieldDefinition::kTimestamp: size += connection_.typeSize(kFamilyTimestamp, f.sqlType); break;
      default: size += static_cast<int32_t>(f.length);
    }
  }
  recordSize_ = size;
  return size;
}

// ------------------------------------------------------------ selection

int32_t BadgeTable::sortEntry(int32_t position) const {
  // A position outside the stored list sorts by nothing, so callers may walk over all columns
  // without knowing how long the list is.
  if (position < 0 || position >= static_cast<int32_t>(descriptor_.fields().sortEntries.size())) return 0;
  const int32_t entry = descriptor_.fields().sortEntries[static_cast<std::size_t>(position)];
  // Widened before the sign is dropped, because the lowest 32-bit number has no positive
  // counterpart in 32 bits.
  const int64_t column = std::abs(static_cast<int64_t>(entry));
  // With a limit of 16 and 4 special columns, entries 20 and -20 pass and 21 is dropped. A limit
  // of 0 drops nothing.
  if (limits_.maxOrderByColumns > 0 && column > limits_.maxOrderByColumns + descriptor_.specialColumnCount()) return 0;
  return entry;
}

// Turns the sort entries into the text after "order by"; it is empty when nothing is sorted. An
// entry is a column number from 1, negative for descending, with the special columns counted after
// the fields. With 6 fields, -2 is the second field descending, 7 the key and 8 the photo.
std::string BadgeTable::orderByText() {
  const bool separate = descriptor_.location().separateSpecialColumns != 0;
  const int32_t n = descriptor_.fields().count();
  std::string orderBy;
  for (int32_t b = 0; b < n + descriptor_.specialColumnCount(); ++b) {
    const int32_t entry = sortEntry(b);
    if (entry == 0) continue;
    const int64_t c = std::abs(static_cast<int64_t>(entry));
    std::string name;
    if (c <= n) {
      const std::string field = descriptor_.fields().fields[static_cast<std::size_t>(c - 1)].name;
      // "main" and "sub" name the record table and the separate table of the special columns; a
      // name needs its table as soon as two tables are read.
      name = separate ? connection_.quoteIdentifier("main") + "." + connection_.quoteIdentifier(field)
                      : connection_.quoteIdentifier(field);
    } else {
      const int64_t sc = c - n - 1;
      // With 6 fields and two special columns, entry 9 would mean a template column this database
      // does not have.
      if (sc >= descriptor_.specialColumnCount()) continue;
      if (separate)
        name = sc == kKey ? connection_.quoteIdentifier("main") + "." +
                                connection_.quoteIdentifier(descriptor_.specialColumns()[kKey].name)
                          : connection_.quoteIdentifier("sub") + "." +
                                connection_.quoteIdentifier(kSeparateNames[sc]);
      else
        name = connection_.quoteIdentifier(descriptor_.specialColumns()[static_cast<std::size_t>(sc)].name);
    }
    if (!orderBy.empty()) orderBy += ", ";
    orderBy += name;
    if (entry < 0) orderBy += " DESC";
  }
  return orderBy;
}

// Names the columns in the order of the bindings. The cursor matches them by position alone, so
// another order would put values into the wrong slots.
std::string BadgeTable::columnList() {
  const bool separate = descriptor_.location().separateSpecialColumns != 0;
  std::string list;
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    if (i) list += ", ";
    if (!separate) {
      list += connection_.quoteIdentifier(bindings_[i].name);
      continue;
    }
    // Position 0, the key, is read from the main table although both tables have a key column;
    // only the special columns after it come from the second one.
    const bool inSub = i > 0 && i < static_cast<std::size_t>(descriptor_.specialColumnCount());
    list += connection_.quoteIdentifier(inSub ? "sub" : "main") + "." + connection_.quoteIdentifier(bindings_[i].name);
  }
  return list;
}

// Ties the two tables together by their keys and leaves `text` unchanged when there is only one.
// The tie is added even to an empty condition: without it, each badge would be paired with each
// row of the second table.
std::string BadgeTable::joinCondition(const std::string& text) {
  if (descriptor_.location().separateSpecialColumns == 0) return text;
  std::string joined = text;
  if (!joined.empty()) joined += " and ";
  return joined + connection_.quoteIdentifier("sub") + "." + connection_.quoteIdentifier(kSeparateNames[kKey]) +
         " = " + connection_.quoteIdentifier("main") + "." + connection_.quoteIdentifier(descriptor_.specialColumns()[kKey].name);
}

// `condition` is used as it is, apart from the tie between the tables. Special names in it are not
// rewritten as select() does, so the caller has to write them with their table.
int64_t BadgeTable::countRecordsWhere(const std::string& condition) {
  const std::string joined = joinCondition(condition);
  return connection_.countRecords(descriptor_.location().table, descriptor_.specialColumns()[kKey].name, &joined);
}

// Lets callers write conditions with the fixed special names and no table. With double quotes,
// `"QM_changed" = 'X'` becomes `"sub"."QM_changed" = 'X'`. Names are found only in the form
// quoteIdentifier() gives them.
std::string BadgeTable::rewriteSpecialNames(const std::string& where) {
  if (descriptor_.location().separateSpecialColumns == 0) return where;
  std::string text = where;
  for (const char* name : kSeparateNames) {
    const std::string quoted = connection_.quoteIdentifier(name);
    const std::string replacement = connection_.quoteIdentifier("sub") + "." + quoted;
    // The search goes on behind the replacement. It contains the name itself, so a search from the
    // same place would find it again without end.
    for (std::size_t at = text.find(quoted); at != std::string::npos;
         at = text.find(quoted, at + replacement.size()))
      text.replace(at, quoted.size(), replacement);
  }
  return text;
}

// An empty `where` selects the whole table, a text selects by that condition, and null passes no
// condition on, which is how reselect() repeats the selection. Afterwards the first record is
// current. Returns 1 also when the selection holds no record, so the caller has to look at the
// counts or the current record.
int BadgeTable::select(const std::string* where) {
  // A server that restarted since the last statement: connected again here,
  // so that the selection works without reopening the database.
  connection_.restoreLostConnection();
  const std::string orderBy = orderByText();
  const std::string join = joinCondition({});
  const std::string keyName = descriptor_.specialColumns()[kKey].name;
  // Counts are kept only when the whole selection worked: a condition the
  // driver refuses leaves the selection before it as it was.
  const int64_t all = connection_.countRecords(descriptor_.location().table, keyName, &join);
  // A negative count is a failed statement. No member has been changed yet at this point.
  if (all < 0) return 0;
  std::string condition;
  int64_t selected = all;
  if (!where) {
    selected = connection_.countRecords(descriptor_.location().table, keyName, nullptr);
  } else if (where->empty()) {
    // The whole table was counted just above, so `selected` is right already.
    condition = join;
  } else {
    condition = joinCondition(rewriteSpecialNames(*where));
    selected = connection_.countRecords(descriptor_.location().table, keyName, &condition);
  }
  if (selected < 0) return 0;
  // Null has to stay null here: the address of the empty `condition` would select the whole table.
  if (!connection_.select(descriptor_.location().table, columnList(), orderBy, where ? &condition : nullptr)) return 0;
  tableCount_ = all;
  selectionCount_ = selected;
  // The condition is remembered only once a first record was read, and in the caller's own
  // wording, before names were rewritten and tables tied. When the whole table was asked for and
  // gives no first record, both counts become 0.
  if (firstRecord()) {
    if (where) lastWhere_ = *where;
  } else if (where && where->empty()) {
    tableCount_ = selectionCount_ = 0;
    lastWhere_.clear();
  } else if (!where && lastWhere_.empty()) {
    tableCount_ = selectionCount_ = 0;
  }
  return 1;
}

// Passes an empty text and not null, which would repeat the last selection.
int BadgeTable::selectAll() {
  const std::string all;
  return select(&all);
}

// setKeyToTime() never makes a negative key, so the condition matches no record made here.
int BadgeTable::selectNone() {
  const std::string none = keyCondition(connection_.quoteIdentifier(descriptor_.specialColumns()[kKey].name), -1);
  return select(&none);
}

// The key is written into the condition before select() runs, because the move to the first record
// clears the buffer it came from.
int BadgeTable::selectByKey(const dbRecord* buffer) {
  // Keys are 64-bit: keys made from the time pass 2^31 in 2038.
  const std::string one = keyCondition(connection_.quoteIdentifier(descriptor_.specialColumns()[kKey].name), recordKey(buffer));
  return select(&one);
}

// Ends on the first record. Callers that want to stay where they were save currentRecord_ before
// and go back to it after.
int BadgeTable::reselect() { return select(nullptr); }

// --------------------------------------------------------------- moving

void BadgeTable::notifyCommandStates() {
  if (commandStatesChanged_) commandStatesChanged_();
}

// Completes a fetched row in a fixed order: read it again, trim the texts, mark the empty numbers,
// then record whether it was deleted. A deleted row still counts as fetched, with an emptied
// record; false means that reading it again failed.
bool BadgeTable::afterFetch(bool readAgain) {
  // Cursors keep the values they read first (the SQLite cursor keeps its
  // rows, a PostgreSQL cursor its result): the row is read again by its key,
  // so a change this program or another workstation made since shows, and
  // a row deleted since shows as deleted.
  int deleted = connection_.rowDeleted();
  // A selection that holds only keys has no values to show yet, so its row is read even when the
  // caller did not ask for it.
  if (!deleted && (readAgain || connection_.selectionHoldsKeysOnly())) {
    const int reread = rereadCurrentRow();
    if (reread < 0) return false;
    deleted = reread == 0;
  }
  trimRecord();
  storeNullNumbers();
  // Comes after the values were treated, since it empties the record of a deleted row.
  setRowDeleted(deleted);
  // Taken from the record after the deleted row was emptied, so a deleted badge gives template
  // number 0.
  descriptor_.setCurrentTemplateNumber(record_.templateNumber());
  return true;
}

// Describes the row of the record's key for reading it again or writing it. The result points to
// `key` and to the record buffer, so the caller's `key` has to live as long as the result.
dbConnection::RecordRow BadgeTable::currentRow(ParamBinding& key) {
  const bool separate = descriptor_.location().separateSpecialColumns != 0;
  const std::string keyColumn =
      (separate ? connection_.quoteIdentifier("main") + "." : std::string()) +
      connection_.quoteIdentifier(descriptor_.specialColumns()[kKey].name);
  key = keyParam();
  // A key held as a double is passed as a parameter, since its decimal text might not give back
  // the same number. An integer key is exact as text and goes into the condition itself, with no
  // parameter.
  const bool bound = !keyIsBigInteger();
  dbConnection::RecordRow row;
  row.table = descriptor_.location().table;
  row.columns = columnList();
  row.condition = joinCondition(bound ? keyColumn + " = ?" : keyCondition(keyColumn, recordKey()));
  row.key = &key;
  row.paramCount = bound ? 1 : 0;
  row.record = record_.data();
  return row;
}

// Overwrites the record with the stored row. The answer is below 0 when the statement failed and 0
// when no row has the key any more.
int BadgeTable::rereadCurrentRow() {
  ParamBinding key;
  const dbConnection::RecordRow row = currentRow(key);
  return connection_.rereadRow(row.table, row.columns, row.condition, row.key, row.paramCount, row.record);
}

uint64_t BadgeTable::readVersion() const { return connection_.readVersion(record_.data()); }

// Every change of the current row except setPhotoFile() and deleteCurrentRows() goes through here.
// `write` runs the statements and answers 1 when a row was changed, -1 when none was and 0 on
// failure; `written` lists the record offsets it stores. With `unchangedSinceRead` the row must
// still be as it was read.
dbConnection::RowWrite BadgeTable::writeCurrentRow(bool unchangedSinceRead, const std::vector<int32_t>& written,
                                                   const std::function<int()>& write) {
  ParamBinding key;
  const auto outcome = connection_.writeRow(currentRow(key), unchangedSinceRead, written, write);
  if (outcome == dbConnection::RowWrite::kFailed && connection_.takeSelectionLost()) {
    // The selection comes back at the same record; the buffer keeps what
    // was to be written.
    const std::vector<char> kept(record_.data(), record_.data() + record_.size());
    // Saved first, because reselect() moves to record 1.
    const int32_t n = currentRecord_;
    if (!reselect() || !gotoRecord(n)) reselectNear(n);
    // The kept values return only if the same key came back. Otherwise they would stand over
    // another badge and a later save would store them there.
    if (std::memcmp(kept.data() + dbRecord::kKeyOffset, record_.data() + dbRecord::kKeyOffset, 8) == 0)
      std::memcpy(record_.data(), kept.data(), kept.size());
  }
  return outcome;
}

// All sequential moves end here. `number` is the position the record will have if the fetch
// succeeds; if it fails, no record is current and the buffer is empty.
int BadgeTable::moveTo(int (dbConnection::*fetch)(), int64_t number, bool readAgain) {
  // Columns that are NULL leave their slot untouched, so values of the record before would show
  // through without this.
  clearRecord();
  if ((connection_.*fetch)() && afterFetch(readAgain)) {
    currentRecord_ = static_cast<int32_t>(number);
    notifyCommandStates();
    return 1;
  }
  currentRecord_ = 0;
  clearRecord();
  notifyCommandStates();
  return 0;
}

int BadgeTable::firstRecord() { return moveTo(&dbConnection::fetchFirst, 1); }
int BadgeTable::lastRecord() { return moveTo(&dbConnection::fetchLast, selectionCount_); }
int BadgeTable::nextRecord() { return moveTo(&dbConnection::fetchNext, currentRecord_ + 1); }
int BadgeTable::previousRecord() { return moveTo(&dbConnection::fetchPrevious, currentRecord_ - 1); }
// For walks over many records: it saves one statement per row and shows the values as the
// selection read them, unless the selection holds only keys.
int BadgeTable::nextRecordAsSelected() { return moveTo(&dbConnection::fetchNext, currentRecord_ + 1, false); }

// Positions count from 1. On failure the record is empty but currentRecord_ keeps its old value,
// and the command states are not announced in either case; callers see to both.
int BadgeTable::gotoRecord(int64_t n) {
  clearRecord();
  if (n < 1 || !connection_.fetchAbsolute(n) || !afterFetch()) {
    clearRecord();
    return 0;
  }
  currentRecord_ = static_cast<int32_t>(n);
  return 1;
}

// ------------------------------------------------------------ statements

struct BadgeTable::StatementColumns {
  // Parameter i belongs to name i, so whatever adds to one list must add to the other.
  std::vector<ParamBinding> params;
  std::vector<std::string> names;
  // Numbers the parameters from 1 in the order they are added. A parameter holds the offset of its
  // value and not the value, so a change of the record before the statement runs is still stored;
  // the indicator, and with it NULL, is fixed here.
  void add(const std::string& name, int16_t cType, int16_t sqlType, int32_t size, int16_t scale, int32_t offset,
           SQLLEN indicator) {
    ParamBinding p;
    p.number = static_cast<int16_t>(params.size() + 1);
    p.cType = cType;
    p.sqlType = sqlType;
    p.columnSize = size;
    p.decimalDigits = scale;
    p.offset = offset;
    p.indicator = indicator;
    params.push_back(p);
    names.push_back(name);
  }
};

// Adds one parameter for each field, in the order of the definitions. Whether a value is NULL is
// decided from the record as it is now, so the record must be complete before the call.
void BadgeTable::addFieldParams(StatementColumns& columns, bool forUpdate) {
  // Empty dates, times and timestamps are stored as NULL; an empty logical
  // field too by an update, as an empty text by an insert.
  const int32_t lastNullKind = forUpdate ? FieldDefinition::kLogical : FieldDefinition::kTimestamp;
  for (int32_t i = 0; i < descriptor_.fields().count(); ++i) {
    const FieldDefinition& f = descriptor_.fields().fields[static_cast<std::size_t>(i)];
    const int32_t offset = dbRecord::fieldOffset(i);
    if (isNumberField(f)) {
      columns.add(f.name, kCDouble, f.sqlType, f.precision, f.scale, offset,
                  record_.fieldIsNoData(i) ? SQL_NULL_DATA : 0);
    } else {
      // The test depends on the order of the kinds, from kDate through kTimestamp to kLogical. An
      // empty logical field gives NULL in an update and an empty text in an insert.
      const bool null = record_.fieldText(i)[0] == '\0' && f.kind >= FieldDefinition::kDate && f.kind <= lastNullKind;
      columns.add(f.name, kCText, f.sqlType, static_cast<int32_t>(f.length), 0, offset, null ? SQL_NULL_DATA : SQL_NTS);
    }
  }
}

// Describes the key as a double in every case. For an integer key the callers therefore bind no
// parameter or pass keyIsBigInteger() on with the statement. The number 1 suits a statement with
// the key alone; callers that add it to others number it anew.
ParamBinding BadgeTable::keyParam() const {
  const SpecialColumn& k = descriptor_.specialColumns()[kKey];
  ParamBinding p;
  p.number = 1;
  p.cType = kCDouble;
  p.sqlType = k.sqlType;
  p.columnSize = k.precision;
  p.decimalDigits = k.scale;
  p.offset = dbRecord::kKeyOffset;
  p.indicator = 0;
  return p;
}

// For databases that keep the special columns in the record table. The key is left out, because
// the callers append it themselves after all other columns.
void BadgeTable::addSpecialParams(StatementColumns& columns) {
  const SpecialColumn& photo = descriptor_.specialColumns()[kPhoto];
  columns.add(photo.name, kCText, photo.sqlType, photo.length, 0, dbRecord::kPhotoOffset, SQL_NTS);
  if (descriptor_.specialColumnCount() != 4) return;
  const SpecialColumn& changed = descriptor_.specialColumns()[kChanged];
  const SpecialColumn& templ = descriptor_.specialColumns()[kTemplate];
  columns.add(changed.name, kCText, changed.sqlType, changed.length, 0, dbRecord::kChangedOffset, SQL_NTS);
  columns.add(templ.name, kCDouble, templ.sqlType, templ.precision, templ.scale, dbRecord::kTemplateOffset, 0);
}

// Stores the given special columns of the record, in their own table or in the record table.
// `specials` may hold kPhoto, kTemplate and kChanged but not the key, which only finds the row. A
// result other than 0 does not say that a row was found; rowsChanged() does.
int BadgeTable::runSpecialUpdate(const std::vector<int>& specials) {
  const bool separate = descriptor_.location().separateSpecialColumns != 0;
  StatementColumns columns;
  for (const int i : specials) {
    const SpecialColumn& c = descriptor_.specialColumns()[static_cast<std::size_t>(i)];
    const std::string name = separate ? kSeparateNames[i] : std::string(c.name);
    if (i == kTemplate)
      columns.add(name, kCDouble, c.sqlType, c.precision, c.scale, dbRecord::kTemplateOffset, 0);
    else
      columns.add(name, kCText, c.sqlType, c.length, 0, kSpecialOffsets[i], SQL_NTS);
  }
  ParamBinding key = keyParam();
  // The key is numbered after the columns to be set: with photo and changed flag before it, it is
  // parameter 3.
  key.number = static_cast<int16_t>(columns.params.size() + 1);
  columns.params.push_back(key);
  columns.names.push_back(separate ? kSeparateNames[kKey] : std::string(descriptor_.specialColumns()[kKey].name));
  return connection_.update(separate ? std::string(descriptor_.location().separateTable) : std::string(descriptor_.location().table), columns.params.data(),
                           columns.names, static_cast<int>(columns.params.size()), record_.data(),
                           keyIsBigInteger());
}

dbConnection::RowWrite BadgeTable::deleteRecord() {
  // Position and photo name are saved before the write, since the selection made afterwards fills
  // the buffer with another record.
  const int32_t n = currentRecord_;
  // Only the badge as it was shown goes: not one changed since, nor another
  // that holds its key.
  const zString photo = record_.photo();
  const auto outcome = writeCurrentRow(true, {}, [this] { return deleteRows(); });
  // The picture goes only after the row is gone, so a refused or failed delete leaves the badge
  // with its photo.
  if (outcome == dbConnection::RowWrite::kWritten && !photo.empty()) photos_.deletePhotoFiles(photo);
  // Deleted here or elsewhere: the selection as it now is.
  if (outcome == dbConnection::RowWrite::kWritten || outcome == dbConnection::RowWrite::kGone) reselectNear(n);
  return outcome;
}

// gotoRecord() reads the row again but announces nothing, so the command states are announced
// here.
void BadgeTable::readCurrentAgain() {
  const int32_t n = currentRecord_;
  if (!gotoRecord(n)) reselectNear(n);
  notifyCommandStates();
}

// Answers 1 when deleted, -1 when no row had the key and 0 when a statement failed, which is what
// writeCurrentRow() expects.
int BadgeTable::deleteRows() {
  ParamBinding key = keyParam();
  const int bound = keyIsBigInteger() ? 0 : 1;
  if (!connection_.deleteByKey(descriptor_.location().table, &key, bound, record_.data(), descriptor_.specialColumns()[kKey].name)) return 0;
  // Asked before the second delete, which is a statement of its own with its own count. A badge
  // without a row in the second table still counts as deleted.
  if (connection_.rowsChanged() == 0) return -1;
  if (descriptor_.location().separateSpecialColumns &&
      !connection_.deleteByKey(descriptor_.location().separateTable, &key, bound, record_.data(), kSeparateNames[kKey]))
    return 0;
  return 1;
}

// Deletes by key alone, whether or not the badge changed since it was read, and leaves the
// selection as it is. With `photos` the files are removed through that index, otherwise through
// the photo store.
int BadgeTable::deleteCurrentRows(PhotoFileIndex* photos) {
  const int deleted = deleteRows();
  if (deleted != 1) return deleted;
  const zString photo = record_.photo();
  if (!photo.empty()) {
    if (photos)
      photos->removeFilesOf(photo);
    else
      photos_.deletePhotoFiles(photo);
  }
  return 1;
}

// Goes to position n or the nearest one before it. After record 3 of 5 is deleted, the former
// fourth is shown at 3; after record 5 of 5, position 5 fails and 4 is shown.
void BadgeTable::reselectNear(int32_t n) {
  reselect();
  // reselect() has made record 1 current, and a failed gotoRecord() leaves the number alone;
  // without this reset the test below could not tell that no position worked.
  currentRecord_ = 0;
  for (int32_t k = n; k > 0; --k) {
    if (gotoRecord(k)) break;
  }
  if (currentRecord_ == 0) {
    clearRecord();
    notifyCommandStates();
  }
}

// In the separate layout the badge counts only while both tables have a row for its key. A failed
// count answers false as well.
bool BadgeTable::recordStillStored() {
  const std::string condition =
      joinCondition(keyCondition(connection_.quoteIdentifier(descriptor_.specialColumns()[kKey].name), recordKey()));
  return connection_.countRecords(descriptor_.location().table, descriptor_.specialColumns()[kKey].name, &condition) > 0;
}

// Stores the whole record over the row of its key, then selects again, because the new values may
// change the order or take the badge out of the selection. Returns 0 without a new selection here
// when the row was not written.
int BadgeTable::updateRecord() {
  const int32_t n = currentRecord_;
  StatementColumns columns;
  addFieldParams(columns, true);
  if (!descriptor_.location().separateSpecialColumns) addSpecialParams(columns);
  // Collected before the key is appended, so the key does not count as a value being changed.
  std::vector<int32_t> written;
  for (const ParamBinding& p : columns.params) written.push_back(p.offset);
  std::vector<int> specials;
  // The special columns then need a statement of their own, but their offsets belong to the same
  // write and are listed with the others.
  if (descriptor_.location().separateSpecialColumns) {
    specials = descriptor_.specialColumnCount() == 4 ? std::vector<int>{kPhoto, kChanged, kTemplate} : std::vector<int>{kPhoto};
    for (const int i : specials) written.push_back(kSpecialOffsets[i]);
  }
  ParamBinding key = keyParam();
  key.number = static_cast<int16_t>(columns.params.size() + 1);
  columns.params.push_back(key);
  columns.names.push_back(descriptor_.specialColumns()[kKey].name);
  // Stored only over the badge as it was read: another workstation's
  // change since, or its delete, leaves rowsChanged() 0 and the caller
  // says which.
  const auto outcome = writeCurrentRow(true, written, [&]() -> int {
    if (!connection_.update(descriptor_.location().table, columns.params.data(), columns.names,
                            static_cast<int>(columns.params.size()), record_.data(), keyIsBigInteger()))
      return 0;
    // Has to come before the special columns are stored, as their statement brings a new count. No
    // second statement runs when the badge was not found.
    if (connection_.rowsChanged() == 0) return -1;
    return specials.empty() || runSpecialUpdate(specials) ? 1 : 0;
  });
  if (outcome != dbConnection::RowWrite::kWritten) return 0;
  // The way back is by position, not by key: under a sort order that the change affected, position
  // n can hold another badge.
  reselect();
  if (!gotoRecord(n)) {
    // The record left the selection: no current record.
    currentRecord_ = 0;
    clearRecord();
    notifyCommandStates();
  }
  return 1;
}

// Stores the record as a new badge, first in the record table and then, if there is one, in the
// table of the special columns. Returns 0 when either was not stored.
int BadgeTable::insertRecord(bool selectNew) {
  StatementColumns columns;
  if (!descriptor_.location().separateSpecialColumns) addSpecialParams(columns);
  addFieldParams(columns, false);
  ParamBinding key = keyParam();
  key.number = static_cast<int16_t>(columns.params.size() + 1);
  columns.params.push_back(key);
  columns.names.push_back(descriptor_.specialColumns()[kKey].name);
  // A key made here moves on when taken; one given by the caller (an
  // import's) is refused.
  const bool keyMadeHere = recordKey() == madeKey_;
  // Each round uses the same parameters: setKeyToTime() writes the new key into the slot they
  // point to. If the fifth key is taken too, the insert gives up without making a sixth.
  for (int attempt = 1;; ++attempt) {
    if (!connection_.insert(descriptor_.location().table, columns.params.data(), columns.names,
                            static_cast<int>(columns.params.size()), record_.data(), keyIsBigInteger(), keyMadeHere))
      return 0;
    // A count of 0 means the key was taken, but only for keys made here; for a key from the caller
    // the result of insert() has already decided.
    if (!keyMadeHere || connection_.rowsChanged() != 0) break;
    // Another workstation took the key in the same moment: the next one.
    if (attempt == kInsertAttempts || !setKeyToTime()) return 0;
  }
  // Comes after the loop because only then is the key final, and both rows must carry the same
  // one.
  if (descriptor_.location().separateSpecialColumns) {
    StatementColumns special;
    for (const int i : {kPhoto, kChanged, kTemplate}) {
      if (i != kPhoto && descriptor_.specialColumnCount() != 4) continue;
      const SpecialColumn& c = descriptor_.specialColumns()[static_cast<std::size_t>(i)];
      if (i == kTemplate)
        special.add(kSeparateNames[i], kCDouble, c.sqlType, c.precision, c.scale, kSpecialOffsets[i], 0);
      else
        special.add(kSeparateNames[i], kCText, c.sqlType, c.length, 0, kSpecialOffsets[i], SQL_NTS);
    }
    ParamBinding separateKey = keyParam();
    separateKey.number = static_cast<int16_t>(special.params.size() + 1);
    special.params.push_back(separateKey);
    special.names.push_back(kSeparateNames[kKey]);
    if (!connection_.insert(descriptor_.location().separateTable, special.params.data(), special.names,
                           static_cast<int>(special.params.size()), record_.data(), keyIsBigInteger()))
      return 0;
  }
  // The selection then holds just the new badge. Without it, selection, counts and current
  // position stay as they were.
  if (selectNew) selectByKey();
  return 1;
}

// Translates the columns into record offsets for the comparison with the stored row, and the row
// count into the answers writeCurrentRow() expects.
dbConnection::RowWrite BadgeTable::writeSpecialColumns(const std::vector<int>& specials, bool unchangedSinceRead) {
  std::vector<int32_t> written;
  for (const int i : specials) written.push_back(kSpecialOffsets[i]);
  return writeCurrentRow(unchangedSinceRead, written, [&]() -> int {
    if (!runSpecialUpdate(specials)) return 0;
    return connection_.rowsChanged() == 0 ? -1 : 1;
  });
}

// "X" marks a changed badge and an empty text an unchanged one. Databases with two special columns
// have no such flag, which counts as success. The flag is set even if the badge was changed
// elsewhere since it was read.
int BadgeTable::setChangedFlag(bool set) {
  if (descriptor_.specialColumnCount() == 2) return 1;
  record_.setChanged(set ? "X" : "");
  return writeSpecialColumns({kChanged}, false) == dbConnection::RowWrite::kWritten ? 1 : 0;
}

// Clears the flag only if the badge is still the one the caller read as `version`; 0 stands for no
// version and never matches. A change made in between keeps its flag.
int BadgeTable::clearChangedFlagAsRead(uint64_t version) {
  if (descriptor_.specialColumnCount() == 2) return 1;
  // Compared before the record is touched; the write below then checks the stored row once more
  // for changes since that reading.
  if (version == 0 || readVersion() != version) return 0;
  record_.setChanged("");
  return writeSpecialColumns({kChanged}, true) == dbConnection::RowWrite::kWritten ? 1 : 0;
}

// For a badge that is no longer in the buffer. The key has to be in its slot before the row is
// read again, because the condition is made from it.
int BadgeTable::clearChangedFlagAsRead(int64_t key, uint64_t version) {
  if (descriptor_.specialColumnCount() == 2) return 1;
  // The record of that key is read into the buffer: no record is current after.
  clearRecord();
  currentRecord_ = 0;
  if (keyIsBigInteger())
    record_.setKeyInteger(key);
  else
    record_.setKeyDouble(static_cast<double>(key));
  return rereadCurrentRow() == 1 ? clearChangedFlagAsRead(version) : 0;
}

// Stores the photo name the record already holds and marks the badge as changed where there is
// such a flag. Changes made elsewhere do not stop it, since only these columns are written.
dbConnection::RowWrite BadgeTable::updatePhotoFile() {
  std::vector<int> specials{kPhoto};
  if (descriptor_.specialColumnCount() == 4) {
    record_.setChanged("X");
    specials.push_back(kChanged);
  }
  const auto outcome = writeSpecialColumns(specials, false);
  if (outcome == dbConnection::RowWrite::kGone) {
    // The photo just stored belongs to no badge any more: it goes.
    const zString photo = record_.photo();
    // The name was copied out before, as the slot is emptied next so that the record no longer
    // names a deleted file.
    if (!photo.empty()) photos_.deletePhotoFiles(photo);
    record_.clearSlot(dbRecord::kPhotoOffset);
  }
  return outcome;
}

// Writes the photo name directly: no flag is set, no comparison with the stored row is made, and a
// row that is gone is not reported.
int BadgeTable::setPhotoFile() { return runSpecialUpdate({kPhoto}); }

// Must be paired with endImport(). There is room for one earlier error mode, so a second call
// before the end would lose the first one.
void BadgeTable::beginImport() {
  modeBeforeImport_ = connection_.setErrorMode(kErrorsSilent);
  // A commit per line would cost the disk a flush per record.
  importBatch_ = connection_.beginBatch();
}

// The error mode returns before the batch ends, so a failure of that last step is reported in the
// usual way. When no batch could be begun there is nothing to finish and the answer is true.
bool BadgeTable::endImport() {
  connection_.setErrorMode(modeBeforeImport_);
  const bool batch = importBatch_;
  importBatch_ = false;
  return !batch || connection_.endBatch();
}
