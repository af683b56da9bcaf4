// Drawing a typical badge (6 texts, a Code 128, a 640 x 480 photo, a logo)
// onto a 300-dpi memory display through the one drawing path, beside a
// reference that paints the same content with plain QPainter calls in the
// same process; and each kind of rectangle alone, for its share of the time.
#include "design/BadgeDrawing.h"
#include "photo/PhotoCodec.h"
#include "tests/design/DrawingSupport.h"
#include "tests/support/BenchApp.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// The card has 100 design units to the inch, so one unit is 3 pixels here. The sizes below and the
// factor in device() rest on this value and must change with it.
constexpr int kDpi = 300;
constexpr int kWidth = 1050, kHeight = 750;  // 3.5 x 2.5 inches

struct Rect {
  int32_t left, top, right, bottom;
};
const Rect kTexts[6] = {{15, 15, 200, 45},  {15, 45, 200, 70},   {15, 70, 200, 90},
                        {15, 90, 200, 110}, {15, 110, 200, 130}, {15, 130, 200, 150}};
const char* const kTextValues[6] = {"Ada Lovelace", "Analytical Engines", "Engineer", "Level 3", "Valid 2027",
                                    "Badge MQ0042"};
const Rect kCode{15, 160, 215, 205};
const Rect kPhoto{230, 15, 330, 148};
const Rect kLogo{230, 160, 330, 205};

// The files of the badge, made once in a private folder.
struct Files {
  Files() {
    char pattern[] = "/tmp/marq-bench-XXXXXX";
    // mkdtemp fills in the X characters in place, so the pattern must be a writable array and not
    // a literal.
    folder = mkdtemp(pattern);
    DibImage photo(640, 480, 24);
    DibView view(photo.block());
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // Bytes go blue, green, red. The casts wrap at 256, so x = 300 gives 44 and the gradient
        // repeats across the picture.
        uint8_t* p = photo.block().data() + view.rowOffset(y) + 3 * static_cast<std::size_t>(x);
        p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x + y);
      }
    photo.savePng((folder / "PHOTO.PNG").string());
    solidPicture(200, 90, {200, 30, 30}, 100, {30, 30, 200}).saveBmp((folder / "logo.bmp").string(), 24, false);
  }
  ~Files() {
    // The error_code form does not throw on a file system error, which in a destructor would end
    // the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
};

Files& files() {
  static Files& f = keptForRun(new Files);
  return f;
}

// Bits that can be combined: kAll is 1 + 2 + 4 + 8, and 0 leaves the bare card.
enum Parts { kTextParts = 1, kCodePart = 2, kPhotoPart = 4, kLogoPart = 8, kAll = 15 };

// view.loaded points at the member loaded, so a Badge must stay where it was built; a copy would
// point into the original.
struct Badge {
  explicit Badge(int parts) : record(files().folder) {
    record.type = PhotoCodec::kPng;
    record.photo = "PHOTO";
    record.fields = {{"ID", "MQ0042"}};
    if (parts & kTextParts)
      for (int i = 0; i < 6; ++i) {
        const Rect& r = kTexts[i];
        DataRectangle& text = addRectangle(card, kKindText, {r.left, r.top, r.right, r.bottom});
        text.mergeText = kTextValues[i];
        text.font = std::make_unique<myFontSpec>("Liberation Sans", 0, 100, nullptr);
      }
    if (parts & kCodePart) {
      DataRectangle& code = addRectangle(card, kKindBarcode, {kCode.left, kCode.top, kCode.right, kCode.bottom});
      code.barcode = BarcodeData(kCode128, 0, 1, 1);
      code.mergeText = field("ID");
    }
    if (parts & kPhotoPart) addRectangle(card, kKindPhoto, {kPhoto.left, kPhoto.top, kPhoto.right, kPhoto.bottom});
    if (parts & kLogoPart) {
      DataRectangle& logo = addRectangle(card, kKindBitmap, {kLogo.left, kLogo.top, kLogo.right, kLogo.bottom});
      logo.bitmapPath = (files().folder / "logo.bmp").string();
    }
    // The load comes after the rectangles are added, as it gathers data for the card as it stands.
    // The display matches the one drawn on in size and resolution and is needed only for the load.
    MemoryDisplay loader(kWidth, kHeight, kDpi);
    loaded = loadBadge(card, 0, &record, loader);
    view.loaded = &loaded;
  }
  Card card = plainCard(350, 250);
  FixedRecord record;
  LoadedBadge loaded;
  BadgeView view;
};

void drawBadgeOf(benchmark::State& state, int parts) {
  benchApp();
  Badge badge(parts);
  MemoryDisplay display(kWidth, kHeight, kDpi);
  // The badge is built and its data loaded before the loop, so the time covers drawing alone.
  for (auto _ : state) {
    drawBadge(badge.card, display, badge.view);
    benchmark::DoNotOptimize(display.image().constBits());
  }
}

void BM_DrawBadge(benchmark::State& state) { drawBadgeOf(state, kAll); }
void BM_DrawBadgeTextsOnly(benchmark::State& state) { drawBadgeOf(state, kTextParts); }
void BM_DrawBadgeBarcodeOnly(benchmark::State& state) { drawBadgeOf(state, kCodePart); }
void BM_DrawBadgePhotoOnly(benchmark::State& state) { drawBadgeOf(state, kPhotoPart); }
void BM_DrawBadgeLogoOnly(benchmark::State& state) { drawBadgeOf(state, kLogoPart); }
// The cost of the card by itself, which is also contained in each of the single-part times.
void BM_DrawBadgeCardOnly(benchmark::State& state) { drawBadgeOf(state, 0); }

// QRect takes width and height, not right and bottom: kCode becomes x 45, y 480, 600 wide and 135
// high.
QRect device(const Rect& r) { return QRect(r.left * 3, r.top * 3, (r.right - r.left) * 3, (r.bottom - r.top) * 3); }

// The same content as plain QPainter calls: the texts, the bars the badge
// drew (found in its pixels), the decoded photo and logo scaled into place.
void BM_ReferenceBadge(benchmark::State& state) {
  benchApp();
  Badge badge(kAll);
  MemoryDisplay drawn(kWidth, kHeight, kDpi);
  drawBadge(badge.card, drawn, badge.view);
  std::vector<QRect> bars;
  const QImage& image = drawn.image();
  const QRect code = device(kCode);
  // One row through the middle is enough, since the bars of a Code 128 run straight from top to
  // bottom.
  const int row = code.center().y();
  for (int x = code.left(); x <= code.right();) {
    if (qGray(image.pixel(x, row)) >= 128) {
      ++x;
      continue;
    }
    // A run of dark pixels becomes one bar: dark from 100 to 105 gives end 106 and width 6.
    // QRect::right() is the last column inside, hence the <= in both loops.
    int end = x;
    while (end <= code.right() && qGray(image.pixel(end, row)) < 128) ++end;
    bars.emplace_back(x, code.top() + 3, end - x, code.height() - 6);
    x = end;
  }
  const QImage photo(QString::fromStdString((files().folder / "PHOTO.PNG").string()));
  const QImage logo(QString::fromStdString((files().folder / "logo.bmp").string()));
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  QFont font("Liberation Sans");
  font.setPixelSize(42);
  font.setStyleStrategy(QFont::NoAntialias);
  // The box is 300 x 399 pixels and the photo 4 : 3, so the width limits it: 300 * 3 / 4 = 225
  // high, at the top of the box.
  const QRect photoRect(690, 45, 300, 225);  // the photo fitted to its aspect
  for (auto _ : state) {
    QPainter p(&target);
    p.fillRect(target.rect(), Qt::white);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < 6; ++i) p.drawText(device(kTexts[i]).adjusted(12, 0, 0, 0), Qt::AlignVCenter, kTextValues[i]);
    for (const QRect& bar : bars) p.fillRect(bar, Qt::black);
    p.drawImage(photoRect, photo);
    p.drawImage(device(kLogo), logo);
    // The painter is opened and closed inside the loop, so both are in the time, and the drawing
    // is complete before the bits are read.
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}

}  // namespace

BENCHMARK(BM_DrawBadge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceBadge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBadgeCardOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBadgeTextsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBadgeBarcodeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBadgePhotoOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawBadgeLogoOnly)->Unit(benchmark::kMicrosecond);
