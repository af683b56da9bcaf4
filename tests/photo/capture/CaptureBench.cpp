// Cropping a 2400 x 3000 scan in the capture pane and storing it as JPEG and
// as PNG, beside references that hand the same cropped pixels straight to
// libjpeg-turbo and libpng with the same settings, in the same process. The
// ratio is the cost of the capture code: the crop, the temporary file and
// its move into place, the progress display.
#include "photo/PhotoCodec.h"
#include "photo/capture/PhotoPane.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <random>

namespace {

constexpr int kWidth = 2400, kHeight = 3000;

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
  return application;
}

// A photograph-like scan: smooth shading with some grain.
std::unique_ptr<DibImage> makeScan() {
  auto picture = std::make_unique<DibImage>(kWidth, kHeight, 24);
  DibView view(picture->block());
  std::mt19937 random(11);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* p = picture->block().data() + view.rowOffset(y);
    for (int x = 0; x < kWidth; ++x, p += 3) {
      const double face = std::exp(-((x - 1200.0) * (x - 1200.0) + (y - 1300.0) * (y - 1300.0)) / 600000.0);
      const int grain = static_cast<int>(random() % 9) - 4;
      p[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(180 - 90 * face + grain), 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(static_cast<int>(120 + 60 * face + y / 30 + grain), 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(static_cast<int>(60 + 170 * face + x / 40 + grain), 0, 255));
    }
  }
  return picture;
}

struct Fixture {
  Fixture() {
    app();
    pane = std::make_unique<PhotoPane>(nullptr, QSize(480, 600), PhotoCodec::kJpeg, 300.f / 375.f);
    pane->setPicture(makeScan());
    // The pixels under the frame, for the references: the pane's scale is 5.
    cropped = *pane->picture();
    const cRect& f = pane->cropFrame();
    cropped.cropTo(f.left * 5, f.top * 5, f.right * 5, f.bottom * 5);
  }
  static Fixture& get() {
    static Fixture f;
    return f;
  }
  TempDir dir;
  std::unique_ptr<PhotoPane> pane;
  DibImage cropped;
};

void cropAndStore(benchmark::State& state, int type) {
  Fixture& f = Fixture::get();
  PhotoPane pane(nullptr, f.pane->size(), type, 300.f / 375.f);
  for (auto _ : state) {
    state.PauseTiming();
    pane.setPicture(std::make_unique<DibImage>(*f.pane->picture()));  // a save uses up the scan
    state.ResumeTiming();
    Filename target;
    target.setPath(f.dir.file("ABCDEFGH") + PhotoCodec::extension(type));
    bool cancelled = false;
    if (pane.saveCroppedPhoto(target, cancelled) != 0) state.SkipWithError("save failed");
    // Each save makes a new file, as a new photo does.
    state.PauseTiming();
    std::remove(target.fullPath().c_str());
    state.ResumeTiming();
  }
  state.counters["width"] = f.cropped.width();
  state.counters["height"] = f.cropped.height();
}

void reference(benchmark::State& state, const char* name, bool (*write)(const char*, const DibImage&)) {
  Fixture& f = Fixture::get();
  const std::string target = f.dir.file(name);
  for (auto _ : state) {
    if (!write(target.c_str(), f.cropped)) state.SkipWithError("save failed");
    state.PauseTiming();
    std::remove(target.c_str());
    state.ResumeTiming();
  }
}

// Rows of the cropped bitmap, top first: blue, green, red.
uint8_t* rowOf(const DibImage& picture, int y) {
  const DibView view(const_cast<DibBlock&>(picture.block()));
  return const_cast<uint8_t*>(picture.block().data()) + view.rowOffset(y);
}

void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// 8-bit RGB, no interlace, the default filters and compression level.
bool writePngReference(const char* path, const DibImage& picture) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height()));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()), static_cast<png_uint_32>(picture.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (int y = 0; y < picture.height(); ++y) rows[static_cast<std::size_t>(y)] = rowOf(picture, y);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }

// The library's defaults (quality 75), rows given one at a time.
bool writeJpegReference(const char* path, const DibImage& picture) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  jpeg_compress_struct info{};
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpegFailed;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_compress(&info);
  info.in_color_space = JCS_EXT_BGR;
  info.input_components = 3;
  jpeg_set_defaults(&info);
  info.image_width = static_cast<JDIMENSION>(picture.width());
  info.image_height = static_cast<JDIMENSION>(picture.height());
  jpeg_stdio_dest(&info, file);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = rowOf(picture, static_cast<int>(info.next_scanline));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

void BM_CropAndStoreJpeg(benchmark::State& s) { cropAndStore(s, PhotoCodec::kJpeg); }
void BM_JpegReference(benchmark::State& s) { reference(s, "ref.JPG", writeJpegReference); }
void BM_CropAndStorePng(benchmark::State& s) { cropAndStore(s, PhotoCodec::kPng); }
void BM_PngReference(benchmark::State& s) { reference(s, "ref.PNG", writePngReference); }

}  // namespace

BENCHMARK(BM_CropAndStoreJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropAndStorePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngReference)->Unit(benchmark::kMillisecond);
