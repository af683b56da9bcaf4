// Lock files are read from a shared data folder: any bytes must read safely.
#include "app/LockFile.h"

#include "foundation/ObjectStream.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ObjectStream stream = ObjectStream::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
  QMLockFile lock;
  stream.readEmbedded(lock);
  return 0;
}
