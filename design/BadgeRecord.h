// What loading and drawing a design ask of the badge database's current
// record. The database implements it; design mode draws with none.
#pragma once

#include "platform/framework/zString.h"

class BadgeRecord {
 public:
  virtual ~BadgeRecord() = default;

  // False when the database has no current record.
  virtual bool hasCurrentRecord() const = 0;
  // `text` with every field and user-information marker replaced by the
  // current record's values, formatted by field type.
  virtual zString expandMergeText(const zString& text) = 0;
  // `text` with the field names inside its field markers shown as the
  // fields' display names (the field-assignment view).
  virtual zString fieldAliasText(const zString& text) = 0;
  // The current record's photo-file column: a base name, a path, or empty.
  virtual zString photoBaseName() const = 0;
  // The folder of photo holder `key`: the photo folder for key 0, its
  // sub-folder named by the key above 0.
  virtual zString photoKeyFolder(int key) const = 0;
  // The database's photo compression type (0 PCX, 1 coded PCX, 2 JPEG,
  // 3 fractal, 4 PNG).
  virtual int compressionType() const = 0;
  // The name of photo holder `key` (the design view names the holder of a
  // photo rectangle); empty when unknown.
  virtual zString photoHolderName(int key) const {
    (void)key;
    return {};
  }
};
