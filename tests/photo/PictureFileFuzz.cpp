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
  [[maybe_unused]] constexpr int64_t kLimit = int64_t{1} << 16;  // the PNG and JPEG readers need none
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
#else
  (void)data;
  (void)size;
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
  std::string error;
  readJpegFile(file, block, error);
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
