// The custom size file reader over arbitrary bytes: it either loads a sound
// size or leaves the one it was given.
#include "design/CustomSizeFile.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  CustomCardSize read{1.0f, 2.0f};
  const sizefile::Read result =
      sizefile::fromBytes(std::string(reinterpret_cast<const char*>(data), size), read);
  const bool sound = std::isfinite(read.width) && read.width > 0 && std::isfinite(read.height) && read.height > 0;
  const bool untouched = read.width == 1.0f && read.height == 2.0f;
  if (!sound || (result != sizefile::Read::kLoaded && !untouched)) std::abort();
  return 0;
}
