#include "app/RecordEntryCommands.h"

#include "app/ActivityLog.h"
#include "app/ActivityLogDatabase.h"
#include "app/MainFrame.h"
#include "app/UserList.h"
#include "database/dbData.h"
#include "windows/view/BadgeRecordDialog.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Resources.h"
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

// After a revision that stored nothing because no row held the record as it
// was read: says whether another workstation deleted it or changed it.
// Answers true when the user chose to load the stored values.
bool reportStaleRecord(dbData& database, bool& deleted) {
  deleted = !database.table().recordStillStored();
  if (deleted) {
    showMessage(ids::str::kErrorHeader, fw::loadString(ids::str::kBadgeDeletedElsewhere), 0, MessageStyle::kQuestionOk);
    return false;
  }
  return showMessage(ids::str::kWarningHeader, fw::loadString(ids::str::kAskReloadChanged), 0, MessageStyle::kQuestionYesNo) ==
         IDYES;
}

// Answers true when the record is to be entered again from its stored values.
bool runEntryDialog(MainFrame& frame, bool isNew) {
  dbData& database = frame.database();
  BadgeRecordDialog::Options options;
  options.supervisor = frame.users().isSupervisor();
  options.autoFillIn = frame.autoFillIn();
  BadgeRecordDialog dialog(&frame, database.descriptor(), database.table(), database.photos(), isNew, options);

  ActivityLog* log = frame.activityLog();
  LogRecord stored;
  dialog.recordReady = [&] { stored = DbDataLogSource(database).currentRecord(); };
  dialog.recordStored = [&] {
    if (!log) return;
    const StoredRecordSource source(database, stored);
    logWith(*log, source, [&] { isNew ? log->logAddBadge() : log->logChangeBadge(); });
  };
  bool vanished = false;
  while (dialog.runModal()) {
    if (!isNew && log) {
      const DbDataLogSource before(database);
      logWith(*log, before, [&] { log->snapshotBadge(false); });
    }
    if (isNew ? dialog.insertRecord() : dialog.updateRecord()) {
      frame.refreshDatabaseView();
      return false;
    }
    // A failed revision keeps what was typed in the dialog; one that met no
    // row says why.
    if (isNew || database.connection().rowsChanged() != 0) continue;
    bool deleted = false;
    if (reportStaleRecord(database, deleted)) {
      database.table().gotoRecord(database.table().currentRecord());
      frame.refreshDatabaseView();
      return true;
    }
    if (deleted) vanished = true;
  }
  if (vanished) {
    database.table().reselectNear(database.table().currentRecord());
    frame.refreshDatabaseView();
  }
  return false;
}

void enterRecord(MainFrame& frame, bool isNew) {
  while (runEntryDialog(frame, isNew)) {
  }
}

}  // namespace

void newBadge(MainFrame& frame) { enterRecord(frame, true); }
void reviseBadge(MainFrame& frame) { enterRecord(frame, false); }

void installRecordEntryCommands(MainFrame& frame) {
  frame.setOperation(ids::cmd::kNewBadge, [&frame] { newBadge(frame); });
  frame.setOperation(ids::cmd::kReviseBadge, [&frame] { reviseBadge(frame); });
}
