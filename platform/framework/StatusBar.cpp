/*
 * Lays out its own row of labels inside a Qt status bar and finds them by id in fields_, where id
 * 0 is the free field. Field 0 has two sources: the text set by the program, kept in freeText_,
 * and passing help texts, which replace it on screen but not in freeText_. Status tips sent to the
 * parent window are caught by an event filter and end up there too.
 */
#include "platform/framework/StatusBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusTipEvent>
#include <QTimer>

#include <ctime>

#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/win/Regional.h"

namespace fw {

StatusBar::StatusBar(QWidget* parent, bool withClock) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  // One row of our own: the free field, the fields by id, the clock.
  auto* row = new QWidget(this);
  row_ = new QHBoxLayout(row);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(2);
  addWidget(row, 1);
  auto* free = new QLabel(row);
  free->setObjectName("0");
  free->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // long help texts never widen the window
  row_->addWidget(free, 1);
  fields_[0] = free;
  // Tips of the window's widgets arrive at the window, so the filter sits there; without a parent
  // no tips are caught.
  if (parent) parent->installEventFilter(this);
  if (withClock) {
    clock_ = new QLabel(row);
    clock_->setObjectName("clock");
    clock_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    row_->addWidget(clock_);
    clockTimer_ = new QTimer(this);
    connect(clockTimer_, &QTimer::timeout, this, [this] { tick(); });
    clockTimer_->start(500);
    // Shows the time at once instead of after the first half second.
    tick();
  }
}

void StatusBar::addField(int id, const zString& templateText) {
  auto* l = new QLabel(row_->parentWidget());
  l->setObjectName(QString::number(id));
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setFixedWidth(fontMetrics().horizontalAdvance(toQt(templateText)) + 8);
  // With the free field, one field and the clock the count is 3, and the new label goes in at
  // index 2.
  row_->insertWidget(clock_ ? row_->count() - 1 : row_->count(), l);  // the clock stays rightmost
  fields_[id] = l;
}

QLabel* StatusBar::label(int id) const {
  auto it = fields_.find(id);
  return it == fields_.end() ? nullptr : it->second;
}

void StatusBar::setField(int id, const zString& text) {
  if (id == 0) freeText_ = text;
  if (QLabel* l = label(id)) l->setText(toQt(text));
}

// For id 0 this is the text on screen, which may be a help text.
zString StatusBar::field(int id) const {
  QLabel* l = label(id);
  return l ? fromQt(l->text()) : zString();
}

int StatusBar::fieldWidth(int id) const {
  QLabel* l = label(id);
  return l ? l->width() : 0;
}

void StatusBar::showCommandHelp(int commandId) {
  // freeText_ is left alone, so command 0 can bring it back.
  if (QLabel* l = label(0)) l->setText(toQt(commandId ? loadString(commandId) : freeText_));
}

void StatusBar::showHelpText(const zString& text) {
  if (QLabel* l = label(0)) l->setText(toQt(text.empty() ? freeText_ : text));
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::StatusTip) return QStatusBar::eventFilter(watched, event);
  const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
  // An open menu shows its items' help itself; its empty tips would wipe it.
  if (!tip.isEmpty() || !QApplication::activePopupWidget()) showHelpText(fromQt(tip));
  return true;
}

zString StatusBar::clockText() const { return clock_ ? fromQt(clock_->text()) : zString(); }

void StatusBar::tick() {
  if (!clock_) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  clock_->setText(toQt(win::formatTime(local)));
}

}  // namespace fw
