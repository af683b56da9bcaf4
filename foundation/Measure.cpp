/*
 * Converts between stored inches and the unit on screen, for edits and labels. One process-wide
 * flag picks the unit each time a value is shown, checked or stored, so it must not change between
 * showValue and storeValue of the same edit, or the typed number is taken in the wrong unit.
 */
#include "foundation/Measure.h"

#include "platform/framework/PictureFormat.h"

#include <cstdio>
#include <cstdlib>

namespace {
int& metricFlag() {
  static int flag = 0;
  return flag;
}

// The value with `decimals` decimals, right-aligned in at least `width` characters.
zString fixedPoint(double value, int decimals, int width = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  return buffer;
}
}  // namespace

int metricUnits() { return metricFlag(); }
void setMetricFlag(int on) { metricFlag() = on ? 1 : 0; }

double shownLength(double inches) { return metricFlag() ? inches * kMillimetresPerInch : inches; }
double inchesFromShown(double shown) { return metricFlag() ? shown * kInchesPerMillimetre : shown; }

namespace {
int pictureDecimals(const zString& picture) {
  const auto dot = picture.find('.');
  if (dot == zString::npos) return 0;
  int decimals = 0;
  // Counts the digit places right after the point: "###.##" gives 2, "###" gives 0.
  for (std::size_t i = dot + 1; i < picture.size() && (picture[i] == '#' || picture[i] == '9'); ++i) ++decimals;
  return decimals;
}
}  // namespace

MeasureEdit::MeasureEdit(QWidget* parent, int id, float* bound, const zString& inchPicture,
                         const zString& metricPicture)
    : fw::FormattedEdit(parent, id), bound_(bound), inchPicture_(inchPicture), metricPicture_(metricPicture) {
  // The base class gets no bound text; the float moves only through showValue and storeValue.
  bind(nullptr);
}

void MeasureEdit::showValue() {
  const zString& picture = metricFlag() ? metricPicture_ : inchPicture_;
  setPicture(picture);
  // Converted on a copy: the bound value stays exactly what it was.
  if (bound_) setEntry(fixedPoint(shownLength(*bound_), pictureDecimals(picture)));
}

bool MeasureEdit::canShow(double inches) const {
  const zString& picture = metricFlag() ? metricPicture_ : inchPicture_;
  const zString text = fixedPoint(shownLength(inches), pictureDecimals(picture));
  // The value fits only if the picture accepts its text and hands it back unchanged.
  const fw::PictureFormat::Result fitted = fw::PictureFormat(picture).fit(text);
  return fitted.state == fw::PictureFormat::State::Acceptable && fitted.text == text;
}

// Stores what is shown, rounding included: 1 inch shown as 25 under "###" comes back as about
// 0.984. An empty entry stores 0.
void MeasureEdit::storeValue() {
  if (!bound_) return;
  zString text = entry();
  // strtod would stop at a blank inside the number, so all blanks go first.
  std::erase(text, ' ');
  *bound_ = static_cast<float>(inchesFromShown(std::strtod(text.c_str(), nullptr)));
}

zString measureLabelText(double inches, int inchDecimals, int metricDecimals) {
  return fixedPoint(shownLength(inches), metricFlag() ? metricDecimals : inchDecimals, 3);
}

MeasureLabel::MeasureLabel(QWidget* dialog, int controlId, double inches, int inchDecimals, int metricDecimals) {
  fw::setControlText(dialog, controlId, measureLabelText(inches, inchDecimals, metricDecimals));
}
