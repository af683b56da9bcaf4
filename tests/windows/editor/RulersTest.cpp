// The rulers' scale at several zooms in inches and millimetres, the snap grid
// with steps as the settings file gives them, and the position line.
#include "windows/editor/Rulers.h"

#include "foundation/Measure.h"
#include "foundation/ZoomDisplay.h"
#include "platform/framework/display/Display.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace {

// Checks ruler marks, coordinate snapping and the mouse position line against fixed numbers, with
// no real screen resolution or settings file involved. A device of constant resolution feeds a
// ZoomDisplay, from which rulerScale picks a step and rulerMarks places the marks. The snapping
// tests build a RulerSnapControl over a map of settings and call snapX and snapY. The position
// test reads pixels back from the ruler's own image after each mouse move, scroll, unit change and
// resize. The metric flag is shared by the whole process, so a test that depends on it holds a
// MetricScope.
class FixedDpi : public ZoomDevice {
 public:
  explicit FixedDpi(int32_t dpi) : dpi_(dpi) {}
  int32_t pixelsPerInchX() const override { return dpi_; }
  int32_t pixelsPerInchY() const override { return dpi_; }

 private:
  int32_t dpi_;
};

// Sets the metric flag for one scope and puts the earlier value back on the way out, also when an
// ASSERT leaves the test early. Without it a metric case would change the units of the tests that
// run after it.
class MetricScope {
 public:
  explicit MetricScope(bool on) : before_(metricUnits()) { setMetricFlag(on); }
  ~MetricScope() { setMetricFlag(before_); }

 private:
  int before_;
};

struct ScaleCase {
  // Zoom is in thousandths, so 500 is half size. Scroll is in pixels at the current zoom.
  const char* name;
  int32_t dpi, zoom;
  bool metric;
  RulerDirection direction;
  int32_t scroll;
  double step;
  int decimals;
  // The first mark, and the first long mark with its label.
  int32_t firstPixel, firstLongPixel;
  const char* firstLabel;
};

// A ruler of 438 pixels whose scale starts 38 pixels in (the top ruler) or
// at once (the left one), at 96 pixels per inch. Expected pixels: the mark's
// value less the start in 1/1000 inch (plus 5.5 across, 1 down, truncated),
// rounded to pixels at full size, then scaled by the zoom and truncated.
TEST(RulerScale, MarksFollowZoomScrollingAndUnits) {
  // The scrolled case traced: 100 pixels at zoom 2 are 50 at full size, a start of 520/1000 inch.
  // The mark at 0.55 gives 550 - 520 + 5.5, cut to 35, which is 3 pixels, 6 after the zoom and 44
  // with the offset. The label 0.75 gives 235, then 23, 46 and 84. In each row the first long mark
  // lies on a multiple of five steps.
  const ScaleCase cases[] = {
      {"inches at 1", 96, 1000, false, RulerDirection::kHorizontal, 0, 0.1, 1, 48, 86, "0.5"},
      {"inches at 2", 96, 2000, false, RulerDirection::kHorizontal, 0, 0.05, 2, 48, 86, "0.25"},
      {"inches at 1/2", 96, 500, false, RulerDirection::kHorizontal, 0, 0.2, 1, 48, 86, "1.0"},
      {"inches at 2, scrolled", 96, 2000, false, RulerDirection::kHorizontal, 100, 0.05, 2, 44, 84, "0.75"},
      {"millimetres at 1", 96, 1000, true, RulerDirection::kHorizontal, 0, 2.6, 1, 48, 88, "13.0"},
      {"millimetres at 2", 96, 2000, true, RulerDirection::kHorizontal, 0, 1.3, 1, 48, 88, "6.5"},
      {"millimetres at 1/2", 96, 500, true, RulerDirection::kHorizontal, 0, 5.3, 1, 48, 88, "26.5"},
      {"left ruler, inches at 1", 96, 1000, false, RulerDirection::kVertical, 0, 0.1, 1, 10, 48, "0.5"},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    FixedDpi device(c.dpi);
    ZoomDisplay zoom(device);
    zoom.setZoom(c.zoom);
    const int32_t offset = c.direction == RulerDirection::kHorizontal ? 38 : 0;
    const RulerScale scale = rulerScale(zoom, c.direction, c.scroll, 438, offset, c.metric);
    EXPECT_NEAR(scale.step, c.step, 1e-9);
    EXPECT_EQ(scale.decimals, c.decimals);
    const std::vector<RulerMark> marks = rulerMarks(scale, zoom, c.direction, offset);
    // Stops the case here if there are too few marks, because front() and back() below need a list
    // that is not empty.
    ASSERT_GE(marks.size(), 5u);
    EXPECT_EQ(marks.front().pixel, c.firstPixel);
    EXPECT_FALSE(marks.front().longMark);
    const auto firstLong = std::find_if(marks.begin(), marks.end(), [](const RulerMark& m) { return m.longMark; });
    // Must be an ASSERT: the next lines dereference the iterator.
    ASSERT_NE(firstLong, marks.end());
    EXPECT_EQ(firstLong->pixel, c.firstLongPixel);
    EXPECT_EQ(firstLong->label, c.firstLabel);
    // Truncation after the zoom must not put two marks on one pixel or out of order.
    for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_GT(marks[i].pixel, marks[i - 1].pixel);
    EXPECT_LE(marks.back().pixel, 438);
  }
}

TEST(RulerScale, InchRulerAtFullSizeLabelsEveryHalfInch) {
  FixedDpi device(96);
  ZoomDisplay zoom(device);
  const RulerScale scale = rulerScale(zoom, RulerDirection::kHorizontal, 0, 438, 38, false);
  std::vector<zString> labels;
  for (const RulerMark& mark : rulerMarks(scale, zoom, RulerDirection::kHorizontal, 38))
    if (mark.longMark) labels.push_back(mark.label);
  // The scale has 438 - 38 = 400 pixels, a little over 4.1 inches, so 4.0 is the last label that
  // fits.
  EXPECT_EQ(labels, (std::vector<zString>{"0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0"}));
}

TEST(RulerScale, NoStepFitsWithoutResolutionOrRoom) {
  // A resolution of 0 stands for a display that is not ready. A step of 0 is the answer for "no
  // scale", and rulerMarks must return an empty list for it instead of stepping forever.
  FixedDpi notReady(0);
  ZoomDisplay blind(notReady);
  for (bool metric : {false, true}) {
    const RulerScale scale = rulerScale(blind, RulerDirection::kHorizontal, 0, 438, 38, metric);
    EXPECT_EQ(scale.step, 0);
    EXPECT_TRUE(rulerMarks(scale, blind, RulerDirection::kHorizontal, 38).empty());
  }
  FixedDpi device(96);
  ZoomDisplay zoom(device);
  // A ruler shorter than the shortest distance between marks has none.
  EXPECT_EQ(rulerScale(zoom, RulerDirection::kVertical, 0, 9, 0, false).step, 0);

  // A ruler drawn on a display that is not ready paints an empty scale.
  QWidget strip;
  strip.resize(438, 38);
  Ruler ruler(&strip, RulerDirection::kHorizontal, 38, [&blind] { return &blind; });
  ruler.setScroll(10);
  EXPECT_EQ(ruler.scale().step, 0);
}

// Settings held in memory, as the program's INI file would hold them.
struct MemorySettings {
  // The functions from settings() capture this object's address, so it must stay in place and
  // outlive the control that uses them. The tests declare it before the control for that reason.
  std::map<std::string, zString> values;
  SnapSettings settings() {
    return {[this](const char* key, const char* defaultValue) {
              const auto it = values.find(key);
              return it == values.end() ? zString(defaultValue) : it->second;
            },
            [this](const char* key, const zString& value) { values[key] = value; }};
  }
};

struct SnapCase {
  const char* name;
  bool metric;
  const char *horizontal, *vertical, *status;
  // Coordinates are in 1/100 inch, while the steps are text in inches or millimetres.
  int32_t x, snappedX, y, snappedY;
};

TEST(SnapGrid, SnapsBothAxesWithTheStepsOfTheSettings) {
  // A quarter inch is 25 units, so 137 holds five whole steps and becomes 125. In millimetres, 100
  // units are 25.4 mm, ten steps of 2.5 mm make 25 mm, and that is 98 units. Those 98 units are
  // only 24.89 mm, so plain truncation would drop a snapped point to the step before; the "stays"
  // row guards against that. Negative, infinite and non-numeric steps leave their axis unsnapped,
  // but a huge finite step is limited to 9999.
  const SnapCase cases[] = {
      {"quarter inch across, none down", false, "0.25", "0.0", "ON", 137, 125, 137, 137},
      {"toward zero", false, "0.25", "0.0", "ON", 149, 125, 40, 40},
      {"on the grid stays", false, "0.25", "0.1", "ON", 150, 150, 137, 130},
      {"step with a fraction", false, "0.15", "0.15", "ON", 100, 90, 47, 45},
      {"snapping off", false, "0.25", "0.25", "OFF", 137, 137, 137, 137},
      {"status in other case", false, "0.25", "0.25", "on", 137, 125, 137, 125},
      // down, a millimetre step is cut to whole millimetres: 2.5 mm snaps to 2 mm
      {"2.5 mm on both axes", true, "2.5", "2.5", "ON", 100, 98, 60, 55},
      {"a snapped millimetre coordinate stays", true, "2.5", "2.5", "ON", 98, 98, 55, 55},
      {"3 mm down stays 3 mm", true, "3", "3", "ON", 100, 94, 100, 94},
      {"under a millimetre down does not snap", true, "0.5", "0.5", "ON", 99, 98, 99, 99},
      {"negative step", false, "-0.25", "0.25", "ON", 137, 137, 137, 125},
      {"not a number", false, "nan", "0.25", "ON", 137, 137, 137, 125},
      {"infinite", false, "inf", "0.25", "ON", 137, 137, 137, 125},
      {"huge step is the largest card", false, "1e300", "0.25", "ON", 10000, 9999, 137, 125},
      {"huge millimetre step", true, "1e300", "2.5", "ON", 10000, 9999, 60, 55},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.name);
    MetricScope metric(c.metric);
    MemorySettings memory;
    // Each unit has its own pair of keys, so the row's steps go under the names that belong to the
    // unit in force.
    memory.values = {{c.metric ? "XMM" : "XINCH", c.horizontal},
                     {c.metric ? "YMM" : "YINCH", c.vertical},
                     {"Status", c.status}};
    // Neither parent windows nor a zoom source are given: snapping needs only the settings and the
    // metric flag.
    RulerSnapControl snap(nullptr, nullptr, 38, {}, memory.settings());
    EXPECT_EQ(snap.snapX(c.x), c.snappedX);
    EXPECT_EQ(snap.snapY(c.y), c.snappedY);
    EXPECT_EQ(memory.values.at("Status"), c.status) << "opening writes nothing";
  }
}

TEST(SnapGrid, StepsFromTheOtherUnitAreNotRead) {
  MetricScope metric(true);
  MemorySettings memory;
  // Only an inch step is stored while millimetres are in force, so the control finds no step to
  // use.
  memory.values = {{"XINCH", "0.25"}, {"Status", "ON"}};
  RulerSnapControl snap(nullptr, nullptr, 38, {}, memory.settings());
  EXPECT_FALSE(snap.hasSnapSteps());
  EXPECT_FALSE(snap.snapOn()) << "\"ON\" without a step leaves snapping off";
  EXPECT_EQ(snap.snapX(137), 137);
}

// The top ruler's row below the labels shows only the grey scale and the
// position line, which is the grey inverted.
int lineColumns(const Ruler& ruler, int32_t& where) {
  // Counts the columns whose red value is 63, the inverse of 192. The caller's position becomes
  // the last such column and is left unchanged when there is none. A count of exactly 1 therefore
  // also shows that no old line remains.
  const int row = 34;
  int count = 0;
  const QImage& image = ruler.display()->image();
  for (int x = 0; x < image.width(); ++x)
    if (qRed(image.pixel(x, row)) == (192 ^ 255)) ++count, where = x;
  return count;
}

TEST(RulerPosition, TheLineFollowsTheMouseAndNoGhostStaysAfterARepaint) {
  MetricScope metric(false);
  FixedDpi device(96);
  ZoomDisplay zoom(device);
  QWidget strip;
  strip.resize(438, 38);
  // Qt delivers a resize event at once only to a visible widget, and the resize at the end of this
  // test depends on that.
  strip.show();
  MemorySettings memory;
  RulerSnapControl snap(&strip, nullptr, 38, [&zoom] { return &zoom; }, memory.settings());
  Ruler& ruler = *snap.horizontalRuler();
  int32_t at = -1;
  EXPECT_EQ(lineColumns(ruler, at), 0);

  EXPECT_EQ(snap.mousePoint({96, 48}), (StreamPoint{100, 50})) << "one inch across, half an inch down";
  EXPECT_EQ(lineColumns(ruler, at), 1);
  EXPECT_EQ(at, 96 + 38);

  // The line keeps its place in the document, so scrolling by 20 pixels moves it left by 20, from
  // 134 to 114.
  snap.scrolled(20, 0);
  EXPECT_EQ(lineColumns(ruler, at), 1) << "drawn again after the scale";
  EXPECT_EQ(at, 96 - 20 + 38);

  // Mouse points are counted from the start of the document, not of the visible part, so the
  // scroll is still subtracted: 50 - 20 + 38 = 68.
  snap.mousePoint({50, 0});
  EXPECT_EQ(lineColumns(ruler, at), 1);
  EXPECT_EQ(at, 50 - 20 + 38);

  // The unit changes while the control is alive, and the next mouse move must bring the ruler's
  // scale along. The MetricScope above restores the flag afterwards.
  setMetricFlag(1);
  EXPECT_EQ(snap.mousePoint({96, 0}).x, 100) << "a millimetre position answered in design units";
  EXPECT_TRUE(ruler.scale().metric);
  EXPECT_EQ(lineColumns(ruler, at), 1);
  EXPECT_EQ(at, 96 - 20 + 38);

  // The line at 114 still lies within the narrower ruler, so it must be found there after the
  // repaint.
  strip.resize(300, 38);
  EXPECT_EQ(ruler.width(), 300);
  EXPECT_EQ(lineColumns(ruler, at), 1) << "a new size repaints with the line in place";
}

}  // namespace
