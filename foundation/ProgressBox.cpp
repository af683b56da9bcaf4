/*
 * Draws a two-colour bar in a message box and advances it in one of two ways. Either the caller
 * reports percentages, or an idle handler runs a step function inside the modal loop that the
 * constructor starts. Both go through setPercent, which first decides whether the box must appear,
 * then updates the bar and tells an active scripted responder.
 */
#include "foundation/ProgressBox.h"

#include <QFrame>
#include <QPainter>
#include <QPushButton>

#include "foundation/ResourceString.h"
#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"

namespace {
constexpr int kRowHeight = 37;
}  // namespace

std::unique_ptr<ProgressBox> openProgressBox(int textId) {
  ResourceStringCache::Scope scope;
  return std::make_unique<ProgressBox>(nullptr, ResourceStringCache::text(textId), nullptr);
}

void PercentBar::setPercent(int a) {
  // 0 stays 0, 250 becomes 50, and 200 becomes 100 rather than 0.
  value_ = (a != 0 && a % 100 == 0) ? 100 : a % 100;
  repaint();
}

void PercentBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  int cell = width() / 100;
  int filled = value_ * cell;
  p.fillRect(0, 0, filled, height(), QColor(255, 0, 0));
  p.fillRect(filled, 0, width() - filled, height(), QColor(255, 255, 0));
}

ProgressBox::ProgressBox(QWidget* owner, const char* first, const char* second)
    : MessageDialog(owner, first, second, 0, MessageStyle::kWarningWait, true, ids::str::kPleaseWait, true), owner_(owner) {
  buildBar(false);
}

ProgressBox::ProgressBox(QWidget* owner, StepFunction step, int32_t total, const char* first, const char* second)
    : MessageDialog(owner, first, second, 0, MessageStyle::kWarningWait, true, ids::str::kPleaseWait, true),
      owner_(owner),
      step_(std::move(step)),
      total_(total) {
  // The bar must exist before the idle handler is added, since each step updates it.
  buildBar(true);
  idle_ = fw::addIdle([this] { onIdle(); });
  setModal(true);
  exec();  // ends by the step function, the total or Cancel
  fw::removeIdle(idle_);
  idle_ = 0;
}

ProgressBox::~ProgressBox() {
  if (idle_) fw::removeIdle(idle_);
}

void ProgressBox::buildBar(bool withCancel) {
  ResourceStringCache::Scope scope;
  QString cancel = fw::toQt(ResourceStringCache::text(ids::str::kCancelCaption));
  int a = std::max(60, fontMetrics().horizontalAdvance(cancel) + 6);
  int top = height() - kRowHeight;
  // A caption 90 wide gives a button of 96 centred in a cell of 120.
  QRect buttonCell(0, top, a * 5 / 4, kRowHeight);
  QRect barCell(buttonCell.right() + 1, top, width() - buttonCell.width(), kRowHeight);
  if (withCancel) {
    auto* button = new QPushButton(cancel, this);
    button->setObjectName(QString::number(IDCANCEL));
    button->setDefault(true);
    button->setGeometry(buttonCell.left() + (buttonCell.width() - a) / 2, top + (kRowHeight - 25) / 2, a, 25);
    connect(button, &QPushButton::clicked, this, [this] { onButton(IDCANCEL); });
    button->show();
  }
  // Rounded down to a multiple of 100 so that each percent gets whole pixels: a cell 345 wide
  // gives 300, and 50 percent fills 150.
  int barWidth = (barCell.width() - 20) / 100 * 100;
  int barHeight = barCell.height() - 20;
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setGeometry(barCell.left() + (barCell.width() - barWidth - 12) / 2,
                     barCell.top() + (barCell.height() - barHeight - 12) / 2, barWidth + 12, barHeight + 12);
  bar_ = new PercentBar(panel);
  bar_->setGeometry(6, 6, barWidth, barHeight);
  // Set before setPercent, which measures the elapsed time from it.
  startTick_ = fw::tickCount();
  setPercent(0);
}

void ProgressBox::showIfSlow() {
  if (shown_) return;
  // The bar still holds the previous value here: after 2500 ms a plain box at 40 appears, while
  // one at 85 stays hidden.
  bool show = step_ ? true : (fw::tickCount() - startTick_ > 2000 && bar_->percent() < 80);
  if (!show) return;
  showWhileWorking();
  shown_ = true;
}

void ProgressBox::setPercent(int percent) {
  showIfSlow();
  bar_->setPercent(percent);
  if (fw::ScriptedResponder* responder = fw::ScriptedResponder::active()) responder->noteProgress(*this, percent);
}

void ProgressBox::onIdle() {
  // The handler stays registered until exec returns, so a late pass must not run another step.
  if (hasEnded()) return;
  if (step_(owner_) == 0) {
    endDialog(IDOK);
    return;
  }
  int percent = 0;
  if (total_ != 0) {
    ++done_;
    // 3 steps of 8 give 300 / 8 = 37.
    percent = static_cast<int>(static_cast<uint32_t>(done_) * 100u / static_cast<uint32_t>(total_));
  }
  setPercent(percent);
  if (done_ == total_) endDialog(IDOK);
}

void ProgressBox::onButton(int id) {
  if (id == IDCANCEL) endDialog(IDCANCEL);
}
