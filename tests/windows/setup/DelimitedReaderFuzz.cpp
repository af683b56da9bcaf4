// Feeds arbitrary bytes to the delimited reader as a text file, with the
// first byte as its delimiter: every line is read and split, and a copy of
// each line is written out again.
#include "windows/setup/DelimitedReader.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char delimiter = static_cast<char>(data[0]);
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (bytes.empty()) return 0;
  std::FILE* in = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!in) return 0;
  DelimitedReader reader(in, delimiter);
  std::FILE* out = std::fopen("/dev/null", "wb");
  const int64_t lines = reader.countLines();
  int64_t read = 0;
  std::size_t taken = 0;
  for (; reader.readLine() == 0; ++read) {
    for (std::string field; reader.nextField(field);) taken += field.size();
    if (out && !reader.copyLineTo(out)) __builtin_trap();
    // A field never holds more than its line.
    if (taken > reader.line().size() && reader.lineFault() == DelimitedReader::LineFault::kNone) __builtin_trap();
    taken = 0;
  }
  if (!reader.inError() && read != lines) __builtin_trap();
  if (out) std::fclose(out);
  return 0;
}
