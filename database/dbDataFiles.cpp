// Opening a given descriptor file, and giving a new database its file.
#include "database/dbData.h"

#include <filesystem>

namespace fs = std::filesystem;

// reset() runs even when the path turns out to be unusable. In that case `why` is left untouched
// and openingFile is not called.
bool dbData::openFile(const std::string& path, const OpenQuestions& ask, DescriptorProblem* why) {
  reset();
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  if (notifications_.openingFile) notifications_.openingFile();
  return readDescriptor(path, ask, why);
}

void dbData::startNewFile(const std::string& path) {
  const Filename chosen(path);
  Filename photos;
  photos.setFolder(chosen.folder());
  photos.appendFolder(chosen.name() + descriptor_.photoPathSuffix(), true);
  descriptor_.setPhotoFolder(photos);
  descriptor_.setOwnFile(chosen.fullPath());
  std::error_code ec;
  // Relative paths resolve against this folder from here on, for the whole process; a failed
  // change is ignored.
  fs::current_path(std::string(chosen.folder()), ec);
}

std::string dbData::absoluteOwnFile() const {
  std::error_code ec;
  const fs::path absolute = fs::absolute(descriptor_.ownFile(), ec);
  return ec ? descriptor_.ownFile() : absolute.lexically_normal().string();
}

// The path is passed on in absolute form, so it stays valid after the working directory changes.
void dbData::keepSourceTarget(const zString& target) {
  if (notifications_.keepSourceTarget && !target.empty()) notifications_.keepSourceTarget(absoluteOwnFile(), target);
}
