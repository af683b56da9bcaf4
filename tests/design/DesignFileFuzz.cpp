// The design reader over arbitrary bytes: whatever it reads is freed again,
// nothing may crash or leak.
#include "design/Card.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ObjectStream stream = ObjectStream::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
  zStorable* object = nullptr;
  stream.readObjectRef(object);
  if (auto* card = dynamic_cast<Card*>(object)) {
    Card copy(*card);
    int code = 0;
    copy.hitRectangle({10, 10}, code, 2);
    copy.nextRectangle(nullptr, 1);
    cRect box;
    copy.boundingBox(box);
    (void)copy.size();
  }
  delete object;
  return 0;
}
