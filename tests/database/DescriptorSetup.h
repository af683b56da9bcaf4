// Setting up a test's descriptor through its named operations.
#pragma once

#include "database/BadgeDescriptor.h"

#include <string>

// The records live in `table` of `source`.
inline void placeRecords(BadgeDescriptor& descriptor, const zString& table, const SQLDataSourceName& source) {
  TableLocation location = descriptor.location();
  location.table = table;
  location.dataSource = source;
  descriptor.setLocation(location);
}

// The photo folder is `path` (a folder path ending in "/").
inline void setPhotoPath(BadgeDescriptor& descriptor, const std::string& path) {
  Filename folder = descriptor.photoFolder();
  folder.setPath(path);
  descriptor.setPhotoFolder(folder);
}

// The field definitions and sort order as `change` leaves a copy of them.
template <class Change>
void changeFields(BadgeDescriptor& descriptor, Change change) {
  dbStruct fields = descriptor.fields();
  change(fields);
  descriptor.setFields(fields);
}

// The location as `change` leaves a copy of it.
template <class Change>
void changeLocation(BadgeDescriptor& descriptor, Change change) {
  TableLocation location = descriptor.location();
  change(location);
  descriptor.setLocation(location);
}
