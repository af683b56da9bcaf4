/*
 * Edits one card with the mouse, the keys and the tool bars. The card is drawn through a zoom onto
 * an off-screen display, and painting only copies that image, so a change must first be drawn into
 * it and then shown. Marks are XORed onto the same image, so the tracked outlines, the divider
 * line and the band change only while the marks are off. A press sets the hit code and the drag
 * state, moves change the marks alone, and the release writes the result into the rectangles.
 */
#include "windows/editor/DesignCanvas.h"

#include "design/BadgeDrawing.h"
#include "design/DisplayZoom.h"
#include "windows/editor/DesignDialogs.h"
#include "windows/editor/DesignToolBars.h"
#include "windows/editor/RectangleClipboard.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"
#include "platform/win/ShellFolders.h"
#include "resources/Ids.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace {

constexpr int32_t kTolerance = 2;
// Dragging an edge stops when the rectangle is this wide or high, in design units.
constexpr int32_t kMinimumExtent = 2;
// The width and height of a new rectangle whose tool was only clicked, not dragged: 20 design
// units, a fifth of an inch.
constexpr int32_t kClickExtent = 20;
// The number of area bitmaps drawCardArea() keeps before it drops the one made first.
constexpr std::size_t kAreaBitmaps = 4;
const DisplayColor kButtonFace{192, 192, 192, 0};

// All four edges count as inside, so a point on the right or bottom edge still belongs to the
// rectangle.
bool inside(const cRect& r, StreamPoint p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// An empty rectangle adds nothing. Without the two tests a default one would stretch the union to
// the point 0, 0.
DisplayRect unite(const DisplayRect& a, const DisplayRect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Rectangles that do not meet give a right below the left or a bottom below the top, so the result
// has to be tested before it is drawn.
DisplayRect intersect(const DisplayRect& a, const DisplayRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The sizing handles of an outline: corners and edge middles.
std::array<DisplayRect, 8> handlesOf(const DisplayRect& d) {
  // An outline from 0, 0 to 100, 60 has its middles at 50 and 30: the top left handle spans 1 to 6
  // and the top middle one 47 to 53. In an outline only 4 wide the right handles start 2 pixels
  // left of it, which marksWithin() has to allow for.
  const int32_t mx = d.left + d.width() / 2, my = d.top + d.height() / 2;
  return {{
      {d.left + 1, d.top + 1, d.left + 6, d.top + 6},        {d.right - 6, d.top + 1, d.right - 1, d.top + 6},
      {d.left + 1, d.bottom - 6, d.left + 6, d.bottom - 1},  {d.right - 6, d.bottom - 6, d.right - 1, d.bottom - 1},
      {mx - 3, d.top + 1, mx + 3, d.top + 6},                {mx - 3, d.bottom - 6, mx + 3, d.bottom - 1},
      {d.left + 1, my - 3, d.left + 6, my + 3},              {d.right - 6, my - 3, d.right - 1, my + 3},
  }};
}

bool sameOutline(const cRect& a, const cRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A display of one pixel is made only to read the screen's resolution.
int screenDpi() {
  WindowDisplay probe(1, 1);
  return probe.pixelsPerInchX();
}

}  // namespace

// ---- construction ----------------------------------------------------------

// A template file that cannot be read gives no card: the canvas then holds
// an empty one and is not loaded.
DesignCanvas::DesignCanvas(QWidget* parent, std::unique_ptr<Card> card, int photoHolders, CanvasServices services)
    : QAbstractScrollArea(parent),
      loaded_(card != nullptr),
      card_(card ? std::move(card) : std::make_unique<Card>()),
      photoHolders_(photoHolders),
      services_(std::move(services)) {
  // The resolution must be settled before resizeDisplay() makes the first display with it.
  if (services_.dpi <= 0) services_.dpi = screenDpi();
  setFocusPolicy(Qt::StrongFocus);
  // Moves without a pressed button are needed too: they choose the cursor over the current
  // rectangle and feed the position field.
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(false);
  // The canvas paints every pixel of its view: nothing under it is drawn.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFrameShape(QFrame::NoFrame);
  normalCursor_ = QCursor(Qt::ArrowCursor);
  viewport()->setCursor(normalCursor_);
  // The clipboard is a file under one fixed name, so a new canvas starts with nothing to paste.
  if (const zString path = clipboardPath(); !path.empty()) win::deleteFile(path);
  resizeDisplay();
  drawCard();
}

DesignCanvas::DesignCanvas(QWidget* parent, const Card& design, int photoHolders, CanvasServices services)
    : DesignCanvas(parent, std::make_unique<Card>(design), photoHolders, std::move(services)) {}

// The services are copied, not moved: the card is made from them in the
// same call.
DesignCanvas::DesignCanvas(QWidget* parent, int32_t cardType, int photoHolders, CanvasServices services)
    : DesignCanvas(parent, std::make_unique<Card>(cardType, services.askCustomSize), photoHolders, services) {}

DesignCanvas::DesignCanvas(QWidget* parent, const zString& templatePath, int photoHolders, CanvasServices services)
    : DesignCanvas(parent, openDesignFile(templatePath), photoHolders,
                   std::move(services)) {}

DesignCanvas::~DesignCanvas() {
  // The tool bar's handler holds this canvas and must be released before the canvas is gone.
  detachToolBarHandlers();
  if (const zString path = clipboardPath(); !path.empty()) win::deleteFile(path);
}

// Empty when there is no private temporary folder; the callers take that as having no clipboard.
zString DesignCanvas::clipboardPath() {
  const std::optional<zString> folder = win::privateTempFolder();
  if (!folder) return {};
  return *folder + "____RECT.TMP";
}

bool DesignCanvas::saveDesignFile(const zString& path) {
  // A failed save leaves the card marked as modified, so the change is not taken for stored.
  if (!card_->saveDesignFile(path)) return false;
  card_->modified = 0;
  return true;
}

// May be null, for a side without a background, so callers test it before they insert, drag or
// open a dialog.
DataRectangle* DesignCanvas::shownBackground() const {
  if (!card_) return nullptr;
  return card_->showBack ? card_->back : card_->front;
}

zString DesignCanvas::cardTypeName() const { return card_ ? card_->cardTypeName() : zString(); }

int DesignCanvas::realizePalette(int background) {
  return display_ ? card_->realizePalette(*display_, background) : 0;
}

// ---- snapping --------------------------------------------------------------

void DesignCanvas::createSnapControl(QWidget* topRuler, QWidget* leftRuler, int thickness) {
  if (services_.makeSnapControl)
    snap_ = services_.makeSnapControl(topRuler, leftRuler, thickness, [this] { return zoom_.get(); });
  // New rulers have to start at the current scroll position, which need not be 0.
  if (snap_) snap_->scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void DesignCanvas::toggleSnap() {
  if (snap_) snap_->toggleSnap();
}

void DesignCanvas::setSnap() {
  if (snap_) snap_->setSnap();
}

bool DesignCanvas::hasSnapSteps() const { return snap_ && snap_->hasSnapSteps(); }

bool DesignCanvas::snapOn() const { return snap_ && snap_->snapOn(); }

// ---- zoom and scrolling ----------------------------------------------------

int32_t DesignCanvas::zoomPerMille() const { return zoom_->zoom(); }

// The short-lived ZoomDisplay measures at the zoom that zoom_ set on the same device. The zoom
// must therefore be set first, as resizeDisplay() does even on its one-pixel display.
DisplaySize DesignCanvas::cardExtent() const {
  ZoomDisplay zoom(zoomDeviceOf(*display_));
  const StreamSize size = card_->size();
  const ZoomPoint extent = zoom.toDevicePoint({size.width, size.height});
  return {std::max(extent.x, 0), std::max(extent.y, 0)};
}

// The extra row is the one the vertical scroll range counts, so a canvas of exactly this size
// needs no scroll bars.
QSize DesignCanvas::sizeHint() const {
  const DisplaySize extent = cardExtent();
  return {extent.cx, extent.cy + 1};
}

// First half of a zoom change: it sets the zoom and works out the scroll positions but does not
// draw. applyScroll() must follow, because painting and repaintAll() hold back until it clears
// zoomChanging_.
void DesignCanvas::changeZoom(float oldFactor, float newFactor) {
  if (oldFactor <= 0 || newFactor <= 0) return;
  const double r = double{newFactor} / oldFactor;
  const int hw = viewport()->width() / 2, hh = viewport()->height() / 2;
  // Keeps the point in the middle of the view in the middle. From zoom 1 to 2 with half a view of
  // 200 and position 100, the centre at 300 moves to 600; shifted is 200, and (100 + 200 / 2) * 2
  // gives position 400, which is 200 before it.
  auto pending = [r](int position, int half) {
    const auto shifted = static_cast<int>(half * (r - 1));
    return std::max(0, static_cast<int>((position + shifted / r) * r));
  };
  pendingScrollX_ = pending(horizontalScrollBar()->value(), hw);
  pendingScrollY_ = pending(verticalScrollBar()->value(), hh);
  zoomChanging_ = true;
  // The zoom is kept in thousandths. Rounding matters here: 0.7f lies just under 0.7 and would cut
  // to 699.
  zoom_->setZoom(static_cast<int32_t>(std::lround(double{newFactor} * 1000)));
  resizeDisplay();
}

void DesignCanvas::applyScroll() {
  // Must be cleared before repaintAll(), which does nothing while it is set.
  zoomChanging_ = false;
  // The ranges come before the positions, since a scroll bar cuts a value to its range.
  resizeDisplay();
  horizontalScrollBar()->setValue(pendingScrollX_);
  verticalScrollBar()->setValue(pendingScrollY_);
  repaintAll();
}

void DesignCanvas::resizeDisplay() {
  // The zoom outlives the display: it is read before zoom_ may be reset and set again on the new
  // one. The first call has no zoom yet and starts at full size.
  const int32_t zoom = zoom_ ? zoom_->zoom() : ZoomDisplay::kNoZoom;
  if (display_) {
    const DisplaySize extent = cardExtent();
    // The display is replaced only when the card's extent in pixels changed. A new one is blank,
    // so whoever changes the zoom or the card size has to draw the card afterwards.
    if (display_->extent() != DisplaySize{extent.cx + 1, extent.cy + 1}) {
      // zoom_ works on the display's device, so it goes first.
      zoom_.reset();
      display_.reset();
    }
  }
  if (!display_) {
    // The extent at the zoom needs a display of that resolution to measure.
    display_ = std::make_unique<WindowDisplay>(1, 1, services_.dpi);
    zoom_ = std::make_unique<ZoomDisplay>(zoomDeviceOf(*display_));
    zoom_->setZoom(zoom);
    const DisplaySize extent = cardExtent();
    zoom_.reset();
    display_ = std::make_unique<WindowDisplay>(extent.cx + 1, extent.cy + 1, services_.dpi);
    zoom_ = std::make_unique<ZoomDisplay>(zoomDeviceOf(*display_));
    zoom_->setZoom(zoom);
    // A new image carries no marks. With the flag still set, the next XOR would put marks on while
    // the canvas believed it took them off.
    marksShown_ = false;
  }
  // What scrolls is the card and the row below it, as the window lays the
  // canvas out: the display's extra column for outlines on the right edge
  // would call for scroll bars that cover the card's edges. A card that fits
  // without scroll bars needs none, even while bars shown for an earlier,
  // smaller canvas narrow the viewport.
  const DisplaySize card = cardExtent();
  const QSize room = maximumViewportSize();
  const QSize view = card.cx <= room.width() && card.cy + 1 <= room.height() ? room : viewport()->size();
  // A card 340 pixels wide in a view of 300 scrolls from 0 to 40; one that fits gets the range 0
  // to 0.
  horizontalScrollBar()->setRange(0, std::max(0, card.cx - view.width()));
  horizontalScrollBar()->setPageStep(std::max(1, view.width()));
  verticalScrollBar()->setRange(0, std::max(0, card.cy + 1 - view.height()));
  verticalScrollBar()->setPageStep(std::max(1, view.height()));
}

void DesignCanvas::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The card's extent does not depend on the viewport, so a resize keeps the image and renews only
  // the scroll ranges.
  resizeDisplay();
  viewport()->update();
}

// The distances are not needed: the rulers take absolute positions, and the view is copied again
// from the image at the new offset.
void DesignCanvas::scrollContentsBy(int, int) {
  if (snap_) snap_->scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
  viewport()->update();
}

// ---- drawing ---------------------------------------------------------------

int32_t DesignCanvas::drawMode() const {
  // The actual badge display wins over assignment mode, whose setting is kept for when the display
  // is switched off.
  if (actualDisplay_) return kBadgeView;
  return assignmentMode_ ? kAssignmentView : kDesignView;
}

BadgeView DesignCanvas::badgeView() {
  BadgeView view;
  view.side = card_->showBack;
  view.mode = drawMode();
  // The view only points at recordData_, so loadRecordData() has to run before the card is drawn
  // in this mode.
  if (actualDisplay_) view.loaded = &recordData_;
  return view;
}

void DesignCanvas::loadRecordData() {
  // Without the service there is no record, and the badge is loaded with a null one.
  BadgeRecord* record = services_.currentRecord ? services_.currentRecord() : nullptr;
  recordData_ = loadBadge(*card_, card_->showBack, record, *display_);
  for (const LoadMessage& m : recordData_.messages) showMessage(m.headerId, m.text, m.helpId, m.style);
}

// The result is in pixels of the whole card image. Scroll positions are not taken off; showArea()
// does that.
DisplayRect DesignCanvas::deviceRect(const cRect& r) const {
  ZoomDisplay zoom(zoomDeviceOf(*display_));
  const ZoomRect d = zoom.toDeviceRect({{r.left, r.top}, {r.right, r.bottom}});
  return {d.topLeft.x, d.topLeft.y, d.bottomRight.x, d.bottomRight.y};
}

void DesignCanvas::drawCard() {
  if (!display_) return;
  // The marks come off before the card is painted over and go on again after it, so that the XOR
  // and marksShown_ stay in step.
  const bool marks = marksShown_;
  if (marks) drawMarks();
  {
    // The block ends the lock before drawMarks() takes its own.
    DisplayLock lock(*display_);
    const DisplaySize extent = display_->extent();
    display_->fillRect({0, 0, extent.cx, extent.cy}, kButtonFace);
    drawBadge(*card_, *display_, badgeView());
  }
  if (marks) drawMarks();
}

// Draws the card within `area` (device pixels) only: at full size on a
// bitmap of the area's size, where the rectangles outside it cost nothing,
// and copied in; at another zoom the whole card is drawn, since a window
// shows it stretched from its full-size drawing.
void DesignCanvas::drawCardArea(const DisplayRect& wanted) {
  const DisplaySize extent = cardExtent();
  // Pixels beyond the card's extent are not drawn here; marksWithin() clips in the same way.
  const DisplayRect area = intersect(wanted, {0, 0, extent.cx, extent.cy});
  if (area.isEmpty()) return;
  if (zoomPerMille() != ZoomDisplay::kNoZoom) {
    drawCard();
    return;
  }
  const bool marks = marksShown_;
  if (marks) drawMarks();
  // Moves draw areas of the same few sizes: their bitmaps are kept, and
  // with them the fonts made on them.
  const DisplaySize size{area.width(), area.height()};
  // A bitmap is used again only when size, resolution and pixel ratio all match; one made for
  // another resolution would draw the card at the wrong scale.
  auto kept = std::find_if(areaBitmaps_.begin(), areaBitmaps_.end(), [&](const auto& part) {
    return part->extent() == size && part->pixelsPerInchX() == display_->pixelsPerInchX() &&
           part->devicePixelRatio() == display_->devicePixelRatio();
  });
  if (kept == areaBitmaps_.end()) {
    // The bitmap made first gives way, however recently it was used.
    if (areaBitmaps_.size() >= kAreaBitmaps) areaBitmaps_.erase(areaBitmaps_.begin());
    areaBitmaps_.push_back(std::make_unique<MemoryDisplay>(size.cx, size.cy, display_->pixelsPerInchX(),
                                                           kButtonFace, display_->devicePixelRatio()));
    // push_back may have moved the vector's storage, so the iterator is taken anew.
    kept = areaBitmaps_.end() - 1;
  } else {
    // A pixel more each way: the whole bitmap at any pixel ratio.
    DisplayLock lock(**kept);
    (*kept)->fillRect({0, 0, size.cx + 1, size.cy + 1}, kButtonFace);
  }
  MemoryDisplay& part = **kept;
  {
    BadgeView view = badgeView();
    // The card is shifted so that the area's corner falls on the bitmap's origin: an area at 120,
    // 80 draws from -120, -80.
    view.topLeft = {-area.left, -area.top};
    drawBadge(*card_, part, view);
  }
  {
    DisplayLock lock(*display_);
    // Source and target have the same size, so this copies without scaling.
    display_->stretchDisplay(part, area, {0, 0, area.width(), area.height()});
  }
  if (marks) drawMarks();
}

// Turns image pixels into viewport pixels and asks for a repaint there, one pixel more each way.
// It does not draw the card, so the image must already be up to date.
void DesignCanvas::showArea(const DisplayRect& area) {
  const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
  viewport()->update(QRect(area.left - x, area.top - y, area.width() + 1, area.height() + 1));
}

// The drawn area reaches beyond the rectangle: device pixels 10 to 50 become 9 to 52. nudge() uses
// the same figure to foresee what repaintArea() will cover.
DisplayRect DesignCanvas::repaintedArea(const cRect& r) const {
  const DisplayRect d = deviceRect(r);
  return {d.left - 1, d.top - 1, d.right + 2, d.bottom + 2};
}

void DesignCanvas::repaintArea(const cRect& r) {
  const DisplayRect d = repaintedArea(r);
  drawCardArea(d);
  showArea(d);
}

void DesignCanvas::repaintAll() {
  // During a zoom change the display may be new and the scroll positions old; applyScroll() calls
  // this again once both agree.
  if (zoomChanging_) return;
  if (snap_) snap_->scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
  drawCard();
  viewport()->update();
}

void DesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  // The ground shows around a card smaller than the view. It must be painted here because the
  // viewport is declared opaque.
  p.fillRect(viewport()->rect(), QColor(kButtonFace.red, kButtonFace.green, kButtonFace.blue));
  // During a zoom change only the ground is painted, since the new image has no card on it yet.
  if (zoomChanging_ || !display_) return;
  p.drawImage(-horizontalScrollBar()->value(), -verticalScrollBar()->value(), display_->image());
}

// ---- outlines --------------------------------------------------------------

void DesignCanvas::drawOutline(const cRect& r, bool several) {
  // Only a rectangle without both width and height is left out; a flat one still gets its outline.
  if (r.width() <= 0 && r.height() <= 0) return;
  const DisplayRect d = deviceRect(r);
  display_->xorFrame(d);
  for (const DisplayRect& h : handlesOf(d)) display_->xorFrame(h);
  if (several) {
    display_->xorLine({d.left, d.top}, {d.right - 1, d.bottom - 1});
    display_->xorLine({d.right - 1, d.top}, {d.left, d.bottom - 1});
  }
}

// A band dragged straight across or down has no height or no width, so each side is made at least
// one pixel to be seen.
DisplayRect DesignCanvas::bandFrame() const {
  DisplayRect d = deviceRect(band_);
  d.right = std::max(d.right, d.left + 1);
  d.bottom = std::max(d.bottom, d.top + 1);
  return d;
}

void DesignCanvas::drawDividerLine() {
  // Unlike the tracked outlines and the band, the divider line is already held in device pixels.
  if (dividerLine_.isEmpty()) return;
  display_->xorFrame(dividerLine_);
}

// XOR: the same call shows the marks and takes them away again.
void DesignCanvas::drawMarks() {
  DisplayLock lock(*display_);
  const bool several = selection_.size() > 1;
  for (const cRect& r : tracked_) drawOutline(r, several);
  drawDividerLine();
  const bool band = band_.width() > 0 || band_.height() > 0;
  if (band) display_->xorFrame(bandFrame());
  marksShown_ = !marksShown_;
  // The marks are so far changed only in the image. Their union, a pixel wider each way, is what
  // the view has to copy again.
  DisplayRect dirty{};
  for (const cRect& r : tracked_) dirty = unite(dirty, deviceRect(r));
  if (band) dirty = unite(dirty, bandFrame());
  dirty = unite(dirty, dividerLine_);
  if (!dirty.isEmpty()) showArea({dirty.left - 1, dirty.top - 1, dirty.right + 1, dirty.bottom + 1});
}

// Tells whether drawing the given areas would wipe out all the marks by itself. Each mark must lie
// wholly in one area; a mark covered only by two areas together counts as not within, and the
// caller then takes the marks off by XOR.
bool DesignCanvas::marksWithin(const std::vector<DisplayRect>& areas) const {
  const DisplaySize extent = cardExtent();
  const auto within = [&](const DisplayRect& mark) {
    return mark.isEmpty() || std::any_of(areas.begin(), areas.end(), [&](const DisplayRect& wanted) {
             const DisplayRect area = intersect(wanted, {0, 0, extent.cx, extent.cy});
             return mark.left >= area.left && mark.top >= area.top && mark.right <= area.right &&
                    mark.bottom <= area.bottom;
           });
  };
  // An outline of no width or height may draw its handles and crosses
  // outside itself: it is taken off as it was put on.
  const auto outlineWithin = [&](const cRect& r) {
    const DisplayRect d = deviceRect(r);
    const std::array<DisplayRect, 8> handles = handlesOf(d);
    return !d.isEmpty() && within(d) && std::all_of(handles.begin(), handles.end(), within);
  };
  const bool band = band_.width() > 0 || band_.height() > 0;
  return std::all_of(tracked_.begin(), tracked_.end(), outlineWithin) && (!band || within(bandFrame())) &&
         within(dividerLine_);
}

// The old outlines must be drawn once more before they are replaced, since XOR can only remove
// what it is given again. The marks are on afterwards, even for an empty list.
void DesignCanvas::setTracked(std::vector<cRect> tracked) {
  if (marksShown_) drawMarks();
  tracked_ = std::move(tracked);
  drawMarks();
}

void DesignCanvas::trackSelection() {
  std::vector<cRect> tracked;
  // The outlines keep the order of selection_, because buttonUp() pairs the two lists by index.
  for (const DataRectangle* r : selection_) tracked.emplace_back(r->left, r->top, r->right, r->bottom);
  setTracked(std::move(tracked));
}

// current_ is left alone, and selectNext() relies on that: it clears the selection and then walks
// on from the current rectangle.
void DesignCanvas::clearSelection() {
  selection_.clear();
  setTracked({});
}

// Does not set current_; the callers do that themselves.
void DesignCanvas::selectOnly(DataRectangle* rect) {
  selection_ = {rect};
  trackSelection();
}

void DesignCanvas::resetSelection() {
  clearSelection();
  current_ = nullptr;
  updateToolBar();
}

// ---- tool bars -------------------------------------------------------------

void DesignCanvas::attachToolBarHandlers() {
  if (!services_.editBar) return;
  // The canvas passes itself as the handler's owner, and the destructor releases the handler under
  // the same pointer.
  services_.editBar->setCanvasHandler(this, [this](int id) { return command(id); });
}

void DesignCanvas::detachToolBarHandlers() {
  if (services_.editBar) services_.editBar->releaseCanvasHandler(this);
}

void DesignCanvas::updateToolBar() {
  EditToolBar* bar = services_.editBar;
  if (!bar) return;
  const zString path = clipboardPath();
  std::error_code ignored;
  bar->enableCutCopy(!selection_.empty());
  // Paste is offered as long as the clipboard file exists. The error code form keeps a failing
  // look-up from throwing and counts it as no file.
  bar->enablePaste(!path.empty() && std::filesystem::exists(path, ignored));
  bar->enableBringToTop(selection_.size() == 1);
  bar->enableSendToBack(selection_.size() == 1);
  // The parameters dialog is not there yet without its service.
  bar->enableParameters(selection_.size() <= 1 && static_cast<bool>(services_.editParameters));
  bar->checkButton(ids::cmd::kActualDisplay, actualDisplay_);
  bar->enableButton(ids::cmd::kAssignmentMode, !actualDisplay_);
  bar->checkButton(ids::cmd::kAssignmentMode, assignmentMode_);
}

// True means that the id is one of the canvas's commands, even when there was nothing to do, such
// as a cut without a selection.
bool DesignCanvas::command(int id) {
  switch (id) {
    case ids::cmd::kCopyRectangle:
    case ids::cmd::kCopy:
      copySelection();
      return true;
    case ids::cmd::kCutRectangle:
    case ids::cmd::kCut:
    // Delete cuts as well, so the removed rectangles can be pasted back.
    case ids::cmd::kDelete:
      cutSelection();
      return true;
    case ids::cmd::kPasteRectangle:
    case ids::cmd::kPaste:
      paste();
      return true;
    case ids::cmd::kRectangleParameters:
      editParameters();
      return true;
    case ids::cmd::kBringToTop:
      bringToTop();
      return true;
    case ids::cmd::kSendToBack:
      sendToBack();
      return true;
    case ids::cmd::kNextRectangle:
    case ids::cmd::kNextItem:
      selectNext(true);
      return true;
    case ids::cmd::kPreviousRectangle:
    case ids::cmd::kPreviousItem:
      selectNext(false);
      return true;
    case ids::cmd::kAssignmentMode:
      toggleAssignmentMode();
      return true;
    case ids::cmd::kActualDisplay:
      toggleActualDisplay();
      return true;
    // One step is one design unit, a hundredth of an inch, at any zoom.
    case ids::cmd::kMoveLeft:
      nudge(-1, 0);
      return true;
    case ids::cmd::kMoveRight:
      nudge(1, 0);
      return true;
    case ids::cmd::kMoveUp:
      nudge(0, -1);
      return true;
    case ids::cmd::kMoveDown:
      nudge(0, 1);
      return true;
    default:
      return false;
  }
}

void DesignCanvas::toggleAssignmentMode() {
  // With a tool bar its button already holds the new state and is only read; without one the
  // canvas flips its own.
  assignmentMode_ = services_.editBar ? services_.editBar->isAssignmentMode() : !assignmentMode_;
  // Assignment mode starts without a selection.
  if (assignmentMode_) clearSelection();
  repaintAll();
}

void DesignCanvas::toggleActualDisplay() {
  actualDisplay_ = services_.editBar ? services_.editBar->isButtonChecked(ids::cmd::kActualDisplay) : !actualDisplay_;
  if (services_.editBar) {
    // The checked state is written back, and the assignment button is grayed because drawMode()
    // passes over that mode while the actual badge is shown.
    services_.editBar->checkButton(ids::cmd::kActualDisplay, actualDisplay_);
    services_.editBar->enableButton(ids::cmd::kAssignmentMode, !actualDisplay_);
  }
  // The record's data must be loaded before the repaint that draws from it.
  if (actualDisplay_) loadRecordData();
  repaintAll();
}

// ---- clipboard -------------------------------------------------------------

bool DesignCanvas::writeClipboard() {
  const zString path = clipboardPath();
  if (path.empty()) return false;
  return rectangle_clipboard::write(path, selection_);
}

void DesignCanvas::copySelection() {
  // With nothing selected the clipboard keeps its earlier contents.
  if (!selection_.empty()) writeClipboard();
  viewport()->update();
  updateToolBar();
}

void DesignCanvas::cutSelection() {
  if (selection_.empty()) return;
  // The outlines are taken off while the rectangles are still there, so the repaints below do not
  // bring them back.
  setTracked({});
  card_->modified = 1;
  // The rectangles are written out before the loop removes them from the card.
  writeClipboard();
  // The list is moved out so that the loop does not depend on selection_, which is then cleared
  // because a moved-from vector has no promised contents.
  const std::vector<DataRectangle*> removed = std::move(selection_);
  selection_.clear();
  for (DataRectangle* r : removed) {
    // The place is copied first, since the rectangle may not be touched after its removal.
    const cRect area(r->left, r->top, r->right, r->bottom);
    // The current rectangle must not outlive its removal.
    if (r == current_) current_ = nullptr;
    card_->removeRectangle(r);
    repaintArea(area);
  }
  updateToolBar();
}

void DesignCanvas::paste() {
  clearSelection();
  const zString path = clipboardPath();
  std::vector<std::unique_ptr<DataRectangle>> pasted;
  if (!path.empty()) pasted = rectangle_clipboard::read(path);
  DataRectangle* background = shownBackground();
  if (pasted.empty() || !background) {
    updateToolBar();
    return;
  }
  // The smallest left and top of the group become its origin, and the loop takes them off each
  // rectangle, so the group lands at 0, 0 with its spacing kept: lefts of 120 and 200 become 0 and
  // 80.
  int32_t mx = INT32_MAX, my = INT32_MAX;
  for (const auto& r : pasted) {
    mx = std::min(mx, r->left);
    my = std::min(my, r->top);
  }
  // The plain pointer is taken before the loop releases the owners; the object itself does not
  // move.
  DataRectangle* first = pasted.front().get();
  for (auto& owned : pasted) {
    // From here on the rectangle belongs to the card's list, which addRectangle() puts it in.
    DataRectangle* r = owned.release();
    // 64 bits: a rectangle of a damaged file may lie anywhere.
    auto shift = [](int32_t v, int32_t by) {
      return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} - by, INT32_MIN, INT32_MAX));
    };
    r->left = shift(r->left, mx);
    r->right = shift(r->right, mx);
    r->top = shift(r->top, my);
    r->bottom = shift(r->bottom, my);
    // After the shift a rectangle may still reach beyond this card, for instance when it was
    // copied from a larger one.
    r->keepInside(*background);
    r->side = card_->showBack;
    card_->addRectangle(r);
    repaintArea(*r);
  }
  card_->modified = 1;
  // Only the top left of this rectangle is used, the middle of the first pasted one. The mouse is
  // moved there so that the next press can pick it up.
  const DisplayRect d = deviceRect(cRect(first->left + (first->right - first->left) / 2,
                                         first->top + (first->bottom - first->top) / 2, 0, 0));
  const QPoint centre(d.left - horizontalScrollBar()->value(), d.top - verticalScrollBar()->value());
  QCursor::setPos(viewport()->mapToGlobal(centre));
  viewport()->setCursor(Qt::SizeAllCursor);
  setTracked({cRect(first->left, first->top, first->right, first->bottom)});
  updateToolBar();
}

// ---- stacking, navigation, nudging -----------------------------------------

void DesignCanvas::bringToTop() {
  for (DataRectangle* r : selection_) {
    card_->bringToTop(r);
    repaintArea(*r);
  }
  if (!selection_.empty()) card_->modified = 1;
}

void DesignCanvas::sendToBack() {
  for (DataRectangle* r : selection_) {
    card_->sendToBack(r);
    repaintArea(*r);
  }
  if (!selection_.empty()) card_->modified = 1;
}

// Steps from the current rectangle to its neighbour in the card's order. Reaching the background
// counts as a stop with nothing selected: current_ becomes null, and the next step starts from
// there.
void DesignCanvas::selectNext(bool forward) {
  clearSelection();
  DataRectangle* next = card_->nextRectangle(current_, forward ? 1 : 0);
  if (next && next->kind == kKindBackground) next = nullptr;
  current_ = next;
  if (next) selectOnly(next);
  updateToolBar();
}

void DesignCanvas::nudge(int32_t dx, int32_t dy) {
  if (selection_.empty()) return;
  const StreamSize size = card_->size();
  // The move is all or nothing: one rectangle at the card's edge stops the whole selection, which
  // keeps its spacing. Testing for equality is enough because command() moves by one unit at a
  // time.
  for (const DataRectangle* r : selection_) {
    if ((dx < 0 && r->left == 0) || (dx > 0 && r->right == size.width) || (dy < 0 && r->top == 0) ||
        (dy > 0 && r->bottom == size.height))
      return;
  }
  std::vector<cRect> areas;
  // Each area covers the old and the new place together: a rectangle from 40 to 90 moved one to
  // the left needs 39 to 90 drawn.
  for (const DataRectangle* r : selection_)
    areas.emplace_back(std::min(r->left, r->left + dx), std::min(r->top, r->top + dy),
                       std::max(r->right, r->right + dx), std::max(r->bottom, r->bottom + dy));
  // The marks go once for the whole move and come back at the new places:
  // each area drawn would otherwise take them off and put them back. Areas
  // that cover them draw them away.
  if (marksShown_) {
    std::vector<DisplayRect> drawn;
    for (const cRect& area : areas) drawn.push_back(repaintedArea(area));
    // When the areas cover the marks it is enough to drop the flag, since the card is then painted
    // over them; otherwise they are taken off by XOR.
    if (marksWithin(drawn))
      marksShown_ = false;
    else
      drawMarks();
  }
  for (std::size_t i = 0; i < selection_.size(); ++i) {
    DataRectangle* r = selection_[i];
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    // Uses the area with the same index, worked out before the rectangle moved.
    repaintArea(areas[i]);
  }
  trackSelection();
  card_->modified = 1;
}

// ---- parameters and field assignments --------------------------------------

void DesignCanvas::afterParameters() {
  // The edited rectangle may show other data now, so the record is read again before the repaint.
  if (actualDisplay_) loadRecordData();
  trackSelection();
  card_->modified = 1;
  repaintAll();
}

void DesignCanvas::editParameters() {
  DataRectangle* background = shownBackground();
  // Without a current rectangle the command is about the card itself.
  if (!current_) {
    editBackgroundParameters();
    return;
  }
  if (!services_.editParameters || !background) return;
  if (services_.editParameters(*current_, *background, false, photoHolders_)) afterParameters();
}

void DesignCanvas::editBackgroundParameters() {
  DataRectangle* background = shownBackground();
  if (!services_.editParameters || !background) return;
  cRect box;
  card_->boundingBox(box);
  // The dialog changes the background in place, so the old size has to be noted before it opens.
  const int32_t oldWidth = background->width(), oldHeight = background->height();
  if (!services_.editParameters(*background, box, true, 0)) return;
  const int32_t width = background->width(), height = background->height();
  if (width != oldWidth || height != oldHeight) {
    // Answers how far the contents move along one axis. Growth is shared by both sides: 340 to 400
    // moves them by 30. Otherwise the box is centred in the new extent: at 300, a box of 200
    // starting at 100 moves by (300 - 200) / 2 - 100 = -50 and then spans 50 to 250.
    auto shiftFor = [](int32_t oldExtent, int32_t newExtent, int32_t boxStart, int32_t boxExtent) {
      if (newExtent > oldExtent) return (newExtent - oldExtent) / 2;
      return (newExtent - boxExtent) / 2 - boxStart;
    };
    card_->offsetRectangles(shiftFor(oldWidth, width, box.left, box.width()),
                            shiftFor(oldHeight, height, box.top, box.height()));
    // A changed size no longer matches the card type it had, so the card becomes a user-size one
    // with this size entered for it.
    card_->cardType = kUserSizeBadge;
    card_->sizes[kUserSizeBadge] = {width, height};
    // Both sides belong to one card, so the other background takes over the same bounds.
    DataRectangle* other = card_->showBack ? card_->front : card_->back;
    if (other) {
      other->left = background->left;
      other->top = background->top;
      other->right = background->right;
      other->bottom = background->bottom;
    }
    // The display is renewed before the window lays itself out, because the size hint is measured
    // on it. afterParameters() then draws the card on the new image.
    resizeDisplay();
    if (services_.relayout) services_.relayout();
  }
  afterParameters();
}

void DesignCanvas::editFieldAssignment() {
  if (!current_ || !services_.editFieldAssignment) return;
  if (services_.editFieldAssignment(*current_)) {
    loadRecordData();
    card_->modified = 1;
  }
  repaintAll();
}

// ---- the mouse -------------------------------------------------------------

bool DesignCanvas::active() const { return !services_.isActive || services_.isActive(); }

StreamPoint DesignCanvas::designPoint(const QPoint& viewportPoint, bool forPress) {
  // The point in the viewport plus the scroll positions gives the point in the card image.
  DisplayPoint d{viewportPoint.x() + horizontalScrollBar()->value(), viewportPoint.y() + verticalScrollBar()->value()};
  if (dragging_ && !confinement_.isEmpty()) {
    // The mouse is confined to this area while dragging.
    d.x = std::clamp(d.x, confinement_.left, confinement_.right - 1);
    // The area's right and bottom lie just outside it, so the last pixel allowed is one less.
    d.y = std::clamp(d.y, confinement_.top, confinement_.bottom - 1);
  }
  // A press while the popup menu is open is converted by the zoom alone and does not go through
  // the rulers.
  if (snap_ && !(forPress && popupOpen_)) return snap_->mousePoint(d);
  ZoomDisplay zoom(zoomDeviceOf(*display_));
  const ZoomPoint p = zoom.toDesignUnits({d.x, d.y});
  return {p.x, p.y};
}

void DesignCanvas::showCursorFor(int code) {
  switch (code) {
    case kHitTopEdge:
    case kHitBottomEdge:
      viewport()->setCursor(Qt::SizeVerCursor);
      break;
    case kHitTopRight:
    case kHitBottomLeft:
      viewport()->setCursor(Qt::SizeBDiagCursor);
      break;
    case kHitRightEdge:
    case kHitLeftEdge:
      viewport()->setCursor(Qt::SizeHorCursor);
      break;
    case kHitBottomRight:
    case kHitTopLeft:
      viewport()->setCursor(Qt::SizeFDiagCursor);
      break;
    case kHitInside:
      viewport()->setCursor(Qt::SizeAllCursor);
      break;
    case kHitColumnDivider:
      viewport()->setCursor(Qt::SplitHCursor);
      break;
    case kHitRowDivider:
      viewport()->setCursor(Qt::SplitVCursor);
      break;
    default:
      viewport()->setCursor(normalCursor_);
  }
}

void DesignCanvas::showPosition(int32_t x, int32_t y) {
  if (services_.showPosition) services_.showPosition(x * 0.01, y * 0.01);
}

void DesignCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  buttonDown(event->position().toPoint(), event->button(), event->modifiers());
}

// Qt sends a double-click event in place of the second press, so without this a quick second press
// would be lost.
void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

// Decides what a press starts, in this order: a chosen tool inserts a rectangle, empty card area
// starts a band or opens the background's dialog, Shift changes the selection, the right button
// opens the menu, and what is left drags a divider, an edge or the whole rectangle.
void DesignCanvas::buttonDown(const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  // A second button pressed during a drag or a band is ignored until the first is released.
  if (!active() || buttonDown_ || dragging_) return;
  const StreamPoint p = designPoint(at, true);
  const int kind = services_.palette ? services_.palette->currentKind() : -1;
  if (kind >= 0) {
    clearSelection();
    // insertRectangle() adds nothing when the point is off the background, so the count tells
    // whether there is a rectangle to drag.
    const std::size_t before = card_->rectangles.size();
    insertRectangle(kind, p);
    if (card_->rectangles.size() > before) {
      buttonDown_ = dragging_ = true;
      pressPoint_ = p;
      // The new rectangle has no extent yet and is pulled open by its bottom right corner.
      hitCode_ = kHitBottomRight;
      const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
      confinement_ = {x, y, x + viewport()->width(), y + viewport()->height()};
    }
    return;
  }

  DataRectangle* hit = nullptr;
  int code = kHitOutside;
  // The edges and dividers of the current rectangle come first, so it can be resized even where
  // another one lies over it. A point merely inside it is not enough: there the card is asked
  // which rectangle is hit.
  if (current_ && current_ != shownBackground()) {
    code = current_->hitTest(p, kTolerance);
    if (code != kHitInside && code != kHitOutside) hit = current_;
  }
  if (!hit) {
    code = kHitOutside;
    hit = card_->hitRectangle(p, code, kTolerance);
  }
  hitCode_ = hit ? code : kHitOutside;
  current_ = hit;

  if (!hit) {
    // Control with the left button on empty area keeps the selection and starts nothing.
    if (!(button == Qt::LeftButton && (modifiers & Qt::ControlModifier))) {
      clearSelection();
      updateToolBar();
    }
    if (button == Qt::RightButton) {
      editBackgroundParameters();
    } else if (!(modifiers & Qt::ControlModifier)) {
      // A drag on empty card area spans a band that selects what it holds.
      banding_ = buttonDown_ = true;
      pressPoint_ = p;
    }
    return;
  }

  showCursorFor(hitCode_);
  const bool selected = std::find(selection_.begin(), selection_.end(), hit) != selection_.end();
  if (button == Qt::LeftButton && (modifiers & Qt::ShiftModifier)) {
    // Shift adds the rectangle to the selection or takes it out.
    if (selected)
      selection_.erase(std::find(selection_.begin(), selection_.end(), hit));
    else
      selection_.push_back(hit);
    trackSelection();
    updateToolBar();
    return;
  }
  // A press on one of several selected rectangles drags them all.
  if (!(selected && selection_.size() > 1 && button == Qt::LeftButton)) selectOnly(hit);
  // The rectangle under the mouse is already the only one selected. No drag state is set before
  // the menu opens.
  if (button == Qt::RightButton) {
    openPopup(at);
    return;
  }
  card_->modified = 1;
  dragging_ = true;
  pressPoint_ = p;
  // Only a shape hit on one of its dividers moves that divider; any other hit moves or resizes the
  // rectangle.
  draggingDivider_ = hit->kind == kKindShape && hit->shape == 8 &&
                     (hitCode_ == kHitColumnDivider || hitCode_ == kHitRowDivider);
  if (draggingDivider_) {
    StreamPoint start, end;
    hit->dividerLine(start, end);
    dividerStart_ = start;
    dividerEnd_ = end;
    dividerShift_ = {};
    // The marks must be off before dividerLine_ changes; drawMarks() below shows them again with
    // the line.
    if (marksShown_) drawMarks();
    dividerLine_ = deviceRect(cRect(start.x, start.y, end.x, end.y));
    // A vertical or horizontal line has no width or height and would count as empty, so each side
    // gets at least one pixel.
    dividerLine_.right = std::max(dividerLine_.right, dividerLine_.left + 1);
    dividerLine_.bottom = std::max(dividerLine_.bottom, dividerLine_.top + 1);
    drawMarks();
    const DisplayRect area = deviceRect(*hit);
    // A divider stays within its rectangle. The extra pixel lets the mouse reach the far edge,
    // since designPoint() stops one short of the limit.
    confinement_ = {area.left, area.top, area.right + 1, area.bottom + 1};
  } else {
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    // Other drags are held to the part of the card now in view.
    confinement_ = {x, y, x + viewport()->width(), y + viewport()->height()};
  }
  updateToolBar();
  buttonDown_ = true;
}

void DesignCanvas::insertRectangle(int32_t kind, StreamPoint p) {
  DataRectangle* background = shownBackground();
  if (background && inside(*background, p)) {
    // Starts without width or height. If the mouse never moves, buttonUp() finds the zero extent
    // and gives the rectangle its click size.
    auto* r = new DataRectangle(kind, p, p, 0, 10);
    r->keepInside(*background);
    r->side = card_->showBack;
    card_->addRectangle(r);
    card_->modified = 1;
    current_ = r;
    selection_ = {r};
    repaintArea(*r);
    trackSelection();
  }
  // A tool serves one press, even one off the card, and then the selection tool is back.
  if (services_.palette) services_.palette->selectTool(ids::cmd::kSelectTool);
  updateToolBar();
}

void DesignCanvas::openPopup(const QPoint& at) {
  QMenu menu(this);
  QAction* parameters = menu.addAction(fw::toQt(fw::loadString(ids::str::kEditRectangleParameters)));
  parameters->setData(kPopupParameters);
  parameters->setEnabled(static_cast<bool>(services_.editParameters));
  QAction* fields = menu.addAction(fw::toQt(fw::loadString(ids::str::kEditFieldAssignments)));
  fields->setData(kPopupFieldAssignments);
  const bool database = services_.databaseViewOpen && services_.databaseViewOpen();
  // Field assignments need an open database view, the dialog's service and a text or bar-code
  // rectangle.
  fields->setEnabled(database && services_.editFieldAssignment && current_ &&
                     (current_->kind == kKindText || current_->kind == kKindBarcode));
  popupOpen_ = true;
  const QPoint global = viewport()->mapToGlobal(at);
  // Stays 0 when the menu is closed without a choice.
  int chosen = 0;
  // When runPopup is set it chooses in place of the menu's own loop.
  if (runPopup) {
    chosen = runPopup(menu, global);
  } else if (QAction* action = menu.exec(global)) {
    chosen = action->data().toInt();
  }
  // Cleared before a dialog opens, so that later presses go through the rulers again.
  popupOpen_ = false;
  // A grayed item is never chosen.
  if (chosen == kPopupParameters && parameters->isEnabled()) editParameters();
  if (chosen == kPopupFieldAssignments && fields->isEnabled()) editFieldAssignment();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!active()) return;
  const StreamPoint p = designPoint(event->position().toPoint(), false);
  if (dragging_) {
    dragTo(p);
    return;
  }
  if (banding_) {
    spanBand(p);
    return;
  }
  const int kind = services_.palette ? services_.palette->currentKind() : -1;
  int code = kHitOutside;
  if (kind == -1 && current_) code = current_->hitTest(p, kTolerance);
  // Reached only when nothing is dragged, so a drag keeps the hit code its press found.
  hitCode_ = code;
  // With several rectangles selected the plain cursor stays, as the hit test concerns the current
  // one alone.
  if (code != kHitOutside && selection_.size() <= 1)
    showCursorFor(code);
  else
    viewport()->setCursor(normalCursor_);
  showPosition(p.x, p.y);
}

void DesignCanvas::dragTo(StreamPoint p) {
  // Distances count from the press, not from the last move, so snapping errors do not add up. The
  // rectangles keep their old places until buttonUp().
  const int32_t dx = p.x - pressPoint_.x, dy = p.y - pressPoint_.y;
  if (draggingDivider_) {
    const bool column = hitCode_ == kHitColumnDivider;
    // A column divider moves only sideways and a row divider only up and down.
    const int32_t mx = column ? dx : 0, my = column ? 0 : dy;
    dividerShift_ = {mx, my};
    if (marksShown_) drawMarks();
    dividerLine_ = deviceRect(
        cRect(dividerStart_.x + mx, dividerStart_.y + my, dividerEnd_.x + mx, dividerEnd_.y + my));
    dividerLine_.right = std::max(dividerLine_.right, dividerLine_.left + 1);
    dividerLine_.bottom = std::max(dividerLine_.bottom, dividerLine_.top + 1);
    drawMarks();
    return;
  }
  const DataRectangle* background = shownBackground();
  // While the mouse is off the background the outlines stay where they last were.
  if (!background || !inside(*background, p)) return;
  const int32_t code = hitCode_;
  std::vector<cRect> outlines;
  for (const DataRectangle* r : selection_) {
    int32_t left = r->left, top = r->top, right = r->right, bottom = r->bottom;
    const bool moveTop = code == kHitTopEdge || code == kHitTopRight || code == kHitTopLeft;
    const bool moveBottom = code == kHitBottomEdge || code == kHitBottomRight || code == kHitBottomLeft;
    const bool moveLeft = code == kHitLeftEdge || code == kHitBottomLeft || code == kHitTopLeft;
    const bool moveRight = code == kHitRightEdge || code == kHitTopRight || code == kHitBottomRight;
    if (code == kHitInside) {
      left += dx, right += dx, top += dy, bottom += dy;
      if (snap_) {
        // The top left corner is snapped and the rest follows by the same step, so the size stays:
        // a left of 47 that snaps to 50 takes a right of 97 to 100.
        const int32_t sx = snap_->snapX(left) - left, sy = snap_->snapY(top) - top;
        left += sx, right += sx, top += sy, bottom += sy;
      }
      // Runs after snapping, which may itself have moved an edge off the card. A right of 352 on a
      // card ending at 340 pushes the rectangle back by 12.
      int32_t pushX = 0, pushY = 0;
      if (right > background->right)
        pushX = background->right - right;
      else if (left < background->left)
        pushX = background->left - left;
      if (bottom > background->bottom)
        pushY = background->bottom - bottom;
      else if (top < background->top)
        pushY = background->top - top;
      left += pushX, right += pushX, top += pushY, bottom += pushY;
    } else {
      if (moveTop) {
        top += dy;
        if (snap_) top = snap_->snapY(top);
        // The dragged edge cannot cross the opposite one: with the bottom at 100 the top stops at
        // 98. The other three edges do the same, and a corner moves two of them.
        top = std::min(top, bottom - kMinimumExtent);
      }
      if (moveBottom) {
        bottom += dy;
        if (snap_) bottom = snap_->snapY(bottom);
        bottom = std::max(bottom, top + kMinimumExtent);
      }
      if (moveLeft) {
        left += dx;
        if (snap_) left = snap_->snapX(left);
        left = std::min(left, right - kMinimumExtent);
      }
      if (moveRight) {
        right += dx;
        if (snap_) right = snap_->snapX(right);
        right = std::max(right, left + kMinimumExtent);
      }
    }
    outlines.emplace_back(left, top, right, bottom);
  }
  // With the grid on, many moves give the same outlines; leaving here saves drawing the marks
  // again.
  const bool same = outlines.size() == tracked_.size() &&
                    std::equal(outlines.begin(), outlines.end(), tracked_.begin(), sameOutline);
  if (same) return;
  setTracked(outlines);
  if (!outlines.empty()) {
    const cRect& first = outlines.front();
    // The position field shows the top left corner during a move and the width and height during a
    // resize.
    if (code == kHitInside)
      showPosition(first.left, first.top);
    else
      showPosition(first.width(), first.height());
  }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (!active()) return;
  // The release may come at a point no move event reported, so the band is spanned once more.
  if (banding_) spanBand(designPoint(event->position().toPoint(), false));
  buttonUp();
}

void DesignCanvas::spanBand(StreamPoint p) {
  // The corners are put in order, so the band may be dragged in any direction.
  const cRect band(std::min(p.x, pressPoint_.x), std::min(p.y, pressPoint_.y), std::max(p.x, pressPoint_.x),
                   std::max(p.y, pressPoint_.y));
  if (sameOutline(band, band_)) return;
  if (marksShown_) drawMarks();
  band_ = band;
  drawMarks();
}

void DesignCanvas::selectBand() {
  if (marksShown_) drawMarks();
  // The band is kept in a local copy because band_ is emptied before the marks are drawn again.
  const cRect band = band_;
  band_ = cRect();
  banding_ = false;
  drawMarks();
  // A click without a drag selects nothing; the press has already cleared the selection.
  if (band.width() <= 0 && band.height() <= 0) return;
  selection_.clear();
  // Only rectangles of the shown side that lie wholly in the band are taken; touching its edge
  // still counts as inside.
  for (DataRectangle* r : card_->rectangles)
    if (r->side == card_->showBack && r->left >= band.left && r->right <= band.right && r->top >= band.top &&
        r->bottom <= band.bottom)
      selection_.push_back(r);
  // The last one in the card's order becomes the current rectangle.
  current_ = selection_.empty() ? nullptr : selection_.back();
  trackSelection();
  updateToolBar();
}

// Ends whatever the press began. Moves have changed only the marks, so this is where dividers and
// rectangles take their new values.
void DesignCanvas::buttonUp() {
  if (banding_) selectBand();
  if (dragging_) {
    if (draggingDivider_) {
      if (marksShown_) drawMarks();
      DataRectangle* r = current_;
      if (r) {
        const bool column = hitCode_ == kHitColumnDivider;
        const auto index = static_cast<uint32_t>(std::max(r->divider.index, 0));
        // Dividers are stored relative to their rectangle: a column line that started at 150 and
        // moved by 20, in a rectangle whose left is 100, is stored as 70.
        if (column)
          r->columns[index] = dividerStart_.x + dividerShift_.x - r->left;
        else
          r->rows[index] = dividerStart_.y + dividerShift_.y - r->top;
        repaintArea(*r);
      }
      // The marks are off at this point, so the line can be dropped before the outlines come back.
      dividerLine_ = {};
      drawMarks();
    } else {
      // A copy, because the click size is put into it while the repaints still take the tracked
      // outlines off and on.
      std::vector<cRect> committed = tracked_;
      // selection_ and the outlines match by index; the second limit guards a selection longer
      // than its outlines.
      for (std::size_t i = 0; i < selection_.size() && i < committed.size(); ++i) {
        DataRectangle* r = selection_[i];
        cRect& t = committed[i];
        // A tool that was only clicked left no extent; a rectangle clicked at 50 then runs from 50
        // to 70.
        if (t.width() == 0) t.right = t.left + kClickExtent;
        if (t.height() == 0) t.bottom = t.top + kClickExtent;
        // The old place has to be noted before it is overwritten, so that the card can be drawn
        // without the rectangle there.
        const cRect old(r->left, r->top, r->right, r->bottom);
        r->left = t.left, r->top = t.top, r->right = t.right, r->bottom = t.bottom;
        repaintArea(old);
        repaintArea(t);
      }
      setTracked(committed);
    }
    // Forgets the drag together with its confinement, so that later points are no longer held to
    // the old area.
    dragging_ = draggingDivider_ = false;
    confinement_ = {};
  }
  buttonDown_ = false;
}

// The arrow keys nudge the selection instead of scrolling the view. Keys without a command go to
// the base class, and the others are used up even when the window is not active.
void DesignCanvas::keyPressEvent(QKeyEvent* event) {
  int id = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      id = ids::cmd::kMoveLeft;
      break;
    case Qt::Key_Right:
      id = ids::cmd::kMoveRight;
      break;
    case Qt::Key_Up:
      id = ids::cmd::kMoveUp;
      break;
    case Qt::Key_Down:
      id = ids::cmd::kMoveDown;
      break;
    case Qt::Key_Backtab:
      id = ids::cmd::kPreviousItem;
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  if (active()) command(id);
}
