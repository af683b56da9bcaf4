/*
 * Builds the main window and joins the command groups to it by handing out closures, so that no
 * group has to know another. Wiring first installs the groups, then connects the frame's hooks,
 * which need what the design commands offer, then covers the commands left over, and last attaches
 * the notifications of the open database. Most closures hold the frame by reference and look up
 * views or windows when they are called, so they follow later changes but must not outlive the
 * frame.
 */
#include "app/ProgramWiring.h"

#include "app/ActivityLog.h"
#include "app/ActivityLogDatabase.h"
#include "app/DatabaseCommands.h"
#include "app/DesignCommands.h"
#include "app/SelectionCommands.h"
#include "app/RecordEntryCommands.h"
#include "app/PhotoCommands.h"
#include "app/Settings.h"
#include "app/ShellCommands.h"
#include "app/TwainSource.h"
#include "app/UserCommands.h"
#include "app/UserInformation.h"
#include "database/dbConnection.h"
#include "database/dbData.h"
#include "windows/editor/AssignWindow.h"
#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/framework/Resources.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMetaObject>

#include <string>

namespace {

constexpr const char* kSourceTargets = "DataSourceTargets";

// A descriptor file's key among the kept data-source targets: its path's
// digest, since settings keys match without regard to case and end at '='.
std::string sourceTargetKey(const std::string& descriptorPath) {
  // The digest gives 32 hex digits whatever the path's length or characters. Paths that differ in
  // case alone get different keys, so the same file spelled in another way counts as a new entry.
  return QCryptographicHash::hash(QByteArray::fromStdString(descriptorPath), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

// The command groups reach one another only through what the wiring gives
// them here.
DatabaseCommandNeeds databaseCommandNeeds(MainFrame& frame) {
  // Called twice during wiring, once for the database commands and once for the opener hook; both
  // sets act on the same frame.
  DatabaseCommandNeeds needs;
  needs.viewClosed = [&frame] { endFieldAssignmentInDesignWindows(frame); };
  needs.assignSurroundings = [&frame] { return assignSurroundingsOf(frame); };
  needs.conversionStatus = photoConversionStatus(frame);
  return needs;
}

DesignCommandNeeds designCommandNeeds(MainFrame& frame) {
  DesignCommandNeeds needs;
  // Looked up at each call, since the view open at wiring time need not be the one open later.
  needs.databaseView = [&frame] { return databaseViewOf(frame); };
  return needs;
}

}  // namespace

std::unique_ptr<MainFrame> buildProgramFrame(const StartOptions& options) {
  auto frame = std::make_unique<MainFrame>(options);
  wireProgram(*frame);
  return frame;
}

void wireProgram(MainFrame& frame) {
  installShellCommands(frame);
  installUserCommands(frame);
  installDatabaseCommands(frame, databaseCommandNeeds(frame));
  // The returned offers feed connectFrameHooks() below, so this call cannot move behind it.
  const DesignCommandOffers design = installDesignCommands(frame, designCommandNeeds(frame));
  installSelectionCommands(frame);
  installRecordEntryCommands(frame);
  installPhotoCommands(frame);
  // New command groups go here, before the commands still without work.
  connectFrameHooks(frame, design);
  installNotAvailableCommands(frame);
  connectDatabaseNotifications(frame, frame.database());
}

void connectFrameHooks(MainFrame& frame, const DesignCommandOffers& design) {
  frame.openDatabaseOperation = databaseOpener(frame, databaseCommandNeeds(frame));
  frame.refreshViewOperation = [&frame] { refreshDatabaseViewOf(frame); };
  frame.databaseTerms = [&frame] { return databaseTermsOf(frame); };
  frame.printFromView = [&frame](dbView& view) { return printFromDatabaseView(frame, view); };
  frame.redefineFieldAssignmentsOperation = design.redefineFieldAssignments;
  frame.database().table().setCommandStatesChanged([&frame] { frame.recordMoved(); });
  // The frame may have no scanner object; the chooser is then left unset.
  if (Twain* twain = frame.twain()) twain->setChooser(twainSourceChooser());
}

void connectDatabaseNotifications(MainFrame& frame, dbData& database) {
  dbData::Notifications& notify = database.notifications();
  // Answers -1 when the dialog is left without OK, 1 when applying it reports an edit, and 0 when
  // it reports none.
  notify.editUserInformation = [&frame, &database](std::array<zString, 6>& texts) -> int32_t {
    UserInformationDialog dialog(&frame, texts);
    if (dialog.run() != 1) return -1;
    ActivityLog* log = frame.activityLog();
    DbDataLogSource source(database);
    const ActivityLogDatabase* before = log ? log->database() : nullptr;
    // The source lives on this stack frame, so the log must get its former database back before
    // the closure returns; otherwise it would keep a pointer to a dead object.
    if (log) log->setDatabase(&source);
    const bool edited = dialog.apply(texts, log);
    if (log) log->setDatabase(before);
    return edited ? 1 : 0;
  };
  notify.refreshView = [&frame] { frame.refreshDatabaseView(); };
  notify.closeDesignWindow = [&frame](int32_t design, Card&) { closeDesignWindowOf(frame, design); };
  notify.recallSourceTarget = [](const std::string& descriptor) {
    // The empty default means that no target has been kept for this descriptor.
    return readIniString(kSourceTargets, sourceTargetKey(descriptor), "");
  };
  // Writes only when the target differs from the one kept, which spares the settings file needless
  // writes. An empty target with no entry matches the default and leaves no entry behind.
  notify.keepSourceTarget = [](const std::string& descriptor, const zString& target) {
    const std::string key = sourceTargetKey(descriptor);
    // Quoted, so that the value reads back as it was, blanks included.
    if (readIniString(kSourceTargets, key, "") != target)
      writeIniString(kSourceTargets, key.c_str(), ("\"" + target + "\"").c_str());
  };

  OdbcNotifications& odbc = database.connection().notifications;
  odbc.message = [&frame](const std::string& driverText, int textId, int helpId, MessageStyle style) {
    // Declared before the box and therefore destroyed after it, so the scope covers the whole life
    // of the box that is given the text.
    ResourceStringCache::Scope scope;
    MessageDialog box(&frame, driverText.c_str(), ResourceStringCache::text(textId), helpId, style);
  };
  // Out of memory: the work under way finishes, then the event loop ends.
  odbc.quit = [] {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                              Qt::QueuedConnection);
  };
}

PhotoCodec::StatusText photoConversionStatus(MainFrame& frame) {
  // The closure keeps a reference to the frame, so a conversion holding it must end before the
  // frame does.
  return [&frame](const zString& text) { frame.showStatusText(text); };
}
