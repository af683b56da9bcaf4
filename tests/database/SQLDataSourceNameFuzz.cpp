// Feeds arbitrary bytes to the stored data-source reader, by value and by
// reference as the descriptor file holds it.
#include "database/SQLDataSourceName.h"
#include "foundation/ObjectStream.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    ObjectStream in = ObjectStream::fromBytes(bytes);
    SQLDataSourceName source;
    in.readEmbedded(source);
    if (in.good() && source.userId.size() + source.password.size() > size) __builtin_trap();
  }
  {
    ObjectStream in = ObjectStream::fromBytes(bytes);
    SQLDataSourceName* source = nullptr;
    in.readObjectRef(source);
    delete source;
  }
  return 0;
}
