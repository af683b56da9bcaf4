// The rules of the Magnetic Encoding Configuration dialog, on a working copy
// of a database's magnetic settings: which controls are open, what they
// show and what an entry changes.
#pragma once

#include "database/MagneticData.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

class MagneticConfig {
 public:
  struct TrackControls {
    bool assignEnabled = false;
    bool fillEnabled = false;
    zString fillText;
    zString fillMask;  // picture of the fill edit: one character of this set
    bool totalEnabled = false;
    zString totalText;
    int totalDigits = 1;  // picture of the total-length edit
    zString stateText;    // "Data assigned" or "No data assigned"
  };

  // Edits the track's merge text (the field assignment dialog); none when
  // it was cancelled.
  using AssignFields = std::function<std::optional<zString>(const zString& text, const zString& mask)>;

  explicit MagneticConfig(const MagneticData& settings);

  // The nine profile names, row 0 named "No Printer".
  const std::vector<zString>& printerNames() const { return names_; }
  int32_t selectedPrinter() const { return selected_; }
  const TrackControls& track(int t) const { return controls_[static_cast<std::size_t>(t)]; }
  const MagneticData& settings() const { return copy_; }

  void choosePrinter(int32_t index);
  void setFillText(int t, const zString& text);
  void setTotalText(int t, const zString& text);
  void assignFields(int t, const AssignFields& edit);

  // OK: answers the track (0-2) whose total length is above its maximum
  // (the window says which maximum), or none when accepted.
  std::optional<int> accept();

 private:
  void updateControls();
  void setStateTexts();

  MagneticData copy_;
  std::vector<zString> names_;
  int32_t selected_ = 0;
  std::array<TrackControls, MagneticData::kTracks> controls_{};
  bool updating_ = false;
};
