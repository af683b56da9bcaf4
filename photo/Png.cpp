// PNG files through libpng.
#include "photo/DibImage.h"
#include "photo/PhotoFile.h"
#include "photo/PictureFileIo.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

using namespace picture_io;

namespace {

// A chunk that needs more memory than this is not loaded.
constexpr png_alloc_size_t kMostChunkBytes = 8 * 1024 * 1024;
constexpr png_uint_32 kMostAncillaryChunks = 1000;
// Texts, suggested palettes, calibrations and the like: nothing a badge draws.
constexpr png_byte kSkippedChunks[] = "sPLT\0tEXt\0zTXt\0iTXt\0pCAL\0sCAL\0eXIf\0hIST\0tIME\0oFFs\0pHYs\0sBIT";
constexpr int kSkippedChunkCount = 12;
// Twelve names of four letters with their zeros make 60 bytes, the last zero being the literal's
// own. A name added to the list without raising the count stops the build here.
static_assert(sizeof kSkippedChunks == 5 * kSkippedChunkCount, "four letters and a zero each");

// Must not return to the library; it jumps to the setjmp of the running read or write.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

// Each failure leaves a reason in `why`: kTooLarge for the size, kDamaged for the rest. The pixels
// are decoded into the block itself where the layout allows it.
DibBlock readPngFile(std::FILE* file, PictureRefusal* why) {
  if (why) *why = {};
  uint8_t signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    return refuse(why, PictureRefusal::kDamaged);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return refuse(why, PictureRefusal::kDamaged);
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return refuse(why, PictureRefusal::kDamaged);
  }
  // These exist before setjmp, so a jump skips no constructor and the return after it frees them.
  DibBlock block;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> image;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    // A reason stored before the jump, such as kTooLarge, is kept; only an error raised by the
    // library itself counts as damage.
    if (why && why->reason == PictureRefusal::kNone) why->reason = PictureRefusal::kDamaged;
    return {};
  }
  png_set_user_limits(png, 0x7fff, 0x7fff);
  // A chunk may claim any length up to 2 GB. Compressed and cached chunks
  // are held to a limit; side chunks that the library would read whole into
  // memory, and that no picture here needs, are skipped unread.
  png_set_chunk_malloc_max(png, kMostChunkBytes);
  png_set_chunk_cache_max(png, kMostAncillaryChunks);
  // Without a list the call covers chunks the library does not know. The next one names chunks it
  // does know; tRNS, bKGD and gAMA are not among them because they are used below.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
  png_init_io(png, file);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  int colourType = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  // Tested as soon as the header is read, before memory for the pixels is taken.
  if (pictureTooLarge(width, height)) {
    refuse(why, PictureRefusal::kTooLarge, width, height);
    png_error(png, "picture too large");
  }

  if (depth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_color_16p background = nullptr;
  if (png_get_bKGD(png, info, &background)) png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
  double gamma = 0;
  if (png_get_gAMA(png, info, &gamma)) png_set_gamma(png, 2.2, gamma);
  png_set_bgr(png);  // the DIB's byte order
  // The layout read below and the choice between the two ways of decoding hold only after this
  // call has applied the settings above.
  png_read_update_info(png, info);

  const std::size_t channels = png_get_channels(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if ((channels != 3 && channels != 4) || rowBytes < channels * width) png_error(png, "unexpected layout");
  DibHeader header;
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(height);
  // The block must have its final size before row pointers into it are taken.
  block = makeDib(header, 0);
  putLe32(block.data() + 20, 0);  // image size stays 0, as in the PNG header
  DibView view(block);
  rows.resize(height);
  if (channels == 3) {
    // Decoded straight into the DIB's rows: every photo shown passes here.
    for (png_uint_32 i = 0; i < height; ++i) rows[i] = block.data() + view.rowOffset(static_cast<int>(i));
    png_read_image(png, rows.data());
  } else {
    // Rows with alpha are longer than the DIB's pixels, 400 bytes against 300 for 100 pixels, so
    // they need a buffer of their own. The copy takes three bytes of each four.
    image.resize(rowBytes * height);
    for (png_uint_32 i = 0; i < height; ++i) rows[i] = image.data() + rowBytes * i;
    png_read_image(png, rows.data());
    for (png_uint_32 i = 0; i < height; ++i) {
      const uint8_t* src = rows[i];
      uint8_t* dst = block.data() + view.rowOffset(static_cast<int>(i));
      for (png_uint_32 x = 0; x < width; ++x, src += channels, dst += 3) std::memcpy(dst, src, 3);
    }
  }
  // An error in the chunks after the pixels still jumps to the clean-up, and the whole picture is
  // refused.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return block;
}

int DibImage::savePng(const std::string& fileName) {
  if (isNull()) return 0;
  // Set once: a pointer changed before setjmp may be lost by longjmp.
  const bool wide = DibView(block_).bits() == 24;
  const DibBlock copy = wide ? DibBlock{} : convertTo24(block_);
  const DibBlock* const data = wide ? &block_ : &copy;
  DibView view(*data);
  if (!view.valid()) return 0;
  // Gathers the file in memory. Each way out from here on goes through finish(), and only the last
  // one asks for the file to be put in place.
  PictureOutput output(fileName);
  if (!output.file()) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return output.finish(false);
  }
  // Made before setjmp for the same reason as in the reader: a jump must not pass over its
  // constructor.
  std::vector<png_bytep> rows(static_cast<std::size_t>(view.height()));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return output.finish(false);
  }
  png_init_io(png, output.file());
  png_set_IHDR(png, info, static_cast<png_uint_32>(view.width()), static_cast<png_uint_32>(view.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Lets the library read the DIB's blue-first rows where they lie.
  png_set_bgr(png);
  for (int y = 0; y < view.height(); ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(data->data() + view.rowOffset(y));
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return output.finish(true);
}
