/*
 * Builds a font record from sizes in tenths of a point and compares two records field by field.
 */
#include "design/myFontSpec.h"

#include "platform/framework/display/Display.h"

#include <cstring>

DEFINE_STORABLE(myFontSpec)

myFontSpec::myFontSpec(const char* face, int32_t widthTenths, int32_t heightTenths, const zDisplay* display,
                       int32_t fontWeight, bool isItalic, bool isUnderline, bool isStrikeOut,
                       int32_t fontEscapement) {
  std::strncpy(faceName, face, sizeof faceName - 1);
  if (display) {
    // Negative as in a Windows logical font, where it means the height of the characters rather
    // than of the line cell. A width of 0 leaves the width to the font's own proportions.
    height = -display->pointsToPixelsY(heightTenths);
    width = widthTenths > 0 ? display->pointsToPixelsX(widthTenths) : 0;
  }
  // Still in tenths: 120 for 12 points.
  pointSize = static_cast<int16_t>(heightTenths);
  weight = fontWeight;
  italic = isItalic;
  underline = isUnderline;
  strikeOut = isStrikeOut;
  escapement = orientation = fontEscapement;
}

// Fonts of equal pixel height but different pointSize are unequal.
bool myFontSpec::operator==(const myFontSpec& o) const {
  return height == o.height && width == o.width && escapement == o.escapement &&
         orientation == o.orientation && weight == o.weight && italic == o.italic &&
         underline == o.underline && strikeOut == o.strikeOut && charSet == o.charSet &&
         outPrecision == o.outPrecision && clipPrecision == o.clipPrecision && quality == o.quality &&
         pitchAndFamily == o.pitchAndFamily && std::strncmp(faceName, o.faceName, sizeof faceName) == 0 &&
         pointSize == o.pointSize;
}
