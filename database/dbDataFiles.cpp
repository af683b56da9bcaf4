// Opening a given descriptor file, and giving a new database its file.
#include "database/dbData.h"

#include <filesystem>

namespace fs = std::filesystem;

bool dbData::openFile(const std::string& path) {
  reset();
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  if (notifications_.openingFile) notifications_.openingFile();
  return readDescriptor(path);
}

void dbData::startNewFile(const std::string& path) {
  const Filename chosen(path);
  Filename photos;
  photos.setFolder(chosen.folder());
  photos.appendFolder(chosen.name() + descriptor_.photoPathSuffix(), true);
  descriptor_.photoFolder() = photos;
  descriptor_.setOwnFile(chosen.fullPath());
  std::error_code ec;
  fs::current_path(std::string(chosen.folder()), ec);
}
