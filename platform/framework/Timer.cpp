/*
 * Wraps a QTimer that starts at once and lets its callback delete the wrapper, with a shared flag
 * telling the lambda whether the object still exists.
 */
#include "platform/framework/Timer.h"

#include <QTimer>

namespace fw {

Timer::Timer(int milliseconds, bool oneShot, std::function<void()> callback) : timer_(std::make_unique<QTimer>()) {
  timer_->setSingleShot(oneShot);
  timer_->setInterval(milliseconds);
  QObject::connect(timer_.get(), &QTimer::timeout, [this, cb = std::move(callback)] {
    firing_ = true;
    std::shared_ptr<bool> alive = alive_;
    cb();  // may delete this Timer
    if (*alive) firing_ = false;
  });
  timer_->start();
}

Timer::~Timer() {
  *alive_ = false;
  timer_->stop();
  // The QTimer is still emitting here, so the event loop deletes it later.
  if (firing_) timer_.release()->deleteLater();  // deleted from inside its own callback
}

void Timer::stop() { timer_->stop(); }

bool Timer::isActive() const { return timer_->isActive(); }

int Timer::interval() const { return timer_->interval(); }

}  // namespace fw
