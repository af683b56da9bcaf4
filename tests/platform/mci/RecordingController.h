// A board controller for tests: it records every command text, answers
// what the test scripted, and for "save" writes a small 24-bit BMP of one
// colour, built here byte by byte, at the path the command names.
#pragma once

#include "platform/mci/VideoBoard.h"
#include "tests/support/ByteBuilder.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct BoardScript {
  std::vector<std::string> commands;
  std::map<std::string, uint32_t> errors;       // by the exact command text
  std::map<std::string, uint32_t> errorsByStart;  // by how the command text begins
  std::map<std::string, std::string> answers;   // by the exact command text
  uint8_t red = 200, green = 40, blue = 10;     // the colour of a saved frame
  bool writeFrames = true;
};

// A bottom-up 24-bit BMP of one colour.
inline std::string solidBmp(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  const int stride = (width * 3 + 3) / 4 * 4;
  ByteBuilder b;
  b.raw("BM").u32(static_cast<uint32_t>(54 + stride * height)).u32(0).u32(54);
  b.u32(40).i32(width).i32(height).i16(1).i16(24).u32(0).u32(static_cast<uint32_t>(stride * height)).u32(2835).u32(2835).u32(0).u32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) b.u8(blue).u8(green).u8(red);
    b.zeros(static_cast<std::size_t>(stride - width * 3));
  }
  return b.bytes();
}

class RecordingController : public mci::Controller {
 public:
  explicit RecordingController(std::shared_ptr<BoardScript> script) : script_(std::move(script)) {}

  uint32_t sendString(std::string_view command, std::string& answer) override {
    const std::string text(command);
    script_->commands.push_back(text);
    if (auto it = script_->answers.find(text); it != script_->answers.end()) answer = it->second;
    if (auto it = script_->errors.find(text); it != script_->errors.end()) return it->second;
    for (const auto& [start, code] : script_->errorsByStart)
      if (text.rfind(start, 0) == 0) return code;
    if (text.rfind("save ", 0) == 0 && script_->writeFrames) writeFrame(text);
    return 0;
  }
  uint32_t sendWindowString(std::string_view command, mci::WindowHandle window, std::string& answer) override {
    // The handle travels as a typed object and shows as an unsigned number.
    const std::string text = std::string(command) + " [" + std::to_string(window.id) + "]";
    script_->commands.push_back(text);
    answer.clear();
    return 0;
  }
  std::string errorString(uint32_t code) override { return "Board error " + std::to_string(code); }

 private:
  // "save dev path at l t w h", the path perhaps quoted.
  void writeFrame(const std::string& text) {
    std::size_t start = text.find(' ', 5) + 1;
    std::size_t end = 0;
    if (text[start] == '"') {
      ++start;
      end = text.find('"', start);
    } else {
      end = text.find(' ', start);
    }
    const std::string path = text.substr(start, end - start);
    int left = 0, top = 0, width = 0, height = 0;
    std::sscanf(text.c_str() + text.rfind(" at "), " at %d %d %d %d", &left, &top, &width, &height);
    ByteBuilder().raw(solidBmp(width, height, script_->red, script_->green, script_->blue)).writeTo(path);
  }

  std::shared_ptr<BoardScript> script_;
};
