// Feeds arbitrary bytes to one picture-file reader, chosen at build time:
// 1 PCX, 2 BMP, 3 PNG, 4 JPEG. A picture that loads also goes through the
// colour operations, which trust its header.
#include "photo/ColourReduce.h"
#include "photo/DibImage.h"
#include "photo/PhotoCodec.h"

#include <cstdio>

namespace {

// Pictures that a header declares huge take most of a run to allocate and
// clear; the readers' limit is tested elsewhere, so the fuzzer skips them.
bool declaresHugePicture(const uint8_t* data, size_t size) {
  [[maybe_unused]] constexpr int64_t kLimit = int64_t{1} << 16;
#if MARQ_FUZZ_READER == 1
  if (size < 12) return false;
  int64_t width = int64_t{getLe16(data + 8)} - getLe16(data + 4) + 1;
  int64_t height = int64_t{getLe16(data + 10)} - getLe16(data + 6) + 1;
  return width * height > kLimit;
#elif MARQ_FUZZ_READER == 2
  size_t at = size >= 2 && data[0] == 'B' && data[1] == 'M' ? 14 : 0;
  if (size < at + 12) return false;
  if (getLe32(data + at) == 12) return int64_t{getLe16(data + at + 4)} * getLe16(data + at + 6) > kLimit;
  int64_t width = static_cast<int32_t>(getLe32(data + at + 4)), height = static_cast<int32_t>(getLe32(data + at + 8));
  return width * height > kLimit;
#elif MARQ_FUZZ_READER == 3
  // The IHDR chunk follows the signature.
  if (size < 24) return false;
  const auto be32 = [](const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; };
  return uint64_t{be32(data + 16)} * be32(data + 20) > kLimit;
#else
  // Any start-of-frame marker that declares a large picture.
  for (size_t i = 0; i + 9 <= size; ++i) {
    const uint8_t marker = data[i + 1];
    if (data[i] != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 || marker == 0xCC)
      continue;
    const int64_t height = data[i + 5] << 8 | data[i + 6], width = data[i + 7] << 8 | data[i + 8];
    if (width * height > kLimit) return true;
  }
  return false;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || declaresHugePicture(data, size)) return 0;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  DibBlock block;
#if MARQ_FUZZ_READER == 1
  block = readPcxFile(file);
#elif MARQ_FUZZ_READER == 2
  block = readBmpFile(file);
#elif MARQ_FUZZ_READER == 3
  block = readPngFile(file);
#else
  block = readJpegFile(file);
#endif
  std::fclose(file);
  DibImage picture(std::move(block));
  if (!picture.isNull() && picture.width() * static_cast<long>(picture.height()) <= 4096) {
    DibBlock reduced = colourReduce(picture.block(), false);
    picture.replaceBackground(1, 2, 3, 40);
    picture.stretchContrast();
    picture.flip(true, true);
    picture.cropTo(1, 1, 3, 3);
  }
  return 0;
}
