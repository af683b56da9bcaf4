/*
 * Stores a font record in a stream and works out its size for a display. Writing and reading share
 * persist and must keep one field order: five ints, eight flag bytes, 32 bytes of face name and a
 * short, which make 20 + 8 + 32 + 2 = 62 bytes.
 */
#include "foundation/FontSpec.h"

#include <cstring>

DEFINE_STORABLE(zFontSpec)

void zFontSpec::persist(ObjectStream& stream) {
  zStorable::persist(stream);
  if (stream.isWriting()) {
    stream.writeInt(height);
    stream.writeInt(width);
    stream.writeInt(escapement);
    stream.writeInt(orientation);
    stream.writeInt(weight);
    const uint8_t flags[8] = {italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily};
    stream.writeBytes(flags, sizeof flags);
    // Only the name and its zero carry meaning; the rest is written as zeros.
    char face[32] = {};
    std::memcpy(face, faceName, strnlen(faceName, sizeof face - 1));
    stream.writeBytes(face, sizeof face);
    stream.writeShort(pointSize);
    return;
  }
  LogFont read;
  stream.readInt(read.height);
  stream.readInt(read.width);
  stream.readInt(read.escapement);
  stream.readInt(read.orientation);
  stream.readInt(read.weight);
  uint8_t flags[8] = {};
  stream.readBytes(flags, sizeof flags);
  stream.readBytes(read.faceName, sizeof read.faceName);
  read.faceName[sizeof read.faceName - 1] = '\0';
  int16_t size = pointSize;
  stream.readShort(size);
  // Everything is read into locals first, so a failed read leaves the font fields and point size
  // as they were.
  if (!stream.good()) return;
  read.italic = flags[0];
  read.underline = flags[1];
  read.strikeOut = flags[2];
  read.charSet = flags[3];
  read.outPrecision = flags[4];
  read.clipPrecision = flags[5];
  read.quality = flags[6];
  read.pitchAndFamily = flags[7];
  static_cast<LogFont&>(*this) = read;
  pointSize = size;
}

int32_t zFontSpec::heightForDisplay(int32_t pixelsPerInchY) const {
  if (pointSize == 0) return height;
  // Rounds tenths to whole pixels: 120 (12 pt) at 96 per inch gives 160, then 165 / 10 = 16,
  // returned as -16.
  return -((pointSize * pixelsPerInchY / 72 + 5) / 10);
}
