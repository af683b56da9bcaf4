// The badge database that several workstation processes share in the
// shared-database test: its descriptor as every workstation builds it, and
// the journal each workstation keeps of what it believes it did.
#pragma once

#include "database/dbData.h"
#include "design/Card.h"

#include <memory>
#include <string>

namespace shared_db {

constexpr const char* kTable = "Shared Badges";
// Fields: First Name, LastName (each save writes a value of its own here),
// Badge (a counter).
constexpr int kFirst = 0, kLast = 1, kBadge = 2;

// The descriptor every workstation works from; its stored file is `idc`.
inline void describe(dbData& db, const SQLDataSourceName& source, const std::string& idc,
                     const std::string& layoutsRoot) {
  db.reset(3);
  dbStruct fields = db.descriptor().fields();
  auto& f = fields.fields;
  f[kFirst] = {};
  f[kFirst].name = "First Name";
  f[kFirst].length = 20;
  f[kLast] = {};
  f[kLast].name = "LastName";
  f[kLast].length = 20;
  f[kBadge] = {};
  f[kBadge].name = "Badge";
  f[kBadge].type = FieldDefinition::kCounter;
  f[kBadge].counterValue = 1;
  f[kBadge].counterIncrement = 1;
  f[kBadge].displayOrder = 2;
  f[kLast].displayOrder = 1;
  fields.sortEntries.assign(7, 0);
  db.descriptor().setFields(fields);
  TableLocation location = db.descriptor().location();
  location.table = kTable;
  location.dataSource = source;
  db.descriptor().setLocation(location);
  db.descriptor().setOwnFile(idc);
  {
    DescriptorOptions options = db.descriptor().options();
    options.randomId = 77;
    db.descriptor().setOptions(options);
  }
  db.descriptor().setLayoutsRoot(layoutsRoot);
  Filename photoFolder = db.descriptor().photoFolder();
  photoFolder.setPath(idc + ".photos/");
  db.descriptor().setPhotoFolder(photoFolder);
  db.descriptor().clearDesigns();
  db.descriptor().setDesign(0, Card(1));
  db.descriptor().setDesignName("Badge", 0);
  db.descriptor().setSelectedDesign(0);
}

// Journal lines, one per operation, fields separated by tabs:
//   save  <key> <value seen> <value written> <1 stored | 0 not>
//   delete <key> <value seen> <1 | 0>
//   new   <key> <value written> <counter> <1 | 0>
//   print <pdf file> <1 completed | 0 not>
//   notice <string id of a message shown>
//   end

}  // namespace shared_db
