// A framework timer: calls its callback after the interval, once or again
// and again, from the message loop.
#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace fw {

class Timer {
 public:
  Timer(int milliseconds, bool oneShot, std::function<void()> callback);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  void stop();
  bool isActive() const;
  int interval() const;

 private:
  std::unique_ptr<QTimer> timer_;
  bool firing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fw
