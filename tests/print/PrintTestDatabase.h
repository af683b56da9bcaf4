// A badge database for print tests: a private SQLite3 data source with
// `count` records (Name, BadgeNo), every Changed flag set, one fixed design,
// the program's folders in a temporary home, and no printer installed.
#pragma once

#include "database/dbData.h"
#include "design/Card.h"
#include "foundation/Filename.h"
#include "tests/database/OdbcTestSources.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// Members are declared in the order they depend on each other, and C++ destroys them in reverse:
// the database goes first, then the environment settings, and the folder holding the badge file
// last.
class PrintTestDatabase {
 public:
  static constexpr const char* kSource = "PrintRuns";
  static constexpr const char* kTable = "Badges";

  // The members, `db` included, are already constructed when this body runs, so the variables set
  // here reach only what reads them afterwards.
  PrintTestDatabase() {
    env.set("HOME", dir.file("home"))
        .set("XDG_CONFIG_HOME", dir.file("config"))
        .set("XDG_DATA_HOME", dir.file("data"))
        .set("XDG_DOCUMENTS_DIR", dir.file("docs"))
        // No printer installed: no CUPS server answers.
        .set("CUPS_SERVER", dir.file("no-cups.sock").c_str());
    std::filesystem::create_directories(dir.path() / "home");
    Filename::forgetFolderSetting();
    // ODBCSYSINI below moves unixODBC's driver list into the temporary folder. The system's list
    // is copied there first, or the name "SQLite3" would have no driver behind it. If the system
    // has no such file, the copy is just empty.
    std::ifstream system("/etc/odbcinst.ini");
    std::stringstream drivers;
    drivers << system.rdbuf();
    std::ofstream(dir.file("odbcinst.ini")) << drivers.str();
    std::ofstream(dir.file("odbc.ini")).flush();
    env.set("ODBCSYSINI", dir.path().c_str()).set("ODBCINI", dir.file("odbc.ini").c_str());
    dbConnection::addDataSource(kSource, "SQLite3", dir.file("badges.db"));
  }
  // The table is closed while its file still exists, because the members are destroyed only after
  // this body.
  ~PrintTestDatabase() {
    db.table().closeTable();
    Filename::forgetFolderSetting();
  }

  SQLDataSourceName source() const { return SQLDataSourceName(kSource, SQLDataSourceName::kOdbcIni); }

  // The size of the current record's design, as the view's pane shows it.
  StreamSize designSize() { return db.descriptor().designByIndex(db.descriptor().currentDesignIndex())->size(); }

  // `count` records with Changed set; `badgeNumbers` gives record i its
  // BadgeNo (default: 1000 + i), `photoFiles` its PhotoFile (default: none).
  void create(int count, const std::vector<std::string>& badgeNumbers = {},
              const std::vector<std::string>& photoFiles = {}) {
    // May be called again on the same object: the table is closed before it is dropped. The drop's
    // result is ignored, as the first call has nothing to drop.
    db.table().closeTable();
    db.connection().dropTable(kTable, source());
    db.reset(2);
    dbStruct fields = db.descriptor().fields();
    auto& f = fields.fields;
    f[0] = {};
    f[0].name = "Name";
    f[0].length = 20;
    f[1] = {};
    f[1].name = "BadgeNo";
    f[1].length = 10;
    fields.sortEntries.assign(6, 0);
    db.descriptor().setFields(fields);
    TableLocation location = db.descriptor().location();
    location.table = kTable;
    location.dataSource = source();
    db.descriptor().setLocation(location);
    db.descriptor().setOwnFile(dir.file("Badges.idc"));
    {
      // The options are read, changed and written back whole, so the others keep the values that
      // the reset left.
      DescriptorOptions options = db.descriptor().options();
      options.randomId = 77;
      db.descriptor().setOptions(options);
    }
    db.descriptor().setLayoutsRoot(dir.file("windows"));
    Filename photoFolder = db.descriptor().photoFolder();
    photoFolder.setPath(dir.file("Badges.~~~") + "/");
    db.descriptor().setPhotoFolder(photoFolder);
    std::filesystem::create_directories(dir.file("Badges.~~~"));
    db.descriptor().clearDesigns();
    // The design sits at index 0, the number that the records below carry in Template.
    db.descriptor().setDesign(0, Card(1));
    db.descriptor().setDesignName("Badge", 0);
    db.descriptor().setSelectedDesign(0);
    // A failed ASSERT leaves only this method; the calling test runs on unless it checks for a
    // fatal failure itself.
    ASSERT_TRUE(db.table().createTable());
    ASSERT_EQ(db.table().connectTable(), 1);
    for (int i = 1; i <= count; ++i) {
      // Records count from 1, the lists from 0, and a short list is filled up with defaults: count
      // 3 with {"A"} gives A, 1002, 1003.
      const std::string number =
          i - 1 < static_cast<int>(badgeNumbers.size()) ? badgeNumbers[i - 1] : std::to_string(1000 + i);
      const std::string photo = i - 1 < static_cast<int>(photoFiles.size()) ? photoFiles[i - 1] : "";
      ASSERT_EQ(runSql(source(), "INSERT INTO \"Badges\" (\"Datakey\",\"PhotoFile\",\"Template\",\"Changed\","
                                 "\"Name\",\"BadgeNo\") VALUES (" +
                                     std::to_string(i) + ",'" + photo + "',0,'X','Holder " + std::to_string(i) +
                                     "','" + number + "')"),
                "");
    }
    // The rows went in by plain SQL, past the open table, so it must select again before its count
    // can match.
    ASSERT_EQ(db.table().selectAll(), 1);
    ASSERT_EQ(db.table().selectionCount(), count);
  }

  // Counts over a connection of its own, so the answer is what the data source holds and not what
  // `db` has in memory. A failed connection gives -2, which cannot be mistaken for a count of 0.
  int64_t changedRows() {
    dbConnection raw;
    if (raw.connect(source(), kErrorsReported) != 0) return -2;
    const std::string condition = "\"Changed\" = 'X'";
    return raw.countRecords(kTable, "Datakey", &condition);
  }

  TempDir dir;
  ScopedEnv env;
  dbData db;
};
