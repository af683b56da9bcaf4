// What the picture format files share: an owned FILE, whole writes, the
// ending of a written file and the refusal answer.
#pragma once

#include "photo/DibImage.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace picture_io {

// Pictures are read and written in pieces of this size.
constexpr std::size_t kPiece = 32 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A picture or photo file being written: the bytes gather in memory and go
// in place through the safe writer (a new file beside it, never through a
// link, renamed over the old one) only when complete, so that a failed write
// keeps the file that was there.
class PictureOutput {
 public:
  explicit PictureOutput(std::string programPath);
  ~PictureOutput();
  PictureOutput(const PictureOutput&) = delete;
  PictureOutput& operator=(const PictureOutput&) = delete;
  // Null when no memory could be had.
  std::FILE* file() const { return file_; }
  // Puts the file in place when `ok` and every byte was taken; answers 1 or 0.
  int finish(bool ok);

 private:
  std::string path_;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_ = nullptr;
};

// Sets `why` (when given) and answers the empty picture of a refused file.
DibBlock refuse(PictureRefusal* why, PictureRefusal::Reason reason, int64_t width = 0, int64_t height = 0);
// Writes the bytes; answers false on failure.
bool writeAll(std::FILE* file, const uint8_t* data, std::size_t n);

}  // namespace picture_io
