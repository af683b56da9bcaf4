/*
 * Runs the commands of the open database by binding menu operations to dialogs, table moves and
 * the view. installDatabaseCommands registers one lambda per command; opening goes through
 * frame.openDatabase or, for a new database, straight to openDatabase. That road reads the
 * descriptor, starts the log, binds the table, makes the first selection and only then builds the
 * dbView. FrameViewHost stands between view and frame and must outlive the view it serves. The
 * functions share the frame's single dbData, so openDatabase and newDatabase do nothing while a
 * view stands. Commands that edit settings change the descriptor first and then write it with
 * saveDescriptor.
 */
#include "app/DatabaseCommands.h"

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QApplication>
#include <QPointer>

#include "app/ActivityLog.h"
#include "app/ActivityLogDatabase.h"
#include "app/DatabaseFiles.h"
#include "app/MainFrame.h"
#include "app/Settings.h"
#include "app/UserList.h"
#include "database/CritState.h"
#include "database/SelectedDeletion.h"
#include "database/dbData.h"
#include "windows/setup/CreationGuide.h"
#include "windows/setup/DatabaseCreationWizard.h"
#include "windows/setup/DelimitedImport.h"
#include "windows/setup/ImportChoice.h"
#include "windows/setup/WizardCreation.h"
#include "windows/view/DataEntryControlsDialog.h"
#include "windows/view/DatabaseInfoDialog.h"
#include "windows/view/IntegrityCheck.h"
#include "windows/setup/FieldSettingsSheet.h"
#include "windows/setup/ReviseFieldsDialog.h"
#include "windows/view/DescriptorMessages.h"
#include "windows/view/dbView.h"
#include "windows/editor/AssignWindow.h"
#include "windows/editor/FieldAssignDialog.h"
#include "foundation/MessageDialog.h"
#include "foundation/ProgressBox.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "photo/PhotoCodec.h"
#include "windows/capture/CompressionDialog.h"
#include "windows/print/MagneticConfigDialog.h"
#include "windows/print/BadgePagePane.h"
#include "windows/print/PrintRun.h"
#include "resources/Ids.h"

namespace {

using ids::str::kOpeningDatabase, ids::str::kOpenFailedHeader, ids::str::kOpenFailedText;
using ids::str::kWarningHeader;
using ids::str::kDeleteSelectedQuestion, ids::str::kDeleteSelectedFinal, ids::str::kDeletingSelected;
using ids::str::kBadgeDeletedElsewhere, ids::str::kErrorHeader, ids::str::kAskDelete, ids::str::kAskReloadChanged;

// The main window's cursor becomes the wait cursor while the work runs.
class WaitCursor {
 public:
  // Saves the window's own cursor and puts it back in the destructor, so early returns restore it
  // too. Copying is off because a second copy would restore the cursor a second time, perhaps
  // while work still runs.
  explicit WaitCursor(QWidget& window) : window_(window), saved_(window.cursor()) {
    window_.setCursor(Qt::WaitCursor);
  }
  ~WaitCursor() { window_.setCursor(saved_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  QWidget& window_;
  QCursor saved_;
};

// The main window as the database view sees it.
class FrameViewHost : public dbViewHost {
 public:
  // Members are built in declaration order: frame, needs, then the log source over the frame's
  // database. The needs are held by value, so the caller's struct may go once the host exists.
  FrameViewHost(MainFrame& frame, DatabaseCommandNeeds needs)
      : frame_(frame), needs_(std::move(needs)), logSource_(frame.database()) {}

  const DatabaseCommandNeeds& needs() const { return needs_; }

  fw::MdiFrame& frame() override { return frame_; }
  bool barsBuilt() const override { return frame_.barsBuilt(); }
  void adoptView(dbView& view) override { frame_.setDatabaseView(&view); }
  // Clears the frame's pointer only when it still names this view, so a view that goes late cannot
  // unhook another one adopted since.
  void forgetView(dbView& view) override {
    if (frame_.databaseView() == &view) frame_.setDatabaseView(nullptr);
  }
  void changeBadgeWindows(int delta) override { frame_.changeCardWindows(delta); }
  void updateCommandStates(QWidget* menu) override { frame_.updateCommandStates(menu); }
  void setReverseSideState(bool checked, bool enabled) override { frame_.setReverseSideState(checked, enabled); }
  void showRecordCounter() override {
    dbData& db = frame_.database();
    frame_.showRecordCounter(db.table().currentRecord(), db.table().record().changed(), static_cast<long>(db.table().selectionCount()),
                             static_cast<long>(db.table().tableCount()));
    // A row another workstation deleted says so; the text goes with it, and
    // only it (other status texts stay).
    const bool deleted = db.table().record().rowDeleted() != 0;
    if (deleted)
      frame_.showStatusText(fw::loadString(kBadgeDeletedElsewhere));
    else if (showsDeleted_)
      frame_.clearStatusText();
    // Remembers whether the status text is the deleted-row message. Moving from a deleted row to a
    // live one clears the text once; the next live row finds false here and leaves the status line
    // alone.
    showsDeleted_ = deleted;
  }
  void clearRecordField() override { frame_.clearRecordField(); }
  void showSize(int width, int height) override { frame_.showSize(width, height); }
  void clearPosition() override { frame_.clearPosition(); }
  void clearStatusText() override { frame_.clearStatusText(); }
  // The run criteria belong to the closed view's session and are dropped first. The viewClosed
  // callback is optional and is tested before the call.
  void afterViewClosed() override {
    clearRunCriteria();
    if (needs_.viewClosed) needs_.viewClosed();
  }
  // Writes the closing entry while the log still has its database source, then detaches it. The
  // comparison matters because databaseOpener and installDatabaseCommands each make a host with
  // its own log source; a host takes back only the pointer it set itself.
  void logCloseDatabase() override {
    if (ActivityLog* log = frame_.activityLog()) {
      log->logCloseDatabase();
      if (log->database() == &logSource_) log->setDatabase(nullptr);
    }
  }

  // The log describes the open database from its opening on.
  void logOpenDatabase() {
    // The source is set before the entry is written, so that the opening entry can already draw on
    // the open database. The log gets a plain pointer into this host, which therefore has to
    // outlive that link.
    if (ActivityLog* log = frame_.activityLog()) {
      log->setDatabase(&logSource_);
      log->logOpenDatabase();
    }
  }

 private:
  MainFrame& frame_;
  DatabaseCommandNeeds needs_;
  DbDataLogSource logSource_;
  bool showsDeleted_ = false;  // the status text tells of a deleted row
};

// The help topic comes from the opening road: openDatabase passes the database driver topic by
// default, while newDatabase passes 0.
void showOpenFailure(MainFrame& frame, int helpId) {
  ResourceStringCache::Scope scope;
  MessageDialog box(&frame, ResourceStringCache::text(kOpenFailedHeader), ResourceStringCache::text(kOpenFailedText),
                    helpId, MessageStyle::kQuestionOk);
}

// Makes the view on the heap and keeps no pointer here; closeDatabaseView finds it again through
// the frame and deletes it. The records are read into the view before its window is shown.
void showView(MainFrame& frame, FrameViewHost& host) {
  auto* view = new dbView(host, frame.database());
  // The frame's printFromView is looked up at each call, not copied now, so it may be connected
  // after the view was made. Without it the view gets 0, the same answer as for a run that did not
  // start.
  view->printRun = [&frame](dbView& shown) { return frame.printFromView ? frame.printFromView(shown) : 0; };
  view->refresh();
  view->subWindow()->show();
  view->activate();
  view->update();
}

// Binds the table, makes the first selection and shows the view; on a
// failure tells so, and nothing stays open. `beforeView` works on the bound
// table before the view shows it.
bool showOpenedDatabase(MainFrame& frame, FrameViewHost& host, int failureHelpId,
                        const std::function<void()>& beforeView = {}) {
  dbData& db = frame.database();
  ColumnProblem columnProblem;
  // The selection is tried only when the table bound, since && stops at the first failure. A frame
  // without initial selection starts with an empty one; in both cases 0 from the selection counts
  // as a failed opening.
  const bool selected = db.table().connectTable(&columnProblem) == 1 &&
                        (frame.noInitialSelection() ? db.table().selectNone() : db.table().selectAll()) != 0;
  // Called on success and failure alike, so a column problem is told before the general failure
  // box appears.
  tellColumnProblem(columnProblem);
  if (!selected) {
    db.table().closeTable();
    showOpenFailure(frame, failureHelpId);
    frame.hidePleaseWait();
    return false;
  }
  // The please-wait window goes first because this step may run a text import. The step must come
  // before firstRecord, so that the move to the first record sees the rows it added.
  if (beforeView) {
    frame.hidePleaseWait();
    beforeView();
  }
  db.table().firstRecord();
  frame.hidePleaseWait();
  showView(frame, host);
  return true;
}

// The one road into an open database, for Open, Reopen, a revised table and a new one. The path is
// read only during the call and may be null. failureHelpId and beforeView are handed on to
// showOpenedDatabase.
void openDatabase(MainFrame& frame, FrameViewHost& host, const zString* path,
                  int failureHelpId = ids::help::kDatabaseDriverError,
                  const std::function<void()>& beforeView = {}) {
  if (frame.databaseView()) return;  // never a second database over the first
  dbData& db = frame.database();
  // Installed for this one openFile call and removed right after it, so the please-wait text
  // cannot appear for some later use of the same dbData.
  db.notifications().openingFile = [&frame] {
    ResourceStringCache::Scope scope;
    frame.showPleaseWait(ResourceStringCache::text(kOpeningDatabase), &frame);
  };
  zString chosen = path ? *path : zString();
  std::error_code ec;
  // Only an existing regular file counts as given. An empty path, a folder or a file that has
  // since been removed leads to the Open dialog instead; the error_code form keeps the test from
  // throwing.
  const bool given = !chosen.empty() && std::filesystem::is_regular_file(chosen, ec);
  DescriptorProblem problem;
  // The condition reads as (given || chosen in the dialog). With a given file the dialog is
  // skipped; when it is cancelled the database is reset and the result is false, which ends the
  // opening below without a view.
  const bool read =
      given || chooseDatabaseToOpen(chosen) ? db.openFile(chosen, openQuestionBoxes(), &problem) : (db.reset(), false);
  db.notifications().openingFile = nullptr;
  tellDescriptorProblem(problem);
  if (!read) {
    frame.hidePleaseWait();
    return;
  }
  host.logOpenDatabase();
  db.table().clearRecord();
  // The path is stored before the table is bound, both in the ini file and in the frame, so Reopen
  // offers this file even if binding fails next.
  writeIniString("Info", "LASTFILEOPENED", db.descriptor().ownFile().c_str());
  frame.setLastDatabase(db.descriptor().ownFile());
  if (!showOpenedDatabase(frame, host, failureHelpId, beforeView)) return;
  runIntegrityCheck(db.photos());
  // A start without selection shows an empty view, so the search command follows at once to let
  // the user pick records.
  if (frame.noInitialSelection()) frame.onCommand(ids::cmd::kFastFind);
}

// The expert road: the database file in the Save As dialog, the text file
// that fills it, then the creation guide, which imports before it answers.
bool createThroughGuide(MainFrame& frame, dbData& db, const AssignSurroundings& surroundings) {
  // Each step can end the creation: a cancelled dialog answers false and the creation guide never
  // starts.
  if (!chooseNewDatabaseFile(db)) return false;
  ImportSettings chosen;
  if (!ImportChoiceDialog(&frame, Filename(db.descriptor().ownFile()).folder()).ask(chosen)) return false;
  std::optional<GuideImportChoice> import;
  // An empty file name means no import; the optional then stays empty and the guide is told so by
  // its absence.
  if (!chosen.file.empty()) import = GuideImportChoice{chosen.file, chosen.delimiter, chosen.skipFirstLine};
  return CreationGuide::run(&frame, db, surroundings, import);
}

// New Badge Database: the wizard gathers (or hands over to the creation
// guide), the database is made, and it is opened like every other, so the
// view, the log and the last-opened file come from the one open road. A
// text file named in the wizard fills the new table before the view shows
// it.
void newDatabase(MainFrame& frame, FrameViewHost& host) {
  if (frame.databaseView()) return;
  dbData& db = frame.database();
  bool created = false;
  bool expert = false;
  ImportSettings import;
  {
    // The block ends the wizard's life before the creation guide or the opening starts. What is
    // needed later, the expert choice and the import settings, is copied out first.
    DatabaseCreationWizard wizard(&frame, db);
    if (!wizard.runWizard()) return;
    expert = wizard.expertChosen();
    if (!expert) {
      WizardCreationSteps steps;
      // Runs the field assignment for the new database at the place the needs give; only a saved
      // result of exactly 1 counts as done.
      steps.assignFields = [&host](dbData& database) {
        return GuideAssignWindow(host.needs().assignSurroundings(), database.descriptor(), database.table(),
                                 database.merge(), 0)
                   .saved() == 1;
      };
      steps.showPleaseWait = [&frame](const zString& text) { frame.showPleaseWait(text.c_str(), &frame); };
      created = createFromWizard(db, wizard, steps);
      import = wizard.importSettings();
    }
  }
  // On this road `import` keeps its default values, because the guide has already done its own
  // import.
  if (expert) created = createThroughGuide(frame, db, host.needs().assignSurroundings());
  if (!created) {
    frame.hidePleaseWait();
    return;
  }
  // A copy of the path, since the opening works on the same descriptor that supplies it.
  const zString file = db.descriptor().ownFile();
  // The lambda takes locals by reference, which holds because openDatabase calls it before it
  // returns. The last argument is false for a frame that starts without a selection.
  openDatabase(frame, host, &file, 0, [&frame, &db, &import] {
    importRecords(db.table(), db.descriptor(), import, !frame.noInitialSelection());
  });
}

// While a print job runs the request is ignored, as the job holds the view's pane. Otherwise
// notReady has to come before the delete, because it needs the living view.
void closeDatabaseView(MainFrame& frame) {
  dbView* view = databaseViewOf(frame);
  if (!view || view->printJobRunning()) return;
  // The close request closes the database's design windows; the view goes
  // whatever it answers.
  view->notReady();
  delete view;
}

// Takes the move as a member pointer, so First, Last, Next and Previous share one body. A move
// that answers 0 leaves the view as it is, without a needless refresh.
void moveAndShow(MainFrame& frame, int (BadgeTable::*move)()) {
  if ((frame.database().table().*move)()) frame.refreshDatabaseView();
}

void selectAll(MainFrame& frame) {
  WaitCursor wait(frame);
  frame.database().table().selectAll();
  frame.refreshDatabaseView();
}

void deleteBadge(MainFrame& frame) {
  ActivityLog* log = frame.activityLog();
  BadgeTable& table = frame.database().table();
  if (showMessage(kWarningHeader, fw::loadString(kAskDelete), ids::help::kDeletingBadge, MessageStyle::kQuestionYesNo) != IDYES)
    return;
  // The log entry is queued while the record is still there and written only after the deletion
  // succeeded. The kWritten case flushes it and returns; every other outcome leaves the switch and
  // reaches dropQueued, so no failed deletion is logged.
  if (log) log->queueDeleteBadge();
  switch (table.deleteRecord()) {
    case dbConnection::RowWrite::kWritten:
      if (log) log->flushQueued();
      frame.refreshDatabaseView();
      return;
    case dbConnection::RowWrite::kGone:
      showMessage(kErrorHeader, fw::loadString(kBadgeDeletedElsewhere), 0, MessageStyle::kQuestionOk);
      break;
    case dbConnection::RowWrite::kChangedElsewhere:
      if (showMessage(kWarningHeader, fw::loadString(kAskReloadChanged), 0, MessageStyle::kQuestionYesNo) == IDYES)
        table.readCurrentAgain();
      break;
    case dbConnection::RowWrite::kFailed: break;
  }
  if (log) log->dropQueued();
  // Another workstation may have deleted it first: the selection changed.
  if (frame.database().connection().rowsChanged() == 0) frame.refreshDatabaseView();
}

// One record of Delete Selected: 0 ends the run.
int deleteSelectedStep(MainFrame& frame, SelectedDeletion& run) {
  // The answer steers the progress box, and the queued log entry follows the outcome. If
  // deleteCurrent gives 1, the entry is flushed and the run goes on; with -1 the entry is dropped
  // but the next record is still tried; with 0 the entry is dropped and the run ends.
  if (!run.moveToNext()) return 0;
  // A record another workstation deleted meanwhile has nothing to delete.
  if (run.currentIsGone()) return 1;
  ActivityLog* log = frame.activityLog();
  if (log) log->queueDeleteBadge();
  const int deleted = run.deleteCurrent();
  if (deleted != 1) {
    if (log) log->dropQueued();
    return deleted < 0 ? 1 : 0;
  }
  if (log) log->flushQueued();
  return 1;
}

void deleteSelectedBadges(MainFrame& frame) {
  // The count is taken once, before any deletion, and serves as the number in the question and as
  // the length of the progress bar. It must not be read again later, as the selection shrinks.
  const long n = static_cast<long>(frame.database().table().selectionCount());
  ResourceStringCache::Scope scope;
  const zString count = std::to_string(n);
  {
    const zString question = fillText(ResourceStringCache::text(kDeleteSelectedQuestion), {count});
    MessageDialog box(&frame, ResourceStringCache::text(kWarningHeader), question.c_str(),
                      ids::help::kDeletingSelectedBadges, MessageStyle::kQuestionYesNo);
    if (box.result() != IDYES) return;
  }
  QApplication::beep();
  {
    const zString question = fillText(ResourceStringCache::text(kDeleteSelectedFinal), {count});
    MessageDialog box(&frame, ResourceStringCache::text(kWarningHeader), question.c_str(),
                      ids::help::kDeletingSelectedBadges, MessageStyle::kQuestionYesNo);
    if (box.result() == IDYES) return;
  }
  {
    // The run is declared before the box because the box's step refers to it; locals are destroyed
    // in reverse order, so the box goes first.
    SelectedDeletion run(frame.database());
    ProgressBox box(&frame, [&frame, &run](QWidget*) { return deleteSelectedStep(frame, run); },
                    static_cast<int32_t>(n), ResourceStringCache::text(kDeletingSelected), nullptr);
  }
  frame.refreshDatabaseView();
}

// Serves both print commands. Without a database view it only brings the main window to the front.
void print(MainFrame& frame) {
  frame.activateWindow();
  if (dbView* view = databaseViewOf(frame)) view->print();
}

// Translates the print run's event number into the matching log entry. Unknown events are ignored,
// and without a log nothing happens.
void logPrintEvent(MainFrame& frame, int event) {
  ActivityLog* log = frame.activityLog();
  if (!log) return;
  switch (event) {
    case ActivityLog::kPrintBadge: log->logPrintBadge(); break;
    case ActivityLog::kPrintSelected: log->logPrintSelected(); break;
    case ActivityLog::kPrintCanceled: log->logPrintCanceled(); break;
    case ActivityLog::kPrintCompleted: log->logPrintCompleted(); break;
    default: break;
  }
}

// The print dialog for the view's badge and the run it starts; the run holds
// the view's pane while it goes.
int printFromView(MainFrame& frame, dbView& view) {
  BadgePagePane* pane = view.pane();
  if (!pane) return 0;
  PrintCommandHooks hooks;
  hooks.log = [&frame](int event) { logPrintEvent(frame, event); };
  // A shared slot rather than a plain variable: the hook outlives this function and std::function
  // may copy it, yet each copy must reach the same hold. The call with true fills the slot and the
  // call with false empties it, which lets go of the pane.
  auto hold = std::make_shared<std::shared_ptr<dbView::PrintJobHold>>();
  hooks.jobRunning = [&view, hold](bool running) {
    if (running)
      *hold = view.holdForPrintJob();
    else
      hold->reset();
  };
  hooks.supervisor = [&frame] { return frame.users().isSupervisor(); };
  // QPointer turns null when the view is destroyed, so a refresh that comes late does nothing.
  hooks.refreshView = [shown = QPointer<dbView>(&view)] {
    if (shown) shown->refresh();
  };
  // The PDF printer keeps the unprintable edges of a typical office printer,
  // so that default layouts, crop marks and headers land on paper when the
  // file is printed.
  const double pdfEdge = std::clamp(std::atof(readIniString("Print", "PdfMargin", "0.25").c_str()), 0.0, 2.0);
  for (double& margin : hooks.pdfPrinter.margins) margin = pdfEdge;
  // Read at each call, so that it sees a folder keepPdfFolder has stored in the meantime.
  hooks.pdfFolder = [] { return std::string(readIniString("Print", "PdfFolder", "")); };
  hooks.keepPdfFolder = [](const std::string& folder) { writeIniString("Print", "PdfFolder", folder.c_str()); };
  hooks.showStatus = [&frame](const zString& text) { frame.showStatusText(text); };
  hooks.documentName = frame.programName();
  dbData& db = frame.database();
  return startBadgePrinting(&frame, pane->designSize(), db.descriptor(), db.table(), db.merge(), hooks) ? 1 : 0;
}

void magneticSettings(MainFrame& frame) {
  dbData& db = frame.database();
  // Assign Fields edits a track's merge text; typing takes only the
  // characters the track can encode.
  auto assignFields = [&frame, &db](const zString& text, const zString& mask) -> std::optional<zString> {
    // An empty optional tells the settings dialog that the assignment was not confirmed, which is
    // different from a confirmed empty text.
    FieldAssignDialog assign(&frame, db.descriptor(), db.merge(), text, mask);
    if (assign.run() != 1) return std::nullopt;
    return assign.assignmentText();
  };
  MagneticConfigDialog dialog(&frame, db.descriptor().magnetic(), assignFields);
  // The dialog's settings reach the descriptor only on OK; a cancel leaves both descriptor and
  // file untouched.
  if (dialog.run() != IDOK) return;
  db.descriptor().setMagnetic(dialog.settings());
  saveDescriptor(db.descriptor());
}

void changeCompression(MainFrame& frame, const std::function<void(const zString&)>& conversionStatus) {
  dbData& db = frame.database();
  PhotoCodec codec(false);
  // Starts as the present type. The descriptor takes the value only after the conversion answered
  // 0, so a cancelled or failed conversion does not leave it naming a type the photos were not
  // brought to.
  int newType = db.descriptor().options().compressionType;
  const std::string folder = db.descriptor().photoFolder().folder();
  if (changePhotoCompression(codec, folder, db.descriptor().options().compressionType, newType, conversionStatus) != 0)
    return;
  db.descriptor().setCompressionType(newType);
  saveDescriptor(db.descriptor());
}

// A descriptor that cannot be written (the save says why) takes the
// settings back, so that the open database and its file still agree.
void dataEntrySettings(MainFrame& frame) {
  dbData& db = frame.database();
  DataEntryControlsDialog dialog(&frame, db.descriptor());
  if (!dialog.runModal()) return;
  // The copy has to be taken before apply, which changes the descriptor in place; it is the only
  // way back if the save fails.
  const dbStruct before = db.descriptor().fields();
  dialog.apply();
  if (!saveDescriptor(db.descriptor())) db.descriptor().setFields(before);
}

// The table is rebuilt on the new field list; then the database opens
// again on the open road, and only when that worked do the designs get
// their field assignments checked.
void reviseFields(MainFrame& frame) {
  dbData& db = frame.database();
  // Tables whose columns are not the program's own are refused before any design window is closed.
  if (!db.table().canReviseFields()) {
    showMessage(ids::str::kErrorHeader, fw::loadString(ids::str::kFieldsNotOurs), 0, MessageStyle::kWarningOk);
    return;
  }
  db.closeDesignWindows();
  ReviseFieldsDialog dialog(&frame, db.descriptor(), db.table(), db.connection());
  if (!dialog.runModal()) return;
  Restructure::Hooks hooks;
  hooks.logChangeFields = [&frame](const BadgeDescriptor& revised) {
    if (ActivityLog* log = frame.activityLog()) log->logChangeFields(logFieldNames(revised));
  };
  // 0 means the table was rebuilt, and the start value of 1 stands for failure. On any other
  // answer the view stays open and is only refreshed.
  int rebuilt = 1;
  {
    WaitCursor wait(frame);
    rebuilt = dialog.applyRestructure(hooks);
  }
  if (rebuilt != 0) {
    frame.refreshDatabaseView();
    return;
  }
  // The path is copied because closing and reopening work on the descriptor it comes from. The
  // view must be closed first, or openDatabase would return at once.
  const zString path = db.descriptor().ownFile();
  closeDatabaseView(frame);
  frame.openDatabase(&path);
  // No view means the reopening failed, so there are no designs to go through. Below, a design
  // index without a name is skipped.
  if (!databaseViewOf(frame)) return;
  for (int32_t i = 0; i < db.descriptor().designCount(); ++i)
    if (const zString* name = db.descriptor().designName(i); name && !name->empty()) frame.redefineFieldAssignments(i);
}

// As with the data-entry settings: a descriptor that cannot be written
// takes the settings back.
void fieldSettings(MainFrame& frame) {
  dbData& db = frame.database();
  FieldSettingsSheet sheet(&frame, db.descriptor().fields());
  if (!sheet.runModal()) return;
  const dbStruct before = db.descriptor().fields();
  // The sheet edits a copy, and the descriptor gets the fields in one step. `before` stays
  // untouched for the way back.
  dbStruct revised = before;
  sheet.apply(revised);
  db.descriptor().setFields(revised);
  if (!saveDescriptor(db.descriptor())) db.descriptor().setFields(before);
}

void databaseInformation(MainFrame& frame) {
  dbData& db = frame.database();
  DatabaseInfoDialog dialog(&frame, db.descriptor(), db.table());
  dialog.run();
}

// Gathers the database's share of the terms for the state rules, read afresh at each call. n
// counts the selection and total the whole table: 12 selected of 300 gives n = 12 and total = 300.
// A dossier design of -1 means none is set, and printJob keeps its default when there is no view.
DatabaseTerms termsOf(MainFrame& frame) {
  dbData& db = frame.database();
  DatabaseTerms d;
  d.n = static_cast<long>(db.table().selectionCount());
  d.c = db.table().currentRecord();
  d.total = static_cast<long>(db.table().tableCount());
  d.deleted = db.table().record().rowDeleted() != 0;
  d.fields = db.descriptor().fields().count() > 0;
  d.photo = db.descriptor().currentDesignHasPhoto();
  d.revisable = db.table().canReviseFields();
  d.fourColumns = db.descriptor().specialColumnCount() == 4;
  d.dossier = db.descriptor().options().dossierDesign != -1;
  d.dossierSupervisorOnly = db.descriptor().options().dossierSupervisorOnly != 0;
  d.printAndCaptureForAll = db.descriptor().options().printAndCaptureForAll != 0;
  if (dbView* view = databaseViewOf(frame)) d.printJob = view->printJobRunning();
  return d;
}

}  // namespace

// The cast gives null both for no view and for a view of another class, so callers have to test
// the result.
dbView* databaseViewOf(MainFrame& frame) { return dynamic_cast<dbView*>(frame.databaseView()); }

std::function<void(const zString* path)> databaseOpener(MainFrame& frame, const DatabaseCommandNeeds& needs) {
  // The view's link to the frame lives as long as the frame's operations.
  auto host = std::make_shared<FrameViewHost>(frame, needs);
  // The lambda shares ownership of the host, which keeps it alive as long as any copy of the
  // opener exists.
  return [&frame, host](const zString* path) { openDatabase(frame, *host, path); };
}

void refreshDatabaseViewOf(MainFrame& frame) {
  if (dbView* view = databaseViewOf(frame)) view->refresh();
}

DatabaseTerms databaseTermsOf(MainFrame& frame) { return termsOf(frame); }

int printFromDatabaseView(MainFrame& frame, dbView& view) { return printFromView(frame, view); }

// The lambdas hold the frame by reference, so they must not be called after it is gone. What they
// need from `needs` is copied, into the host or the lambda itself, because the caller's struct may
// not live that long.
void installDatabaseCommands(MainFrame& frame, const DatabaseCommandNeeds& needs) {
  frame.setOperation(ids::cmd::kOpenDatabase, [&frame] { frame.openDatabase(nullptr); });
  {
    auto host = std::make_shared<FrameViewHost>(frame, needs);
    frame.setOperation(ids::cmd::kNewDatabase, [&frame, host] { newDatabase(frame, *host); });
  }
  frame.setOperation(ids::cmd::kOpenLastDatabase, [&frame] {
    // A copy, since opening sets the frame's last database while the path is in use. With none
    // remembered the command does nothing, rather than bring up the Open dialog.
    const zString last = frame.lastDatabase();
    if (!last.empty()) frame.openDatabase(&last);
  });
  frame.setOperation(ids::cmd::kCloseDatabase, [&frame] { closeDatabaseView(frame); });
  frame.setOperation(ids::cmd::kPrint, [&frame] { print(frame); });
  frame.setOperation(ids::cmd::kPrintBadges, [&frame] { print(frame); });
  frame.setOperation(ids::cmd::kSelectAll, [&frame] { selectAll(frame); });
  frame.setOperation(ids::cmd::kFirstRecord, [&frame] { moveAndShow(frame, &BadgeTable::firstRecord); });
  frame.setOperation(ids::cmd::kLastRecord, [&frame] { moveAndShow(frame, &BadgeTable::lastRecord); });
  frame.setOperation(ids::cmd::kNextRecord, [&frame] { moveAndShow(frame, &BadgeTable::nextRecord); });
  frame.setOperation(ids::cmd::kPreviousRecord, [&frame] { moveAndShow(frame, &BadgeTable::previousRecord); });
  frame.setOperation(ids::cmd::kDeleteBadge, [&frame] { deleteBadge(frame); });
  frame.setOperation(ids::cmd::kDeleteSelectedBadges, [&frame] { deleteSelectedBadges(frame); });
  frame.setOperation(ids::cmd::kMagneticSettings, [&frame] { magneticSettings(frame); });
  frame.setOperation(ids::cmd::kChangeCompression,
                     [&frame, status = needs.conversionStatus] { changeCompression(frame, status); });
  frame.setOperation(ids::cmd::kDataEntrySettings, [&frame] { dataEntrySettings(frame); });
  frame.setOperation(ids::cmd::kModifyFieldSettings, [&frame] { fieldSettings(frame); });
  frame.setOperation(ids::cmd::kReviseFields, [&frame] { reviseFields(frame); });
  frame.setOperation(ids::cmd::kDatabaseInformation, [&frame] { databaseInformation(frame); });
}
