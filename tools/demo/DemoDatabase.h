// A demonstration badge database made with the program's own code: the
// descriptor with one design (a photo, texts and a bar code), the badge
// table on an ODBC data source, records inserted through the record
// operations and a photo file for each.
#pragma once

#include "database/SQLDataSourceName.h"

#include <string>

struct DemoDatabase {
  std::string descriptorPath;  // the .idc file to write
  SQLDataSourceName dataSource;
  std::string driver = "SQLite3";
  std::string table = "Badges";
  int records = 6;
  // Records from the first on that get a photo file.
  int photos = 6;
};

// The user data source for a demonstration database file: "Marquellinor
// Demo" when that name is free or already names the file, else the first
// of "Marquellinor Demo 2", "Marquellinor Demo 3", ... that is; empty when
// none up to 99 is. A second demonstration folder so never takes over the
// source of the first.
std::string demoDataSourceName(const std::string& databaseFile);

// Answers an empty text when the database was made, else what failed.
std::string makeDemoDatabase(const DemoDatabase& demo);

// The people of the demonstration records, in the order they are inserted.
std::string demoFirstName(int record);
std::string demoLastName(int record);
