// Single-instance primitives. A main window's handle is the process id of
// the program that owns it. The running instance serves its window over a
// local socket in the user's private folder, named after its lock file: a
// second instance asks it for the window's current title and tells it to
// come to the front. Answers count only from the process of the handle.
#pragma once

#include "platform/codepage/zString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace win {

using WindowHandle = uint32_t;

// The handle of this process's main window.
WindowHandle currentWindowHandle();

// Serves the main window of this process for the lock file `lockPath`.
// Needs a running Qt event loop (the application's) to answer.
class InstanceServer {
 public:
  // `title` answers the window's current text; `raise` restores the window
  // from an icon and brings it to the front.
  InstanceServer(std::string lockPath, std::function<zString()> title,
                 std::function<void()> raise);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // Starts answering; false when the socket cannot be made. A socket left
  // at the path is taken over: only the holder of the lock file may listen.
  bool listen();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True while the process of `handle` runs.
bool isWindow(WindowHandle handle);

// The current text of the window `handle` served for `lockPath`, or nothing
// when no instance serves it or the serving instance owns another window.
std::optional<zString> getWindowText(WindowHandle handle, const std::string& lockPath);

// Restores and raises the window `handle` served for `lockPath`; false when
// no instance of that window answers.
bool bringToFront(WindowHandle handle, const std::string& lockPath);

}  // namespace win
