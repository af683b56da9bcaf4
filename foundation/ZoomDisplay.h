// Design units (1/100 inch, or 1/1000 inch for fine measures) to device
// pixels with a zoom factor per window. The factor lives in a process-wide
// registry keyed by the window, so every ZoomDisplay of one window (a canvas,
// its rulers, the panes drawing on it) shares it.
#pragma once

#include <cstdint>

// What the zoom needs of a window or display: its logical pixels per inch.
class ZoomDevice {
 public:
  virtual ~ZoomDevice() = default;
  virtual int32_t pixelsPerInchX() const = 0;
  virtual int32_t pixelsPerInchY() const = 0;
};

struct ZoomPoint {
  int32_t x = 0, y = 0;
  bool operator==(const ZoomPoint&) const = default;
};

struct ZoomRect {
  ZoomPoint topLeft, bottomRight;
  bool operator==(const ZoomRect&) const = default;
};

class ZoomDisplay {
 public:
  static constexpr int32_t kNoZoom = 1000;  // per mille

  // Registers the window: the first ZoomDisplay of a window starts at 1000.
  explicit ZoomDisplay(const ZoomDevice& window);
  ZoomDisplay(const ZoomDisplay& other);
  ZoomDisplay& operator=(const ZoomDisplay&) = delete;
  // Unregisters; the last one of a window removes its entry.
  ~ZoomDisplay();

  const ZoomDevice& window() const { return window_; }

  // The factor of the window's entry; a factor below 1 is refused (it would
  // divide by zero or mirror the drawing).
  void setZoom(int32_t perMille);
  int32_t zoom() const;
  // The same for any window: 1000 and no effect for a window without entry.
  static int32_t zoomOf(const ZoomDevice& window);
  static void setZoomOf(const ZoomDevice& window, int32_t perMille);

  // v x zoom / 1000 and v x 1000 / zoom, truncated toward zero.
  int32_t scale(int32_t v) const;
  ZoomPoint scalePoint(ZoomPoint p) const;
  int32_t unscale(int32_t v) const;

  // 1/100 inch to device pixels, then scaled.
  int32_t toDeviceX(int32_t x) const;
  int32_t toDeviceY(int32_t y) const;
  // Scaled first, then 1/100 inch to device pixels.
  ZoomPoint toDevicePoint(ZoomPoint p) const;
  // Both corners through toDevicePoint; kept as the last rectangle.
  ZoomRect toDeviceRect(ZoomRect r);
  // The same with 1/1000 inch.
  int32_t toDeviceXFine(int32_t x) const;
  int32_t toDeviceYFine(int32_t y) const;
  ZoomPoint toDevicePointFine(ZoomPoint p) const;

  // Device pixels back to 1/100 inch: unscale(v) x 100 / pixels per inch,
  // truncated toward zero; 0 where the pixels per inch are not above 0.
  // Kept as the last fractions.
  ZoomPoint toDesignUnits(ZoomPoint device);
  // The same giving 1/1000 inch.
  ZoomPoint toFineUnits(ZoomPoint device);

  const ZoomRect& lastRect() const { return lastRect_; }
  const ZoomPoint& lastFractions() const { return lastFractions_; }

  // Inches in `unitsPerInch` parts to pixels at `pixelsPerInch`, rounded to
  // the nearest pixel with halves away from zero (the device measures' own
  // rounding); 0 when the pixels per inch are not above 0.
  static int32_t unitsToPixels(int32_t v, int32_t pixelsPerInch, int32_t unitsPerInch);

 private:
  static void registerWindow(const ZoomDevice& window);
  static void unregisterWindow(const ZoomDevice& window);
  ZoomPoint toUnits(ZoomPoint device, int32_t unitsPerInch);

  const ZoomDevice& window_;
  ZoomRect lastRect_;
  ZoomPoint lastFractions_;
};
