// The font of a text rectangle: the framework font record under the class
// name that design files use.
#pragma once

#include "foundation/FontSpec.h"

class zDisplay;

class myFontSpec : public zFontSpec {
  DECLARE_STORABLE(myFontSpec)

 public:
  myFontSpec() = default;
  // Width and height in tenths of a point, converted to pixels through
  // `display` (when given); the point size keeps the height.
  myFontSpec(const char* faceName, int32_t widthTenths, int32_t heightTenths, const zDisplay* display,
             int32_t weight = 400, bool italic = false, bool underline = false, bool strikeOut = false,
             int32_t escapement = 0);

  bool operator==(const myFontSpec& other) const;
};
