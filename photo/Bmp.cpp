// BMP and bare DIB files.
#include "photo/ColourReduce.h"
#include "photo/DibImage.h"
#include "photo/PhotoFile.h"
#include "photo/PictureFileIo.h"

#include <algorithm>
#include <cstring>

using namespace picture_io;

// Tries the first 14 bytes as a "BM" file header; without one it rewinds and takes the file as a
// bare DIB that begins with its info header. Headers of 40 and of 12 bytes both end up as a block
// with a 40-byte header.
DibBlock readBmpFile(std::FILE* file, PictureRefusal* why) {
  if (why) *why = {};
  uint8_t fh[14];
  bool fileHeader = std::fread(fh, 1, 14, file) == 14 && fh[0] == 'B' && fh[1] == 'M';
  if (!fileHeader && std::fseek(file, 0, SEEK_SET) != 0) return refuse(why, PictureRefusal::kDamaged);

  uint8_t ih[40] = {};
  if (std::fread(ih, 1, 4, file) != 4) return refuse(why, PictureRefusal::kDamaged);
  DibHeader header;
  bool core = false;
  uint32_t headerSize = getLe32(ih);
  if (headerSize == 40) {
    if (std::fread(ih + 4, 1, 36, file) != 36) return refuse(why, PictureRefusal::kDamaged);
    header = DibHeader::readFrom(ih);
  } else if (headerSize == 12) {
    if (std::fread(ih + 4, 1, 8, file) != 8) return refuse(why, PictureRefusal::kDamaged);
    core = true;
    // The sizes are 16-bit here and read as signed, so a value above 32767 turns negative and is
    // refused below.
    header.width = static_cast<int16_t>(getLe16(ih + 4));
    header.height = static_cast<int16_t>(getLe16(ih + 6));
    header.planes = getLe16(ih + 8);
    header.bits = getLe16(ih + 10);
    header.compression = 0;
    // This short header has no colour count, so the table is the full one for the depth, such as
    // 16 entries for 4 bits.
    header.colorsUsed = header.colorsImportant = header.bits <= 8 ? 1u << header.bits : 0;
  } else {
    return refuse(why, PictureRefusal::kDamaged);
  }
  header.size = 40;

  switch (header.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return refuse(why, PictureRefusal::kDamaged);
  }
  const bool bitFields = header.compression == 3 && (header.bits == 16 || header.bits == 32);
  if (header.compression != 0 && !bitFields) return refuse(why, PictureRefusal::kCompression);
  // A negative height, which BMP uses for top-down rows, is refused along with zero.
  if (header.width <= 0 || header.height <= 0) return refuse(why, PictureRefusal::kDamaged);
  if (pictureTooLarge(header.width, header.height))
    return refuse(why, PictureRefusal::kTooLarge, header.width, header.height);
  if (header.colorsUsed == 0) header.colorsUsed = header.bits <= 8 ? 1u << header.bits : 0;
  // This bounds the table before any memory is sized from the count.
  if (header.colorsUsed > 256) return refuse(why, PictureRefusal::kDamaged);

  DibBlock block = makeDib(header, header.colorsUsed);
  DibView view(block);
  for (uint32_t i = 0; i < header.colorsUsed; ++i) {
    uint8_t entry[4] = {};
    // Table entries take 3 bytes after a 12-byte header and 4 otherwise, but 4 in the block. Only
    // the three colour bytes are copied, and a table that ends early leaves the rest as makeDib
    // made it.
    if (std::fread(entry, 1, core ? 3 : 4, file) != (core ? 3u : 4u)) break;
    std::memcpy(block.data() + view.tableOffset() + 4 * std::size_t{i}, entry, 3);
  }
  if (fileHeader) {
    if (std::fseek(file, static_cast<long>(getLe32(fh + 10)), SEEK_SET) != 0)
      return refuse(why, PictureRefusal::kDamaged);
  } else if (bitFields && !core) {
    std::fseek(file, 12, SEEK_CUR);  // the three colour masks of a bare DIB
  }
  std::size_t pixelBytes = block.size() - view.pixelOffset();
  uint8_t* pixels = block.data() + view.pixelOffset();
  // A file that ends early is not refused: the loop stops and the remaining pixel bytes stay as
  // makeDib left them.
  for (std::size_t done = 0; done < pixelBytes;) {
    std::size_t got = std::fread(pixels + done, 1, std::min(kPiece, pixelBytes - done), file);
    if (got == 0) break;
    done += got;
  }
  if (header.bits == 8 || header.bits == 32) block = convertTo24(block);
  return block;
}

// Writes the block itself unless a conversion is needed, in which case data points to copy. With
// grey set the picture in memory can change too: greyConvert gets block_ itself, and the 24-bit
// path washes this picture unless its depth is low.
int DibImage::saveBmp(const std::string& fileName, int bits, bool grey) {
  if (isNull()) return 0;
  DibBlock copy;
  const DibBlock* data = &block_;
  if (bits == 8) {
    copy = grey ? greyConvert(block_) : colourReduce(block_, false);
    data = &copy;
  } else if (bits == 24) {
    if (grey && hasLowDepth(block_)) {
      // Only a 24-bit copy turns grey; the picture keeps its depth and colours.
      DibImage wide(convertTo24(block_));
      wide.greyWash(100);
      copy = std::move(wide.block());
      data = &copy;
    } else {
      if (grey) greyWash(100);
      if (DibView(block_).bits() == 8) {
        copy = convertTo24(block_);
        data = &copy;
      }
    }
  }
  DibView view(*data);
  if (!view.valid()) return 0;
  PictureOutput output(fileName);
  if (!output.file()) return 0;
  uint8_t fh[14] = {'B', 'M'};
  // The file is the 14-byte header plus the block. A 2 by 2 picture of 24 bits has 40 + 2 x 8 = 56
  // bytes, so the size is 70 and the pixels start at 54.
  putLe32(fh + 2, static_cast<uint32_t>(data->size() + 14));
  putLe32(fh + 10, static_cast<uint32_t>(14 + view.pixelOffset()));
  bool ok = writeAll(output.file(), fh, 14) && writeAll(output.file(), data->data(), data->size());
  return output.finish(ok);
}

