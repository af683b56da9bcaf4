#include "platform/framework/Idle.h"

#include <list>
#include <memory>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace fw {
namespace {

struct Entry {
  IdleId id;
  std::function<void()> step;
};

struct IdleQueue {
  std::list<Entry> entries;
  IdleId nextId = 1;
  long calls = 0;
  QPointer<QTimer> timer;  // a child of the application object

  void runOne() {
    if (entries.empty()) {
      timer->stop();
      return;
    }
    // Take the first in turn and move it to the back before running it, so
    // that the step may remove itself or add others.
    Entry entry = entries.front();
    entries.splice(entries.end(), entries, entries.begin());
    ++calls;
    entry.step();
    if (entries.empty() && timer) timer->stop();
  }
};

IdleQueue& queue() {
  static IdleQueue q;
  return q;
}

}  // namespace

IdleId addIdle(std::function<void()> step) {
  IdleQueue& q = queue();
  if (!q.timer) {
    q.timer = new QTimer(QCoreApplication::instance());
    q.timer->setInterval(0);
    QObject::connect(q.timer.data(), &QTimer::timeout, [] { queue().runOne(); });
  }
  IdleId id = q.nextId++;
  q.entries.push_back({id, std::move(step)});
  q.timer->start();
  return id;
}

void removeIdle(IdleId id) {
  IdleQueue& q = queue();
  q.entries.remove_if([id](const Entry& e) { return e.id == id; });
  if (q.entries.empty() && q.timer) q.timer->stop();
}

long idleCalls() { return queue().calls; }

}  // namespace fw
