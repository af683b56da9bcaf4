/*
 * Shows one badge by drawing it on an off-screen window display and copying that image to the
 * widget. reloadBadge loads the current record into the design and keeps the result in shown_;
 * painting draws from shown_ and loads nothing. A new zoom replaces the displays but keeps the
 * loaded data.
 */
#include "print/ui/BadgePagePane.h"

#include "database/dbBadgeRecord.h"
#include "database/dbData.h"
#include "design/BadgeDrawing.h"
#include "design/DisplayZoom.h"
#include "foundation/MessageDialog.h"
#include "foundation/ZoomDisplay.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

constexpr int32_t kDesignToDraw = -2;
constexpr int kStyleMessage = 32;

}  // namespace

// The design to draw is taken once, here, while currentDesignNumber asks the database each time,
// so the two can differ later.
BadgePagePane::BadgePagePane(QWidget* view, dbData& database, int32_t zoom)
    : QWidget(view),
      database_(database),
      record_(std::make_unique<dbBadgeRecord>(database)),
      designToDraw_(database.descriptor().currentDesignIndex()) {
  // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  makeWindowDisplay(zoom);
  resize(windowSize());
}

BadgePagePane::~BadgePagePane() = default;

void BadgePagePane::makeWindowDisplay(int32_t zoom) {
  const int dpi = window_ ? window_->pixelsPerInchX() : WindowDisplay(1, 1).pixelsPerInchX();
  const StreamSize design = designSize();
  const int32_t width = ZoomDisplay::unitsToPixels(design.width * zoom / 1000, dpi, 100);
  const int32_t height = ZoomDisplay::unitsToPixels(design.height * zoom / 1000, dpi, 100);
  // The zoom display was built on the old window display, so it goes before that one is replaced.
  zoom_.reset();
  // Without a design the size is 0 x 0; the display still gets one pixel.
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

void BadgePagePane::setZoom(int32_t perMille) {
  // A zoom below 1 is ignored and the old one stays.
  if (perMille < 1) return;
  makeWindowDisplay(perMille);
  resize(windowSize());
  update();
}

int BadgePagePane::realizePalette(int background) {
  Card* card = designAt(kDesignToDraw);
  return card ? card->realizePalette(*window_, background) : 0;
}

// Neither loads nor repaints. After a change of side shown_ still holds what was loaded for the
// other one, so reloadBadge has to follow.
void BadgePagePane::setReverseSide(int32_t back) {
  displayedSide_ = back ? 1 : 0;
  if (Card* card = designAt(kDesignToDraw)) card->showBack = displayedSide_;
}

void BadgePagePane::showRecordStatus() {
  if (showStatus_) showStatus_();
}

void BadgePagePane::reloadBadge() {
  if (Card* card = designAt(kDesignToDraw)) {
    // The design comes from the database's descriptor and is not the pane's own, so its side is
    // set again before the load.
    card->showBack = displayedSide_;
    shown_ = loadBadge(*card, displayedSide_, record_.get(), *window_);
    for (const LoadMessage& m : shown_.messages) showMessage(m.headerId, m.text, m.helpId, kStyleMessage);
  }
  showRecordStatus();
  update();
}

int BadgePagePane::paintBadge() {
  // Clears the previous drawing; without a design the pane stays white.
  window_->fillRect({0, 0, window_->extent().cx, window_->extent().cy}, {255, 255, 255, 0});
  if (Card* card = designAt(kDesignToDraw)) {
    BadgeView view;
    view.side = displayedSide_;
    view.loaded = &shown_;
    view.mode = kBadgeView;
    drawBadge(*card, *window_, view);
  }
  return 1;
}

void BadgePagePane::paintEvent(QPaintEvent*) {
  paintBadge();
  QPainter painter(this);
  // The widget can be larger than the image, and the rest would otherwise keep old pixels.
  painter.fillRect(rect(), Qt::white);
  painter.drawImage(0, 0, window_->image());
}

void BadgePagePane::resizeEvent(QResizeEvent*) { update(); }

Card* BadgePagePane::designAt(int32_t n) const {
  return database_.descriptor().designByIndex(n == kDesignToDraw ? designToDraw_ : n);
}

int32_t BadgePagePane::currentDesignNumber() const { return database_.descriptor().currentDesignIndex(); }
