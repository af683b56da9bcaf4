#include "windows/setup/Restructure.h"

#include "database/dbData.h"
#include "windows/view/DescriptorMessages.h"
#include "foundation/ProgressBox.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/OdbcDialect.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Between the commit and the drop of the old table its lock is gone; these
// triggers, made in the copy's transaction, refuse every write to it
// meanwhile, so that no record lands where no descriptor will look. Their
// names are this program's own, so one left by an earlier run goes first.
std::vector<std::string> writeGuardStatements(OdbcDialect::Kind kind, const std::string& table, bool make) {
  const std::string message = "'The fields of this database are being revised'";
  std::vector<std::string> sql;
  if (kind == OdbcDialect::kPostgres) {
    const std::string trigger = quotedName(table + "_revised");
    sql.push_back("DROP TRIGGER IF EXISTS " + trigger + " ON " + quotedName(table));
    if (!make) return sql;
    sql.push_back("CREATE OR REPLACE FUNCTION marq_refuse_revised() RETURNS trigger LANGUAGE plpgsql AS "
                  "$$BEGIN RAISE EXCEPTION " + message + "; END$$");
    sql.push_back("CREATE TRIGGER " + trigger + " BEFORE INSERT OR UPDATE OR DELETE ON " + quotedName(table) +
                  " FOR EACH STATEMENT EXECUTE FUNCTION marq_refuse_revised()");
    return sql;
  }
  for (const char* operation : {"INSERT", "UPDATE", "DELETE"}) {
    const std::string trigger = quotedName(table + "_revised_" + operation);
    sql.push_back("DROP TRIGGER IF EXISTS " + trigger);
    if (make)
      sql.push_back("CREATE TRIGGER " + trigger + " BEFORE " + operation + " ON " + quotedName(table) +
                    " BEGIN SELECT RAISE(ABORT, " + message + "); END");
  }
  return sql;
}

bool runAll(dbConnection& connection, const std::vector<std::string>& statements) {
  const int16_t mode = connection.setErrorMode(kErrorsSilent);
  bool ran = true;
  for (const std::string& sql : statements) ran = ran && connection.execute(sql) == 1;
  connection.setErrorMode(mode);
  return ran;
}

// Only one revision of a database runs at a time, on any workstation: the
// run holds a write lock on its descriptor file (an open-file lock, which
// network file systems pass on to their server) until it ends; the kernel
// lets go of it when the process dies. The swap puts a new file at the
// path, so a later run locks that one and finds it names another table.
class RevisionClaim {
 public:
  enum State { kHeld, kBusy, kReplaced, kFailed };

  explicit RevisionClaim(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd_ < 0 || fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
      state_ = fd_ >= 0 && (errno == EAGAIN || errno == EACCES) ? kBusy : kFailed;
      error_ = std::strerror(errno);
      return;
    }
    // A run that swapped its descriptor between the open and the lock has
    // finished: the file locked is no longer the database's.
    struct stat held {};
    if (fstat(fd_, &held) != 0 || !S_ISREG(held.st_mode) || !namesHeldFile()) {
      state_ = kReplaced;
      return;
    }
    mode_ = held.st_mode & 07777;
    state_ = kHeld;
  }
  ~RevisionClaim() {
    if (fd_ >= 0) close(fd_);
  }
  RevisionClaim(const RevisionClaim&) = delete;
  RevisionClaim& operator=(const RevisionClaim&) = delete;

  State state() const { return state_; }
  const std::string& error() const { return error_; }
  unsigned mode() const { return mode_; }

  // The bytes of the claimed file.
  bool read(std::string& bytes) const {
    bytes.clear();
    char chunk[65536];
    for (off_t at = 0;;) {
      const ssize_t n = pread(fd_, chunk, sizeof chunk, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return !bytes.empty();
      bytes.append(chunk, static_cast<std::size_t>(n));
      at += n;
    }
  }
  // The path still names the claimed file, and it still holds `bytes`.
  bool unchanged(const std::string& bytes) const {
    std::string now;
    return namesHeldFile() && read(now) && now == bytes;
  }

 private:
  bool namesHeldFile() const {
    struct stat held {}, named {};
    return fstat(fd_, &held) == 0 && lstat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
  }

  std::string path_;
  int fd_ = -1;
  State state_ = kFailed;
  std::string error_;
  unsigned mode_ = 0644;
};

}  // namespace

int restructureStepText(Restructure::Step step) {
  using S = Restructure::Step;
  switch (step) {
    case S::kClaim: return ids::str::kStepClaim;
    case S::kReadDescriptor: return ids::str::kStepReadDescriptor;
    case S::kTableName: return ids::str::kStepTableName;
    case S::kLock: return ids::str::kStepLock;
    case S::kCreate: return ids::str::kStepCreate;
    case S::kBind: return ids::str::kStepBind;
    case S::kCopy: return ids::str::kStepCopy;
    case S::kCount: return ids::str::kStepCount;
    case S::kWrite: return ids::str::kStepSwap;
    case S::kCommit: return ids::str::kStepCommit;
    case S::kSwap: return ids::str::kStepRename;
    case S::kDrop: return ids::str::kStepDrop;
    case S::kNone: break;
  }
  return 0;
}

Restructure::Restructure(const BadgeDescriptor& openDescriptor, BadgeTable& openTable, dbConnection& openConnection,
                         std::vector<FieldDefinition> fields, bool setChangedFlags)
    : openDescriptor_(openDescriptor),
      openTable_(openTable),
      openConnection_(openConnection),
      setChangedFlags_(setChangedFlags) {
  buildNewFields(fields);
}

void Restructure::buildNewFields(const std::vector<FieldDefinition>& fields) {
  const dbStruct& old = openDescriptor_.fields();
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

std::string Restructure::copyStatement(const BadgeDescriptor& revised, const OdbcDialect& dialect,
                                       const std::string& orderBy) const {
  const BadgeDescriptor& from = openDescriptor_;
  const BadgeDescriptor& to = revised;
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

std::string Restructure::tooLongCondition(const BadgeDescriptor& revised, const OdbcDialect& dialect) const {
  std::string condition;
  for (std::size_t j = 0; j < valuesFrom_.size(); ++j) {
    const FieldDefinition& f = revised.fields().fields[j];
    if (valuesFrom_[j] < 0 || f.type != FieldDefinition::kText || isDateKind(f) || f.length == 0) continue;
    const FieldDefinition& was = openDescriptor_.fields().fields[static_cast<std::size_t>(valuesFrom_[j])];
    if (!condition.empty()) condition += " OR ";
    condition += dialect.textByteLength(keptText(was)) + " > " + std::to_string(f.length);
  }
  return condition;
}

// One run of the steps and what a failure must undo. Each step answers
// false once it failed; the database is then as it was before the run.
class Restructure::Run {
 public:
  Run(Restructure& plan, const Hooks& hooks)
      : plan_(plan),
        hooks_(hooks),
        oldPath_(plan.openDescriptor_.ownFile()),
        oldTable_(plan.openDescriptor_.location().table),
        keyName_(plan.openDescriptor_.specialColumns()[kKeyColumn].name),
        source_(plan.openDescriptor_.location().dataSource),
        oldConnection_(plan.openConnection_),
        revised_(std::make_unique<dbData>()),
        connection_(revised_->connection()) {}

  bool claimRevision();
  bool readDescriptor();
  bool nameNewTable();
  bool lockOldTable();
  bool createNewTable();
  bool copyRecords();
  bool countBothTables();
  bool writeNewDescriptor();
  bool commit();
  bool swapDescriptors();
  void dropOldTable();
  Result finished();

 private:
  bool injected(Step step) const { return hooks_.injectFailure && hooks_.injectFailure(step); }
  bool fail(Step step, std::string reason = {});
  void reached(int percent) {
    if (progress_) progress_->setPercent(percent);
  }
  BadgeDescriptor& next() { return revised_->descriptor(); }
  bool refuseTooLongTexts(const OdbcDialect& dialect);
  bool runCopyStatement(const OdbcDialect& dialect);
  void continueNewCounters();

  Restructure& plan_;
  const Hooks& hooks_;
  Result result_;
  const std::string oldPath_;
  const std::string oldTable_;
  const std::string keyName_;
  const SQLDataSourceName& source_;
  dbConnection& oldConnection_;
  // An empty condition: every record.
  const std::string all_;

  std::unique_ptr<dbData> revised_;
  dbConnection& connection_;
  std::unique_ptr<RevisionClaim> claim_;
  std::string oldBytes_;
  std::string newTable_;
  // Set once this run's CREATE TABLE succeeded: the one table it may drop.
  bool tableMade_ = false;
  // Set once the old table's write guard was committed.
  bool guardCommitted_ = false;
  std::unique_ptr<win::ReplacementFile> newDescriptor_;
  std::unique_ptr<ProgressBox> progress_;
};

Restructure::Result Restructure::run(const Hooks& hooks) {
  Run steps(*this, hooks);
  if (steps.claimRevision() && steps.readDescriptor() && steps.nameNewTable() && steps.lockOldTable() &&
      steps.createNewTable() && steps.copyRecords() && steps.countBothTables() && steps.writeNewDescriptor() &&
      steps.commit() && steps.swapDescriptors())
    steps.dropOldTable();
  return steps.finished();
}

bool Restructure::Run::fail(Step step, std::string reason) {
  result_.failedAt = step;
  result_.reason = std::move(reason);
  if (connection_.inProtectedWrite()) connection_.endProtectedWrite(false);
  revised_->table().closeTable();
  newDescriptor_.reset();  // the prepared descriptor goes; the old one was never touched
  // A read still under way on the old table would hold up the drop on
  // SQLite, whose writers wait for every reader.
  plan_.openTable_.closeTable();
  // The rollback took a table made inside the transaction with it; one
  // the server kept anyway is this run's own, and no descriptor names it.
  if (tableMade_ || guardCommitted_) {
    dbConnection cleanup;
    cleanup.setErrorMode(kErrorsSilent);
    if (tableMade_ && cleanup.findTable(newTable_, source_, nullptr) == 1) cleanup.dropTable(newTable_, source_);
    // The old table takes writes again.
    if (guardCommitted_ && cleanup.connect(source_, kErrorsSilent) == 0)
      runAll(cleanup, writeGuardStatements(OdbcDialect::forDbmsName(cleanup.dbmsName()).kind(), oldTable_, false));
  }
  ColumnProblem columnProblem;
  if (plan_.openTable_.connectTable(&columnProblem) == 1) plan_.openTable_.reselect();
  tellColumnProblem(columnProblem);
  return false;
}

// One revision of this database at a time, on every workstation; the
// descriptor read under the claim is the one the new one replaces.
bool Restructure::Run::claimRevision() {
  if (injected(Step::kClaim)) return fail(Step::kClaim);
  claim_ = std::make_unique<RevisionClaim>(oldPath_);
  if (claim_->state() == RevisionClaim::kBusy || claim_->state() == RevisionClaim::kReplaced) {
    result_.told = claim_->state() == RevisionClaim::kBusy ? ids::str::kRevisionElsewhere : ids::str::kChangedElsewhere;
    return fail(Step::kClaim);
  }
  if (claim_->state() != RevisionClaim::kHeld) return fail(Step::kClaim, claim_->error());
  return true;
}

bool Restructure::Run::readDescriptor() {
  if (injected(Step::kReadDescriptor) || !claim_->read(oldBytes_)) return fail(Step::kReadDescriptor);
  revised_->reset(plan_.newFields_.count());
  DescriptorProblem readProblem;
  const bool reread = revised_->readDescriptor(oldPath_, openQuestionBoxes(), &readProblem);
  tellDescriptorProblem(readProblem);
  if (!reread) return fail(Step::kReadDescriptor);
  // Another workstation revised the database since it was opened here: its
  // descriptor names another table, and this copy would undo that work.
  if (next().location().table != oldTable_ || !next().location().dataSource.sameSource(source_)) {
    result_.told = ids::str::kChangedElsewhere;
    return fail(Step::kReadDescriptor);
  }
  next().adoptRevision(plan_.newFields_, plan_.openDescriptor_);
  next().setOwnFile(oldPath_);
  return true;
}

// A free table name: one full cycle of numbers at most, and a catalog that
// cannot be read is a failure, never taken for "free". A name taken after
// this listing makes the creation fail; nothing is ever dropped to make
// room.
bool Restructure::Run::nameNewTable() {
  std::vector<std::string> existing;
  if (oldConnection_.listTables(existing, source_) != 0 || injected(Step::kTableName))
    return fail(Step::kTableName, oldConnection_.lastCatalogError());
  const bool filePerTable = oldConnection_.infoShort(SQL_FILE_USAGE) == SQL_FILE_TABLE;
  std::size_t maxLength = kFileTableNameLength;
  if (!filePerTable) {
    const int64_t limit = oldConnection_.identifierLimit(source_);
    // The index takes the table's name with "_idx".
    maxLength = limit > 4 ? static_cast<std::size_t>(limit - 4) : 0;
  }
  auto taken = [&existing](const std::string& name) {
    return std::any_of(existing.begin(), existing.end(),
                       [&name](const std::string& e) { return odbcSameName(e, name) || odbcSameName(e, name + "_idx"); });
  };
  std::string candidate = oldTable_;
  for (int tries = 0; tries <= kLastTableNumber + 1 && newTable_.empty(); ++tries) {
    candidate = nextTableName(candidate, maxLength);
    if (!taken(candidate)) newTable_ = candidate;
  }
  if (newTable_.empty()) return fail(Step::kTableName, {});
  TableLocation moved = next().location();
  moved.table = newTable_;
  next().setLocation(moved);
  return true;
}

// From here no other connection writes to the old table until the commit,
// so the count taken now is the count at the end.
bool Restructure::Run::lockOldTable() {
  if (hooks_.logChangeFields) hooks_.logChangeFields(revised_->descriptor());
  // The open table's cursor ends first: on SQLite a reader part-way through
  // its rows keeps every other connection from completing a write.
  plan_.openTable_.closeTable();
  if (connection_.connect(source_, kErrorsReported) != 0 || injected(Step::kLock) ||
      connection_.beginProtectedWrite(oldTable_, keyName_) != 1)
    return fail(Step::kLock, connection_.lastSql());
  return true;
}

// The new table is made inside the protected write's transaction, so that
// no crash leaves it behind empty.
bool Restructure::Run::createNewTable() {
  const int16_t mode = connection_.setErrorMode(kErrorsSilent);
  DescriptorProblem nameProblem;
  const bool made = !injected(Step::kCreate) && revised_->createTable(&nameProblem);
  connection_.setErrorMode(mode);
  tellDescriptorProblem(nameProblem);
  if (!made) return fail(Step::kCreate, connection_.lastCatalogError());
  tableMade_ = true;
  if (injected(Step::kBind)) return fail(Step::kBind);
  ColumnProblem columnProblem;
  if (revised_->table().connectTable(&columnProblem) != 1) {
    tellColumnProblem(columnProblem);
    return fail(Step::kBind);
  }
  return true;
}

bool Restructure::Run::copyRecords() {
  // One statement moves the records, so the box climbs by the steps around
  // it; it shows once the work has taken a while.
  progress_ = openProgressBox(ids::str::kModifyingFields);
  result_.records = connection_.countRecords(oldTable_, keyName_, &all_);
  if (result_.records < 0) return fail(Step::kCopy);
  reached(10);
  const OdbcDialect dialect = OdbcDialect::forDbmsName(connection_.dbmsName());
  if (!refuseTooLongTexts(dialect)) return false;
  reached(20);
  if (!runCopyStatement(dialect)) return false;
  reached(80);
  continueNewCounters();
  return true;
}

// Text the new field cannot hold is refused, as every insert refuses it, on
// drivers that would store it as well as on those that refuse it; the rows
// are counted first, so the user learns how many.
bool Restructure::Run::refuseTooLongTexts(const OdbcDialect& dialect) {
  const std::string tooLong = plan_.tooLongCondition(next(), dialect);
  if (tooLong.empty()) return true;
  const int64_t refused = connection_.countRecords(oldTable_, keyName_, &tooLong);
  if (refused == 0) return true;
  result_.failed = refused < 0 ? 0 : refused;
  return fail(Step::kCopy, refused < 0 ? std::string() : "String data, right truncation");
}

bool Restructure::Run::runCopyStatement(const OdbcDialect& dialect) {
  // The driver's words for a statement it refuses go with the failure
  // message, not into a box of their own.
  std::string driverText;
  auto shown = connection_.notifications.message;
  connection_.notifications.message = [&driverText](const std::string& text, int, int, MessageStyle) { driverText = text; };
  const int16_t mode = connection_.setErrorMode(kErrorsReported);
  bool ran = false;
  if (!injected(Step::kCopy)) {
    // The statement works beside this thread, which keeps the progress box
    // coming up and drawn while it runs; nothing else touches the
    // connection until it ends.
    const std::string copySql = plan_.copyStatement(next(), dialect, plan_.openTable_.orderByText());
    dbConnection& connection = connection_;
    auto copying =
        std::async(std::launch::async, [&connection, &copySql] { return connection.execute(copySql) == 1; });
    while (copying.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) reached(20);
    ran = copying.get();
  }
  connection_.setErrorMode(mode);
  connection_.notifications.message = std::move(shown);
  if (!ran) {
    result_.failed = result_.records;
    return fail(Step::kCopy, driverText);
  }
  // Every record of the old table, and no other, went into the new one.
  if (connection_.rowsChanged() != result_.records) {
    result_.copied = std::max<int64_t>(connection_.rowsChanged(), 0);
    result_.failed = result_.records - result_.copied;
    return fail(Step::kCopy);
  }
  result_.copied = result_.records;
  return true;
}

// The counters of new fields go on after the copied records.
void Restructure::Run::continueNewCounters() {
  for (std::size_t j = 0; j < plan_.carriedFrom_.size(); ++j) {
    const FieldDefinition& f = next().fields().fields[j];
    if (f.type == FieldDefinition::kCounter && plan_.carriedFrom_[j] < 0)
      next().setNextCounterValue(j, f.counterValue + static_cast<uint32_t>(result_.copied) * f.counterIncrement);
  }
}

// Both tables counted on the protected connection: nothing more may be in
// the old one than was copied into the new one.
bool Restructure::Run::countBothTables() {
  const int64_t oldNow = connection_.countRecords(oldTable_, keyName_, &all_);
  const int64_t newNow = connection_.countRecords(newTable_, keyName_, &all_);
  if (injected(Step::kCount) || oldNow != result_.copied || newNow != result_.copied) return fail(Step::kCount);
  const OdbcDialect::Kind kind = OdbcDialect::forDbmsName(connection_.dbmsName()).kind();
  if (!runAll(connection_, writeGuardStatements(kind, oldTable_, true)))
    return fail(Step::kCount, connection_.lastSql());
  reached(85);
  return true;
}

// The new descriptor is written out beside the old one before the commit
// (the old one kept as the backup), so that after the commit only a rename
// is left to do.
bool Restructure::Run::writeNewDescriptor() {
  const std::string backupPath = fs::path(oldPath_).replace_extension(".bak").string();
  const std::string name = fs::path(oldPath_).filename().string();
  const std::string bytes = next().fileBytes();
  win::ReplacementFile backup(backupPath, claim_->mode(), "." + fs::path(backupPath).filename().string() + ".revising");
  newDescriptor_ = std::make_unique<win::ReplacementFile>(oldPath_, claim_->mode(), "." + name + ".revising");
  if (injected(Step::kWrite) || bytes.empty() || !backup.write(oldBytes_) || !backup.commit() ||
      !newDescriptor_->write(bytes) || fsync(newDescriptor_->descriptor()) != 0)
    return fail(Step::kWrite, newDescriptor_->error() ? std::strerror(newDescriptor_->error())
                              : backup.error()        ? std::strerror(backup.error())
                                                      : std::string());
  reached(90);
  return true;
}

// The commit: when its answer does not come, what the server did is found
// out before anything is undone. The new table is there with every record
// only when the commit took effect (it was made in the same transaction).
bool Restructure::Run::commit() {
  const bool answerLost = injected(Step::kCommit);
  if (connection_.endProtectedWrite(true) != 1 || answerLost) {
    connection_.disconnect();
    dbConnection probe;
    probe.setErrorMode(kErrorsSilent);
    const int found = probe.findTable(newTable_, source_, nullptr);
    const int64_t rows = found == 1 ? probe.countRecords(newTable_, keyName_, &all_) : -1;
    if (found != 1 || rows != result_.copied) {
      // Not committed, or not known: the old descriptor and table stay, and
      // a table the server may still hold is left alone unless it is known
      // to be there.
      tableMade_ = found == 1;
      guardCommitted_ = found == 1;
      return fail(Step::kCommit, found == 0 ? "the server did not commit" : "the server did not answer");
    }
  }
  guardCommitted_ = true;
  return true;
}

// The swap: only over the descriptor this run read under its claim.
bool Restructure::Run::swapDescriptors() {
  if (injected(Step::kSwap) || !claim_->unchanged(oldBytes_) || !newDescriptor_->commit())
    return fail(Step::kSwap, newDescriptor_->error() ? std::strerror(newDescriptor_->error()) : "");
  tableMade_ = false;  // named by the descriptor now
  newDescriptor_.reset();
  reached(95);
  return true;
}

// The old table goes in a step of its own; when it cannot go it is a
// leftover that no descriptor names, and the revision stands. It goes only
// while it holds just what was copied: a record written there by a
// workstation that ignored the revision stays rather than being lost.
void Restructure::Run::dropOldTable() {
  dbConnection dropping;
  dropping.setErrorMode(kErrorsSilent);
  bool dropped = false;
  if (!injected(Step::kDrop) && dropping.connect(source_, kErrorsSilent) == 0 &&
      dropping.beginProtectedWrite(oldTable_, keyName_) == 1) {
    const bool same = dropping.countRecords(oldTable_, keyName_, &all_) == result_.copied;
    dropped = same && dropping.dropTable(oldTable_, source_) == 1;
    dropped = dropping.endProtectedWrite(dropped) == 1 && dropped;
  }
  result_.oldTableKept = !dropped;
  reached(100);
  progress_.reset();
  result_.rebuilt = true;
}

Restructure::Result Restructure::Run::finished() { return result_; }
