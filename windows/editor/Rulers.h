// The rulers along the top and the left edge of a design canvas and the snap
// grid they hold. The rulers are scaled like the canvas, label their marks in
// inches or millimetres (the metric setting) and follow the mouse with a
// position line; the grid snaps edges to multiples of a step per axis.
#pragma once

#include "windows/editor/CanvasServices.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/zString.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class ZoomDisplay;
class WindowDisplay;

// The program's settings of the snap grid (the INI file's section "Snap").
struct SnapSettings {
  std::function<zString(const char* key, const char* defaultValue)> read;
  std::function<void(const char* key, const zString& value)> write;
};

// A snap step as the settings give it (atof of the text, inches): a step
// that is not a number or below 0 means no snapping, and one beyond the
// largest card is the largest card.
float sanitizedSnapStep(double inches);
inline constexpr float kLargestCardInches = 99.99f;

// Snaps design coordinate `v` (1/100 inch) to the multiple of `stepInches`
// at or toward zero from it, measured in millimetres while `metric`; a step
// of 0 leaves v as it is. `wholeMillimetres` (the vertical axis) cuts a
// millimetre step to whole millimetres first.
int32_t snapToStep(int32_t v, float stepInches, bool metric, bool wholeMillimetres = false);

enum class RulerDirection { kHorizontal, kVertical };

// Where a ruler's scale stands: values in ruler units (inches or
// millimetres) at the first scale pixel and at the far end, and the marks.
struct RulerScale {
  double start = 0, end = 0;
  double step = 0;  // 0: no step fits, no marks
  int decimals = 0;
  int64_t firstMark = 0;
  bool metric = false;
};

struct RulerMark {
  int32_t pixel = 0;  // along the ruler, offset included
  bool longMark = false;
  zString label;  // every fifth mark
};

// The scale of a ruler `lengthPixels` long whose scale starts `offset`
// pixels in, with the canvas scrolled by `scrollPixels`. The search for the
// step is bounded by the ruler's length.
RulerScale rulerScale(ZoomDisplay& zoom, RulerDirection direction, int32_t scrollPixels, int32_t lengthPixels,
                      int32_t offset, bool metric);
std::vector<RulerMark> rulerMarks(const RulerScale& scale, const ZoomDisplay& zoom, RulerDirection direction,
                                  int32_t offset);

// One ruler: a pane filling its strip that paints its scale into an
// off-screen display and keeps the position line on top of it.
class Ruler : public QWidget {
 public:
  static constexpr int kLabelDistance = 12;

  Ruler(QWidget* strip, RulerDirection direction, int32_t offset, std::function<ZoomDisplay*()> zoom);
  ~Ruler() override;

  // The canvas's scroll position (device pixels) becomes the start.
  void setScroll(int32_t pixels);
  // The mouse's device coordinate along the ruler, scroll included.
  void trackMouse(int32_t pixels);
  // The mouse position in ruler units.
  double position();

  const RulerScale& scale() const { return scale_; }
  bool positionDrawn() const { return positionDrawn_; }
  const WindowDisplay* display() const { return display_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void repaintScale();
  void drawPositionLine();
  int32_t length() const;

  RulerDirection direction_;
  int32_t offset_;
  std::function<ZoomDisplay*()> zoom_;
  std::unique_ptr<WindowDisplay> display_;
  RulerScale scale_;
  int32_t scroll_ = 0;
  int32_t positionPixels_ = 0;
  bool positionDrawn_ = false;
};

// Set Snap Values: the two steps in inches, shown in
// millimetres while the metric setting is on.
class SetSnapDialog : public fw::Dialog {
 public:
  SetSnapDialog(QWidget* parent, float* horizontal, float* vertical);
  void onButton(int id) override;
};

// The snap control on the two rulers.
class RulerSnapControl : public SnapControl {
 public:
  RulerSnapControl(QWidget* topStrip, QWidget* leftStrip, int thickness, std::function<ZoomDisplay*()> zoom,
                   SnapSettings settings);
  ~RulerSnapControl() override;

  StreamPoint mousePoint(DisplayPoint scrolledDevicePoint) override;
  void scrolled(int32_t x, int32_t y) override;
  int32_t snapX(int32_t x) const override;
  int32_t snapY(int32_t y) const override;
  void toggleSnap() override;
  void setSnap() override;
  bool hasSnapSteps() const override;
  bool snapOn() const override { return on_; }

  float horizontalStep() const { return horizontal_; }
  float verticalStep() const { return vertical_; }
  Ruler* horizontalRuler() const { return top_; }
  Ruler* verticalRuler() const { return left_; }

 private:
  void writeSteps() const;

  SnapSettings settings_;
  QPointer<Ruler> top_, left_;
  float horizontal_ = 0, vertical_ = 0;
  bool on_ = false;
};

// The canvas services' maker of the snap control over these settings.
std::function<std::unique_ptr<SnapControl>(QWidget*, QWidget*, int, std::function<ZoomDisplay*()>)>
snapControlMaker(SnapSettings settings);
