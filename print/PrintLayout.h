// The values of a page layout: where the badges go on the page and what
// else a print run needs. Lengths are inches.
#pragma once

#include "design/myFontSpec.h"
#include "foundation/ObjectStream.h"
#include "platform/framework/zString.h"

#include <cstdint>

struct PrintLayout {
  enum Selection : int32_t { kAllSelected = 106, kCurrentBadge = 107 };
  enum MagneticMode : int32_t { kNoEncoding = 150, kEncodeAndPrint = 151, kEncodeOnly = 152 };
  enum BackArrangement : int32_t { kFrontsOnly = 123, kBacksOnly = 124, kAlternatePages = 125 };
  enum Orientation : int32_t { kPortrait = 1, kLandscape = 2 };
  static constexpr int32_t kFirstSidesMode = 320;

  float leftMargin = 0, topMargin = 0;
  float horizontalGap = 0;  // between columns
  float verticalGap = 0;    // between rows
  int32_t selection = kCurrentBadge;
  int32_t rows = 0, columns = 0;
  int32_t cropMarks = 0;
  int32_t firstPosition = 1;  // 1-based cell of the first badge
  int32_t firstPositionOnPageOneOnly = 1;
  int32_t magneticMode = kNoEncoding;
  int32_t backArrangement = kFrontsOnly;
  int32_t mirrorBacks = 0;
  int32_t sidesMode = kFirstSidesMode;
  zString printerName;
  zString headerText, footerText;
  myFontSpec headerFont = defaultFont(), footerFont = defaultFont();
  RgbColor headerColour, footerColour;
  int32_t orientation = kPortrait;
  uint32_t copies = 1;

  static myFontSpec defaultFont() { return myFontSpec("Arial", 0, 120, nullptr, 400); }
};
