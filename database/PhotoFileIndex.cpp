/*
 * Maps upper-case base names to file paths, so one lookup finds every file of a record. The
 * constructor fills the map and `removeFilesOf` uses it up; files added to the folder later are
 * not seen.
 */
#include "database/PhotoFileIndex.h"

#include "database/PhotoStore.h"

#include <algorithm>
#include <cctype>

namespace fs = std::filesystem;

namespace {

std::string upperBase(std::string name) {
  // Cuts at the first dot: "ab.c.jpg" becomes "AB". Listing and lookup both use this, so their
  // keys agree.
  name = name.substr(0, name.find('.'));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

}  // namespace

PhotoFileIndex::PhotoFileIndex(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return;
  add(folder);
  // Goes one level down only and does not follow links.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (!entry.is_symlink(ec) && entry.is_directory(ec)) add(entry.path());
}

void PhotoFileIndex::add(const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
    files_[upperBase(entry.path().filename().string())].push_back(entry.path());
  }
}

void PhotoFileIndex::removeFilesOf(const std::string& stored) {
  const std::string base = upperBase(PhotoStore::photoBaseName(stored));
  if (base.empty() || base.find_first_of("*?") != std::string::npos) return;
  const auto found = files_.find(base);
  if (found == files_.end()) return;
  std::error_code ec;
  for (const fs::path& file : found->second) fs::remove(file, ec);
  // A second record with the same base name then finds nothing to remove.
  files_.erase(found);
}
