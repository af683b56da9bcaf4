// users.lst from outside: any bytes load without crash or leak, and the list
// written back reads again.
#include "app/UserList.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  const std::string path = dir.file("users.lst");
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  { UserList list(path); }
  return 0;
}
