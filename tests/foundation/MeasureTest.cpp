#include "foundation/Measure.h"

#include <gtest/gtest.h>

namespace {

struct MetricMode {
  explicit MetricMode(int on) { setMetricFlag(on); }
  ~MetricMode() { setMetricFlag(0); }
};

TEST(MeasureTest, EditShowsAndStoresInTheCurrentUnit) {
  float width = 2.125f;
  MeasureEdit edit(&width, 3, 3);
  EXPECT_EQ(edit.showValue(), "2.125");
  {
    MetricMode metric(1);
    EXPECT_EQ(edit.showValue(), "53.975");
    EXPECT_EQ(width, 2.125f);  // showing does not touch the inches
    edit.readValue("50");
    EXPECT_NEAR(width, 1.9685, 1e-4);
    edit.readValue("53.975");
    EXPECT_FLOAT_EQ(width, 2.125f);
  }
  edit.readValue("1.5");
  EXPECT_FLOAT_EQ(width, 1.5f);
}

TEST(MeasureTest, LabelText) {
  EXPECT_EQ(measureLabelText(0.25, 2, 1), "0.25");
  EXPECT_EQ(measureLabelText(0.5, 0, 1), "  0");  // "%3.*f" pads to three
  MetricMode metric(1);
  EXPECT_EQ(measureLabelText(0.25, 2, 1), "6.3");  // 6.35 printed with one decimal
  EXPECT_EQ(measureLabelText(1, 2, 0), " 25");
}

}  // namespace
