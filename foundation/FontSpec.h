// The framework's font record: the LOGFONT fields, the face
// name and a point size, 62 bytes in a stream.
#pragma once

#include "foundation/ObjectStream.h"
#include "platform/framework/display/LogFont.h"

class zFontSpec : public zStorable, public LogFont {
  DECLARE_STORABLE(zFontSpec)

 public:
  int16_t pointSize = 0;  // tenths of a point; 0: the height gives the size

  void persist(ObjectStream& stream) override;

  // The LOGFONT height of a font made for a display with `pixelsPerInchY`:
  // the point size wins over the height when it is set.
  int32_t heightForDisplay(int32_t pixelsPerInchY) const;
  int32_t widthForDisplay() const { return pointSize != 0 ? 0 : width; }

  static constexpr int kStoredBytes = 62;
};
