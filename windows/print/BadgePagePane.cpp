/*
 * Shows the current record's badge in a pane, at a given zoom and on one side. Loading a record
 * fills the pane's own copy of the badge data, painting draws that copy on an off-screen window
 * display, and the paint event copies the display's image to the widget. The display is sized from
 * the design and the zoom, so it is made anew when the zoom changes. A flag set during loading
 * keeps paint events on the image drawn last.
 */
#include "windows/print/BadgePagePane.h"

#include "database/dbBadgeRecord.h"
#include "design/BadgeDrawing.h"
#include "design/DisplayZoom.h"
#include "foundation/MessageDialog.h"
#include "foundation/ZoomDisplay.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>

namespace {

// Negative, so it cannot be mistaken for a design's index.
constexpr int32_t kDesignToDraw = -2;

}  // namespace

BadgePagePane::BadgePagePane(QWidget* view, BadgeDescriptor& descriptor, const BadgeTable& table,
                             const MergeTexts& merge, int32_t zoom)
    : QWidget(view),
      descriptor_(descriptor),
      record_(std::make_unique<dbBadgeRecord>(descriptor, table, merge)),
      designToDraw_(descriptor.currentDesignIndex()) {
  // Qt no longer clears the background, so paintEvent has to cover the whole pane itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  makeWindowDisplay(zoom);
  resize(windowSize());
}

BadgePagePane::~BadgePagePane() = default;

void BadgePagePane::makeWindowDisplay(int32_t zoom) {
  // The first call has no window display yet and asks a temporary one of 1 by 1 pixel for the
  // resolution.
  const int dpi = window_ ? window_->pixelsPerInchX() : WindowDisplay(1, 1).pixelsPerInchX();
  const StreamSize design = designSize();
  laidOutSize_ = design;
  // The zoom is applied in design units before the change to pixels: a width of 338 at zoom 500
  // counts as 169, or 1.69 inches.
  const int32_t width = ZoomDisplay::unitsToPixels(design.width * zoom / 1000, dpi, 100);
  const int32_t height = ZoomDisplay::unitsToPixels(design.height * zoom / 1000, dpi, 100);
  // The zoom display is built on the window display, so it goes before the one it was built on is
  // replaced.
  zoom_.reset();
  window_ = std::make_unique<WindowDisplay>(std::max(width, 1), std::max(height, 1), dpi);
  zoom_ = std::make_unique<ZoomDisplay>(zoomDeviceOf(*window_));
  zoom_->setZoom(zoom);
}

QSize BadgePagePane::windowSize() const {
  const StreamSize design = designSize();
  const ZoomPoint size = zoom_->toDevicePoint({design.width, design.height});
  return {size.x, size.y};
}

StreamSize BadgePagePane::designSize() const {
  const Card* card = designAt(kDesignToDraw);
  return card ? card->size() : StreamSize{};
}

int32_t BadgePagePane::zoom() const { return zoom_->zoom(); }

bool BadgePagePane::laidOutForCurrentDesign() const {
  // designToDraw_ is fixed at construction, so this turns false once another design becomes
  // current, and also when the same design changes size.
  return designToDraw_ == descriptor_.currentDesignIndex() && designSize() == laidOutSize_;
}

void BadgePagePane::setZoom(int32_t perMille) {
  if (perMille < 1) return;
  makeWindowDisplay(perMille);
  resize(windowSize());
  update();
}

int BadgePagePane::realizePalette(int background) {
  Card* card = designAt(kDesignToDraw);
  return card ? card->realizePalette(*window_, background) : 0;
}

void BadgePagePane::setReverseSide(int32_t back) {
  // Any nonzero value means the back. Nothing is loaded or repainted here; reloadBadge() brings
  // the new side to the screen.
  displayedSide_ = back ? 1 : 0;
  if (Card* card = designAt(kDesignToDraw)) card->showBack = displayedSide_;
}

void BadgePagePane::showRecordStatus() {
  if (showStatus_) showStatus_();
}

void BadgePagePane::reloadBadge() {
  if (Card* card = designAt(kDesignToDraw)) {
    card->showBack = displayedSide_;
    {
      // A paint while the record loads shows the badge drawn last, not
      // the new record's texts beside the old photo.
      const QScopedValueRollback loading(loading_, true);
      shown_ = loadBadge(*card, displayedSide_, record_.get(), *window_);
    }
    // Shown after loading_ is back to false, so a paint behind an open message already draws the
    // new record.
    for (const LoadMessage& m : shown_.messages) showMessage(m.headerId, m.text, m.helpId, m.style);
  }
  showRecordStatus();
  update();
}

int BadgePagePane::paintBadge() {
  const DisplaySize extent = window_->extent();
  const DisplayRect all{0, 0, extent.cx, extent.cy};
  constexpr DisplayColor kWhite{255, 255, 255, 0};
  Card* card = designAt(kDesignToDraw);
  // Without a design, or at another zoom, the kept bitmap is not used; it is dropped and the
  // window display cleared directly.
  if (!card || zoom_->zoom() != ZoomDisplay::kNoZoom) {
    window_->fillRect(all, kWhite);
    badge_.reset();
  }
  if (!card) return 1;
  BadgeView view;
  view.side = displayedSide_;
  view.loaded = &shown_;
  view.mode = kBadgeView;
  if (zoom_->zoom() != ZoomDisplay::kNoZoom) {
    // Drawn at 100 % and stretched.
    drawBadge(*card, *window_, view);
    return 1;
  }
  // At 100 % the badge is drawn on a bitmap the pane keeps from paint to
  // paint and copied in one operation, as a window's drawing would do on a
  // bitmap made for each paint.
  if (badge_ && badge_->extent() == extent && badge_->devicePixelRatio() == window_->devicePixelRatio())
    badge_->fillRect(all, kWhite);
  else
    badge_ = std::make_unique<MemoryDisplay>(extent.cx, extent.cy, window_->pixelsPerInchX(), kWhite,
                                             window_->devicePixelRatio());
  drawBadge(*card, *badge_, view);
  // Both rectangles are the same size, so this copies without scaling.
  window_->stretchDisplay(*badge_, all, all);
  return 1;
}

void BadgePagePane::paintEvent(QPaintEvent*) {
  if (!loading_) paintBadge();
  QPainter painter(this);
  const QImage& image = window_->image();
  // Measured in logical pixels like rect(): an image 600 pixels wide at a device ratio of 2 covers
  // 300.
  const QRect badge(QPoint(0, 0), image.deviceIndependentSize().toSize());
  // White only where the badge does not cover the pane.
  if (!badge.contains(rect())) painter.fillRect(rect(), Qt::white);
  painter.drawImage(0, 0, image);
}

void BadgePagePane::resizeEvent(QResizeEvent*) { update(); }

Card* BadgePagePane::designAt(int32_t n) const {
  // The marker is replaced by the pane's own design; other numbers go to the descriptor as they
  // are.
  return descriptor_.designByIndex(n == kDesignToDraw ? designToDraw_ : n);
}

int32_t BadgePagePane::currentDesignNumber() const { return descriptor_.currentDesignIndex(); }
