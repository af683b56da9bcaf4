// Merge texts of the open database: field and user-information markers
// replaced by the current record's values, and marker names swapped between
// field names and display names.
#pragma once

#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"

class MergeTexts {
 public:
  MergeTexts(const BadgeDescriptor& descriptor, const BadgeTable& table) : descriptor_(descriptor), table_(table) {}

  zString expandMergeText(const zString& text) const;
  // The value of field `name` in `buffer` (the current record when null) as
  // it is shown.
  zString fieldValueText(const zString& name, const dbRecord* buffer = nullptr) const;
  // Names inside field markers: display names to field names (`toNames`)
  // or back.
  void renameFieldMarkers(zString& text, bool toNames) const;

 private:
  const BadgeDescriptor& descriptor_;
  const BadgeTable& table_;
};
