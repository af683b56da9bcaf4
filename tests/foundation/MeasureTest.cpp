/*
 * Checks edits and labels that show lengths in inches or millimetres while the program keeps
 * inches. A process-wide flag selects the unit, and each control has separate formatting for the
 * two. Showing converts from the bound float and storing converts back, so the tests switch the
 * flag between these steps.
 */
#include "foundation/Measure.h"
#include "tests/support/QtApp.h"

#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

struct MetricMode {
  explicit MetricMode(int on) { setMetricFlag(on); }
  // Resets the flag to 0 and not to its earlier value, so an inner object would also end the
  // metric mode of an outer one.
  ~MetricMode() { setMetricFlag(0); }
};

TEST(MeasureTest, EditShowsAndStoresInTheCurrentUnit) {
  float width = 2.125f;
  MeasureEdit edit(nullptr, 105, &width, "##.###", "###.###");
  edit.showValue();
  EXPECT_EQ(edit.entry(), "2.125");
  {
    MetricMode metric(1);
    edit.showValue();
    // 2.125 * 25.4 = 53.975.
    EXPECT_EQ(edit.entry(), "53.975");
    EXPECT_EQ(width, 2.125f);  // showing does not touch the inches
    edit.setEntry("50");
    edit.storeValue();
    // 50 / 25.4 = 1.9685, compared with a tolerance because the quotient is rounded.
    EXPECT_NEAR(width, 1.9685, 1e-4);
    edit.setEntry("53.975");
    edit.storeValue();
    EXPECT_FLOAT_EQ(width, 2.125f);
  }
  edit.showValue();
  edit.setEntry("1.5");
  edit.storeValue();
  EXPECT_FLOAT_EQ(width, 1.5f);

  // The snap grid's pictures: whole millimetres, two inch decimals.
  float step = 0.25f;
  MeasureEdit snap(nullptr, 7, &step, "###.##", "###");
  snap.showValue();
  EXPECT_EQ(snap.entry(), "0.25");
  MetricMode metric(1);
  snap.showValue();
  // 0.25 * 25.4 = 6.35, and the picture without decimals leaves 6.
  EXPECT_EQ(snap.entry(), "6");
}

TEST(MeasureTest, MetricLengthsOfTenOrMoreCanBeTyped) {
  MetricMode metric(1);
  float length = 0;
  MeasureEdit edit(nullptr, 116, &length, "###.##", "###.#");
  edit.showValue();
  edit.clear();
  // Keys are sent singly so that each passes the edit's own key handling, which setEntry would not
  // show.
  for (char key : std::string("31.8")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(key)));
    QCoreApplication::sendEvent(&edit, &press);
  }
  EXPECT_EQ(edit.entry(), "31.8");
  edit.storeValue();
  EXPECT_NEAR(length * kMillimetresPerInch, 31.8, 1e-4);
}

TEST(MeasureTest, LabelText) {
  EXPECT_EQ(measureLabelText(0.25, 2, 1), "0.25");
  EXPECT_EQ(measureLabelText(0.5, 0, 1), "  0");  // "%3.*f" pads to three
  fw::Dialog dialog(nullptr, 0);
  QLabel* label = new QLabel(&dialog);
  // The label is found by its object name, the control id as text.
  label->setObjectName("300");
  MeasureLabel(&dialog, 300, 0.25, 2, 1);
  EXPECT_EQ(fw::controlText(&dialog, 300), "0.25");
  MetricMode metric(1);
  MeasureLabel(&dialog, 300, 0.25, 2, 1);
  EXPECT_EQ(fw::controlText(&dialog, 300), "6.3");
  EXPECT_EQ(measureLabelText(0.25, 2, 1), "6.3");  // 6.35 printed with one decimal
  // 25.4 without decimals is 25, padded to three places.
  EXPECT_EQ(measureLabelText(1, 2, 0), " 25");
}

}  // namespace
