#include "platform/framework/StatusBar.h"

#include <QLabel>
#include <QLocale>
#include <QTime>
#include <QTimer>

#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"

namespace fw {

StatusBar::StatusBar(QWidget* parent, bool withClock) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  auto* free = new QLabel(this);
  free->setObjectName("0");
  addWidget(free, 1);
  fields_[0] = free;
  if (withClock) {
    timeFormat_ = QLocale::system().timeFormat(QLocale::LongFormat);
    clock_ = new QLabel(this);
    clock_->setObjectName("clock");
    clock_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    addPermanentWidget(clock_);
    clockTimer_ = new QTimer(this);
    connect(clockTimer_, &QTimer::timeout, this, [this] { tick(); });
    clockTimer_->start(500);
    tick();
  }
}

void StatusBar::addField(int id, const zString& templateText) {
  auto* l = new QLabel(this);
  l->setObjectName(QString::number(id));
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  l->setFixedWidth(fontMetrics().horizontalAdvance(toQt(templateText)) + 8);
  addPermanentWidget(l);
  if (clock_) {  // the clock stays rightmost
    removeWidget(clock_);
    addPermanentWidget(clock_);
    clock_->show();
  }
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

zString StatusBar::field(int id) const {
  QLabel* l = label(id);
  return l ? fromQt(l->text()) : zString();
}

int StatusBar::fieldWidth(int id) const {
  QLabel* l = label(id);
  return l ? l->width() : 0;
}

void StatusBar::showCommandHelp(int commandId) {
  if (QLabel* l = label(0)) l->setText(toQt(commandId ? loadString(commandId) : freeText_));
}

zString StatusBar::clockText() const { return clock_ ? fromQt(clock_->text()) : zString(); }

void StatusBar::setTimeFormat(const QString& format) {
  timeFormat_ = format;
  tick();
}

void StatusBar::tick() {
  if (clock_) clock_->setText(QLocale::system().toString(QTime::currentTime(), timeFormat_));
}

}  // namespace fw
