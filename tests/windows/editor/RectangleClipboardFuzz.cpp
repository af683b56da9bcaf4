// The rectangle clipboard reader over any bytes.
#include "windows/editor/RectangleClipboard.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ObjectStream stream = ObjectStream::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
  rectangle_clipboard::read(stream);
  return 0;
}
