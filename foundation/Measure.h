// Lengths are kept in inches everywhere; while the metric setting is on they
// are shown and typed in millimetres.
#pragma once

#include "platform/framework/zString.h"

inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kInchesPerMillimetre = 0.03937007874015748;

// The process-wide metric flag: 0 inches, 1 millimetres.
int metricUnits();
void setMetricFlag(int on);

// An inch length as shown on screen, and a shown length back in inches.
double shownLength(double inches);
double inchesFromShown(double shown);

// The edit of a length bound to a float in inches.
class MeasureEdit {
 public:
  // `inchDecimals` and `metricDecimals` are the decimals of the edit's masks.
  MeasureEdit(float* bound, int inchDecimals, int metricDecimals);

  // The text for the edit, from the bound value; the bound value is untouched.
  zString showValue() const;
  // Stores the typed text into the bound value, in inches.
  void readValue(const zString& shown);

  float* bound() const { return bound_; }

 private:
  float* bound_;
  int inchDecimals_;
  int metricDecimals_;
};

// The text of a static length label: "%3.*f" of the inch value with the inch
// decimals, or in metric mode of the millimetres with the millimetre decimals.
zString measureLabelText(double inches, int inchDecimals, int metricDecimals);
