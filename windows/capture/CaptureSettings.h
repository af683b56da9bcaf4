// The program's settings as the camera and video-board windows use them.
// The program hands them over once at start-up; without them nothing is
// remembered and a board's driver settings file is not looked for.
#pragma once

#include "platform/framework/zString.h"

#include <functional>
#include <string>
#include <string_view>

struct CaptureSettings {
  // Answers "" for a missing key.
  std::function<zString(std::string_view section, std::string_view key)> read;
  std::function<void(std::string_view section, std::string_view key, const zString& value)> write;
  // The program's configuration folder (native), where a board driver's
  // own settings file is looked for.
  std::string configurationFolder;

  static CaptureSettings& current();
  zString get(std::string_view section, std::string_view key) const { return read ? read(section, key) : zString(); }
  void put(std::string_view section, std::string_view key, const zString& value) const {
    if (write) write(section, key, value);
  }
};
