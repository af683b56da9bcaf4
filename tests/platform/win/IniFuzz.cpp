// Settings files come from other machines: reading and rewriting any bytes
// must stay within bounds.
#include "platform/win/Ini.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of the run's settings file, removed when the run ends; in
// memory where there is such a folder, as every write is flushed to disk.
struct FuzzFolder {
  std::string folder;
  FuzzFolder() {
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    folder = (base / "marq-fuzz-ini-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzFolder run;
  static const std::string path = run.folder + "/fuzz.ini";
  static int64_t input = 0;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // A time stamp of its own per input, so that the kept parse is never taken
  // for this input's.
  const timespec stamp[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(++input), 0}};
  utimensat(AT_FDCWD, path.c_str(), stamp, 0);
  char buffer[16];
  win::getPrivateProfileString("Status", "Key", "default", buffer, sizeof buffer, path);
  win::getPrivateProfileInt("status", "KEY", 3, path);
  win::writePrivateProfileString("Status", "Key", "value", path);
  win::writePrivateProfileString("status", "key", nullptr, path);
  win::writePrivateProfileString("STATUS", nullptr, nullptr, path);
  return 0;
}
