// Loading and saving a 640 x 480 24-bit photo in each type. The PNG and JPEG
// types each have a reference beside them that does the same work in the
// plainest way: the same library calls with the same settings, from a new
// file or into one, into a newly allocated bottom-up 24-bit bitmap or out of
// the same one. The ratio to the reference is then the cost of our code.
// PCX and the coded type are our own formats and have no reference.
#include "photo/PhotoCodec.h"

#include "tests/photo/ReferenceCodecs.h"
#include "tests/support/BenchApp.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <random>

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A photograph-like picture: smooth shading with some grain.
DibImage makePhoto() {
  DibImage picture(kWidth, kHeight, 24);
  DibView view(picture.block());
  std::mt19937 random(11);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* p = picture.block().data() + view.rowOffset(y);
    for (int x = 0; x < kWidth; ++x, p += 3) {
      double face = std::exp(-((x - 320.0) * (x - 320.0) + (y - 220.0) * (y - 220.0)) / 20000.0);
      int grain = static_cast<int>(random() % 9) - 4;
      p[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(180 - 90 * face + grain), 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(static_cast<int>(120 + 60 * face + y / 8 + grain), 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(static_cast<int>(60 + 170 * face + x / 10 + grain), 0, 255));
    }
  }
  return picture;
}

struct Fixture {
  Fixture() : photo(makePhoto()) {
    base = dir.file("photo");
    for (int type : {0, 1, 2, 4}) PhotoCodec(false).savePhoto(photo, base, type);
  }
  static Fixture& get() {
    static Fixture& f = keptForRun(new Fixture);
    return f;
  }
  TempDir dir;
  DibImage photo;
  std::string base;
};

void saveType(benchmark::State& state, int type) {
  Fixture& f = Fixture::get();
  DibImage picture = f.photo;
  const std::string target = f.dir.file("out") + PhotoCodec::extension(type);
  for (auto _ : state) {
    if (PhotoCodec(false).savePhoto(picture, f.dir.file("out"), type) != 0) state.SkipWithError("save failed");
    // Each save makes a new file, as a photo's first save does; replacing
    // one would time the file system's flush on truncation.
    state.PauseTiming();
    std::remove(target.c_str());
    state.ResumeTiming();
  }
}

void loadType(benchmark::State& state, int type) {
  Fixture& f = Fixture::get();
  std::string file = f.base + PhotoCodec::extension(type);
  for (auto _ : state) {
    std::unique_ptr<DibImage> picture;
    if (PhotoCodec(false).loadPhoto(file, type, picture) != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(picture.get());
  }
}

void BM_SavePcx(benchmark::State& s) { saveType(s, 0); }
void BM_LoadPcx(benchmark::State& s) { loadType(s, 0); }
void BM_SaveRle(benchmark::State& s) { saveType(s, 1); }
void BM_LoadRle(benchmark::State& s) { loadType(s, 1); }
void BM_SaveJpeg(benchmark::State& s) { saveType(s, 2); }
void BM_LoadJpeg(benchmark::State& s) { loadType(s, 2); }
void BM_SavePng(benchmark::State& s) { saveType(s, 4); }
void BM_LoadPng(benchmark::State& s) { loadType(s, 4); }

// The references' own view of a 24-bit bitmap: a 40-byte header, then the
// rows from the bottom up, each blue, green, red and padded to 4 bytes.
constexpr std::size_t kHeaderSize = 40;
constexpr std::size_t kStride = (3 * kWidth + 3) / 4 * 4;

std::vector<uint8_t> newBitmap() {
  std::vector<uint8_t> bitmap(kHeaderSize + kStride * kHeight);
  putLe32(bitmap.data(), kHeaderSize);
  putLe32(bitmap.data() + 4, kWidth);
  putLe32(bitmap.data() + 8, kHeight);
  putLe16(bitmap.data() + 12, 1);
  putLe16(bitmap.data() + 14, 24);
  return bitmap;
}

uint8_t* rowOf(uint8_t* bitmap, std::size_t y) { return bitmap + kHeaderSize + kStride * (kHeight - 1 - y); }

void saveReference(benchmark::State& state, const char* name, bool (*write)(const char*, const uint8_t*)) {
  Fixture& f = Fixture::get();
  std::vector<uint8_t> bitmap = f.photo.block();
  const std::string target = f.dir.file(name);
  for (auto _ : state) {
    if (!write(target.c_str(), bitmap.data())) state.SkipWithError("save failed");
    state.PauseTiming();
    std::remove(target.c_str());
    state.ResumeTiming();
  }
}

void loadReference(benchmark::State& state, int type, bool (*read)(const char*, std::vector<uint8_t>&)) {
  Fixture& f = Fixture::get();
  const std::string file = f.base + PhotoCodec::extension(type);
  for (auto _ : state) {
    std::vector<uint8_t> bitmap;
    if (!read(file.c_str(), bitmap)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(bitmap.data());
  }
}

// ---- PNG through libpng: 8-bit RGB, no interlace, the default filters and
// compression level, rows given as blue, green, red.

bool writePngBitmap(const char* path, const uint8_t* bitmap) {
  return writePngReference(path, kWidth, kHeight,
                           [bitmap](int y) { return rowOf(const_cast<uint8_t*>(bitmap), static_cast<std::size_t>(y)); });
}

bool readPngReference(const char* path, std::vector<uint8_t>& bitmap) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    std::fclose(file);
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, referencePngFailed, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(kHeight);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  if (png_get_image_width(png, info) != png_uint_32{kWidth} || png_get_image_height(png, info) != png_uint_32{kHeight} ||
      png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8)
    png_error(png, "not the photo");
  png_set_bgr(png);
  png_read_update_info(png, info);
  bitmap = newBitmap();
  for (std::size_t y = 0; y < kHeight; ++y) rows[y] = rowOf(bitmap.data(), y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

// ---- JPEG through libjpeg: the library's defaults, rows given and taken as
// blue, green, red one at a time, through its stdio source and destination.

bool writeJpegBitmap(const char* path, const uint8_t* bitmap) {
  return writeJpegReference(path, kWidth, kHeight,
                            [bitmap](int y) { return rowOf(const_cast<uint8_t*>(bitmap), static_cast<std::size_t>(y)); });
}

bool readJpegReference(const char* path, std::vector<uint8_t>& bitmap) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  jpeg_decompress_struct info{};
  ReferenceJpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = referenceJpegFailed;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  if (info.output_width != JDIMENSION{kWidth} || info.output_height != JDIMENSION{kHeight} ||
      info.output_components != 3)
    referenceJpegFailed(reinterpret_cast<j_common_ptr>(&info));
  bitmap = newBitmap();
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rowOf(bitmap.data(), info.output_scanline);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

void BM_SavePngReference(benchmark::State& s) { saveReference(s, "ref.PNG", writePngBitmap); }
void BM_LoadPngReference(benchmark::State& s) { loadReference(s, 4, readPngReference); }
void BM_SaveJpegReference(benchmark::State& s) { saveReference(s, "ref.JPG", writeJpegBitmap); }
void BM_LoadJpegReference(benchmark::State& s) { loadReference(s, 2, readJpegReference); }

}  // namespace

BENCHMARK(BM_SavePcx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPcx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePngReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPngReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJpegReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpegReference)->Unit(benchmark::kMillisecond);
