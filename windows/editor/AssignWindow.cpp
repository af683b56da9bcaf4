/*
 * Shows a card design with its field names and lets the user click a rectangle to change the field
 * it prints. AssignPane draws the card into an off-screen display, scrolls it and hands a clicked
 * rectangle to AssignWindow through the chosen callback. The derived windows pick the design in
 * their constructors and call runOn, which builds the pane and buttons and runs the dialog.
 * TemplateAssignWindow edits a copy and writes it to the descriptor on Save, while
 * GuideAssignWindow edits the descriptor's own Card in place.
 */
#include "windows/editor/AssignWindow.h"

#include "database/BadgeDescriptor.h"
#include "windows/view/DescriptorMessages.h"
#include "design/BadgeDrawing.h"
#include "design/Card.h"
#include "design/DisplayZoom.h"
#include "design/LoadedBadge.h"
#include "windows/editor/DesignDialogs.h"
#include "windows/editor/FieldAssignDialog.h"
#include "foundation/Filename.h"
#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "foundation/ZoomDisplay.h"
#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>

namespace {

constexpr DisplayColor kButtonFace{192, 192, 192, 0};
constexpr int kButtonHeight = 25;
// Whole-number arithmetic: 25 * 3 / 2 = 37 pixels, which leaves 6 above a button.
constexpr int kBarThickness = kButtonHeight * 3 / 2;
constexpr int kMinimumButtonWidth = 60;

}  // namespace

// ---- the card pane -------------------------------------------------------------

AssignPane::AssignPane(QWidget* parent, Card& card, BadgeRecord* record, int dpi)
    : QAbstractScrollArea(parent), card_(card), record_(record) {
  setFrameShape(QFrame::NoFrame);
  viewport()->setCursor(Qt::PointingHandCursor);
  // The extent at zoom 1 needs a display of that resolution to measure.
  QSize extent;
  {
    // One pixel is enough, because the probe serves only to convert the card's size at this
    // resolution.
    WindowDisplay probe(1, 1, dpi);
    ZoomDisplay zoom(zoomDeviceOf(probe));
    const StreamSize size = card_.size();
    const ZoomPoint device = zoom.toDevicePoint({size.width, size.height});
    // A far corner at pixel 300 needs 301 pixels, hence the + 1. It also keeps the display at
    // least one pixel wide and high.
    extent = {std::max(device.x, 0) + 1, std::max(device.y, 0) + 1};
  }
  display_ = std::make_unique<WindowDisplay>(extent.width(), extent.height(), dpi);
  redraw();
}

AssignPane::~AssignPane() = default;

QSize AssignPane::preferredExtent() const {
  const DisplaySize extent = display_->extent();
  return {extent.cx, extent.cy};
}

// Draws the whole shown side afresh, so call it after any change to the card or its side. The
// inner block ends the display lock before the viewport is asked to repaint.
void AssignPane::redraw() {
  {
    DisplayLock lock(*display_);
    const DisplaySize extent = display_->extent();
    display_->fillRect({0, 0, extent.cx, extent.cy}, kButtonFace);
    BadgeView view;
    view.side = card_.showBack;
    view.mode = kAssignmentView;
    // The view holds just a pointer to these names, so they must live until drawBadge returns.
    const LoadedBadge aliases = loadFieldNames(card_, view.side, record_);
    view.loaded = &aliases;
    drawBadge(card_, *display_, view);
  }
  viewport()->update();
}

// Adds the scroll offset before converting: a click at x 40 with the bar at 100 is x 140 of the
// drawn card. Gives null where the card finds no rectangle.
DataRectangle* AssignPane::rectangleAt(const QPoint& viewportPoint) const {
  ZoomDisplay zoom(zoomDeviceOf(*display_));
  const ZoomPoint p = zoom.toDesignUnits(
      {viewportPoint.x() + horizontalScrollBar()->value(), viewportPoint.y() + verticalScrollBar()->value()});
  return card_.rectangleAt({p.x, p.y}, 1);
}

void AssignPane::updateScrollRanges() {
  const QSize extent = preferredExtent();
  // A card 500 wide in a viewport of 300 scrolls from 0 to 200; one that fits has the range 0 to
  // 0.
  horizontalScrollBar()->setRange(0, std::max(0, extent.width() - viewport()->width()));
  horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  verticalScrollBar()->setRange(0, std::max(0, extent.height() - viewport()->height()));
  verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
}

// The ranges depend on the viewport's size, so they are worked out again after each resize.
void AssignPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRanges();
}

void AssignPane::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), QColor(kButtonFace.red, kButtonFace.green, kButtonFace.blue));
  // Drawn at the negative scroll offset: with the bar at 100, column 100 of the card lands on the
  // left edge.
  p.drawImage(-horizontalScrollBar()->value(), -verticalScrollBar()->value(), display_->image());
}

void AssignPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  DataRectangle* rect = rectangleAt(event->position().toPoint());
  // A click beside the rectangles does nothing, nor does one made before a callback is set.
  if (rect && chosen) chosen(*rect);
}

// ---- the window ------------------------------------------------------------------

AssignWindow::AssignWindow(const AssignSurroundings& surroundings, BadgeDescriptor& descriptor,
                           const BadgeTable& table, const MergeTexts& merge, int32_t designIndex)
    : fw::Dialog(surroundings.mainWindow, 0),
      surroundings_(surroundings),
      descriptor_(descriptor),
      index_(designIndex),
      merge_(merge),
      aliases_(descriptor, table, merge) {
  // With CustomizeWindowHint Qt adds just the hints named, so the title bar has no system menu or
  // close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setAutoFillBackground(true);
  setObjectName(QStringLiteral("assignWindow"));
}

AssignWindow::~AssignWindow() {
  // The hint is shown by runOn, so a window that never got a pane leaves the status line alone.
  if (pane_ && surroundings_.showStatus) surroundings_.showStatus({});
}

bool AssignWindow::backShown() const { return pane_ && pane_->card().showBack != 0; }

void AssignWindow::runOn(Card& card, const zString& designName) {
  // For design 3 named Staff the title ends in "[3 - Staff]".
  title_ = fw::loadString(ids::str::kFieldAssignmentsTitle) + "[" + std::to_string(index_) + " - " + designName + "]";
  // The pane keeps a reference to the card, so the card must live as long as the window.
  pane_ = new AssignPane(this, card, &aliases_, surroundings_.dpi);
  pane_->chosen = [this](DataRectangle& rect) { assign(rect); };

  std::vector<std::pair<int, int>> buttons = {{kSave, ids::str::kSaveCaption}, {kCancel, ids::str::kCancelCaption}};
  if (surroundings_.doubleSided) buttons.emplace_back(kFlip, ids::str::kFlipCaption);
  buttons.emplace_back(kHelp, ids::str::kHelpCaption);
  const QFontMetrics metrics(pane_->font());
  int width = 0;
  for (const auto& [id, caption] : buttons)
    width = std::max(width, metrics.horizontalAdvance(fw::toQt(fw::loadString(caption)).remove('&')));
  // The widest caption, measured without its & marks, sets one width for all buttons: 70 gives 76,
  // while 48 gives 54 and is raised to 60.
  buttonWidth_ = std::max(width + 6, kMinimumButtonWidth);
  // Comes after the pane is made, because the caption asks it which side is shown.
  updateCaption();
  for (const auto& [id, caption] : buttons) {
    auto* button = new QPushButton(fw::toQt(fw::loadString(caption)), this);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    button->setDefault(id == kSave);
    connect(button, &QPushButton::clicked, this, [this, id = id] { onButton(id); });
    buttons_.push_back(button);
  }
  // Needs the pane, the button width and the full list of buttons, so it follows the loop.
  layOut();
  if (surroundings_.showStatus) surroundings_.showStatus(fw::loadString(ids::str::kAssignClickHint));
  run();
}

// Puts the buttons in a row below a landscape card, or in a column to the right of a portrait or
// square one. The pane is cut to the room available, less the space for the buttons.
void AssignWindow::layOut() {
  const QSize card = pane_->preferredExtent();
  const QSize room = surroundings_.available;
  const int n = static_cast<int>(buttons_.size());
  const int column = buttonWidth_ * 9 / 8;
  QRect pane;
  QSize window;
  const bool landscape = card.height() < card.width();
  if (landscape) {
    pane.setSize({std::max(1, std::min(card.width(), room.width())),
                  std::max(1, std::min(card.height(), room.height() - kBarThickness))});
    // A card of 500 x 300 with ample room and four buttons 60 wide: the column is 67, the row
    // needs 268, so the window is 500 x 337.
    window = {std::max(pane.width(), n * column), pane.height() + kBarThickness};
    pane.moveTopLeft({(window.width() - pane.width()) / 2, 0});
  } else {
    pane.setSize({std::max(1, std::min(card.width(), room.width() - column)),
                  std::max(1, std::min(card.height(), room.height()))});
    window = {pane.width() + column, std::max(pane.height(), n * kBarThickness)};
    pane.moveTopLeft({0, (window.height() - pane.height()) / 2});
  }
  // A scroll bar appears in a direction where the pane was made smaller than the card.
  pane_->setHorizontalScrollBarPolicy(pane.width() < card.width() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  pane_->setVerticalScrollBarPolicy(pane.height() < card.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  pane_->setGeometry(pane);
  // Each button takes an equal share of the bar.
  for (int i = 0; i < n; ++i) {
    QRect place;
    if (landscape) {
      // With a window 500 wide and four buttons the share is 125, so the second button stands at
      // 125 + 32 = 157.
      const int share = window.width() / n;
      place = {i * share + (share - buttonWidth_) / 2, pane.height() + (kBarThickness - kButtonHeight) / 2,
               buttonWidth_, kButtonHeight};
    } else {
      const int share = window.height() / n;
      place = {pane.width() + (column - buttonWidth_) / 2, i * share + (share - kButtonHeight) / 2, buttonWidth_,
               kButtonHeight};
    }
    buttons_[static_cast<std::size_t>(i)]->setGeometry(place);
  }
  setFixedSize(window);
  if (QWidget* main = surroundings_.mainWindow) {
    const QRect area = main->geometry();
    // A window larger than the main window starts at its edge, so the left and top do not go
    // beyond it. Otherwise, 500 in an area of 1000 starting at 100 gives 350.
    auto centred = [](int start, int extent, int size) { return size <= extent ? start + (extent - size) / 2 : start; };
    move(centred(area.x(), area.width(), window.width()), centred(area.y(), area.height(), window.height()));
  }
}

void AssignWindow::updateCaption() {
  zString caption = title_;
  if (surroundings_.doubleSided) caption += backShown() ? " (Back)" : " (Front)";
  setWindowTitle(fw::toQt(caption));
}

void AssignWindow::assign(DataRectangle& rect) {
  // Photos, signatures and bitmaps print no field.
  if (rect.kind != kKindText && rect.kind != kKindBarcode && rect.kind != kKindMultiBitmap) return;
  // The rectangle belongs to the pane's card, so a redraw is enough to show the new field.
  if (editRectangleAssignment(this, descriptor_, merge_, rect)) pane_->redraw();
}

void AssignWindow::flip() {
  Card& card = pane_->card();
  // The side shown is stored in the card itself, where both redraw and the caption read it.
  card.showBack = card.showBack ? 0 : 1;
  pane_->redraw();
  updateCaption();
}

void AssignWindow::finish(int saved) {
  saved_ = saved;
  endDialog(saved ? kSave : kCancel);
}

void AssignWindow::onButton(int id) {
  switch (id) {
    // save() calls finish itself once it has succeeded, so a failed or abandoned save leaves the
    // window open.
    case kSave:
      save();
      break;
    case kCancel:
      if (closeQuery()) finish(0);
      break;
    case kFlip:
      if (surroundings_.doubleSided) flip();
      break;
    case kHelp:
      fw::showHelp(helpContext());
      break;
    default:
      break;
  }
}

// ---- a design of the open database -------------------------------------------------

zString& TemplateAssignWindow::lastImportFolder() {
  // Kept for the whole run of the program and empty until the first import.
  static zString folder;
  return folder;
}

// Each early return comes before runOn, so a cancelled choice or a design that cannot be had ends
// without the window running.
TemplateAssignWindow::TemplateAssignWindow(const AssignSurroundings& surroundings, BadgeDescriptor& descriptor,
                                           const BadgeTable& table, const MergeTexts& merge, bool import,
                                           int32_t designIndex)
    : AssignWindow(surroundings, descriptor, table, merge, designIndex) {
  if (index_ == -1) index_ = descriptor_.currentDesignIndex();
  zString name;
  if (import) {
    zString path;
    if (!chooseTemplateFile(surroundings_.mainWindow, lastImportFolder(), path)) return;
    // Remembered before the file is read, so the folder is kept even if opening fails.
    lastImportFolder() = std::filesystem::path(path).parent_path().string();
    working_ = openDesignFile(path);
    if (!working_) return;
    askedName_ = TemplateNameDialog(surroundings_.mainWindow).ask();
    if (askedName_.empty()) return;
    // Tells save() to store the name too; a design taken from the descriptor keeps the name it
    // has.
    nameAsked_ = true;
    name = askedName_;
  } else {
    const Card* design = descriptor_.designByIndex(index_);
    if (!design) return;
    // Work goes on in a copy, so Cancel leaves the database's design as it was.
    working_ = std::make_unique<Card>(*design);
    if (const zString* designName = descriptor_.designName(index_)) name = *designName;
  }
  runOn(*working_, name);
}

TemplateAssignWindow::~TemplateAssignWindow() = default;

void TemplateAssignWindow::save() {
  // The design is copied into the Card the database already holds, so a
  // design window open on it keeps a valid design.
  Card* existing = descriptor_.designByIndex(index_);
  // A full copy of the old design, needed to undo the change if writing fails.
  const std::unique_ptr<Card> before = existing ? std::make_unique<Card>(*existing) : nullptr;
  const std::size_t designsBefore = descriptor_.designs().size();
  const zString* oldName = descriptor_.designName(index_);
  // Copied as text, because the pointer leads into the descriptor, whose name is about to change.
  const zString nameBefore = oldName ? *oldName : zString();
  if (existing)
    existing->assign(*working_);
  else
    descriptor_.setDesign(index_, *working_);
  if (nameAsked_) descriptor_.setDesignName(askedName_, index_);
  if (!saveDescriptor(descriptor_, false)) {
    // The error was shown; the database holds what it held, the window keeps
    // its work to try again.
    if (existing) {
      // Assigned back into the same Card, so pointers to it stay valid here too.
      existing->assign(*before);
    } else {
      // The design was added just now, so it is taken out again, with the earlier number of
      // designs as the mark.
      descriptor_.takeBackDesign(index_, designsBefore);
    }
    if (nameAsked_) descriptor_.setDesignName(nameBefore, index_);
    return;
  }
  finish(1);
}

// ---- a design of a database being created ----------------------------------------------

GuideAssignWindow::GuideAssignWindow(const AssignSurroundings& surroundings, BadgeDescriptor& descriptor,
                                     const BadgeTable& table, const MergeTexts& merge, int32_t designIndex)
    : AssignWindow(surroundings, descriptor, table, merge, designIndex) {
  // Here -1 stands for the record's design, not the current one as in TemplateAssignWindow.
  if (index_ == -1) index_ = descriptor_.recordDesignIndex();
  if (!descriptor_.designByIndex(index_)) {
    // A design it does not have yet: its name names a template file.
    const zString* name = descriptor_.designName(index_);
    Filename file(name ? *name : zString());
    // A design named "staff" is looked for as "staff.ctm".
    file.setExtension(".ctm");
    const std::unique_ptr<Card> read = openDesignFile(file.fullPath());
    if (!read) return;
    // The merge texts of the template are dropped before the design enters the descriptor.
    read->clearMergeTexts();
    descriptor_.setDesign(index_, *read);
  }
  // Looked up again, because the window must edit the Card the descriptor holds, not the one read
  // from the file.
  Card* design = descriptor_.designByIndex(index_);
  if (!design) return;
  const zString* name = descriptor_.designName(index_);
  runOn(*design, name ? *name : zString());
}

// Asks before Cancel, since leaving discards the new database; the window closes only on Yes.
bool GuideAssignWindow::closeQuery() {
  ResourceStringCache::Scope scope;
  MessageDialog box(this, ResourceStringCache::text(ids::str::kWarningHeader),
                    ResourceStringCache::text(ids::str::kDiscardNewDatabase), ids::help::kDiscardingNewDatabase,
                    MessageStyle::kWarningYesNo);
  return box.result() == IDYES;
}

// Stores just the name: the assignments were made in the descriptor's own Card already. An empty
// name returns to the window with nothing changed.
void GuideAssignWindow::save() {
  const zString name = TemplateNameDialog(this).ask();
  if (name.empty()) return;
  descriptor_.setDesignName(name, index_);
  finish(1);
}
