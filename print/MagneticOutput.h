// Magnetic-stripe output of a badge database's MagneticData: each track's
// merge text expanded for the current record, filled, checked against the
// track's character mask and framed by the profile's prefix, track number
// and sentinels; then sent to the card printer either as raw bytes through
// the printer display's passthrough or as text printed on the page.
//
// Only a printer display receives anything. A PDF printer keeps the
// passthrough bytes beside its file ("<file>.passthrough", see
// PrinterDisplay::passthrough); a card printer's driver would get them in
// the job's data stream ahead of the page, which is what the escape means.
#pragma once

#include "database/MagneticData.h"

#include <optional>

class dbData;
class zDisplay;

class MagneticOutput {
 public:
  static constexpr int kPassthroughEscape = 19;

  // The settings and the record source: the database's own by default.
  explicit MagneticOutput(dbData& database);
  MagneticOutput(const MagneticData& settings, dbData& database);

  // Track 0-2: the track string, an empty text when the track has nothing
  // to encode, or none on an error; `data` then holds the offending data
  // (empty for an empty merge result) and `errorPosition` the first
  // character that does not fit.
  std::optional<zString> buildTrack(int track, zString& data, int& errorPosition) const;
  // Encodes the current record on `display`: answers 1 when an error was
  // shown and the print run must stop, 0 otherwise.
  int encode(zDisplay& display, bool encodeOnly) const;
  // The text behind a 2-byte little-endian length as one passthrough; an
  // empty text sends nothing.
  static void sendPassthrough(zDisplay& display, const zString& text);

 private:
  void printText(zDisplay& display, int32_t x, int32_t y, const zString& text) const;

  const MagneticData& settings_;
  dbData& database_;
};
