// Settings files come from other machines: reading and rewriting any bytes
// must stay within bounds.
#include "platform/win/Ini.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    std::string folder = "/tmp/marq-fuzz-ini-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    return folder + "/fuzz.ini";
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  char buffer[16];
  win::getPrivateProfileString("Status", "Key", "default", buffer, sizeof buffer, path);
  win::getPrivateProfileInt("status", "KEY", 3, path);
  win::writePrivateProfileString("Status", "Key", "value", path);
  win::writePrivateProfileString("status", "key", nullptr, path);
  win::writePrivateProfileString("STATUS", nullptr, nullptr, path);
  return 0;
}
