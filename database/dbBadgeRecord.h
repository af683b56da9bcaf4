// The current record of an open badge database as badge drawing asks for it.
#pragma once

#include "database/dbData.h"
#include "design/BadgeRecord.h"

// Answers badge drawing from the live table, descriptor and merge texts. It keeps references only,
// so those three must outlive it, and an answer follows whichever record is current when it is
// asked for.
class dbBadgeRecord : public BadgeRecord {
 public:
  dbBadgeRecord(const BadgeDescriptor& descriptor, const BadgeTable& table, const MergeTexts& merge)
      : descriptor_(descriptor), table_(table), merge_(merge) {}
  explicit dbBadgeRecord(const dbData& database)
      : dbBadgeRecord(database.descriptor(), database.table(), database.merge()) {}

  bool hasCurrentRecord() const override { return table_.currentRecord() > 0; }
  zString expandMergeText(const zString& text) override { return merge_.expandMergeText(text); }
  // Works on a copy, as renameFieldMarkers changes its argument in place.
  zString fieldAliasText(const zString& text) override {
    zString shown = text;
    merge_.renameFieldMarkers(shown, false);
    return shown;
  }
  zString photoBaseName() const override { return table_.record().photo(); }
  // The leading :: reaches the free function; the bare name would find this method.
  zString photoKeyFolder(int key) const override { return ::photoKeyFolder(descriptor_.photoFolder(), key); }
  int compressionType() const override { return descriptor_.options().compressionType; }

 private:
  const BadgeDescriptor& descriptor_;
  const BadgeTable& table_;
  const MergeTexts& merge_;
};
