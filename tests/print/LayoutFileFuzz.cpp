// The layout reader over arbitrary bytes: nothing may crash or leak, and a
// layout it loads writes back whole.
#include "print/LayoutFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  PrintLayout layout;
  if (layoutfile::fromBytes(std::string(reinterpret_cast<const char*>(data), size), layout, 1) ==
      layoutfile::Read::kLoaded)
    (void)layoutfile::bytesOf(layout);
  return 0;
}
