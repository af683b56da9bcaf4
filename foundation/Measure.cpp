#include "foundation/Measure.h"

#include <cstdio>
#include <cstdlib>

namespace {
int& metricFlag() {
  static int flag = 0;
  return flag;
}

zString format(const char* pattern, int decimals, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, decimals, value);
  return buffer;
}
}  // namespace

int metricUnits() { return metricFlag(); }
void setMetricFlag(int on) { metricFlag() = on ? 1 : 0; }

double shownLength(double inches) { return metricFlag() ? inches * kMillimetresPerInch : inches; }
double inchesFromShown(double shown) { return metricFlag() ? shown * kInchesPerMillimetre : shown; }

MeasureEdit::MeasureEdit(float* bound, int inchDecimals, int metricDecimals)
    : bound_(bound), inchDecimals_(inchDecimals), metricDecimals_(metricDecimals) {}

zString MeasureEdit::showValue() const {
  // Converted on a copy: the bound value stays exactly what it was.
  return format("%.*f", metricFlag() ? metricDecimals_ : inchDecimals_, shownLength(*bound_));
}

void MeasureEdit::readValue(const zString& shown) {
  *bound_ = static_cast<float>(inchesFromShown(std::strtod(shown.c_str(), nullptr)));
}

zString measureLabelText(double inches, int inchDecimals, int metricDecimals) {
  return format("%3.*f", metricFlag() ? metricDecimals : inchDecimals, shownLength(inches));
}
