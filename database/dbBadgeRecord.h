// The current record of an open badge database as badge drawing asks for it.
#pragma once

#include "database/dbData.h"
#include "design/BadgeRecord.h"

class dbBadgeRecord : public BadgeRecord {
 public:
  explicit dbBadgeRecord(dbData& database) : database_(database) {}

  bool hasCurrentRecord() const override { return database_.table().currentRecord() > 0; }
  zString expandMergeText(const zString& text) override { return database_.merge().expandMergeText(text); }
  zString fieldAliasText(const zString& text) override {
    zString shown = text;
    database_.merge().renameFieldMarkers(shown, false);
    return shown;
  }
  zString photoBaseName() const override { return database_.table().record().photo(); }
  zString photoKeyFolder(int key) const override { return ::photoKeyFolder(database_.descriptor().photoFolder(), key); }
  int compressionType() const override { return database_.descriptor().options().compressionType; }

 private:
  dbData& database_;
};
