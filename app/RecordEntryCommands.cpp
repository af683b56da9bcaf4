#include "app/RecordEntryCommands.h"

#include "app/ActivityLog.h"
#include "app/ActivityLogDatabase.h"
#include "app/MainFrame.h"
#include "app/UserList.h"
#include "database/dbData.h"
#include "database/view/BadgeRecordDialog.h"
#include "resources/Ids.h"

namespace {

// The open database as the log sees it, except that the record is the one
// that was stored (the record buffer moves on with the selection).
class StoredRecordSource : public DbDataLogSource {
 public:
  StoredRecordSource(const dbData& database, LogRecord stored)
      : DbDataLogSource(database), stored_(std::move(stored)) {}
  LogRecord currentRecord() const override { return stored_; }

 private:
  LogRecord stored_;
};

// Points the log at a source for one call, then back at what it had.
template <class Write>
void logWith(ActivityLog& log, const ActivityLogDatabase& source, Write write) {
  const ActivityLogDatabase* before = log.database();
  log.setDatabase(&source);
  write();
  log.setDatabase(before);
}

void enterRecord(MainFrame& frame, bool isNew) {
  dbData& database = frame.database();
  BadgeRecordDialog::Options options;
  options.supervisor = frame.users().isSupervisor();
  options.autoFillIn = frame.autoFillIn();
  BadgeRecordDialog dialog(&frame, database, isNew, options);

  ActivityLog* log = frame.activityLog();
  LogRecord stored;
  dialog.recordReady = [&] { stored = DbDataLogSource(database).currentRecord(); };
  dialog.recordStored = [&] {
    if (!log) return;
    const StoredRecordSource source(database, stored);
    logWith(*log, source, [&] { isNew ? log->logAddBadge() : log->logChangeBadge(); });
  };
  while (dialog.runModal()) {
    if (!isNew && log) {
      const DbDataLogSource before(database);
      logWith(*log, before, [&] { log->snapshotBadge(false); });
    }
    if (isNew ? dialog.insertRecord() : dialog.updateRecord()) {
      frame.refreshDatabaseView();
      return;
    }
  }
}

}  // namespace

void newBadge(MainFrame& frame) { enterRecord(frame, true); }
void reviseBadge(MainFrame& frame) { enterRecord(frame, false); }

void installRecordEntryCommands(MainFrame& frame) {
  frame.setOperation(ids::cmd::kNewBadge, [&frame] { newBadge(frame); });
  frame.setOperation(ids::cmd::kReviseBadge, [&frame] { reviseBadge(frame); });
}
