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

class MergeTexts;
class zDisplay;

// Why the current record's stripe could not be encoded: the print run stops
// and tells the user.
struct MagneticRefusal {
  int track = 0;          // 0-2
  zString data;           // the offending data; empty for an empty merge result
  int errorPosition = 0;  // the first character of `data` that does not fit
  // What the user is told.
  zString text() const;
};

class MagneticOutput {
 public:
  static constexpr int kPassthroughEscape = 19;

  // The settings, and the merge texts of the record to encode.
  MagneticOutput(const MagneticData& settings, const MergeTexts& merge);

  // Track 0-2: the track string, an empty text when the track has nothing
  // to encode, or none on an error; `data` then holds the offending data
  // (empty for an empty merge result) and `errorPosition` the first
  // character that does not fit.
  std::optional<zString> buildTrack(int track, zString& data, int& errorPosition) const;
  // Encodes the current record on `display`; answers why it could not,
  // and then the print run must stop.
  std::optional<MagneticRefusal> encode(zDisplay& display, bool encodeOnly) const;
  // The text behind a 2-byte little-endian length as one passthrough; an
  // empty text sends nothing.
  static void sendPassthrough(zDisplay& display, const zString& text);

 private:
  void printText(zDisplay& display, int32_t x, int32_t y, const zString& text) const;

  const MagneticData& settings_;
  const MergeTexts& merge_;
};
