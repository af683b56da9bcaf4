// Moving one rectangle of a 50-rectangle design by one step on the design
// canvas at full size (the changed area redrawn and shown), beside a full
// repaint of the same design in the same process.
#include "windows/editor/DesignCanvas.h"
#include "resources/Ids.h"
#include "tests/support/BenchApp.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

// The clipboard file of the canvas goes to a folder of the run.
struct Folder {
  Folder() { setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1); }
  TempDir dir;
};

// Ten columns of five rows: texts with a font and merge text, bar codes,
// photos, bitmaps and shapes, shown on a 96-dpi window.
std::unique_ptr<DesignCanvas> fiftyRectangles() {
  benchApp();
  [[maybe_unused]] static Folder& folder = keptForRun(new Folder);
  CanvasServices services;
  services.dpi = 96;
  auto canvas = std::make_unique<DesignCanvas>(nullptr, kHorizontalCreditCard, 0, services);
  canvas->resize(400, 260);
  canvas->show();
  static const int32_t kinds[] = {kKindText, kKindBarcode, kKindPhoto, kKindBitmap, kKindShape};
  for (int i = 0; i < 50; ++i) {
    const int32_t left = 5 + 33 * (i % 10), top = 5 + 41 * (i / 10);
    auto* r = new DataRectangle(kinds[i % 5], StreamPoint{left, top}, StreamPoint{left + 30, top + 38}, 0, 10);
    if (r->kind == kKindText) {
      r->font = std::make_unique<myFontSpec>("Liberation Sans", 0, 80, nullptr);
      r->mergeText = "Name";
      r->hasBorder = 1;
    }
    canvas->card().addRectangle(r);
  }
  canvas->repaintAll();
  QApplication::processEvents();
  return canvas;
}

void BM_MoveOneRectangleOneStep(benchmark::State& state) {
  auto canvas = fiftyRectangles();
  for (int i = 0; i < 23; ++i) canvas->command(ids::cmd::kNextRectangle);  // one in the middle
  bool right = true;
  for (auto _ : state) {
    canvas->command(right ? ids::cmd::kMoveRight : ids::cmd::kMoveLeft);
    right = !right;
    QApplication::processEvents();
  }
}

void BM_FullRepaint(benchmark::State& state) {
  auto canvas = fiftyRectangles();
  for (auto _ : state) {
    canvas->repaintAll();
    QApplication::processEvents();
  }
}

}  // namespace

BENCHMARK(BM_MoveOneRectangleOneStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);
