// Feeds arbitrary bytes to the check a grabbed frame file passes before it
// is read as a picture.
#include "windows/capture/FrameFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  holdsWholeBitmap(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
