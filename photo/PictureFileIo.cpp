/*
 * Collects a picture file in memory through a stdio stream and hands it to the target path only in
 * finish, so a coder that fails midway leaves the target untouched.
 */
#include "photo/PictureFileIo.h"

#include "platform/win/FileSystem.h"

#include <algorithm>
#include <cstdlib>

namespace picture_io {

DibBlock refuse(PictureRefusal* why, PictureRefusal::Reason reason, int64_t width, int64_t height) {
  if (why) *why = {reason, width, height, {}, {}};
  return {};
}

bool writeAll(std::FILE* file, const uint8_t* data, std::size_t n) {
  while (n > 0) {
    std::size_t piece = std::min(n, kPiece);
    if (std::fwrite(data, 1, piece, file) != piece) return false;
    data += piece;
    n -= piece;
  }
  return true;
}

PictureOutput::PictureOutput(std::string programPath)
    : path_(std::move(programPath)), file_(open_memstream(&buffer_, &size_)) {}

PictureOutput::~PictureOutput() {
  if (file_) std::fclose(file_);
  std::free(buffer_);
}

int PictureOutput::finish(bool ok) {
  if (!file_) return 0;
  // Closing comes first even after a failure: it flushes the stream and settles buffer_ and size_,
  // which are read below. A second finish answers 0.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  constexpr unsigned kPictureMode = 0644;
  ok = ok && win::replaceFile(win::nativePath(path_), std::string_view(buffer_, size_), kPictureMode);
  return ok ? 1 : 0;
}

}  // namespace picture_io
