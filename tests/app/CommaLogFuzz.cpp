// Conversion of an older comma-separated activity log from any bytes.
#include "app/ActivityLog.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  const std::string path = dir.file("VELLACARD.TXT");
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before the conversion opens it; a named stream could still hold bytes back.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  LogField::convertCommaLog(path);
  return 0;
}
