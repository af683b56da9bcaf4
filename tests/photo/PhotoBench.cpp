// Loading and saving a 640 x 480 24-bit photo in each type, beside the
// libraries' own limits on the same bytes: libjpeg-turbo's TurboJPEG calls
// for JPEG, zlib for the lossless types.
#include "photo/PhotoCodec.h"

#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <iterator>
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
    static Fixture f;
    return f;
  }
  // The picture's pixels top row first, as blue, green, red.
  std::vector<uint8_t> bgrRows() const {
    DibView view(photo.block());
    std::vector<uint8_t> rows;
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* row = photo.block().data() + view.rowOffset(y);
      rows.insert(rows.end(), row, row + 3 * kWidth);
    }
    return rows;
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

// JPEG coding alone, without the temporary bitmap.
void BM_JpegCodeOnly(benchmark::State& state) {
  Fixture& f = Fixture::get();
  for (auto _ : state) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    std::string error;
    writeJpegFile(f.photo.block(), out, error);
    std::fclose(out);
    std::free(buffer);
  }
}

void BM_TurboJpegCompress(benchmark::State& state) {
  Fixture& f = Fixture::get();
  std::vector<uint8_t> rows = f.bgrRows();
  tjhandle handle = tjInitCompress();
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rows.data(), kWidth, 0, kHeight, TJPF_BGR, &jpeg, &size, TJSAMP_420, 75, 0);
    tjFree(jpeg);
  }
  tjDestroy(handle);
}

void BM_TurboJpegDecompress(benchmark::State& state) {
  Fixture& f = Fixture::get();
  std::ifstream in(f.base + ".JPG", std::ios::binary);
  std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<uint8_t> rows(3 * kWidth * kHeight);
  tjhandle handle = tjInitDecompress();
  for (auto _ : state)
    tjDecompress2(handle, jpeg.data(), jpeg.size(), rows.data(), kWidth, 0, kHeight, TJPF_BGR, 0);
  tjDestroy(handle);
}

void BM_ZlibCompress(benchmark::State& state) {
  std::vector<uint8_t> rows = Fixture::get().bgrRows();
  std::vector<uint8_t> out(compressBound(rows.size()));
  for (auto _ : state) {
    uLongf size = out.size();
    compress2(out.data(), &size, rows.data(), rows.size(), Z_DEFAULT_COMPRESSION);
  }
}

void BM_ZlibUncompress(benchmark::State& state) {
  std::vector<uint8_t> rows = Fixture::get().bgrRows();
  std::vector<uint8_t> packed(compressBound(rows.size()));
  uLongf packedSize = packed.size();
  compress2(packed.data(), &packedSize, rows.data(), rows.size(), Z_DEFAULT_COMPRESSION);
  std::vector<uint8_t> out(rows.size());
  for (auto _ : state) {
    uLongf size = out.size();
    uncompress(out.data(), &size, packed.data(), packedSize);
  }
}

}  // namespace

BENCHMARK(BM_SavePcx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPcx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegCodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpegCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpegDecompress)->Unit(benchmark::kMillisecond);
