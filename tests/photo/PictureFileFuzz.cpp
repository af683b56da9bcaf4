// Feeds arbitrary bytes to one picture-file reader, chosen at build time:
// 1 PCX, 2 BMP, 3 PNG, 4 JPEG. A picture that loads also goes through the
// colour operations, which trust its header.
#include "photo/ColourReduce.h"
#include "photo/DibImage.h"
#include "photo/PhotoCodec.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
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
