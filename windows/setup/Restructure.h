// Rebuilding the open badge database with a new field list: a new table
// with the new columns, every record copied into it by one statement inside
// the server, then table and descriptor swapped. This is the one road that
// drops a table full of people's data, so no crash, lost answer or second
// workstation may leave a database that opens empty or not at all: one
// revision runs at a time (a lock on the descriptor file that every
// workstation honours); the new table is made and filled in one
// transaction, committed with the old table still there; only then does the
// new descriptor replace the old one, and only after that does the old
// table go. Until the descriptor is replaced, the old descriptor and table
// hold every record; afterwards the new ones do.
#pragma once

#include "database/dbStruct.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class BadgeDescriptor;
class BadgeTable;
class dbConnection;
class OdbcDialect;

class Restructure {
 public:
  // The steps, in the order they run; a failure names its step.
  enum class Step {
    kNone,
    kClaim,           // this database's one revision claimed
    kReadDescriptor,  // the open database's descriptor read again
    kTableName,       // a free name for the new table
    kLock,            // other writers kept out of the old table
    kCreate,          // the new table made
    kBind,            // the new table bound for inserting
    kCopy,            // the records copied
    kCount,           // both tables counted under that protection
    kWrite,           // the new descriptor written beside the old one
    kCommit,          // the new table and its records made lasting
    kSwap,            // the new descriptor put in place of the old one
    kDrop,            // the old table dropped
  };

  struct Result {
    bool rebuilt = false;
    Step failedAt = Step::kNone;
    int64_t records = 0;  // in the old table
    int64_t copied = 0;   // inserted into the new one
    int64_t failed = 0;   // records the new table refused
    std::string reason;   // the driver's text, when one was given
    // A string that says what happened instead of the step's failure
    // (another workstation revising, or having revised, this database).
    int told = 0;
    // The old table could not be dropped after the swap: a leftover that
    // no descriptor names.
    bool oldTableKept = false;
  };

  struct Hooks {
    // The activity log's "Change Fields" entry, with the new descriptor.
    std::function<void(const BadgeDescriptor& revised)> logChangeFields;
    // Tests only: answers true to make a step fail at that point, the way
    // the step fails for real; at kCommit the commit runs and its answer is
    // taken as lost.
    std::function<bool(Step step)> injectFailure;
  };

  // `fields` in their new order; a field whose name, type and kind match
  // one of the open database takes over its settings and its values. The
  // run closes the open table; a failed run opens it again. The new table
  // is named and checked on the open table's connection.
  Restructure(const BadgeDescriptor& openDescriptor, BadgeTable& openTable, dbConnection& openConnection,
              std::vector<FieldDefinition> fields, bool setChangedFlags);

  // Runs every step; the open database stays open and as it was when a
  // step fails. After success the caller opens the database again from its
  // descriptor path.
  Result run(const Hooks& hooks = {});

  // The name after `name` in the sequence Badges, Badges1, ... Badges9999,
  // Badges0, cut to `maxLength` bytes (0 for no limit).
  static std::string nextTableName(const std::string& name, std::size_t maxLength);

  // The new field list as the descriptor will hold it, and its sort
  // entries (by field name; entries of removed fields are dropped).
  const dbStruct& newFields() const { return newFields_; }

 private:
  // One run of the steps, with what a failure must undo.
  class Run;

  void buildNewFields(const std::vector<FieldDefinition>& fields);
  // The one statement that copies every record into the new table, inside
  // the server; counters of new fields number the rows in `orderBy`.
  std::string copyStatement(const BadgeDescriptor& revised, const OdbcDialect& dialect, const std::string& orderBy) const;
  // The rows whose text is longer than its new field allows, as a WHERE
  // text on the old table; empty when no field can be too short.
  std::string tooLongCondition(const BadgeDescriptor& revised, const OdbcDialect& dialect) const;

  const BadgeDescriptor& openDescriptor_;
  BadgeTable& openTable_;
  dbConnection& openConnection_;
  dbStruct newFields_;
  // For each new field, the same old field (name, type and kind), or -1:
  // a counter without one counts from its start value.
  std::vector<int32_t> carriedFrom_;
  // For each new field, the old field of its name and type whose values it
  // takes, as text where the kind changed, or -1: it starts empty.
  std::vector<int32_t> valuesFrom_;
  bool setChangedFlags_;
};

// The step's words for the failure message.
int restructureStepText(Restructure::Step step);
