// Cropping a 2400 x 3000 scan in the capture pane and storing it as JPEG and
// as PNG, beside references that hand the same cropped pixels straight to
// libjpeg-turbo and libpng with the same settings, in the same process. The
// ratio is the cost of the capture code: the crop, the temporary file and
// its move into place, the progress display.
#include "photo/PhotoCodec.h"
#include "windows/capture/PhotoPane.h"
#include "tests/photo/ReferenceCodecs.h"
#include "tests/support/BenchApp.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr int kWidth = 2400, kHeight = 3000;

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
    benchApp();
    pane = std::make_unique<PhotoPane>(nullptr, QSize(480, 600), PhotoCodec::kJpeg, 300.f / 375.f);
    pane->setPicture(makeScan());
    // The pixels under the frame, for the references: the pane's scale is 5.
    cropped = *pane->picture();
    const cRect& f = pane->cropFrame();
    cropped.cropTo(f.left * 5, f.top * 5, f.right * 5, f.bottom * 5);
  }
  static Fixture& get() {
    static Fixture& f = keptForRun(new Fixture);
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

bool writePngPicture(const char* path, const DibImage& picture) {
  return writePngReference(path, picture.width(), picture.height(), [&](int y) { return rowOf(picture, y); });
}

bool writeJpegPicture(const char* path, const DibImage& picture) {
  return writeJpegReference(path, picture.width(), picture.height(), [&](int y) { return rowOf(picture, y); });
}

void BM_CropAndStoreJpeg(benchmark::State& s) { cropAndStore(s, PhotoCodec::kJpeg); }
void BM_JpegReference(benchmark::State& s) { reference(s, "ref.JPG", writeJpegPicture); }
void BM_CropAndStorePng(benchmark::State& s) { cropAndStore(s, PhotoCodec::kPng); }
void BM_PngReference(benchmark::State& s) { reference(s, "ref.PNG", writePngPicture); }

}  // namespace

BENCHMARK(BM_CropAndStoreJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropAndStorePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngReference)->Unit(benchmark::kMillisecond);
