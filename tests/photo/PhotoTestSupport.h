// Shared helpers of the photo tests: ImageMagick's decoding of a file, and
// recording of the boxes the photo layer shows.
#pragma once

#include "photo/DibImage.h"
#include "platform/framework/Responder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Runs a command and answers what it wrote to standard output.
inline std::string commandOutput(const std::string& command, int* status = nullptr) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

inline std::string convertProgram() {
  const char* path = std::getenv("MARQ_CONVERT");
  return path ? path : "convert";
}

// A picture whose colours lie on the 8-step grid, so that colour reduction
// keeps them exactly.
inline DibImage gridPicture(int width, int height) {
  DibImage picture(width, height, 24);
  DibView view(picture.block());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.block().data() + view.rowOffset(y) + 3 * static_cast<std::size_t>(x);
      p[0] = static_cast<uint8_t>(8 * ((x + y) % 4)), p[1] = static_cast<uint8_t>(8 * (y % 8)),
      p[2] = static_cast<uint8_t>(200 - 8 * (x % 5));
    }
  return picture;
}

inline std::string fixture(const std::string& name) {
  const char* dir = std::getenv("MARQ_PHOTO_FIXTURES");
  return std::string(dir ? dir : ".") + "/" + name;
}

// ImageMagick's 8-bit decoding of a picture file: "rgb" or "rgba" bytes, top row first.
inline std::string magickPixels(const std::string& path, const std::string& format = "rgb") {
  return commandOutput("'" + convertProgram() + "' '" + path + "' -depth 8 " + (format == "rgb" ? "-alpha off " : "") +
                       format + ":- 2>/dev/null");
}

// The picture's pixels as rgb bytes, top row first.
inline std::string ourPixels(const DibImage& picture) {
  std::string out;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      RgbColor c = picture.pixel(x, y);
      out += static_cast<char>(c.red);
      out += static_cast<char>(c.green);
      out += static_cast<char>(c.blue);
    }
  return out;
}

// Largest difference of two byte strings of equal length; 256 when the lengths differ.
inline int largestDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])));
  return most;
}

// Answers the boxes the photo layer shows while it lives (through the
// scripted responder) and tells what they were.
class RecordingUi {
 public:
  // Message boxes that waited for a button.
  std::vector<fw::AskedItem> messages() const { return ofKind("message"); }
  // Progress boxes, with the percentages they showed.
  std::vector<fw::AskedItem> progressBoxes() const { return ofKind("modeless"); }
  // The string ids of the progress boxes' texts.
  std::vector<int> progressTexts() const {
    std::vector<int> ids;
    for (const fw::AskedItem& box : progressBoxes()) ids.push_back(box.headerId);
    return ids;
  }

  fw::ScriptedResponder responder;

 private:
  std::vector<fw::AskedItem> ofKind(const std::string& kind) const {
    std::vector<fw::AskedItem> items;
    for (const fw::AskedItem& item : responder.asked())
      if (item.kind == kind) items.push_back(item);
    return items;
  }
};
