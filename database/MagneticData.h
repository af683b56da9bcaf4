// Magnetic-stripe settings of a badge database and the built-in card
// printer profiles they are based on.
#pragma once

#include "foundation/ObjectStream.h"

#include <array>

struct MagneticTrack {
  int32_t enabled = 0;
  zString startSentinel;
  zString endSentinel;
  uint32_t maximumLength = 0;
  uint32_t totalLength = 0;  // filled up to this with the fill character; 0: no filling
  zString characterMask;
  zString fillCharacter;  // one character or empty
  zString assignedText;   // merge text of the track

  bool operator==(const MagneticTrack&) const = default;
};

class MagneticData : public zStorable {
  DECLARE_STORABLE(MagneticData)

 public:
  static constexpr int kTracks = 3;
  static constexpr int32_t kProfileCount = 9;
  static constexpr uint32_t kVersion = 5;

  MagneticData() = default;
  MagneticData(const zString& printerName, const std::array<MagneticTrack, kTracks>& tracks,
               const zString& prefix, const zString& startText, const zString& endText,
               const zString& encodeOnlyStartText, const zString& encodeOnlyEndText,
               int32_t passthrough, int32_t option1, int32_t option2, int32_t lineMode,
               const std::array<zString, 3>& extraLines, int32_t profileIndex);

  void applyProfile(const MagneticData& other) { *this = other; }
  void persist(ObjectStream& stream) override;

  bool operator==(const MagneticData& other) const;

  zString printerName;
  std::array<MagneticTrack, kTracks> tracks{};
  zString prefix;
  zString startText;
  zString endText;
  zString encodeOnlyStartText;
  zString encodeOnlyEndText;
  int32_t passthrough = 0;
  int32_t option1 = 1;
  int32_t option2 = 1;
  int32_t lineMode = 1;
  std::array<zString, 3> extraLines{};
  int32_t profileCount = kProfileCount;
  int32_t profileIndex = 0;

 private:
  void readOldForm(ObjectStream& stream, uint32_t version);
};

// The nine built-in profiles; row 0 holds the empty settings.
const std::array<MagneticData, MagneticData::kProfileCount>& magneticProfiles();
// The row whose name equals `name` exactly, or null.
const MagneticData* magneticProfileNamed(const zString& name);
// The row of a stored index; an index outside 0-8 means row 0.
const MagneticData& magneticProfileAt(int32_t index);
