/*
 * Draws the two rulers beside a design canvas and snaps coordinates to a grid. RulerSnapControl
 * reads the stored steps, owns one Ruler per strip and passes scrolling and mouse positions on to
 * them. A Ruler derives a RulerScale from the zoom and scroll, turns it into marks and paints
 * these into a display of its own, which paintEvent copies to the screen. The mouse position is an
 * XOR line on top of that picture, so a line must be erased where it was drawn before its position
 * changes. Steps are held in inches whatever the unit setting, and snapping works on 1/100 inch;
 * millimetres come in only for calculating, showing and storing.
 */
#include "windows/editor/Rulers.h"

#include "foundation/Measure.h"
#include "foundation/ZoomDisplay.h"
#include "platform/framework/Application.h"
#include "platform/framework/display/Display.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr DisplayColor kRulerGrey{192, 192, 192, 0};
constexpr DisplayColor kBlack{0, 0, 0, 0};
constexpr int kShortMark = 6;
constexpr int kLongMark = 10;
constexpr int kFontPoints = 100;  // tenths of a point
constexpr int kFontWeight = 300;
// The smallest distance between two marks, in 1/1000 inch.
constexpr int32_t kSmallestMarkStep = 40;
constexpr int32_t kFirstMarkPixels = 10;
constexpr double kSmallestMetricStep = 0.3;

// Saturates instead of overflowing. Snapping relies on this when it negates the smallest int32_t,
// which has no positive counterpart and becomes the largest one.
int32_t clampToInt32(double v) {
  return static_cast<int32_t>(std::clamp<double>(v, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
}

double unitsPerInch(bool metric) { return metric ? kMillimetresPerInch : 1.0; }

int32_t along(RulerDirection direction, ZoomPoint p) { return direction == RulerDirection::kHorizontal ? p.x : p.y; }

// Device pixels along the ruler to 1/1000 inch.
int32_t fineUnits(ZoomDisplay& zoom, RulerDirection direction, int32_t pixels) {
  // The same pixel count goes in for both axes and the ruler's own axis is picked from the result,
  // so differing horizontal and vertical resolutions are respected.
  return along(direction, zoom.toFineUnits({pixels, pixels}));
}

}  // namespace

// ---- snapping --------------------------------------------------------------

float sanitizedSnapStep(double inches) {
  // A step of 0 stands for no snapping in that direction, so unusable input ends up as that and
  // not as an error.
  if (!std::isfinite(inches) || inches <= 0) return 0;
  return static_cast<float>(std::min(inches, double{kLargestCardInches}));
}

int32_t snapToStep(int32_t v, float stepInches, bool metric, bool wholeMillimetres) {
  // The negated comparison also catches NaN, which would pass a test for stepInches <= 0.
  if (!(stepInches > 0) || !std::isfinite(stepInches)) return v;
  // Toward zero on both sides of it.
  if (v < 0)
    return clampToInt32(-static_cast<double>(
        snapToStep(clampToInt32(-static_cast<double>(v)), stepInches, metric, wholeMillimetres)));
  const double unit = unitsPerInch(metric);
  const double d = v * 0.01 * unit;
  double s = double{stepInches} * unit;
  // The float step of a whole millimetre count may fall just short of it.
  if (metric && wholeMillimetres) s = std::floor(s + 1e-4);
  // Rounding down to whole millimetres turns a step below 1 mm into 0; v then stays as it is, and
  // the division below is never by zero.
  if (s == 0) return v;
  // A multiple of the step back in design units, rounded to the nearest one.
  const auto units = [&](double multiple) { return std::trunc((s * multiple / unit + 0.005) * 100); };
  // With a 5 mm step the second grid point is 10 mm, held as 39. Snapping 39 again gives 9.906 /
  // 5, so n = 1 and the result would fall to 20; since units(2) is 39, n is raised to 2 and 39
  // stays.
  double n = std::trunc(d / s);
  // A grid point that design units hold as v itself counts as reached: the
  // quotient may fall just short of it, and a snapped coordinate must stay
  // where it is when snapped again.
  if (units(n + 1) <= v) n += 1;
  return clampToInt32(units(n));
}

// ---- scale -----------------------------------------------------------------

RulerScale rulerScale(ZoomDisplay& zoom, RulerDirection direction, int32_t scrollPixels, int32_t lengthPixels,
                      int32_t offset, bool metric) {
  RulerScale scale;
  scale.metric = metric;
  const double unit = unitsPerInch(metric);
  scale.start = fineUnits(zoom, direction, scrollPixels) * 0.001 * unit;
  // The first `offset` pixels of the ruler lie before the scale's start, so they do not count
  // towards the visible length.
  scale.end = scale.start + fineUnits(zoom, direction, lengthPixels - offset) * 0.001 * unit;

  // The shortest length of at least a few pixels that is long enough to
  // tell two marks apart; none on a ruler too short or a display not ready.
  int32_t thousandths = 0;
  // The search starts at 10 pixels, so marks do not crowd on screen, and goes on while that length
  // is under 0.04 inch, as happens at high zoom.
  for (int32_t n = kFirstMarkPixels; n <= lengthPixels; ++n) {
    const int32_t fine = fineUnits(zoom, direction, n);
    if (fine >= kSmallestMarkStep) {
      thousandths = fine;
      break;
    }
  }
  if (thousandths == 0) return scale;
  double step = thousandths * 0.001;
  if (metric) step = std::max(step * kMillimetresPerInch, kSmallestMetricStep);
  // The step is counted in thousandths of the shown unit and rounded to as many decimals as the
  // labels print, so a label matches its mark. For inches, 104 becomes 100, a step of 0.1 with one
  // decimal; 42 becomes 40, a step of 0.04 with two.
  auto c = static_cast<int64_t>((step + 0.0005) * 1000);
  if (c % 1000 == 0) {
    scale.decimals = 0;
  } else if (c % 1000 >= 100) {
    scale.decimals = 1;
    c = (c + 50) / 100 * 100;
  } else {
    scale.decimals = 2;
    c = (c + 5) / 10 * 10;
  }
  scale.step = c * 0.001;
  // Marks are numbered as multiples of the step from the design's zero, so they stay with their
  // values while scrolling. An unscrolled ruler begins with number 1 and has no mark at zero.
  scale.firstMark = static_cast<int64_t>(scale.start / scale.step) + 1;
  return scale;
}

std::vector<RulerMark> rulerMarks(const RulerScale& scale, const ZoomDisplay& zoom, RulerDirection direction,
                                  int32_t offset) {
  std::vector<RulerMark> marks;
  // With a step of 0 the loop below might never reach the end of the scale.
  if (!(scale.step > 0)) return marks;
  const bool horizontal = direction == RulerDirection::kHorizontal;
  // The horizontal ruler rounds a little further up than the vertical one.
  const double nudge = horizontal ? 0.0055 : 0.001;
  for (int64_t i = scale.firstMark; static_cast<double>(i) * scale.step < scale.end; ++i) {
    // Multiplying the mark number, not adding up steps, keeps rounding errors from growing along
    // the ruler.
    const double value = static_cast<double>(i) * scale.step;
    const double inches = (value - scale.start) / unitsPerInch(scale.metric);
    const int32_t fine = clampToInt32((inches + nudge) * 1000);
    RulerMark mark;
    mark.pixel = (horizontal ? zoom.toDeviceXFine(fine) : zoom.toDeviceYFine(fine)) + offset;
    // Every fifth mark is long and labelled: a step of 0.1 gives labels at 0.5, 1.0 and so on,
    // also when the first visible mark is not a fifth one.
    mark.longMark = i % 5 == 0;
    if (mark.longMark) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", scale.decimals, value);
      mark.label = text;
    }
    marks.push_back(std::move(mark));
  }
  return marks;
}

// ---- ruler -----------------------------------------------------------------

Ruler::Ruler(QWidget* strip, RulerDirection direction, int32_t offset, std::function<ZoomDisplay*()> zoom)
    : QWidget(strip), direction_(direction), offset_(offset), zoom_(std::move(zoom)) {
  // Qt need not clear the background first, because paintEvent covers the widget with the finished
  // picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The ruler fills its strip without a layout, so it has to watch the strip for size changes.
  if (strip) strip->installEventFilter(this);
  repaintScale();
}

Ruler::~Ruler() = default;

int32_t Ruler::length() const { return direction_ == RulerDirection::kHorizontal ? width() : height(); }

bool Ruler::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) repaintScale();
  return QWidget::eventFilter(watched, event);
}

void Ruler::setScroll(int32_t pixels) {
  // The old position line needs no erasing with the old scroll value: the repaint draws the whole
  // picture anew and then sets the line at its new place.
  scroll_ = pixels;
  repaintScale();
}

void Ruler::repaintScale() {
  // A hidden strip hears of its new size only when it is shown.
  if (QWidget* strip = parentWidget(); strip && geometry() != strip->rect()) setGeometry(strip->rect());
  ZoomDisplay* zoom = zoom_ ? zoom_() : nullptr;
  const bool metric = metricUnits() != 0;
  const bool horizontal = direction_ == RulerDirection::kHorizontal;
  scale_ = zoom ? rulerScale(*zoom, direction_, scroll_, length(), offset_, metric) : RulerScale{};
  // Recorded even without a zoom, since trackMouse compares it with the current setting and would
  // otherwise repaint the scale on each mouse move.
  scale_.metric = metric;
  // A strip without any area still gets a display of one pixel.
  const int w = std::max(1, width()), h = std::max(1, height());
  const int dpi = zoom ? zoom->window().pixelsPerInchY() : 0;
  if (!display_ || display_->extent() != DisplaySize{w, h} || (dpi > 0 && display_->pixelsPerInchY() != dpi))
    display_ = std::make_unique<WindowDisplay>(w, h, std::max(dpi, 0), this);

  DisplayLock lock(*display_);
  DisplayStateScope state(*display_);
  if (horizontal) display_->fillRect({0, 0, std::min(offset_, w), h}, kRulerGrey);
  display_->setPen(PenStyle::Solid, kBlack);
  display_->setBrush(BrushStyle::Solid, kRulerGrey);
  display_->rectangle({horizontal ? std::min(offset_, w) : 0, 0, w, h});
  if (zoom) {
    LogFont lf;
    // By the Windows convention a negative height asks for the character height, without the
    // internal leading.
    lf.height = -display_->pointsToPixelsY(kFontPoints);
    lf.weight = kFontWeight;
    std::strncpy(lf.faceName, "Arial", sizeof lf.faceName - 1);
    const auto font = display_->createFont(lf);
    display_->selectFont(font.get());
    display_->setTextColor(kBlack);
    display_->setTransparentBackground(true);
    const int32_t textHeight = display_->textMetrics().height;
    for (const RulerMark& mark : rulerMarks(scale_, *zoom, direction_, offset_)) {
      const int32_t reach = mark.longMark ? kLongMark : kShortMark;
      if (horizontal) {
        display_->moveTo({mark.pixel, 0});
        display_->lineTo({mark.pixel, reach});
        // A label that would start in the corner before the offset is left out, though its mark is
        // drawn.
        if (!mark.label.empty() && mark.pixel >= offset_) display_->textOut(mark.pixel, kLabelDistance, mark.label);
      } else {
        display_->moveTo({0, mark.pixel});
        display_->lineTo({reach, mark.pixel});
        if (!mark.label.empty()) display_->textOut(kLabelDistance, mark.pixel - textHeight / 2, mark.label);
      }
    }
    // The font is destroyed at the end of this block, so the display must let go of it first.
    display_->selectFont(nullptr);
  }
  // The scale was drawn anew: the position line goes back where it was.
  if (positionDrawn_) drawPositionLine();
}

// Inverts the pixels under the line, so a second call with the same position and scroll removes
// it. Position 150 with scroll 40 and offset 38 lies at pixel 148.
void Ruler::drawPositionLine() {
  if (!display_) return;
  const DisplaySize extent = display_->extent();
  const int32_t p = positionPixels_ - scroll_ + offset_;
  if (direction_ == RulerDirection::kHorizontal)
    display_->xorLine({p, 1}, {p, extent.cy - 2});
  else
    display_->xorLine({1, p}, {extent.cx - 2, p});
}

void Ruler::trackMouse(int32_t pixels) {
  // A changed metric setting changes the scale's units.
  if ((metricUnits() != 0) != scale_.metric) repaintScale();
  // Erases the line at the old position, which is why positionPixels_ changes only afterwards.
  if (positionDrawn_) drawPositionLine();
  positionPixels_ = pixels;
  positionDrawn_ = true;
  drawPositionLine();
}

// The last tracked position in the shown unit, inches or millimetres; 0 while there is no zoom.
double Ruler::position() {
  ZoomDisplay* zoom = zoom_ ? zoom_() : nullptr;
  if (!zoom) return 0;
  return fineUnits(*zoom, direction_, positionPixels_) * 0.001 * unitsPerInch(metricUnits() != 0);
}

void Ruler::paintEvent(QPaintEvent*) {
  if (!display_) return;
  QPainter painter(this);
  painter.drawImage(0, 0, display_->image());
}

// ---- Set Snap Values -------------------------------------------------------

SetSnapDialog::SetSnapDialog(QWidget* parent, float* horizontal, float* vertical)
    : fw::Dialog(parent, ids::dlg::kSetSnapValues) {
  using namespace ids::ctl::SetSnapValues;
  // The edits receive the caller's own floats by pointer, so these must outlive the dialog.
  replaceEdit(kHorizontal, std::make_unique<MeasureEdit>(this, kHorizontal, horizontal, "###.##", "###"));
  replaceEdit(kVertical, std::make_unique<MeasureEdit>(this, kVertical, vertical, "###.##", "###"));
  if (QWidget* first = control(kHorizontal)) first->setFocus();
}

void SetSnapDialog::onButton(int id) {
  if (id == ids::ctl::SetSnapValues::kHelp) {
    fw::showHelp(ids::help::kSnapGrid);
    return;
  }
  fw::Dialog::onButton(id);
}

// ---- snap control ----------------------------------------------------------

RulerSnapControl::RulerSnapControl(QWidget* topStrip, QWidget* leftStrip, int thickness,
                                   std::function<ZoomDisplay*()> zoom, SnapSettings settings)
    : settings_(std::move(settings)) {
  // The left ruler takes a copy of `zoom` and must be made first, as the top ruler then moves it
  // away.
  left_ = new Ruler(leftStrip, RulerDirection::kVertical, 0, zoom);
  top_ = new Ruler(topStrip, RulerDirection::kHorizontal, thickness, std::move(zoom));
  const auto read = [this](const char* key, const char* defaultValue) {
    return settings_.read ? settings_.read(key, defaultValue) : zString(defaultValue);
  };
  const bool metric = metricUnits() != 0;
  const auto step = [&](const char* inchKey, const char* metricKey) {
    // Text that is no number reads as 0, which leaves that direction without snapping.
    const double value = std::atof(read(metric ? metricKey : inchKey, "0.0").c_str());
    return sanitizedSnapStep(metric ? value / kMillimetresPerInch : value);
  };
  horizontal_ = step("XINCH", "XMM");
  vertical_ = step("YINCH", "YMM");
  if (topStrip) top_->show();
  if (leftStrip) left_->show();
  // The setting already says "ON": nothing to write back.
  on_ = hasSnapSteps() && win::equalsIgnoringCase(read("Status", "OFF"), "ON");
}

RulerSnapControl::~RulerSnapControl() {
  // A ruler goes with its strip when the window's widgets go first.
  delete top_.data();
  delete left_.data();
}

// Converts a canvas position to 1/100 inch, not yet snapped, and moves the position lines of both
// rulers as it does so. 1.237 inches becomes 124; a direction without a ruler gives 0.
StreamPoint RulerSnapControl::mousePoint(DisplayPoint p) {
  const double unit = unitsPerInch(metricUnits() != 0);
  const auto design = [unit](Ruler* ruler, int32_t pixels) {
    if (!ruler) return 0;
    ruler->trackMouse(pixels);
    return clampToInt32((ruler->position() / unit + 0.005) * 100);
  };
  const int32_t x = design(top_, p.x);
  const int32_t y = design(left_, p.y);
  return {x, y};
}

void RulerSnapControl::scrolled(int32_t x, int32_t y) {
  if (top_) top_->setScroll(x);
  if (left_) left_->setScroll(y);
}

int32_t RulerSnapControl::snapX(int32_t x) const { return on_ ? snapToStep(x, horizontal_, metricUnits() != 0) : x; }

int32_t RulerSnapControl::snapY(int32_t y) const {
  return on_ ? snapToStep(y, vertical_, metricUnits() != 0, true) : y;
}

bool RulerSnapControl::hasSnapSteps() const { return horizontal_ != 0 || vertical_ != 0; }

void RulerSnapControl::toggleSnap() {
  on_ = !on_;
  if (settings_.write) settings_.write("Status", on_ ? "ON" : "OFF");
}

void RulerSnapControl::setSnap() {
  // The dialog works on copies, so Cancel leaves the steps in use untouched.
  float horizontal = horizontal_, vertical = vertical_;
  SetSnapDialog dialog(top_ ? top_->window() : nullptr, &horizontal, &vertical);
  if (dialog.run() != 1) return;
  horizontal_ = sanitizedSnapStep(horizontal);
  vertical_ = sanitizedSnapStep(vertical);
  writeSteps();
  // Snapping follows the entered steps: any step other than 0 switches it on, two zeros switch it
  // off. Going through toggleSnap also stores the new status.
  if (on_ != hasSnapSteps()) toggleSnap();
}

void RulerSnapControl::writeSteps() const {
  if (!settings_.write) return;
  const bool metric = metricUnits() != 0;
  // Only the keys of the current unit are written, the same ones the constructor reads under that
  // setting. A step of 0.25 inch is stored under the metric key as 6.350000.
  const auto write = [&](const char* inchKey, const char* metricKey, float step) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", step * unitsPerInch(metric));
    settings_.write(metric ? metricKey : inchKey, text);
  };
  write("XINCH", "XMM", horizontal_);
  write("YINCH", "YMM", vertical_);
}

std::function<std::unique_ptr<SnapControl>(QWidget*, QWidget*, int, std::function<ZoomDisplay*()>)>
snapControlMaker(SnapSettings settings) {
  // The maker keeps its own copy of the settings and hands a copy to each control, so it can be
  // called for any number of windows.
  return [settings = std::move(settings)](QWidget* topStrip, QWidget* leftStrip, int thickness,
                                          std::function<ZoomDisplay*()> zoom) -> std::unique_ptr<SnapControl> {
    return std::make_unique<RulerSnapControl>(topStrip, leftStrip, thickness, std::move(zoom), settings);
  };
}
