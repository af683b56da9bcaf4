/*
 * Checks the zoom factor, in thousandths, and the conversions built on it between device pixels
 * and units of 1/100 or 1/1000 inch. The factor belongs to the device and not to a single
 * ZoomDisplay: displays of one device read and change the same one.
 */
#include "foundation/ZoomDisplay.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class FixedDevice : public ZoomDevice {
 public:
  FixedDevice(int32_t x, int32_t y) : x_(x), y_(y) {}
  int32_t pixelsPerInchX() const override { return x_; }
  int32_t pixelsPerInchY() const override { return y_; }

 private:
  int32_t x_, y_;
};

TEST(Zoom, DisplaysOfOneWindowShareTheFactorUntilTheLastGoes) {
  FixedDevice window(96, 96);
  std::optional<ZoomDisplay> first(window);
  std::optional<ZoomDisplay> second(window);
  first->setZoom(1500);
  EXPECT_EQ(second->scale(100), 150);
  {
    ZoomDisplay copy(*second);  // a copy counts as one more user
    EXPECT_EQ(copy.zoom(), 1500);
  }
  // The entry outlives the display that set it. Once second goes too, no user is left and the next
  // display starts at 1000 again.
  first.reset();
  EXPECT_EQ(second->zoom(), 1500);
  second.reset();
  ZoomDisplay fresh(window);
  EXPECT_EQ(fresh.zoom(), 1000);

  FixedDevice other(72, 72);
  EXPECT_EQ(ZoomDisplay::zoomOf(other), 1000);
  ZoomDisplay::setZoomOf(other, 3000);  // no entry: no effect
  EXPECT_EQ(ZoomDisplay::zoomOf(other), 1000);
  ZoomDisplay onOther(other);
  EXPECT_EQ(onOther.zoom(), 1000);
}

TEST(Zoom, ScaleAndUnscaleTruncateTowardZero) {
  FixedDevice window(96, 96);
  ZoomDisplay z(window);
  z.setZoom(500);
  // With factor 500, unscale(-50) is -50 * 1000 / 500 = -100. scale(-3) is -1.5 and gives -1;
  // rounding down would give -2.
  EXPECT_EQ(z.unscale(-50), -100);
  EXPECT_EQ(z.scale(-3), -1);
  EXPECT_EQ(z.scale(3), 1);
  z.setZoom(0);  // refused: unscale would divide by zero
  EXPECT_EQ(z.zoom(), 500);
  z.setZoom(-1000);
  EXPECT_EQ(z.zoom(), 500);
  EXPECT_EQ(z.scalePoint({10, -10}), (ZoomPoint{5, -5}));
}

TEST(Zoom, DeviceToDesignUnits) {
  FixedDevice window(96, 96);
  ZoomDisplay z(window);
  // 48 pixels at 96 per inch are half an inch, so 50 hundredths. At factor 2000 the same pixels
  // cover half of that, 25.
  EXPECT_EQ(z.toDesignUnits({-48, 96}), (ZoomPoint{-50, 100}));
  z.setZoom(2000);
  EXPECT_EQ(z.toDesignUnits({-48, 96}), (ZoomPoint{-25, 50}));
  EXPECT_EQ(z.lastFractions(), (ZoomPoint{-25, 50}));
  EXPECT_EQ(z.toFineUnits({-48, 96}), (ZoomPoint{-250, 500}));

  // A resolution of zero or less gives 0 for that axis instead of a division by it.
  FixedDevice broken(0, -5);
  ZoomDisplay b(broken);
  EXPECT_EQ(b.toDesignUnits({10, 10}), (ZoomPoint{0, 0}));
}

TEST(Zoom, DesignUnitsToDeviceRoundToTheNearestPixel) {
  FixedDevice window(96, 300);
  ZoomDisplay z(window);
  // 1/100 inch at 96 dpi: 0.96 pixel each; halves go away from zero.
  struct Case {
    int32_t hundredths;
    int32_t pixelsX;
  };
  const Case cases[] = {{100, 96}, {1, 1}, {-1, -1}, {50, 48}, {52, 50}, {-52, -50}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(z.toDeviceX(c.hundredths), c.pixelsX) << c.hundredths;
  EXPECT_EQ(z.toDeviceY(1), 3);
  EXPECT_EQ(ZoomDisplay::unitsToPixels(1, 150, 100), 2);    // 1.5 -> 2
  EXPECT_EQ(ZoomDisplay::unitsToPixels(-1, 150, 100), -2);  // -1.5 -> -2
  EXPECT_EQ(z.toDeviceXFine(1000), 96);
  EXPECT_EQ(z.toDeviceYFine(10), 3);

  // The point form scales before converting, the single values after.
  z.setZoom(1500);
  EXPECT_EQ(z.toDeviceX(1), 1);                         // 1 px, then x1.5 = 1.5 -> 1
  EXPECT_EQ(z.toDevicePoint({1, 1}).x, 1);              // 1.5 -> 1 hundredth -> 1 px
  EXPECT_EQ(z.toDevicePoint({3, 0}).x, 4);              // 4.5 -> 4 hundredths -> 3.84 -> 4
  // 1000 thousandths times 1.5 are 1.5 inches: 144 pixels at 96 per inch and 450 at 300.
  EXPECT_EQ(z.toDevicePointFine({1000, 1000}), (ZoomPoint{144, 450}));
  const ZoomRect r = z.toDeviceRect({{0, 0}, {100, 100}});
  EXPECT_EQ(r, (ZoomRect{{0, 0}, {144, 450}}));
  EXPECT_EQ(z.lastRect(), r);
}

}  // namespace
