/*
 * Hosts one design canvas with its two rulers in an MDI child window and ties it to the main
 * window, the menu, the shared tool bars and the database. Construction ends in layout(), which
 * makes the canvas on its first run and afterwards fits the window to the card whenever the zoom
 * or the size changes. Activation hands the shared bars to this window's canvas and deactivation
 * takes them back. Commands arrive in onCommand(); closing is decided by notReady(), which saves
 * to the database or to a template file depending on where the design came from. The save
 * functions answer 0 for success and 1 when the window must stay.
 */
#include "windows/editor/DesignWindow.h"

#include "database/dbData.h"
#include "windows/view/DescriptorMessages.h"
#include "design/Card.h"
#include "windows/editor/CanvasServices.h"
#include "windows/editor/CustomSizeDialog.h"
#include "windows/editor/DesignCanvas.h"
#include "windows/editor/DesignDialogs.h"
#include "windows/editor/DesignToolBars.h"
#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "platform/framework/Menu.h"
#include "platform/framework/Resources.h"
#include "platform/framework/CommonDialogs.h"
#include "resources/Ids.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QMetaObject>
#include <QLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace {

constexpr int kMenuId = 3011;
constexpr int kIconId = 5000;
// User levels that may overwrite an existing template file.
constexpr int kSupervisoryLevel = 2;

// Shared by all design windows.
int openCount = 0;
// Tool bars of the main window: they go with it when it goes first.
QPointer<EditToolBar> sharedEditBar;
// Being a QPointer, it turns null when the main window deletes the bar, so the tests for null
// before each use hold even during shutdown.
QPointer<ToolPalette> sharedPalette;

zString upperCase(zString text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

EditToolBar* DesignWindow::editToolBar() { return sharedEditBar; }
ToolPalette* DesignWindow::toolPalette() { return sharedPalette; }
int DesignWindow::openWindows() { return openCount; }

DesignWindow::DesignWindow(fw::MdiFrame* frame, DesignWindowHost& host, int32_t cardType,
                           const zString* templatePath, int photoHolders, int addToDatabase)
    : fw::MdiChild(frame, ""), host_(host), cardType_(cardType), addToDatabase_(addToDatabase),
      photoHolders_(photoHolders) {
  // The path must be in place before construct(), because makeCanvas() picks the source of the
  // card by it.
  if (templatePath) templateFile_.setPath(*templatePath);
  construct();
}

DesignWindow::DesignWindow(fw::MdiFrame* frame, DesignWindowHost& host, Card& databaseDesign, int32_t index,
                           int photoHolders, int doubleSided, int backShown)
    : fw::MdiChild(frame, ""), host_(host), databaseDesign_(&databaseDesign), designIndex_(index),
      photoHolders_(photoHolders), backShown_(backShown), doubleSided_(doubleSided) {
  // Fetched before construct(), which builds the title from it. The name stays empty when no
  // database is open or the index has no name.
  if (dbData* database = host_.openDatabase())
    if (const zString* name = database->descriptor().designName(index)) designName_ = *name;
  construct();
}

void DesignWindow::construct() {
  // A caption, a system menu, a sizing border and a minimize box: the size
  // follows the card, so there is nothing to maximize.
  subWindow()->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint);
  {
    // New flags hide a window; it shows again without an activation while
    // it is still being built.
    QSignalBlocker quiet(frame()->client());
    subWindow()->show();
  }
  useOwnMenu(kMenuId);
  // Pairs with the decrement in the destructor, where the last window to go deletes the shared
  // bars.
  counted_ = true;
  ++openCount;
  // The bars must exist before layout(), since makeCanvas() passes their pointers to the canvas.
  createSharedBars();
  topRuler_ = new QWidget(this);
  leftRuler_ = new QWidget(this);
  // Made after the window is shown, so they are shown by hand.
  topRuler_->show();
  leftRuler_->show();
  // Makes the canvas too. If that fails, canvas_ stays null and the window is neither centred nor
  // connected to activation changes.
  layout();
  if (!canvas_) return;
  // Centred in the room the tool bars leave.
  QMdiSubWindow* sub = subWindow();
  const QSize area = frame()->client()->viewport()->size();
  const int freeHeight = area.height() - host_.topBarHeight();
  // Comes after layout(), which puts the window at the top left. In an area 1000 wide, a window
  // 400 wide goes to x = 300; one that does not fit starts at 0.
  sub->move(sub->width() < area.width() ? (area.width() - sub->width()) / 2 : 0,
            sub->height() < freeHeight ? (freeHeight - sub->height()) / 2 : 0);
  host_.showZoom(zoom_);
  sub->setWindowIcon(fw::icon(kIconId));
  host_.setReverseSideState(backShown_ != 0, doubleSided_ != 0);
  connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
    const bool active = now.testFlag(Qt::WindowActive);
    // The signal also reports changes such as minimizing, so activated() runs when the active flag
    // really differs from the last one seen.
    if (active != wasActive_) activated(active);
  });
  // The window may have become active before the connection above was made, and that change would
  // otherwise be missed.
  if (frame()->activeChild() == this) activated(true);
}

void DesignWindow::createSharedBars() {
  // The pointer is null for the first window and again after the last one has deleted the bars, so
  // a later window builds a new pair.
  if (sharedEditBar) return;
  auto* mainWindow = static_cast<QMainWindow*>(frame());
  // The lambda holds the frame and not this window, because the bars outlive the window that
  // happened to create them.
  sharedEditBar = new EditToolBar(mainWindow, [mainWindow = frame()](int command) {
    mainWindow->dispatchCommand(command);
  });
  sharedPalette = new ToolPalette(mainWindow);
  // Each bar in a margin of its own, side by side: stacked in one margin
  // they overflow a small screen and hide the drawing tools.
  mainWindow->addToolBar(Qt::LeftToolBarArea, sharedEditBar);
  mainWindow->addToolBarBreak(Qt::LeftToolBarArea);
  mainWindow->addToolBar(Qt::LeftToolBarArea, sharedPalette);
  sharedEditBar->show();
  sharedPalette->show();
  // Both bars start disabled; activated() enables them for the window that comes to the front.
  sharedEditBar->enable(false);
  sharedPalette->enableTools(false);
}

// Makes the canvas from the first source that applies: the database design, then the template
// file, then a blank design of the card type. Answers false, with canvas_ still null, when the
// canvas could not load its card.
bool DesignWindow::makeCanvas() {
  CanvasServices services;
  services.editBar = sharedEditBar;
  services.palette = sharedPalette;
  services.isActive = [this] { return isActiveChild(); };
  services.showPosition = [this](double x, double y) { host_.showPosition(x, y); };
  services.databaseViewOpen = [this] { return host_.databaseViewOpen(); };
  services.currentRecord = [this] { return host_.currentRecord(); };
  services.relayout = [this] { layout(); };
  services.askCustomSize = customSizeAsker(frame(), [this] { return host_.userLevel() >= kSupervisoryLevel; });
  // Called after the window's own entries are set and before the services are copied into the
  // canvas, so what the host adds reaches it.
  host_.completeCanvasServices(services);
  std::unique_ptr<DesignCanvas> canvas;
  if (databaseDesign_)
    canvas = std::make_unique<DesignCanvas>(this, *databaseDesign_, photoHolders_, services);
  else if (!templateFile_.name().empty())
    canvas = std::make_unique<DesignCanvas>(this, templateFile_.fullPath(), photoHolders_, services);
  else
    canvas = std::make_unique<DesignCanvas>(this, cardType_, photoHolders_, services);
  // The unique_ptr deletes the failed canvas here. As canvas_ is still null, a further call of
  // layout() would try again.
  if (!canvas->loaded()) return false;
  canvas_ = canvas.release();
  ResourceStringCache::Scope scope;
  if (databaseDesign_) {
    // The number is passed as text. Design 3 named Visitor gives the redesign title followed by [3
    // - Visitor].
    title_ = fillText("%s [%d - %s]",
                      {ResourceStringCache::text(ids::str::kRedesignTitle), std::to_string(designIndex_), designName_});
    // The canvas works on its own copy of the card, so the side to show has to be set on that
    // copy.
    canvas_->card().showBack = backShown_;
  } else if (!templateFile_.name().empty()) {
    title_ = templateFile_.nameExt();
  } else {
    title_ = canvas_->cardTypeName();
  }
  canvas_->createSnapControl(topRuler_, leftRuler_, kRulerThickness);
  canvas_->show();
  if (onCanvasMade) onCanvasMade(*canvas_);
  return true;
}

// Sizes the rulers, the canvas and the window from the card's extent at the present zoom. Does
// nothing further when there is no canvas and none can be made.
void DesignWindow::layout() {
  if (!canvas_ && !makeCanvas()) return;
  ++layoutCount_;
  const DisplaySize extent = canvas_->cardExtent();
  const int w = extent.cx, h = extent.cy;
  leftRuler_->setGeometry(0, kRulerThickness, kRulerThickness, h);
  topRuler_->setGeometry(0, 0, w + kRulerThickness, kRulerThickness);
  canvas_->setGeometry(kRulerThickness, kRulerThickness, w, h + 1);
  QMdiSubWindow* sub = subWindow();
  // The frame around the content: border and title bar (the sub-window's
  // own margins), and whatever its layout adds inside them.
  QMargins frameMargins = sub->contentsMargins();
  if (sub->layout()) frameMargins += sub->layout()->contentsMargins();
  // Must match the geometry above: the card's width plus one ruler, and its height plus one ruler
  // and the extra pixel given to the canvas. A card of 300 x 200 with rulers of T pixels needs 300
  // + T by 201 + T.
  const QSize content(w + kRulerThickness, h + 1 + kRulerThickness);
  maxTrack_ = content.grownBy(frameMargins);
  // Keeps eventFilter() from taking the resizing below for a border drag and calling layout()
  // again from inside itself.
  insideLayout_ = true;
  setFixedSize(content);
  sub->setMaximumSize(maxTrack_);
  // A minimized window keeps its small size and its place, while its limits are still updated.
  if (!sub->isMinimized()) {
    sub->move(0, 0);
    sub->resize(maxTrack_);
  }
  insideLayout_ = false;
  updateCaption();
}

bool DesignWindow::eventFilter(QObject* watched, QEvent* event) {
  // A size given by the user's border drag does not last.
  if (watched == subWindow() && event->type() == QEvent::Resize && !insideLayout_ && canvas_ &&
      !subWindow()->isMinimized() && static_cast<QResizeEvent*>(event)->size() != maxTrack_) {
    // The base class handles the resize first; layout() then restores the size, and the base's
    // answer is kept for the caller.
    const bool handled = fw::MdiChild::eventFilter(watched, event);
    layout();
    return handled;
  }
  return fw::MdiChild::eventFilter(watched, event);
}

zString DesignWindow::caption() const {
  // A single-sided design has no front or back suffix.
  if (!doubleSided_) return title_;
  ResourceStringCache::Scope scope;
  return title_ + ResourceStringCache::text(backShown_ ? ids::str::kBackSuffix : ids::str::kFrontSuffix);
}

void DesignWindow::updateCaption() { setCaption(caption()); }

QWidget* DesignWindow::menu() const { return ownMenu(); }

void DesignWindow::refreshSide() {
  if (!canvas_) return;
  canvas_->repaintAll();
  updateCaption();
}

void DesignWindow::setDoubleSided(int flag) {
  doubleSided_ = flag;
  // When the design becomes single-sided while its back is shown, the window has to return to the
  // front, as the back can no longer be reached by flipping.
  if (!flag && backShown_) {
    backShown_ = 0;
    if (canvas_) {
      canvas_->card().showBack = 0;
      canvas_->resetSelection();
    }
  }
  host_.setReverseSideState(backShown_ != 0, doubleSided_ != 0);
}

// Changes the state but leaves the caption alone; refreshSide() follows in onCommand() to repaint
// and to swap the suffix.
void DesignWindow::flipSide() {
  if (!canvas_) return;
  backShown_ = !backShown_;
  canvas_->card().showBack = backShown_;
  // The selection was made on the side now hidden, so it is dropped.
  canvas_->resetSelection();
  host_.setReverseSideState(backShown_ != 0, doubleSided_ != 0);
}

// ------------------------------------------------------------------ zoom

void DesignWindow::zoomIn() {
  // Each step doubles the factor and zoomOut() halves it, so 1.0 goes to 2.0 and back. The limit
  // is tested before the step.
  if (zoom_ < kMaxZoom) changeZoom(zoom_ * 2);
}

void DesignWindow::zoomOut() {
  if (zoom_ > kMinZoom) changeZoom(zoom_ * 0.5f);
}

void DesignWindow::zoomNormal() {
  // An exact comparison works here because doubling and halving lose no precision in a float, so
  // steps away from 1.0 and back land on it exactly.
  if (zoom_ != 1.0f) changeZoom(1.0f);
}

void DesignWindow::changeZoom(float newZoom) {
  if (!canvas_) return;
  const float old = zoom_;
  zoom_ = newZoom;
  setZoomStates();
  // The order matters: the canvas takes the new factor first, layout() then reads the new card
  // extent and resizes the window, and applyScroll() last puts the scroll positions in place and
  // lets painting resume.
  canvas_->changeZoom(old, zoom_);
  layout();
  canvas_->applyScroll();
  host_.showZoom(zoom_);
}

void DesignWindow::setZoomStates() {
  const bool canZoomIn = zoom_ < kMaxZoom, canZoomOut = zoom_ > kMinZoom;
  // The bar is shared, so a window in the background must not change its buttons. The menu belongs
  // to this window and is updated in either case.
  if (sharedEditBar && isActiveChild()) {
    sharedEditBar->enableButton(ids::cmd::kZoomIn, canZoomIn);
    sharedEditBar->enableButton(ids::cmd::kZoomOut, canZoomOut);
  }
  fw::enableMenuItem(ownMenu(), ids::cmd::kZoomIn, canZoomIn);
  fw::enableMenuItem(ownMenu(), ids::cmd::kZoomOut, canZoomOut);
}

void DesignWindow::setMenuStates() {
  // Plain export needs a file name to write to; without one the user has to take Export As.
  fw::enableMenuItem(ownMenu(), ids::cmd::kExportDesign, !templateFile_.name().empty());
  const bool snapSteps = canvas_ && canvas_->snapControl() && canvas_->hasSnapSteps();
  fw::enableMenuItem(ownMenu(), ids::cmd::kSnap, snapSteps);
  fw::checkMenuItem(ownMenu(), ids::cmd::kSnap, canvas_ && canvas_->snapOn());
  fw::enableMenuItem(ownMenu(), ids::cmd::kSetSnap, canvas_ && canvas_->snapControl());
  setZoomStates();
}

// ------------------------------------------------------------- commands

int DesignWindow::onCommand(int command) {
  switch (command) {
    case ids::cmd::kExportDesign:
    case ids::cmd::kExportDesignAs:
    case ids::cmd::kCloseDesign:
    case ids::cmd::kSnap:
    case ids::cmd::kSetSnap:
    case ids::cmd::kZoomIn:
    case ids::cmd::kZoomOut:
    case ids::cmd::kZoomNormal:
      break;
    case ids::cmd::kReverseSide:
      // Only a double-sided design has a back to show.
      if (canvas_ && doubleSided_) {
        flipSide();
        refreshSide();
      }
      return 1;
    default:
      // The edit keys, Paste to Previous Item, are the canvas's.
      if (command >= ids::cmd::kPaste && command <= ids::cmd::kPreviousItem) {
        if (canvas_) canvas_->command(command);
        return 1;
      }
      return 0;
  }
  if (!canvas_) return 1;
  switch (command) {
    case ids::cmd::kExportDesign:
      exportDesign();
      break;
    case ids::cmd::kExportDesignAs:
      exportDesignAs();
      break;
    case ids::cmd::kCloseDesign:
      // Queued, because closing may destroy this window while its own command handler is still
      // running.
      QMetaObject::invokeMethod(subWindow(), "close", Qt::QueuedConnection);
      break;
    case ids::cmd::kSnap:
      if (canvas_->snapControl()) canvas_->toggleSnap();
      break;
    case ids::cmd::kSetSnap:
      if (canvas_->snapControl()) canvas_->setSnap();
      break;
    case ids::cmd::kZoomIn:
      zoomIn();
      break;
    case ids::cmd::kZoomOut:
      zoomOut();
      break;
    case ids::cmd::kZoomNormal:
      zoomNormal();
      break;
  }
  // Runs after each of these commands, since an export can give the design a file name and a snap
  // or zoom command changes what the menu shows.
  setMenuStates();
  return 1;
}

// ---------------------------------------------------------------- saving

int DesignWindow::exportDesign() {
  if (!canvas_) return 1;
  // exportDesignAs() calls back here once it has set a path that is not empty, so the two do not
  // call each other endlessly.
  if (templateFile_.name().empty()) return exportDesignAs();
  Card& card = canvas_->card();
  // Remembered because a successful write clears the flag, and for a database design it has to be
  // put back.
  const int32_t before = card.modified;
  const zString path = templateFile_.fullPath();
  if (!canvas_->saveDesignFile(path)) {
    // The design stays marked as changed, so closing still asks.
    card.modified = before;
    ResourceStringCache::Scope scope;
    MessageDialog box(this, ResourceStringCache::text(ids::str::kErrorWritingFile), upperCase(path).c_str(), 0, MessageStyle::kWarningOk);
    return 1;
  }
  fw::enableMenuItem(ownMenu(), ids::cmd::kExportDesign, true);
  if (databaseDesign_ || addToDatabase_) {
    // Exporting does not save the design where it belongs.
    card.modified = before;
  } else {
    title_ = templateFile_.nameExt();
    updateCaption();
  }
  return 0;
}

// Asks for a file, settles the case of an existing one, and leaves the writing to exportDesign().
// Answers 1 when the user cancels or may not use the name.
int DesignWindow::exportDesignAs() {
  if (!canvas_) return 1;
  ResourceStringCache::Scope scope;
  Filename folder;
  folder.toDatabaseFolder();
  zString path;
  if (!fw::getSaveFileName(this, ResourceStringCache::text(ids::str::kSaveTemplateTitle),
                           ResourceStringCache::text(ids::str::kTemplateFilter), folder.folder(), path) ||
      path.empty())
    return 1;
  std::error_code ec;
  // This overload reports trouble through ec and throws nothing; a path that cannot be examined
  // counts as not existing.
  if (std::filesystem::exists(path, ec)) {
    // From the supervisory level up the user is asked and may overwrite; below it the message
    // tells the user to take a new name, and the export ends.
    if (host_.userLevel() >= kSupervisoryLevel) {
      MessageDialog box(this, ResourceStringCache::text(ids::str::kWarningHeader),
                        ResourceStringCache::text(ids::str::kOverwriteTemplate), ids::help::kOverwritingTemplate, MessageStyle::kWarningYesNo);
      if (box.result() != IDYES) return 1;
    } else {
      MessageDialog box(this, ResourceStringCache::text(ids::str::kTemplateExists),
                        ResourceStringCache::text(ids::str::kMustUseNewName), ids::help::kTemplateNameInUse, MessageStyle::kQuestionOk);
      return 1;
    }
  }
  templateFile_.setPath(path);
  return exportDesign();
}

// Answers true when the window must stay open. An unchanged design closes without a question. The
// save functions answer 0 for success, so comparing with 0 turns a failed or cancelled save into
// "not ready".
bool DesignWindow::notReady() {
  if (!canvas_ || !canvas_->card().modified) return false;
  if (databaseDesign_) return saveToDatabase() != 0;
  ResourceStringCache::Scope scope;
  // A design meant for the database is called "this design" even if it was read from a file,
  // because the answer Yes will not write that file.
  const zString name = templateFile_.name().empty() || addToDatabase_
                           ? zString(ResourceStringCache::text(ids::str::kThisDesign))
                           : templateFile_.nameExt();
  MessageDialog box(this, ResourceStringCache::text(ids::str::kWarningHeader),
                    fillText(ResourceStringCache::text(ids::str::kSaveChangedDesign), {name}).c_str(),
                    ids::help::kSavingChangedDesign, MessageStyle::kQuestionYesNoCancel);
  switch (box.result()) {
    case IDNO:
      return false;
    case IDYES:
      return (addToDatabase_ ? saveNewDatabaseDesign() : exportDesign()) != 0;
    default:
      // Cancel, and any other way of ending the box, keeps the window.
      return true;
  }
}

// Answers 0 when the window may close, 1 when it stays.
int DesignWindow::saveToDatabase() {
  dbData* database = host_.openDatabase();
  // With no open database there is nowhere to save, so the window stays with its changes.
  if (!database) return 1;
  const bool hasRecords = database->table().tableCount() > 0;
  SaveDesignChangesDialog dialog(this, hasRecords);
  const int choice = dialog.choose();
  if (choice == 0) return 1;
  // Discarding counts as success: the stored design was never touched, since the canvas edits a
  // copy.
  if (choice == ids::ctl::SaveDesignChanges::kDiscard) return 0;
  zString name;
  if (choice == ids::ctl::SaveDesignChanges::kAddNew) {
    // Asked before anything is changed, so that cancelling the name leaves the database and the
    // card as they were.
    name = TemplateNameDialog(this).ask();
    if (name.empty()) return 1;
  }
  const bool current = database->descriptor().currentDesignIndex() == designIndex_;
  // Done before the stored design is replaced, while the view pages may still be showing it.
  // finishDatabaseSave() refreshes the view afterwards.
  if (current) host_.closeViewPages();
  Card& card = canvas_->card();
  const int32_t before = card.modified;
  // Cleared before the card is copied, so that the stored design does not carry the changed mark.
  // The earlier value is kept for a failed save.
  card.modified = 0;
  if (choice == ids::ctl::SaveDesignChanges::kOverwrite) {
    databaseDesign_->assign(card);
  } else {
    const int32_t design = database->descriptor().firstFreeDesign();
    database->descriptor().setDesign(design, card);
    database->descriptor().setDesignName(name, design);
    // The check box matters when there is a record to take the design, which the dialog was told
    // through hasRecords.
    if (hasRecords && dialog.setCurrentBadge()) assignDesignToCurrentBadge(database->descriptor(), database->table(), design);
  }
  if (!saveDescriptor(database->descriptor())) {
    // The failure was reported; the window keeps the changes to try again.
    card.modified = before;
    return 1;
  }
  finishDatabaseSave(current);
  host_.logReviseTemplate(designIndex_);
  return 0;
}

// Adds the card as a new design under a name asked for here, and offers it to the current badge
// when the table has records. Without an open database it falls back to exporting a template file.
int DesignWindow::saveNewDatabaseDesign() {
  dbData* database = host_.openDatabase();
  if (!database) return exportDesign();
  ResourceStringCache::Scope scope;
  const int32_t design = database->descriptor().firstFreeDesign();
  const zString name = TemplateNameDialog(this).ask();
  // Without a name the design is not added; the window keeps it.
  if (name.empty()) return 1;
  Card& card = canvas_->card();
  const int32_t before = card.modified;
  // As in saveToDatabase(), the mark is cleared before the copy is stored and put back if saving
  // the descriptor fails.
  card.modified = 0;
  database->descriptor().setDesign(design, card);
  database->descriptor().setDesignName(name, design);
  if (database->table().tableCount() > 0) {
    MessageDialog box(
        this, ResourceStringCache::text(ids::str::kNoticeHeader),
        fillText(ResourceStringCache::text(ids::str::kDesignAdded), {std::to_string(design), name}).c_str(),
        ids::help::kSavingChangedDesign, MessageStyle::kQuestionYesNo);
    // Any answer but Yes leaves the badge with its present design; the new one is added either
    // way.
    if (box.result() == IDYES) assignDesignToCurrentBadge(database->descriptor(), database->table(), design);
  }
  host_.redefineFieldAssignments(design);
  if (!saveDescriptor(database->descriptor())) {
    card.modified = before;
    return 1;
  }
  finishDatabaseSave(true);
  return 0;
}

// Moves the current record to the given design. The snapshot is taken while the record is still
// unchanged, the number then goes to both the table and the descriptor so that they agree, and the
// change is logged after the record is updated.
void DesignWindow::assignDesignToCurrentBadge(BadgeDescriptor& descriptor, BadgeTable& table, int32_t design) {
  host_.snapshotBadge();
  table.setRecordTemplate(design);
  descriptor.setCurrentTemplateNumber(design);
  table.updateRecord();
  host_.logChangeBadge();
}

void DesignWindow::finishDatabaseSave(bool current) {
  if (current && host_.databaseViewOpen()) host_.refreshView();
}

// Cuts the ties to the database, whose design pointer is not owned here. With the file name
// cleared as well, notReady() offers a file export and exportDesign() asks for a path, so the
// changes on the canvas can still be saved.
void DesignWindow::detachFromDatabase() {
  databaseDesign_ = nullptr;
  designIndex_ = -1;
  addToDatabase_ = 0;
  templateFile_ = Filename();
  if (canvas_) title_ = canvas_->cardTypeName();
  updateCaption();
}

// ------------------------------------------------- activation and focus

bool DesignWindow::isActiveChild() const { return frame() && frame()->activeChild() == this; }

void DesignWindow::activated(bool active) {
  // Recorded even when there is no canvas, so that the comparison in construct() and the test in
  // the destructor see the latest state.
  wasActive_ = active;
  if (!canvas_ || !frame()) return;
  if (active) {
    setMenuStates();
    host_.showZoom(zoom_);
    host_.updateCommandStates();
    if (sharedEditBar) {
      dbData* database = host_.openDatabase();
      sharedEditBar->enable(true, host_.databaseViewOpen(), database && database->table().selectionCount() > 0);
    }
    if (sharedPalette) sharedPalette->enableTools(true);
    // enable(true) above has switched on both zoom buttons whatever the factor, so they are set
    // again here; at the largest zoom, zoom-in goes grey once more.
    setZoomStates();
    canvas_->attachToolBarHandlers();
    // Runs after the general enabling, so that the canvas has the last word on its own buttons.
    canvas_->updateToolBar();
    canvas_->setFocus();
  } else {
    host_.clearStatusFields();
    if (sharedEditBar) sharedEditBar->enable(false);
    if (sharedPalette) sharedPalette->enableTools(false);
    // Takes away this canvas's handler and no other, so it does no harm if the next window has
    // attached already.
    canvas_->detachToolBarHandlers();
  }
}

void DesignWindow::focusInEvent(QFocusEvent* event) {
  fw::MdiChild::focusInEvent(event);
  host_.setReverseSideState(backShown_ != 0, doubleSided_ != 0);
}

void DesignWindow::focusOutEvent(QFocusEvent* event) {
  fw::MdiChild::focusOutEvent(event);
  host_.clearPosition();
}

// ------------------------------------------------------------ destruction

DesignWindow::~DesignWindow() {
  // Without a frame the main window is going: its database, the host and
  // the tool bars go (or went) with it.
  const bool frameLives = frame() != nullptr;
  // Needed when the window goes while still active, as no deactivation has then released the
  // handler.
  if (canvas_ && wasActive_ && sharedEditBar) canvas_->detachToolBarHandlers();
  // Deleted by hand and not left to the QWidget base, which would do it after this class's members
  // are gone; the canvas's services hold lambdas that use them.
  delete canvas_;
  canvas_ = nullptr;
  // The bars go with the last window. Either pointer may already be null if the main window went
  // first, and deleting null does nothing.
  if (counted_ && --openCount == 0) {
    delete sharedEditBar.data();
    delete sharedPalette.data();
  }
  if (!frameLives) return;
  // The host is told last, when the canvas is gone and the count is already lowered.
  host_.designWindowGone(this);
}
