/*
 * Installs the frame's design commands as operations that share one FrameDesignHost. Each command
 * ends in a new or raised DesignWindow, a dialog, or a changed descriptor that the database view
 * then redraws. The host keeps the state the commands have in common: the list of open design
 * windows, the last template folder and the double-sided flag. Design windows call back into it
 * for the database, the log and the status fields, and report their end through designWindowGone.
 * A design number of -1 stands for the current design. The free functions at the end find design
 * windows through the frame's children, so they need no host.
 */
#include "app/DesignCommands.h"

#include "app/ActivityLog.h"
#include "app/ActivityLogDatabase.h"
#include "app/MainFrame.h"
#include "app/MainToolBar.h"
#include "app/Settings.h"
#include "app/ShellCommands.h"
#include "app/UserList.h"
#include "database/dbBadgeRecord.h"
#include "database/dbData.h"
#include "windows/view/DescriptorMessages.h"
#include "windows/view/dbView.h"
#include "design/Card.h"
#include "windows/editor/AssignWindow.h"
#include "windows/editor/CanvasServices.h"
#include "windows/editor/DesignCanvas.h"
#include "windows/editor/DesignToolBars.h"
#include "windows/editor/DesignDialogs.h"
#include "windows/editor/DesignWindow.h"
#include "windows/editor/FieldAssignDialog.h"
#include "windows/editor/RectParamsDialog.h"
#include "windows/editor/Rulers.h"
#include "windows/editor/TemplateListDialog.h"
#include "foundation/Filename.h"
#include "foundation/ResourceString.h"
#include "windows/capture/TwainCaptureDialog.h"
#include "windows/capture/VfwCaptureDialog.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/StatusBar.h"
#include "resources/Ids.h"

#include <QMenuBar>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace {

namespace fs = std::filesystem;

// The frame's design windows and what they ask of the frame. One per frame,
// kept alive by the frame's operations.
class FrameDesignHost : public DesignWindowHost {
 public:
  // The record is tied to frame.database() here, so the frame must already own its database object
  // when the commands are installed.
  FrameDesignHost(MainFrame& frame, DesignCommandNeeds needs)
      : frame_(frame), needs_(std::move(needs)), record_(frame.database()) {}

  // Typed as dbView for the calls MdiChild lacks; frame_.databaseView() gives the plain child,
  // which is enough for activating it. Null when the wiring gave no function.
  dbView* databaseView() const { return needs_.databaseView ? needs_.databaseView() : nullptr; }

  // Plain pointers: adopt() adds a window and designWindowGone() takes it out. The frame's card
  // window count is moved by one in the same two places, so the two must change together.
  std::vector<DesignWindow*> windows;
  zString lastTemplateFolder;
  // Kept as 0 or 1. This is the state last given to the design windows, which toggleDoubleSided
  // first brings into line with an active database view.
  int doubleSided = 0;

  // The frame has a dbData object even with no database open, so an empty own file is the sign for
  // "none". Callers rely on the null and stop there.
  dbData* openDatabase() override {
    dbData& database = frame_.database();
    return database.descriptor().ownFile().empty() ? nullptr : &database;
  }
  int userLevel() const override { return frame_.users().currentLevel(); }
  bool databaseViewOpen() const override { return frame_.databaseView() != nullptr; }
  // The same record object is handed out each time; it is withheld while no database is open.
  BadgeRecord* currentRecord() override { return openDatabase() ? &record_ : nullptr; }
  void showZoom(float factor) override { frame_.showZoom(factor); }
  void showPosition(double x, double y) override {
    frame_.showPosition(static_cast<float>(x), static_cast<float>(y));
  }
  void clearPosition() override { frame_.clearPosition(); }
  void clearStatusFields() override {
    frame_.clearStatusText();
    frame_.clearRecordField();
  }
  void setReverseSideState(bool checked, bool enabled) override { frame_.setReverseSideState(checked, enabled); }
  void updateCommandStates() override { frame_.updateCommandStates(); }
  int topBarHeight() const override { return frame_.toolBar() ? frame_.toolBar()->height() : 0; }
  void refreshView() override { frame_.refreshDatabaseView(); }
  void snapshotBadge() override {
    withLog([](ActivityLog& log) { log.snapshotBadge(false); });
  }
  void logChangeBadge() override {
    withLog([](ActivityLog& log) { log.logChangeBadge(); });
  }
  void logReviseTemplate(int32_t design) override {
    withLog([design](ActivityLog& log) { log.logReviseTemplate(design); });
  }
  void redefineFieldAssignments(int32_t design) override;
  // Design n was stored from a template file (as a new design when `added`):
  // the view shows it and the log notes it.
  void templateStored(int32_t design, bool added) {
    // The pages are laid out anew before the redraw, because a stored design may differ in what
    // the view has to place. The log entry comes last, when the design is already in use.
    if (dbView* view = databaseView()) view->layoutPages();
    frame_.refreshDatabaseView();
    withLog([design, added](ActivityLog& log) {
      if (added)
        log.logAddTemplate(design);
      else
        log.logChangeTemplate(design);
    });
  }
  void completeCanvasServices(CanvasServices& services) override {
    services.makeSnapControl = snapControlMaker(
        {[](const char* key, const char* value) { return readIniString("Snap", key, value); },
         [](const char* key, const zString& value) { writeIniString("Snap", key, value.c_str()); }});
    services.editParameters = [this](DataRectangle& rect, const cRect& bounds, bool background, int holders) {
      return editRectangleParameters(rect, bounds, background, holders);
    };
    // Without an open database there are no fields to assign, so the answer is false and no dialog
    // appears.
    services.editFieldAssignment = [this](DataRectangle& rect) {
      dbData* database = openDatabase();
      return database && editRectangleAssignment(&frame_, database->descriptor(), database->merge(), rect);
    };
  }

  // The window leaves the list before the emptiness test below, so the last one to go brings the
  // frame itself to the front. The count drops before updateCommandStates(), which reads it as one
  // of its terms.
  void designWindowGone(DesignWindow* window) override {
    std::erase(windows, window);
    frame_.changeCardWindows(-1);
    if (fw::MdiChild* view = frame_.databaseView()) view->activate();
    frame_.updateCommandStates();
    if (windows.empty()) {
      frame_.raise();
      frame_.activateWindow();
    }
  }

  // What a Field Assignments window asks of the main window.
  AssignSurroundings assignSurroundings() const { return assignSurroundingsOf(frame_); }

  // Shows a window just made, or deletes it when its design could not be
  // read.
  DesignWindow* adopt(DesignWindow* window) {
    // The window enters the list and the count before its canvas is checked; designWindowGone() is
    // the counterpart that undoes both. The caller gives up the pointer here: on null the window
    // is already deleted.
    windows.push_back(window);
    frame_.changeCardWindows(1);
    if (!window->canvas()) {
      delete window;
      return nullptr;
    }
    window->subWindow()->show();
    window->activate();
    window->update();
    return window;
  }

 private:
  // The log's database is the frame's open one while the entry is written.
  void withLog(const std::function<void(ActivityLog&)>& write) {
    // Does nothing when the frame has no log. The source lives on this stack, so the log may point
    // to it only during write() and is set back to null afterwards. A log that already had a
    // database keeps it, and the temporary source is not used.
    ActivityLog* log = frame_.activityLog();
    if (!log) return;
    DbDataLogSource source(frame_.database());
    const ActivityLogDatabase* before = log->database();
    if (!before) log->setDatabase(&source);
    write(*log);
    if (!before) log->setDatabase(nullptr);
  }

  bool editRectangleParameters(DataRectangle& rect, const cRect& bounds, bool background, int holders) {
    RectParamsServices services;
    // Rectangle parameters can be edited in a template with no database open; the descriptor and
    // the photos are then left out of the services.
    if (dbData* database = openDatabase()) {
      services.descriptor = &database->descriptor();
      services.photos = &database->photos();
    }
    // Gives the path the picture was stored under, or nothing when the user cancels. The video
    // setting decides first; only the other branch needs the frame's Twain object and gives
    // nothing without it. The path is read back from the dialog, not from `target`, since the
    // dialog holds its own target.
    services.capture = [this](const Filename& target, StreamSize size) -> std::optional<zString> {
      if (frame_.useVideoForWindows()) {
        VfwCaptureDialog window(&frame_, QSize(640, 480), target, PhotoPane::kTypeByExtension,
                                QSize(size.width, size.height), true);
        if (!window.accepted()) return std::nullopt;
        return window.target().fullPath();
      }
      Twain* twain = frame_.twain();
      if (!twain) return std::nullopt;
      TwainCaptureDialog window(&frame_, QSize(640, 480), target, PhotoPane::kTypeByExtension,
                                QSize(size.width, size.height), *twain, {}, true);
      if (!window.accepted()) return std::nullopt;
      return window.target().fullPath();
    };
    RectParamsDialog dialog(&frame_, rect, background, &bounds, holders, std::move(services));
    return dialog.edit();
  }

  MainFrame& frame_;
  DesignCommandNeeds needs_;
  dbBadgeRecord record_;
};

// The Field Assignments window on design n (-1: the current one); a saved
// design is shown in the view and logged.
void FrameDesignHost::redefineFieldAssignments(int32_t design) {
  // The window gets -1 as it stands, but the log needs a real number, so -1 is turned into the
  // current index before the entry is written. Cancel skips layout, redraw and log, yet the view
  // is activated either way.
  dbData* database = openDatabase();
  if (!database) return;
  const bool saved = TemplateAssignWindow(assignSurroundings(), database->descriptor(), database->table(),
                                          database->merge(), false, design)
                         .saved() != 0;
  if (saved) {
    if (dbView* view = databaseView()) view->layoutPages();
    frame_.refreshDatabaseView();
    const int32_t n = design == -1 ? database->descriptor().currentDesignIndex() : design;
    withLog([n](ActivityLog& log) { log.logReassignFields(n); });
  }
  if (fw::MdiChild* view = frame_.databaseView()) view->activate();
}

// The same file, however the two paths are written.
bool sameFile(const zString& a, const zString& b) {
  // equivalent() compares the files themselves and so sees through links, but it needs files that
  // exist. Otherwise the normalised paths decide: "/a/b/../c" and "/a/c" still match when neither
  // is there. A path that cannot be resolved counts as different.
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  const fs::path first = fs::weakly_canonical(a, ec);
  if (ec) return false;
  const fs::path second = fs::weakly_canonical(b, ec);
  return !ec && first == second;
}

}  // namespace

// `addToDatabase` is written only when the command is found; with -1 it keeps the caller's value.
// kNewHorizontalCr100Card gives 8 and false, kNewDatabaseHorizontalCr100Card gives 8 and true.
int32_t cardTypeOfCommand(int command, bool& addToDatabase) {
  using namespace ids::cmd;
  static const std::map<int, int32_t> templates = {
      {kNewVerticalCreditCard, 0},   {kNewHorizontalCreditCard, 1},   {kNewVerticalIbmCard, 2},
      {kNewHorizontalIbmCard, 3},    {kNewVerticalAllPhotoCard, 4},   {kNewHorizontalAllPhotoCard, 5},
      {kNewCustomSizeCard, 6},       {kNewVerticalCr100Card, 7},      {kNewHorizontalCr100Card, 8}};
  // Uses the same card types 0 to 8 as the table above; only the destination of the new design
  // differs. A card type added to one table belongs in the other too.
  static const std::map<int, int32_t> databaseDesigns = {
      {kNewDatabaseVerticalCreditCard, 0},   {kNewDatabaseHorizontalCreditCard, 1},
      {kNewDatabaseVerticalIbmCard, 2},      {kNewDatabaseHorizontalIbmCard, 3},
      {kNewDatabaseVerticalAllPhotoCard, 4}, {kNewDatabaseHorizontalAllPhotoCard, 5},
      {kNewDatabaseCustomSizeCard, 6},       {kNewDatabaseVerticalCr100Card, 7},
      {kNewDatabaseHorizontalCr100Card, 8}};
  if (auto it = templates.find(command); it != templates.end()) {
    addToDatabase = false;
    return it->second;
  }
  if (auto it = databaseDesigns.find(command); it != databaseDesigns.end()) {
    addToDatabase = true;
    return it->second;
  }
  return -1;
}

std::vector<DesignWindow*> designWindows(MainFrame& frame) {
  std::vector<DesignWindow*> windows;
  for (fw::MdiChild* child : frame.children())
    if (auto* window = dynamic_cast<DesignWindow*>(child)) windows.push_back(window);
  return windows;
}

namespace {

void newTemplate(MainFrame& frame, FrameDesignHost* host, int32_t cardType, bool addToDatabase) {
  host->adopt(new DesignWindow(&frame, *host, cardType, nullptr, 0, addToDatabase ? 1 : 0));
}

// Opens a chosen template file, or raises the window that already has it, so that one file is not
// edited in two windows. The folder is remembered before that check, so raising a window also
// counts as a visit to its folder.
void editTemplate(MainFrame& frame, FrameDesignHost* host) {
  zString path;
  if (!chooseTemplateFile(&frame, host->lastTemplateFolder, path)) {
    if (fw::MdiChild* view = frame.databaseView()) view->activate();
    return;
  }
  host->lastTemplateFolder = fs::path(path).parent_path().string();
  for (DesignWindow* window : host->windows) {
    // A window not made from a file has an empty name here and is passed over before the paths are
    // compared.
    const Filename& file = window->templateFile();
    if (!file.name().empty() && sameFile(file.fullPath(), path)) {
      window->subWindow()->showNormal();
      window->activate();
      return;
    }
  }
  frame.update();
  host->adopt(new DesignWindow(&frame, *host, 0, &path, 0, 0));
}

void reviseLayout(MainFrame& frame, FrameDesignHost* host, int32_t design) {
  dbData* database = host->openDatabase();
  if (!database) return;
  // The menu command passes -1. The index must be resolved before the lookups below, since
  // designWindowOf() compares real design numbers.
  if (design == -1) design = database->descriptor().currentDesignIndex();
  Card* card = database->descriptor().designByIndex(design);
  if (!card) return;
  // A design has one window at a time: a second request restores and activates the open one, with
  // its unsaved changes, instead of reading the design again.
  if (DesignWindow* open = designWindowOf(frame, design)) {
    open->subWindow()->showNormal();
    open->activate();
    return;
  }
  host->adopt(new DesignWindow(&frame, *host, *card, design, 0, database->descriptor().options().doubleSided, card->showBack));
}

// The designs of the open database: the design list when its table holds
// the design numbers, else a template file added as a new design.
void manageDesigns(MainFrame& frame, FrameDesignHost* host) {
  dbData* database = host->openDatabase();
  if (!database) return;
  // With four special columns the list dialog reports each stored design through the callback,
  // which may happen several times before run() ends. Otherwise a single assignment window fills
  // the first free design, and only a save there reaches templateStored().
  if (database->descriptor().specialColumnCount() == 4) {
    TemplateListDialog dialog(&frame, database->descriptor(), database->table(), database->merge(),
                              {host->assignSurroundings(), [host](int32_t design, bool imported) {
                                 host->templateStored(design, imported);
                               }});
    dialog.run();
  } else if (TemplateAssignWindow(host->assignSurroundings(), database->descriptor(), database->table(),
                                  database->merge(), true, database->descriptor().firstFreeDesign())
                 .saved()) {
    host->templateStored(-1, true);
  }
  if (fw::MdiChild* view = frame.databaseView()) view->activate();
}

// The dossier display shows the chosen design from now on.
void dossierDesign(MainFrame& frame, FrameDesignHost* host) {
  dbData* database = host->openDatabase();
  if (!database) return;
  DossierTemplateDialog dialog(&frame, database->descriptor());
  if (!dialog.choose()) return;
  BadgeDescriptor& descriptor = database->descriptor();
  // Both values are remembered because both may change before the save. If the dossier design was
  // 2 and is shown, choosing 5 sets both to 5, and a failed save puts both back to 2.
  const int32_t dossierBefore = descriptor.options().dossierDesign, shownBefore = descriptor.selectedDesign();
  descriptor.setDossierDesign(dialog.chosenDesign());
  const bool displayOn = descriptor.selectedDesign() != -1;
  // A selected design of -1 means that the dossier display is off, and it stays off. When it is
  // on, it must follow the new choice at once.
  if (displayOn) descriptor.setSelectedDesign(descriptor.options().dossierDesign);
  if (!saveDescriptor(descriptor)) {
    // The save said why; the database keeps the design it had.
    descriptor.setDossierDesign(dossierBefore);
    descriptor.setSelectedDesign(shownBefore);
    return;
  }
  // The view's menu offers the dossier display now that a design is chosen.
  if (fw::MdiChild* view = frame.databaseView()) frame.updateCommandStates(view->ownMenu());
  if (displayOn) frame.refreshDatabaseView();
}

// Shows every badge in the dossier design, or each in its own design again.
void toggleDossierDisplay(MainFrame& frame) {
  BadgeDescriptor& descriptor = frame.database().descriptor();
  // With dossier design 3 the selected design goes from -1 to 3 and back to -1. The switch is not
  // saved here, so it changes the display and leaves the file alone.
  descriptor.setSelectedDesign(descriptor.selectedDesign() != -1 ? -1 : descriptor.options().dossierDesign);
  frame.refreshDatabaseView();
}

// Flips one state for the design windows, the view and the current design together. If the host
// holds 0 while the active view is double-sided, the host first takes 1 and then flips to 0, so
// the user sees a change on the first use.
void toggleDoubleSided(MainFrame& frame, FrameDesignHost* host) {
  dbView* view = host->databaseView();
  // The visible state always changes: an active view's own state comes first.
  if (view && frame.activeChild() == view && view->doubleSided() != (host->doubleSided != 0))
    host->doubleSided = view->doubleSided() ? 1 : 0;
  host->doubleSided = !host->doubleSided;
  for (DesignWindow* window : host->windows) {
    window->setDoubleSided(host->doubleSided);
    window->refreshSide();
  }
  if (view) {
    view->setDoubleSided(host->doubleSided != 0);
    frame.refreshDatabaseView();
    dbData& database = frame.database();
    // With a view open the new state also becomes part of the database's current design and is
    // written to its file; with design windows alone it lasts only as long as the host.
    database.descriptor().setCurrentDoubleSided(host->doubleSided);
    saveDescriptor(database.descriptor());
  }
}

void toggleReverseSide(MainFrame& frame, FrameDesignHost* host) {
  // The active design window gets the command first; the database view turns over only when no
  // design window is active. With no active child the search compares against null, which matches
  // no entry in the list.
  fw::MdiChild* active = frame.activeChild();
  const auto window = std::find(host->windows.begin(), host->windows.end(), active);
  if (window != host->windows.end()) {
    (*window)->onCommand(ids::cmd::kReverseSide);
  } else if (dbView* view = host->databaseView()) {
    view->toggleReverseSide();
    frame.refreshDatabaseView();
  }
}

}  // namespace

AssignSurroundings assignSurroundingsOf(MainFrame& frame) {
  AssignSurroundings s;
  s.mainWindow = &frame;
  // The space left for an assignment window is the frame less its title bar, tool bar and status
  // bar. A 640 x 480 frame with a caption of 24 and bars of 30 and 20 leaves 638 x 406. A bar that
  // does not exist counts as 0.
  const int caption = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const int bars = (frame.toolBar() ? frame.toolBar()->height() : 0) +
                   (frame.statusBarFields() ? frame.statusBarFields()->height() : 0);
  s.available = {frame.width() - 2, frame.height() - caption - bars};
  // Holds the frame by reference, so the surroundings must not be used after the frame is gone.
  s.showStatus = [&frame](const zString& text) { frame.showStatusText(text); };
  return s;
}

DesignCommandOffers installDesignCommands(MainFrame& frame, const DesignCommandNeeds& needs) {
  // The frame's operations keep the host as long as the frame lives.
  auto host = std::make_shared<FrameDesignHost>(frame, needs);
  // Walks the frame's own command list, because onCommand() ignores a number that is not in it.
  // Each operation copies its card type and destination, since both change with the next turn of
  // the loop.
  for (int command : MainFrame::commandIds()) {
    bool addToDatabase = false;
    const int32_t cardType = cardTypeOfCommand(command, addToDatabase);
    if (cardType < 0) continue;
    frame.setOperation(command, [&frame, host, cardType, addToDatabase] {
      newTemplate(frame, host.get(), cardType, addToDatabase);
    });
  }
  frame.setOperation(ids::cmd::kEditTemplate, [&frame, host] { editTemplate(frame, host.get()); });
  frame.setOperation(ids::cmd::kReviseLayout, [&frame, host] { reviseLayout(frame, host.get(), -1); });
  frame.setOperation(ids::cmd::kRedefineFieldAssignments, [host] { host->redefineFieldAssignments(-1); });
  frame.setOperation(ids::cmd::kManageDesigns, [&frame, host] { manageDesigns(frame, host.get()); });
  frame.setOperation(ids::cmd::kDossierDesign, [&frame, host] { dossierDesign(frame, host.get()); });
  frame.setOperation(ids::cmd::kDossierDisplay, [&frame] { toggleDossierDisplay(frame); });
  frame.setOperation(ids::cmd::kReverseSide, [&frame, host] { toggleReverseSide(frame, host.get()); });
  frame.setOperation(ids::cmd::kDoubleSided, [&frame, host] { toggleDoubleSided(frame, host.get()); });
  DesignCommandOffers offers;
  // This function shares ownership of the host too, so the host lives on while the caller keeps
  // the offers.
  offers.redefineFieldAssignments = [host](int32_t design) { host->redefineFieldAssignments(design); };
  return offers;
}

void endFieldAssignmentInDesignWindows(MainFrame& frame) {
  const std::vector<DesignWindow*> windows = designWindows(frame);
  if (windows.empty()) return;
  // The palette is shared by the design windows, so it is released once for them all, even when no
  // canvas is in assignment mode.
  if (ToolPalette* palette = DesignWindow::toolPalette()) palette->enableTools(true);
  for (DesignWindow* window : windows) {
    // toggleAssignmentMode() flips the mode, so a canvas that is not in it must be skipped or it
    // would enter it.
    DesignCanvas* canvas = window->canvas();
    if (!canvas || !canvas->assignmentMode()) continue;
    // The canvas takes its mode from the bar's button, which still shows
    // the mode it leaves.
    if (EditToolBar* bar = canvas->services().editBar) bar->checkButton(ids::cmd::kAssignmentMode, false);
    canvas->toggleAssignmentMode();
  }
}

DesignWindow* designWindowOf(MainFrame& frame, int32_t design) {
  // The index counts only in a window that works on a database design; a template window is never
  // taken for one by its number.
  for (DesignWindow* window : designWindows(frame))
    if (window->databaseDesign() && window->designIndex() == design) return window;
  return nullptr;
}

void closeDesignWindowOf(MainFrame& frame, int32_t design) {
  // A refused close leaves the window open, and only then is it detached. After a successful close
  // the pointer is not used again.
  DesignWindow* window = designWindowOf(frame, design);
  if (window && !window->closeWindow()) window->detachFromDatabase();
}
