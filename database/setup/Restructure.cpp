#include "database/setup/Restructure.h"

#include "database/dbData.h"
#include "foundation/ProgressBox.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/OdbcDialect.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr int kKeyColumn = 0;
// Table names end in at most four digits: after 9999 the count starts at 0.
constexpr int kLastTableNumber = 9999;
// Drivers that keep each table in a file of its own keep 8-character names.
constexpr std::size_t kFileTableNameLength = 8;

bool sameField(const FieldDefinition& a, const FieldDefinition& b) {
  return a.name == b.name && a.type == b.type && a.kind == b.kind;
}

bool isDateKind(const FieldDefinition& f) {
  return f.type == FieldDefinition::kText && f.kind >= FieldDefinition::kDate && f.kind <= FieldDefinition::kTimestamp;
}

const char* dateTypeName(int32_t kind) {
  switch (kind) {
    case FieldDefinition::kDate: return "DATE";
    case FieldDefinition::kTime: return "TIME";
    default: return "TIMESTAMP";
  }
}

std::string quotedName(const std::string& name) { return dbConnection::quoteIdentifier(name); }

// A text column's value as a record copy keeps it: as text (a date as its
// text), without trailing blanks.
std::string keptText(const FieldDefinition& f) {
  const std::string column = quotedName(f.name);
  return "RTRIM(" + (isDateKind(f) ? "CAST(" + column + " AS VARCHAR(255))" : column) + ")";
}

}  // namespace

int restructureStepText(Restructure::Step step) {
  using S = Restructure::Step;
  switch (step) {
    case S::kReadDescriptor: return ids::str::kStepReadDescriptor;
    case S::kTableName: return ids::str::kStepTableName;
    case S::kCreate: return ids::str::kStepCreate;
    case S::kBind: return ids::str::kStepBind;
    case S::kLock: return ids::str::kStepLock;
    case S::kCopy: return ids::str::kStepCopy;
    case S::kCount: return ids::str::kStepCount;
    case S::kDrop: return ids::str::kStepDrop;
    case S::kSwap: return ids::str::kStepSwap;
    case S::kCommit: return ids::str::kStepCommit;
    case S::kNone: break;
  }
  return 0;
}

Restructure::Restructure(dbData& open, std::vector<FieldDefinition> fields, bool setChangedFlags)
    : open_(open), setChangedFlags_(setChangedFlags) {
  buildNewFields(fields);
}

void Restructure::buildNewFields(const std::vector<FieldDefinition>& fields) {
  const dbStruct& old = open_.descriptor().fields();
  newFields_.fields.clear();
  carriedFrom_.clear();
  valuesFrom_.clear();
  for (std::size_t j = 0; j < fields.size(); ++j) {
    const FieldDefinition& given = fields[j];
    FieldDefinition f;
    f.name = given.name;
    f.alias = given.alias;
    f.type = given.type;
    f.length = given.length;
    f.counterValue = given.counterValue;
    f.counterIncrement = given.counterIncrement;
    f.fixedLength = given.fixedLength;
    f.fillCharacter = given.fillCharacter;
    f.kind = given.kind;
    f.trueLabel = given.trueLabel;
    f.falseLabel = given.falseLabel;
    f.displayOrder = static_cast<uint32_t>(j);
    // Only the same field (name, type and kind) keeps its settings and its
    // column type; a name re-used for another kind of field starts afresh.
    const auto match = std::find_if(old.fields.begin(), old.fields.end(),
                                    [&f](const FieldDefinition& o) { return sameField(o, f); });
    if (match != old.fields.end()) {
      f.autoFillIn = match->autoFillIn;
      f.fieldLock = match->fieldLock;
      f.hidden = match->hidden;
      f.alarm = match->alarm;
      f.hasValueList = match->hasValueList;
      f.valueList = match->valueList;
      f.sqlType = match->sqlType;
    }
    // Values go by name and type, so that a date made a plain text, or a
    // text made a date, keeps what the records hold.
    const auto values = std::find_if(old.fields.begin(), old.fields.end(), [&f](const FieldDefinition& o) {
      return o.name == f.name && o.type == f.type;
    });
    newFields_.fields.push_back(std::move(f));
    carriedFrom_.push_back(match != old.fields.end() ? static_cast<int32_t>(match - old.fields.begin()) : -1);
    valuesFrom_.push_back(values != old.fields.end() ? static_cast<int32_t>(values - old.fields.begin()) : -1);
  }

  // Sort entries follow their fields by name: a removed field's entry goes
  // and the others are renumbered, so none names another field or none.
  const auto oldCount = static_cast<int64_t>(old.count());
  const auto newCount = static_cast<int64_t>(newFields_.count());
  std::vector<int32_t> entries;
  for (const int32_t entry : old.sortEntries) {
    if (entry == 0) continue;
    const int64_t column = std::abs(static_cast<int64_t>(entry));
    int64_t mapped = 0;
    if (column <= oldCount) {
      const zString& name = old.fields[static_cast<std::size_t>(column - 1)].name;
      for (int64_t j = 0; j < newCount; ++j)
        if (newFields_.fields[static_cast<std::size_t>(j)].name == name) mapped = j + 1;
    } else if (column - oldCount <= dbStruct::kSpecialColumns) {
      mapped = newCount + (column - oldCount);
    }
    if (mapped != 0) entries.push_back(static_cast<int32_t>(entry < 0 ? -mapped : mapped));
  }
  entries.resize(static_cast<std::size_t>(newCount + dbStruct::kSpecialColumns), 0);
  newFields_.sortEntries = entries;
}

std::string Restructure::nextTableName(const std::string& name, std::size_t maxLength) {
  std::size_t digitsFrom = name.size();
  while (digitsFrom > 0 && std::isdigit(static_cast<unsigned char>(name[digitsFrom - 1]))) --digitsFrom;
  // A name of digits only has no number: its digits are its base.
  if (digitsFrom == 0) digitsFrom = name.size();
  long number = 0;
  if (digitsFrom < name.size()) number = std::strtol(name.c_str() + digitsFrom, nullptr, 10);
  // Four digits at most, so a long run of numbers cannot grow the name.
  if (name.size() - digitsFrom > 4) number = kLastTableNumber;
  ++number;
  if (number > kLastTableNumber) number = 0;
  const std::string suffix = std::to_string(number);
  std::string base = name.substr(0, digitsFrom);
  if (maxLength > 0 && base.size() + suffix.size() > maxLength)
    base.resize(maxLength > suffix.size() ? maxLength - suffix.size() : 0);
  return base + suffix;
}

std::string Restructure::copyStatement(const dbData& revised, const OdbcDialect& dialect,
                                       const std::string& orderBy) const {
  const BadgeDescriptor& from = open_.descriptor();
  const BadgeDescriptor& to = revised.descriptor();
  const auto& oldSpecials = from.specialColumns();
  const auto& newSpecials = to.specialColumns();
  std::vector<std::string> columns;
  std::vector<std::string> values;
  auto copy = [&columns, &values](const std::string& column, std::string value) {
    columns.push_back(quotedName(column));
    values.push_back(std::move(value));
  };
  // The special columns as a record copy writes them: photo file names
  // without trailing blanks, and a template and changed flag even where
  // the old table has none or holds NULL.
  const bool oldHasAll = from.specialColumnCount() == 4;
  copy(newSpecials[0].name, quotedName(oldSpecials[0].name));
  copy(newSpecials[1].name, "COALESCE(RTRIM(" + quotedName(oldSpecials[1].name) + "), '')");
  copy(newSpecials[2].name, oldHasAll ? "COALESCE(" + quotedName(oldSpecials[2].name) + ", 0)" : "0");
  copy(newSpecials[3].name, setChangedFlags_ ? "'X'"
                            : oldHasAll      ? "COALESCE(" + quotedName(oldSpecials[3].name) + ", '')"
                                             : "''");
  const std::string rowNumber = "ROW_NUMBER() OVER (" + (orderBy.empty() ? "" : "ORDER BY " + orderBy) + ")";
  for (std::size_t j = 0; j < valuesFrom_.size(); ++j) {
    const FieldDefinition& f = to.fields().fields[j];
    if (f.type == FieldDefinition::kCounter && carriedFrom_[j] < 0) {
      // Numbered from the start by the increment, in the order the old
      // selection shows the records.
      copy(f.name, std::to_string(f.counterValue) + " + (" + rowNumber + " - 1) * " +
                       std::to_string(f.counterIncrement));
    } else if (valuesFrom_[j] >= 0) {
      const FieldDefinition& was = from.fields().fields[static_cast<std::size_t>(valuesFrom_[j])];
      const std::string old = quotedName(was.name);
      if (f.type != FieldDefinition::kText)
        copy(f.name, old);  // numbers as they are, NULL as NULL
      else if (isDateKind(f))
        copy(f.name, was.kind == f.kind ? dialect.storedDateValue(old)
                                        : dialect.dateValueFromText(keptText(was), dateTypeName(f.kind)));
      else
        copy(f.name, "COALESCE(" + keptText(was) + ", '')");
    } else if (f.type == FieldDefinition::kText && !isDateKind(f)) {
      copy(f.name, "''");
    }
    // New numbers, dates, times and timestamps start as NULL.
  }
  std::string sql = "INSERT INTO " + quotedName(to.location().table) + " (";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
  sql += ") SELECT ";
  for (std::size_t i = 0; i < values.size(); ++i) sql += (i ? ", " : "") + values[i];
  return sql + " FROM " + quotedName(from.location().table);
}

std::string Restructure::tooLongCondition(const dbData& revised, const OdbcDialect& dialect) const {
  std::string condition;
  for (std::size_t j = 0; j < valuesFrom_.size(); ++j) {
    const FieldDefinition& f = revised.descriptor().fields().fields[j];
    if (valuesFrom_[j] < 0 || f.type != FieldDefinition::kText || isDateKind(f) || f.length == 0) continue;
    const FieldDefinition& was = open_.descriptor().fields().fields[static_cast<std::size_t>(valuesFrom_[j])];
    if (!condition.empty()) condition += " OR ";
    condition += dialect.textByteLength(keptText(was)) + " > " + std::to_string(f.length);
  }
  return condition;
}

Restructure::Result Restructure::run(const Hooks& hooks) {
  Result result;
  auto injected = [&hooks](Step step) { return hooks.injectFailure && hooks.injectFailure(step); };
  const std::string oldPath = open_.descriptor().ownFile();
  const std::string oldTable = open_.descriptor().location().table;
  const std::string keyName = open_.descriptor().specialColumns()[kKeyColumn].name;
  const SQLDataSourceName& source = open_.descriptor().location().dataSource;
  dbConnection& oldConnection = open_.table().connection();

  // What needs undoing when a step fails.
  auto revised = std::make_unique<dbData>();
  std::string tempPath;
  std::string newTable;
  bool tableMade = false;
  std::string oldBytes;
  auto fail = [&](Step step, std::string reason = {}) {
    result.failedAt = step;
    if (reason.empty()) reason = revised->table().connection().lastCatalogError();
    result.reason = std::move(reason);
    if (revised->table().connection().inProtectedWrite()) revised->table().connection().endProtectedWrite(false);
    revised->table().closeTable();
    // A read still under way on the old table would hold up the drop on
    // SQLite, whose writers wait for every reader.
    open_.table().closeTable();
    if (tableMade) {
      dbConnection cleanup;
      cleanup.dropTable(newTable, source);
    }
    std::error_code ec;
    if (!tempPath.empty()) {
      fs::remove(tempPath, ec);
      fs::remove(fs::path(tempPath).replace_extension(".bak"), ec);
    }
    // The old descriptor is the old one again, whatever the failed step did.
    std::string now;
    if (!oldBytes.empty() && (win::readWholeFile(oldPath, now) != win::FileRead::kRead || now != oldBytes))
      win::replaceFile(oldPath, oldBytes);
    if (open_.table().connectTable() == 1) open_.table().reselect();
    return result;
  };

  // The open descriptor, read afresh: the new one starts as its copy.
  if (win::readWholeFile(oldPath, oldBytes) != win::FileRead::kRead || injected(Step::kReadDescriptor)) {
    oldBytes.clear();
    return fail(Step::kReadDescriptor);
  }
  revised->reset(newFields_.count());
  if (!revised->readDescriptor(oldPath)) return fail(Step::kReadDescriptor);
  BadgeDescriptor& next = revised->descriptor();
  next.fields() = newFields_;
  next.setSpecialColumnCount(4);
  next.location().separateSpecialColumns = 0;
  next.setOldLayout(false);
  for (std::size_t i = 0; i < static_cast<std::size_t>(open_.descriptor().specialColumnCount()) && i < 4; ++i)
    next.specialColumns()[i].sqlType = open_.descriptor().specialColumns()[i].sqlType;

  Filename temp(oldPath);
  temp.makeUniqueName();
  tempPath = temp.fullPath();
  revised->descriptor().setOwnFile(tempPath);

  // A free table name: one full cycle of numbers at most, and a catalog
  // that cannot be read is a failure, never taken for "free".
  {
    std::vector<std::string> existing;
    if (oldConnection.listTables(existing, source) != 0 || injected(Step::kTableName))
      return fail(Step::kTableName, oldConnection.lastCatalogError());
    const bool filePerTable = oldConnection.infoShort(SQL_FILE_USAGE) == SQL_FILE_TABLE;
    std::size_t maxLength = kFileTableNameLength;
    if (!filePerTable) {
      const int64_t limit = oldConnection.identifierLimit(source);
      // The index takes the table's name with "_idx".
      maxLength = limit > 4 ? static_cast<std::size_t>(limit - 4) : 0;
    }
    auto taken = [&existing](const std::string& name) {
      return std::any_of(existing.begin(), existing.end(),
                         [&name](const std::string& e) { return odbcSameName(e, name) || odbcSameName(e, name + "_idx"); });
    };
    std::string candidate = oldTable;
    for (int tries = 0; tries <= kLastTableNumber + 1 && newTable.empty(); ++tries) {
      candidate = nextTableName(candidate, maxLength);
      if (!taken(candidate)) newTable = candidate;
    }
    if (newTable.empty()) return fail(Step::kTableName, {});
  }
  revised->descriptor().location().table = newTable;

  if (hooks.logChangeFields) hooks.logChangeFields(*revised);

  // The open table's cursor ends first: on SQLite a reader part-way through
  // its rows keeps every other connection from completing a write.
  open_.table().closeTable();

  if (injected(Step::kCreate) || !revised->createTableAndSave(false)) {
    tableMade = revised->table().connection().findTable(newTable, source, nullptr) == 1;
    return fail(Step::kCreate);
  }
  tableMade = true;
  if (injected(Step::kBind) || revised->table().connectTable() != 1) return fail(Step::kBind);

  // From here no other connection writes to the old table until the swap
  // is complete or undone, so the count taken now is the count at the end.
  if (injected(Step::kLock) || revised->table().connection().beginProtectedWrite(oldTable, keyName) != 1)
    return fail(Step::kLock, revised->table().connection().lastSql());
  dbConnection& protectedConnection = revised->table().connection();
  // One statement moves the records, so the box climbs by the steps around
  // it; it shows once the work has taken a while.
  std::unique_ptr<ProgressBox> progress = openProgressBox(ids::str::kModifyingFields);
  auto reached = [&progress](int percent) {
    if (progress) progress->setPercent(percent);
  };
  const std::string all;
  result.records = protectedConnection.countRecords(oldTable, keyName, &all);
  if (result.records < 0) return fail(Step::kCopy);
  reached(10);

  {
    // Text the new field cannot hold is refused, as every insert refuses it,
    // on drivers that would store it as well as on those that refuse it; the
    // rows are counted first, so the user learns how many.
    const OdbcDialect dialect = OdbcDialect::forDbmsName(protectedConnection.dbmsName());
    const std::string tooLong = tooLongCondition(*revised, dialect);
    if (!tooLong.empty()) {
      const int64_t refused = protectedConnection.countRecords(oldTable, keyName, &tooLong);
      if (refused != 0) {
        result.failed = refused < 0 ? 0 : refused;
        return fail(Step::kCopy, refused < 0 ? std::string() : "String data, right truncation");
      }
    }
    reached(20);
    // The driver's words for a statement it refuses go with the failure
    // message, not into a box of their own.
    std::string driverText;
    auto shown = protectedConnection.notifications.message;
    protectedConnection.notifications.message = [&driverText](const std::string& text, int, int, int) {
      driverText = text;
    };
    const int16_t mode = protectedConnection.setErrorMode(kErrorsReported);
    bool ran = false;
    if (!injected(Step::kCopy)) {
      // The statement works beside this thread, which keeps the progress
      // box coming up and drawn while it runs; nothing else touches the
      // connection until it ends.
      const std::string copySql = copyStatement(*revised, dialect, open_.table().orderByText());
      auto copying = std::async(std::launch::async,
                                [&protectedConnection, &copySql] { return protectedConnection.execute(copySql) == 1; });
      while (copying.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) reached(20);
      ran = copying.get();
    }
    protectedConnection.setErrorMode(mode);
    protectedConnection.notifications.message = std::move(shown);
    if (!ran) {
      result.failed = result.records;
      return fail(Step::kCopy, driverText);
    }
    // Every record of the old table, and no other, went into the new one.
    if (protectedConnection.rowsChanged() != result.records) {
      result.copied = std::max<int64_t>(protectedConnection.rowsChanged(), 0);
      result.failed = result.records - result.copied;
      return fail(Step::kCopy);
    }
    result.copied = result.records;
    reached(80);
  }
  // The counters of new fields go on after the copied records.
  for (std::size_t j = 0; j < carriedFrom_.size(); ++j) {
    FieldDefinition& f = revised->descriptor().fields().fields[j];
    if (f.type == FieldDefinition::kCounter && carriedFrom_[j] < 0)
      f.counterValue += static_cast<uint32_t>(result.copied) * f.counterIncrement;
  }

  // Both tables counted on the protected connection: nothing more may be in
  // the old one than was copied into the new one.
  const int64_t oldNow = protectedConnection.countRecords(oldTable, keyName, &all);
  const int64_t newNow = protectedConnection.countRecords(newTable, keyName, &all);
  if (injected(Step::kCount) || oldNow != result.copied || newNow != result.copied) return fail(Step::kCount);
  reached(90);

  // The old table's cursor ends, so that its reads hold nothing the drop
  // and the commit must wait for.
  open_.table().closeTable();
  if (injected(Step::kDrop) || revised->table().connection().dropTable(oldTable, source) != 1)
    return fail(Step::kDrop);
  // The new descriptor replaces the old one whole (a temporary renamed over
  // it); the old one becomes the backup.
  if (injected(Step::kSwap) || !revised->descriptor().save(oldPath, true)) return fail(Step::kSwap);
  if (injected(Step::kCommit) || revised->table().connection().endProtectedWrite(true) != 1) return fail(Step::kCommit);
  reached(100);
  progress.reset();
  revised->table().closeTable();

  std::error_code ec;
  fs::remove(tempPath, ec);
  fs::remove(fs::path(tempPath).replace_extension(".bak"), ec);
  result.rebuilt = true;
  return result;
}
