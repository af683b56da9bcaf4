// Drawing one bar code into a 300-dpi memory display, and writing and
// reading a design of 50 rectangles, each beside a reference loop doing the
// plainest form of the same work in the same process.
#include "design/Card.h"
#include "platform/framework/display/Display.h"
#include "tests/support/BenchApp.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const cRect kBarcodeRect(0, 0, 400, 60);

void BM_DrawBarcode(benchmark::State& state) {
  benchApp();
  MemoryDisplay display(1300, 300, 300);
  BarcodeData settings(kCode128, 0, 2, 1);
  BarcodePainter painter(&settings, &display);
  painter.translate(nullptr, "MARQUELLINOR-0123456789", kBarcodeRect);
  for (auto _ : state) benchmark::DoNotOptimize(painter.draw(nullptr, kBarcodeRect, 1));
}
BENCHMARK(BM_DrawBarcode);

// The same bars as plain QPainter rectangles on a QImage of the same size.
void BM_DrawBarcodeReference(benchmark::State& state) {
  benchApp();
  MemoryDisplay display(1300, 300, 300);
  BarcodeData settings(kCode128, 0, 2, 1);
  BarcodePainter painter(&settings, &display);
  painter.translate(nullptr, "MARQUELLINOR-0123456789", kBarcodeRect);
  painter.draw(nullptr, kBarcodeRect, 1);
  // The runs of dark pixels of the middle row, as high as the drawn bars.
  std::vector<QRect> bars;
  const QImage& drawn = display.image();
  const int row = drawn.height() / 2;
  for (int x = 0; x < drawn.width();) {
    if (qGray(drawn.pixel(x, row)) >= 128) {
      ++x;
      continue;
    }
    int end = x;
    while (end < drawn.width() && qGray(drawn.pixel(end, row)) < 128) ++end;
    int top = row, bottom = row;
    while (top > 0 && qGray(drawn.pixel(x, top - 1)) < 128) --top;
    while (bottom + 1 < drawn.height() && qGray(drawn.pixel(x, bottom + 1)) < 128) ++bottom;
    bars.emplace_back(x, top, end - x, bottom - top + 1);
    x = end;
  }
  QImage image(1300, 300, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    for (const QRect& bar : bars) p.fillRect(bar, Qt::black);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_DrawBarcodeReference);

Card* fiftyRectangles() {
  auto* card = new Card(kHorizontalCreditCard);
  for (int i = 0; i < 50; ++i) {
    auto* r = new DataRectangle(i % 3, StreamPoint{i, i}, StreamSize{100, 40}, 0, 10);
    r->mergeText = "Field " + std::to_string(i);
    if (i % 3 == 0) r->font = std::make_unique<myFontSpec>("Arial", 0, 120, nullptr);
    card->addRectangle(r);
  }
  return card;
}

std::string benchFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()))).string();
}

void BM_WriteReadDesign(benchmark::State& state) {
  std::unique_ptr<Card> card(fiftyRectangles());
  const std::string path = benchFile("bench-design-");
  for (auto _ : state) {
    card->saveDesignFile(path);
    std::unique_ptr<Card> read(Card::loadDesignFile(path));
    benchmark::DoNotOptimize(read.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteReadDesign);

// The same bytes written and read back with fwrite and fread, the read into
// new memory as a loaded design is: the floor of file work any design
// reader and writer has.
void BM_WriteReadDesignReference(benchmark::State& state) {
  std::unique_ptr<Card> card(fiftyRectangles());
  const std::string path = benchFile("bench-design-ref-");
  card->saveDesignFile(path);
  std::string bytes(std::filesystem::file_size(path), '\0');
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
  }
  for (auto _ : state) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    auto back = std::make_unique<char[]>(bytes.size());
    benchmark::DoNotOptimize(std::fread(back.get(), 1, bytes.size(), in));
    std::fclose(in);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteReadDesignReference);

}  // namespace
