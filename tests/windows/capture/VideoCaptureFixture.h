// What the camera and video-board window tests share: the program's
// settings kept in a map, and a private temporary folder of the test's own
// where the grabbed frames come and go.
#pragma once

#include "windows/capture/CaptureSettings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class VideoCaptureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(runtime);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    CaptureSettings& s = CaptureSettings::current();
    s.read = [this](std::string_view section, std::string_view key) {
      const auto it = settings.find(std::string(section) + "/" + std::string(key));
      return it == settings.end() ? zString() : it->second;
    };
    s.write = [this](std::string_view section, std::string_view key, const zString& value) {
      settings[std::string(section) + "/" + std::string(key)] = value;
    };
  }
  void TearDown() override {
    CaptureSettings::current() = {};
    unsetenv("XDG_RUNTIME_DIR");
  }
  Filename target(const std::string& name) {
    Filename f;
    f.setPath(dir.file("photos/" + name));
    return f;
  }
  // Files left in the private temporary folder.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    if (std::filesystem::exists(runtime + "/vellacard"))
      for (const auto& entry : std::filesystem::directory_iterator(runtime + "/vellacard"))
        names.push_back(entry.path().filename());
    return names;
  }

  TempDir dir;
  std::string runtime = dir.file("run");
  std::map<std::string, zString> settings;  // "section/key" -> value
};
