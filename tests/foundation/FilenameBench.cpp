// Finding the photos of a folder of 10,000 by the names a database stores
// (Windows spelling, another case than on disk) within one lookup scope,
// beside a reference loop that finds the same files by their exact names.
#include "foundation/Filename.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPhotos = 10'000;

std::string photoName(int i, bool upper) {
  char name[16];
  std::snprintf(name, sizeof name, upper ? "P%07d.PCX" : "p%07d.pcx", i);
  return name;
}

// The folder of photos, made once; its time is set into the past, as the
// photos of a database were taken earlier.
const std::filesystem::path& photoFolder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("bench-photos-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    for (int i = 0; i < kPhotos; ++i) std::fclose(std::fopen((path / photoName(i, false)).c_str(), "wb"));
    const struct timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    utimensat(AT_FDCWD, path.c_str(), past, 0);
    std::atexit([] { std::filesystem::remove_all(photoFolder()); });
    return path;
  }();
  return folder;
}

void BM_LocateStoredPhotoNames(benchmark::State& state) {
  const std::string folder = photoFolder().string();
  std::vector<std::string> stored;
  for (int i = 0; i < kPhotos; ++i) stored.push_back(folder + "\\" + photoName(i, true));
  for (auto _ : state) {
    Filename::LookupScope scope;
    int found = 0;
    for (const std::string& name : stored) found += Filename(name).locateExisting();
    if (found != kPhotos) state.SkipWithError("a photo was not found");
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_LocateStoredPhotoNames)->Unit(benchmark::kMillisecond);

// For comparison, lookups without a scope: each lists the whole folder
// again, so only the first 100 names are looked up.
void BM_LocateStoredPhotoNamesWithoutScope(benchmark::State& state) {
  const std::string folder = photoFolder().string();
  for (auto _ : state)
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(Filename(folder + "\\" + photoName(i, true)).locateExisting());
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_LocateStoredPhotoNamesWithoutScope)->Unit(benchmark::kMillisecond);

// The same files found by their exact names with stat.
void BM_LocateStoredPhotoNamesReference(benchmark::State& state) {
  std::vector<std::string> exact;
  for (int i = 0; i < kPhotos; ++i) exact.push_back((photoFolder() / photoName(i, false)).string());
  for (auto _ : state) {
    int found = 0;
    struct stat info {};
    for (const std::string& name : exact) found += stat(name.c_str(), &info) == 0;
    if (found != kPhotos) state.SkipWithError("a photo was not found");
  }
  state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_LocateStoredPhotoNamesReference)->Unit(benchmark::kMillisecond);

}  // namespace
