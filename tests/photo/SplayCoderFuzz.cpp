// Feeds arbitrary bytes to the coded-file reader.
#include "photo/SplayCoder.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The cast is needed because fmemopen takes a non-const pointer; a stream opened with "rb" never
  // writes to the fuzzer's input.
  std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  std::FILE* out = std::fopen("/dev/null", "wb");
  if (in && out) SplayCoder(false).decode(in, out);
  if (in) std::fclose(in);
  if (out) std::fclose(out);
  return 0;
}
