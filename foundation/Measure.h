// Lengths are kept in inches everywhere; while the metric setting is on they
// are shown and typed in millimetres.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/zString.h"

inline constexpr double kMillimetresPerInch = 25.4;
inline constexpr double kInchesPerMillimetre = 0.03937007874015748;

// The process-wide metric flag: 0 inches, 1 millimetres.
int metricUnits();
void setMetricFlag(int on);

// An inch length as shown on screen, and a shown length back in inches.
double shownLength(double inches);
double inchesFromShown(double shown);

// The edit of a length bound to a float in inches: it shows inches, or
// millimetres while the metric setting is on, each with its own picture
// (e.g. "###.##" and "###"); the decimals shown are the picture's.
class MeasureEdit : public fw::FormattedEdit {
 public:
  MeasureEdit(QWidget* parent, int id, float* bound, const zString& inchPicture, const zString& metricPicture);

  // Fills the edit from the bound value; the bound value is untouched.
  void showValue() override;
  // Stores the shown value into the bound value, in inches.
  void storeValue() override;

  float* bound() const { return bound_; }
  // Whether the edit, in the current unit, can show `inches` whole.
  bool canShow(double inches) const;

 private:
  float* bound_;
  zString inchPicture_, metricPicture_;
};

// The text of a static length label: "%3.*f" of the inch value with the inch
// decimals, or in metric mode of the millimetres with the millimetre decimals.
zString measureLabelText(double inches, int inchDecimals, int metricDecimals);

// A static text control of a dialog that shows a length (measureLabelText).
class MeasureLabel {
 public:
  MeasureLabel(QWidget* dialog, int controlId, double inches, int inchDecimals, int metricDecimals);
};
