/*
 * Makes names for temporary photo files in one folder, created at the first request under
 * XDG_RUNTIME_DIR when that is a folder, else under the system's temporary folder. If mkdtemp
 * fails, this and every later call answers an empty name.
 */
#include "photo/PhotoTemp.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

std::string privateFolder() {
  static std::once_flag once;
  static std::string folder;
  std::call_once(once, [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::path base =
        runtime && *runtime && std::filesystem::is_directory(runtime, ignored) ? std::filesystem::path(runtime)
                                                                                : std::filesystem::temp_directory_path();
    std::string pattern = (base / "marq-photo-XXXXXX").string();
    // mkdtemp writes the real name over the six X characters, so the pattern is the folder's path
    // afterwards.
    if (mkdtemp(pattern.data())) {
      folder = pattern;
      // Removed when the process ends normally.
      std::atexit([] {
        std::error_code e;
        std::filesystem::remove_all(folder, e);
      });
    }
  });
  return folder;
}

}  // namespace

std::string makePhotoTempName(const std::string& extension) {
  static std::atomic<unsigned> counter{0};
  std::string folder = privateFolder();
  if (folder.empty()) return {};
  return folder + "/photo" + std::to_string(++counter) + extension;
}
