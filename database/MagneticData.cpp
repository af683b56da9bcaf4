/*
 * Builds the table of card printer profiles once and saves or loads magnetic settings as a
 * reference into it. Writing stores the row's index plus three settings of each track: total
 * length, assigned text and fill character. Reading copies that row and lays the three settings
 * over it, so a change to any other field does not survive a save. Older forms hold the whole
 * profile; `readOldForm` reads them and finds the row by printer name instead of by index.
 */
#include "database/MagneticData.h"

#include <algorithm>
#include <cctype>

DEFINE_STORABLE(MagneticData)

namespace {

// Stands before the version in the stream, so reading has to consume it first.
constexpr const char* kHeader = "Magnetic Track Data";

// The stored forms, named by what each one added. The whole profile is
// stored up to kExtraLinesForm; kProfileIndexForm keeps only the row of
// the profile table and each track's own settings.
enum MagneticForm : uint32_t {
  kProfileForm = 1,          // printer name, prefix, three tracks
  kStartEndTextsForm = 2,    // start and end texts, passthrough, two options
  kLineModeForm = 3,
  kExtraLinesForm = 4,
  kProfileIndexForm = 5,
};
// Raising `kVersion` without adding its form here stops the build, since `persist` picks the
// reading path by these numbers.
static_assert(kProfileIndexForm == MagneticData::kVersion, "the newest form is the one written");

using Tracks = std::array<MagneticTrack, MagneticData::kTracks>;
using Texts3 = std::array<zString, 3>;

// Every printer profile encodes all three tracks with the standard lengths
// and character sets; only the sentinels differ.
Tracks standardTracks(const Texts3& starts, const Texts3& ends) {
  // The track number picks one entry from each array: the first track gets 76, "[ -_]" and a
  // blank, the third 104, "[0-?]" and "0".
  static constexpr uint32_t lengths[] = {76, 37, 104};
  static const char* masks[] = {"[ -_]", "[0-?]", "[0-?]"};
  static const char* fills[] = {" ", "0", "0"};
  Tracks tracks;
  for (int t = 0; t < MagneticData::kTracks; ++t) {
    tracks[t].enabled = 1;
    tracks[t].startSentinel = starts[t];
    tracks[t].endSentinel = ends[t];
    tracks[t].maximumLength = lengths[t];
    tracks[t].totalLength = lengths[t];
    tracks[t].characterMask = masks[t];
    tracks[t].fillCharacter = fills[t];
  }
  return tracks;
}

std::array<MagneticData, MagneticData::kProfileCount> buildProfiles() {
  const Texts3 none{};
  const Texts3 isoStart{"%", ";", ";"};
  const Texts3 isoEnd{"?", "?", "?"};
  // Fills in what these printers share: no start or end texts, passthrough 0 and line mode 1.
  // Datacard differs in all of these and calls the constructor itself.
  auto row = [](const zString& name, const Tracks& tracks, const zString& prefix, int32_t option1,
                int32_t option2, const Texts3& extra, int32_t index) {
    return MagneticData(name, tracks, prefix, {}, {}, {}, {}, 0, option1, option2, 1, extra, index);
  };
  MagneticData datacard(
      "Datacard", standardTracks(none, none), "#", "[ (", ") 2 option [ 0 3 option ", "[ (",
      ") 2 option [ 1 3 option \ncurrentfile 65535 string\n{\n2 copy readstring { pop } { exit } "
      "ifelse\n} loop ",
      1, 1, 0, 0, none, 3);
  // Each row's last argument must equal its position here, because saved files hold that number.
  // Reordering rows would make an existing file load another printer's settings; a new row belongs
  // at the end, with `kProfileCount` raised.
  return {
      MagneticData(),
      row("Eltron", standardTracks(none, none), "~", 1, 1, {"~C0&E*", "~C0MO", ""}, 1),
      row("Fargo", standardTracks(isoStart, isoEnd), "~", 0, 0, none, 2),
      datacard,
      row("Magicard Prima", standardTracks(isoStart, isoEnd), "~", 1, 1, none, 4),
      row("Magicard(High Coercivity)",
          standardTracks({",BPI210,MPC7,COEH,%", ",BPI75,MPC5,COEH,;", ",BPI210,MPC5,COEH,;"}, isoEnd),
          "~", 1, 1, none, 5),
      row("Magicard(Low Coercivity)",
          standardTracks({",BPI210,MPC7,COEL,%", ",BPI75,MPC5,COEL,;", ",BPI210,MPC5,COEL,;"}, isoEnd),
          "~", 1, 1, none, 6),
      row("Atlantek", standardTracks({"=", "=", "="}, none), "~", 1, 1, none, 7),
      row("Evolis", standardTracks(none, {"|", "|", "|"}), "|", 1, 0, none, 8),
  };
}

bool startsWithNoCase(const zString& text, const zString& prefix) {
  // The length test comes first, since `std::equal` would otherwise read past the end of a shorter
  // text.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

MagneticData::MagneticData(const zString& printerName, const Tracks& tracks, const zString& prefix,
                           const zString& startText, const zString& endText,
                           const zString& encodeOnlyStartText, const zString& encodeOnlyEndText,
                           int32_t passthrough, int32_t option1, int32_t option2, int32_t lineMode,
                           const Texts3& extraLines, int32_t profileIndex)
    : printerName(printerName),
      tracks(tracks),
      prefix(prefix),
      startText(startText),
      endText(endText),
      encodeOnlyStartText(encodeOnlyStartText),
      encodeOnlyEndText(encodeOnlyEndText),
      passthrough(passthrough),
      option1(option1),
      option2(option2),
      lineMode(lineMode),
      extraLines(extraLines),
      profileIndex(profileIndex) {}

// The row index counts too: two objects with the same settings but different `profileIndex` are
// not equal.
bool MagneticData::operator==(const MagneticData& o) const {
  return printerName == o.printerName && tracks == o.tracks && prefix == o.prefix &&
         startText == o.startText && endText == o.endText &&
         encodeOnlyStartText == o.encodeOnlyStartText && encodeOnlyEndText == o.encodeOnlyEndText &&
         passthrough == o.passthrough && option1 == o.option1 && option2 == o.option2 &&
         lineMode == o.lineMode && extraLines == o.extraLines && profileCount == o.profileCount &&
         profileIndex == o.profileIndex;
}

const std::array<MagneticData, MagneticData::kProfileCount>& magneticProfiles() {
  // Built on the first call and never changed, so the references and pointers the lookups below
  // hand out stay valid while the program runs.
  static const auto profiles = buildProfiles();
  return profiles;
}

const MagneticData* magneticProfileNamed(const zString& name) {
  // Row 0 has an empty name, so an empty `name` finds that row and not null.
  for (const MagneticData& row : magneticProfiles())
    if (row.printerName == name) return &row;
  return nullptr;
}

const MagneticData& magneticProfileAt(int32_t index) {
  // A damaged index such as 12 gives the empty settings instead of a read outside the array.
  if (index < 0 || index >= MagneticData::kProfileCount) index = 0;
  return magneticProfiles()[static_cast<std::size_t>(index)];
}

void MagneticData::persist(ObjectStream& s) {
  zStorable::persist(s);
  if (s.isWriting()) {
    s.writeString(kHeader);
    s.writeUInt(kVersion);
    s.writeInt(profileIndex);
    // The reading loop below must take these three values in the same order.
    for (const MagneticTrack& track : tracks) {
      s.writeUInt(track.totalLength);
      s.writeString(track.assignedText);
      s.writeString(track.fillCharacter);
    }
    return;
  }
  zString header;
  s.readString(header);
  uint32_t version = 0;
  s.readUInt(version);
  if (!s.good()) return;
  // Forms below 5 have no row index; their next item is the printer name.
  if (version < kProfileIndexForm) {
    readOldForm(s, version);
    return;
  }
  int32_t index = 0;
  s.readInt(index);
  // Checked before the assignment, so a stream that fails up to here leaves the object as it was.
  if (!s.good()) return;
  *this = magneticProfileAt(index);
  // Has to follow the assignment, which replaces the tracks as a whole.
  for (MagneticTrack& track : tracks) {
    // Fresh strings let an empty stored text replace the row's own value: an empty fill character
    // must not leave the row's "0" in place.
    zString assigned, fill;
    s.readUInt(track.totalLength);
    s.readString(assigned);
    s.readString(fill);
    track.assignedText = assigned;
    track.fillCharacter = fill;
  }
}

void MagneticData::readOldForm(ObjectStream& s, uint32_t version) {
  // Every text is read into a fresh string: the stream leaves a target
  // untouched for an empty text.
  auto text = [&s] {
    zString value;
    s.readString(value);
    return value;
  };
  // Everything goes into a local object first, so a failed stream changes nothing in this one.
  MagneticData read;
  read.printerName = text();
  // The lookup further down compares names exactly; a stored "ELTRON 2" would find no row without
  // this.
  if (startsWithNoCase(read.printerName, "Eltron")) read.printerName = "Eltron";
  read.prefix = text();
  // Holds the track settings that belong to the database and not to the printer, until it is known
  // whether a row replaces the rest.
  std::array<MagneticTrack, kTracks> heldBack{};
  for (int t = 0; t < kTracks; ++t) {
    MagneticTrack& track = read.tracks[t];
    int32_t total = 0;
    s.readInt(track.enabled);
    track.startSentinel = text();
    track.endSentinel = text();
    s.readInt(total);
    s.readUInt(track.maximumLength);
    track.characterMask = text();
    heldBack[t].totalLength = static_cast<uint32_t>(total);
    heldBack[t].assignedText = text();
    heldBack[t].fillCharacter = text();
  }
  // Form 1 ends after the tracks; these fields then keep their defaults, passthrough 0 and both
  // options 1.
  if (version >= kStartEndTextsForm) {
    read.startText = text();
    read.endText = text();
    read.encodeOnlyStartText = text();
    read.encodeOnlyEndText = text();
    s.readInt(read.passthrough);
    s.readInt(read.option1);
    s.readInt(read.option2);
  }
  const MagneticData* row = magneticProfileNamed(read.printerName);
  // Forms 1 and 2 have no line mode: it comes from the row, or stays 1 for an unknown printer.
  if (version >= kLineModeForm)
    s.readInt(read.lineMode);
  else if (row)
    read.lineMode = row->lineMode;
  if (version >= kExtraLinesForm)
    for (zString& line : read.extraLines) line = text();
  else if (row)
    read.extraLines = row->extraLines;
  if (!s.good()) return;
  // A known printer takes the built-in row whole, index included, and its stored sentinels, prefix
  // and texts are dropped. An unknown one keeps what was read, with `profileIndex` 0.
  if (row) read = *row;
  // Needed in both cases: the row brought its own values, and without a row these three were never
  // set in `read`.
  for (int t = 0; t < kTracks; ++t) {
    read.tracks[t].totalLength = heldBack[t].totalLength;
    read.tracks[t].assignedText = heldBack[t].assignedText;
    read.tracks[t].fillCharacter = heldBack[t].fillCharacter;
  }
  *this = read;
}
