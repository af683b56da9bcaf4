/*
 * Keeps a working copy of magnetic settings and the control states derived from it in step. The
 * constructor matches the settings to a profile by name; later edits change copy_ first and then
 * bring the control states after it. Enabling, fill and total-length states come from
 * updateControls, the assigned-data label from setStateTexts. The caller reads the outcome through
 * the accessors and asks accept whether the lengths hold.
 */
#include "print/MagneticConfig.h"

#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <cstdlib>
#include <string>

namespace {
using ids::str::kNoPrinter, ids::str::kNoDataAssigned, ids::str::kDataAssigned;

// A copy of a profile row; row 0 carries the "No Printer" name.
MagneticData profileRow(int32_t index) {
  MagneticData row = magneticProfileAt(index);
  if (index == 0) row.printerName = fw::loadString(kNoPrinter);
  return row;
}
}  // namespace

MagneticConfig::MagneticConfig(const MagneticData& settings) : copy_(settings) {
  for (int32_t i = 0; i < MagneticData::kProfileCount; ++i) names_.push_back(profileRow(i).printerName);
  selected_ = -1;
  // The scan does not stop at a match, so among equal names the last row wins.
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == copy_.printerName) selected_ = static_cast<int32_t>(i);
  // A name found in no profile discards the given settings as a whole, tracks included, and starts
  // from row 0.
  if (selected_ < 0) {
    selected_ = 0;
    copy_ = profileRow(0);
  }
  updateControls();
  setStateTexts();
}

// An index outside the table changes nothing. A valid one replaces the whole working copy, so
// merge texts assigned before give way to those of the profile.
void MagneticConfig::choosePrinter(int32_t index) {
  if (index < 0 || index >= MagneticData::kProfileCount) return;
  selected_ = index;
  copy_ = profileRow(index);
  updateControls();
  setStateTexts();
}

void MagneticConfig::updateControls() {
  updating_ = true;
  for (int t = 0; t < MagneticData::kTracks; ++t) {
    const MagneticTrack& track = copy_.tracks[static_cast<std::size_t>(t)];
    TrackControls& c = controls_[static_cast<std::size_t>(t)];
    // The digits of the largest length allowed: a maximum of 107 gives 3, a maximum of 79 gives 2.
    c.totalDigits = static_cast<int>(std::to_string(track.maximumLength).size());
    c.assignEnabled = c.fillEnabled = track.enabled != 0;
    if (track.enabled) {
      c.fillMask = track.characterMask;
      c.fillText = track.fillCharacter;
    } else {
      c.fillText.clear();
    }
  }
  // This pass goes by the fill text set in the first one. Only a track with a fill character has
  // an open total length, and a disabled track, whose fill text was just cleared, never does.
  for (int t = 0; t < MagneticData::kTracks; ++t) {
    MagneticTrack& track = copy_.tracks[static_cast<std::size_t>(t)];
    TrackControls& c = controls_[static_cast<std::size_t>(t)];
    if (!c.fillText.empty()) {
      c.totalEnabled = true;
      c.totalText = std::to_string(track.totalLength);
    } else {
      if (!c.totalText.empty()) track.totalLength = static_cast<uint32_t>(std::strtoul(c.totalText.c_str(), nullptr, 10));
      c.totalText.clear();
      c.totalEnabled = false;
    }
  }
  updating_ = false;
}

void MagneticConfig::setStateTexts() {
  for (int t = 0; t < MagneticData::kTracks; ++t)
    controls_[static_cast<std::size_t>(t)].stateText = fw::loadString(
        copy_.tracks[static_cast<std::size_t>(t)].assignedText.empty() ? kNoDataAssigned : kDataAssigned);
}

void MagneticConfig::setFillText(int t, const zString& text) {
  if (updating_ || t < 0 || t >= MagneticData::kTracks) return;
  MagneticTrack& track = copy_.tracks[static_cast<std::size_t>(t)];
  if (!track.enabled) return;
  // Only the first character is kept: "0X" stores "0". An empty text stores no fill character, and
  // updateControls then closes the total-length edit.
  track.fillCharacter = text.substr(0, 1);
  updateControls();
}

void MagneticConfig::setTotalText(int t, const zString& text) {
  if (t < 0 || t >= MagneticData::kTracks) return;
  MagneticTrack& track = copy_.tracks[static_cast<std::size_t>(t)];
  TrackControls& c = controls_[static_cast<std::size_t>(t)];
  if (!c.totalEnabled) return;
  // strtoul gives 0 for an empty or non-numeric text, and 0 is replaced by the maximum like a
  // length that is too large. With a maximum of 79, both 0 and 120 become 79, while 40 stays.
  uint32_t total = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
  if (total == 0 || total > track.maximumLength) total = track.maximumLength;
  track.totalLength = total;
  c.totalText = std::to_string(total);
}

void MagneticConfig::assignFields(int t, const AssignFields& edit) {
  if (t < 0 || t >= MagneticData::kTracks || !controls_[static_cast<std::size_t>(t)].assignEnabled) return;
  MagneticTrack& track = copy_.tracks[static_cast<std::size_t>(t)];
  // An empty optional keeps the old text. The assigned text affects no control but the label, so
  // updateControls is not needed here.
  if (const auto text = edit(track.assignedText, track.characterMask)) track.assignedText = *text;
  setStateTexts();
}

std::optional<int> MagneticConfig::accept() {
  for (int t = 0; t < MagneticData::kTracks; ++t) {
    const MagneticTrack& track = copy_.tracks[static_cast<std::size_t>(t)];
    // Entered lengths are already capped by setTotalText; this catches one that reached the copy
    // another way, such as with the constructor's settings. Tracks without a fill character are
    // passed over.
    if (!track.fillCharacter.empty() && track.totalLength > track.maximumLength) {
      return t;
    }
  }
  return std::nullopt;
}
