// JPEG through libjpeg: decoding into 24-bit pictures and coding with the
// library's defaults.
#include "photo/PhotoCodec.h"
#include "foundation/ProgressBox.h"
#include "photo/PictureFileIo.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

namespace {

using ids::str::kUncompressingPhoto, ids::str::kCompressingPhoto, ids::str::kUnsupportedColourMap;

// libjpeg knows only the manager. It must stay the first member, because errorExit casts the
// library's pointer back to the whole struct to find the jump target.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Takes the place of libjpeg's own function, which prints to stderr. Warnings end here as well, so
// damage that the library can work around does not make decoding fail.
void silentMessage(j_common_ptr) {}

std::string messageOf(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX] = {};
  info->err->format_message(info, text);
  return text;
}

// The monitor must stay first here too, for the cast in showProgressStep. The extra passes are
// work done outside libjpeg that counts towards the percentage.
struct JpegProgress {
  jpeg_progress_mgr monitor{};
  int completedExtraPasses = 0;
  int totalExtraPasses = 0;
  int lastPercent = -1;
  ProgressBox* box = nullptr;
};

void showProgressStep(j_common_ptr info) {
  auto* p = reinterpret_cast<JpegProgress*>(info->progress);
  long totalPasses = long{p->monitor.total_passes} + p->totalExtraPasses;
  if (p->monitor.pass_limit <= 0 || totalPasses <= 0) return;
  // With one extra pass already completed and one library pass half done, this is (50 + 100) / 2 =
  // 75 percent.
  long percent = (p->monitor.pass_counter * 100L / p->monitor.pass_limit +
                  (long{p->monitor.completed_passes} + p->completedExtraPasses) * 100L) /
                 totalPasses;
  // libjpeg calls this very often; the box is touched only when the whole number changes. Starting
  // at -1 lets 0 through.
  if (percent != p->lastPercent) {
    p->lastPercent = static_cast<int>(percent);
    if (p->box) p->box->setPercent(p->lastPercent);
  }
}

}  // namespace

using picture_io::refuse;

namespace {

// Decodes into `out`, which lives outside: a local changed between setjmp and
// longjmp would be left undefined.
bool decodeJpeg(std::FILE* file, DibBlock& out, PictureRefusal* why, bool showProgress) {
  // Zeroed, so that the destroy call after an early failure finds no memory manager to release.
  jpeg_decompress_struct info{};
  JpegError failure;
  JpegProgress progress;
  std::unique_ptr<ProgressBox> box = showProgress ? openProgressBox(kUncompressingPhoto) : nullptr;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = errorExit;
  failure.manager.output_message = silentMessage;
  // Errors raised by the library from here on return to this point with a nonzero value. The jump
  // target must be set before the first library call that can fail, and the objects with
  // destructors above are created before it.
  if (setjmp(failure.jump)) {
    const std::string message = messageOf(reinterpret_cast<j_common_ptr>(&info));
    jpeg_destroy_decompress(&info);
    if (why) *why = {PictureRefusal::kDamaged, 0, 0, message, {}};
    return false;
  }
  jpeg_create_decompress(&info);
  if (box) {
    progress.box = box.get();
    progress.monitor.progress_monitor = showProgressStep;
    // Creating the decompressor clears the struct except for its error manager and client data, so
    // the progress hook has to be set after it.
    info.progress = &progress.monitor;
  }
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Only the header has been read so far; the test stands before libjpeg's working buffers and the
  // picture are allocated.
  if (pictureTooLarge(info.image_width, info.image_height)) {
    const int64_t width = info.image_width, height = info.image_height;
    jpeg_destroy_decompress(&info);
    refuse(why, PictureRefusal::kTooLarge, width, height);
    return false;
  }
  // Grey files come out as colour too; the rows are stored blue, green, red.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  // The rows of `out` have room for three bytes a pixel, and libjpeg writes output_components
  // bytes for each.
  if (info.output_components != 3) ERREXIT(&info, JERR_CONVERSION_NOTIMPL);

  DibHeader header;
  header.width = static_cast<int32_t>(info.output_width);
  header.height = static_cast<int32_t>(info.output_height);
  out = makeDib(header, 0);
  DibView view(out);
  while (info.output_scanline < info.output_height) {
    // libjpeg delivers rows from the top down, while the block stores them from the bottom up.
    JSAMPROW row = out.data() + view.rowOffset(static_cast<int>(info.output_scanline));
    if (jpeg_read_scanlines(&info, &row, 1) != 1) ERREXIT(&info, JERR_INPUT_EOF);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

DibBlock readJpegFile(std::FILE* file, PictureRefusal* why, bool showProgress) {
  if (why) *why = {};
  DibBlock out;
  // A failure part way leaves a block with some rows decoded; it is dropped, so that callers can
  // take an empty block as the sign of refusal.
  if (!decodeJpeg(file, out, why, showProgress)) out.clear();
  return out;
}

bool writeJpegFile(const DibBlock& picture, std::FILE* target, std::string& error, bool showProgress) {
  DibView view(picture);
  // The rows are handed over unconverted, so other depths must go through convertTo24 first, as
  // compressPicture does.
  if (!view.valid() || view.bits() != 24) {
    error = fw::loadString(kUnsupportedColourMap);
    return false;
  }
  jpeg_compress_struct info{};
  JpegError failure;
  JpegProgress progress;
  std::unique_ptr<ProgressBox> box = showProgress ? openProgressBox(kCompressingPhoto) : nullptr;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = errorExit;
  failure.manager.output_message = silentMessage;
  if (setjmp(failure.jump)) {
    error = messageOf(reinterpret_cast<j_common_ptr>(&info));
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  if (box) {
    // Reading the bitmap counts as one more pass, already done.
    progress.totalExtraPasses = progress.completedExtraPasses = 1;
    progress.box = box.get();
    progress.monitor.progress_monitor = showProgressStep;
    info.progress = &progress.monitor;
  }
  // The bitmap's rows go in as they are stored: red, green, blue in the
  // order blue, green, red.
  info.in_color_space = JCS_EXT_BGR;
  info.input_components = 3;
  // Needs the input colour space set above, and resets the density fields, so the resolution is
  // filled in afterwards.
  jpeg_set_defaults(&info);
  info.image_width = static_cast<JDIMENSION>(view.width());
  info.image_height = static_cast<JDIMENSION>(view.height());
  const DibHeader& header = view.header();
  // 11811 dots per metre (300 per inch) become 118 per centimetre. Without both values the
  // library's defaults stay.
  if (header.xPelsPerMeter > 0 && header.yPelsPerMeter > 0) {
    // Resolution of the bitmap, in dots per centimetre.
    info.X_density = static_cast<UINT16>(header.xPelsPerMeter / 100);
    info.Y_density = static_cast<UINT16>(header.yPelsPerMeter / 100);
    info.density_unit = 2;
  }
  jpeg_default_colorspace(&info);
  jpeg_stdio_dest(&info, target);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // The cast only satisfies libjpeg's parameter type; the compressor reads the row and does not
    // change it.
    auto row = const_cast<JSAMPROW>(picture.data() + view.rowOffset(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}
