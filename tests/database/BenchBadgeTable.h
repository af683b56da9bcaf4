// The badge table of the record benchmarks: two text fields (First Name,
// Last Name) and `records` rows, filled once per run on each data source of
// the database tests. Last names repeat (997 of them), so that a second sort
// key matters.
#pragma once

#include "database/dbData.h"
#include "tests/database/OdbcTestSources.h"
#include "tests/database/PlainOdbc.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <utility>

[[noreturn]] inline void benchFail(const std::string& what) {
  std::cerr << what << "\n";
  std::exit(1);
}

// A COUNT through the plain connection; the run fails when it does.
inline int64_t plainCount(PlainOdbc& plain, std::string& sql) {
  std::string error;
  const int64_t count = plain.count(sql, error);
  if (count < 0) benchFail("plain count: " + error);
  return count;
}

// The descriptor of the table of `records` rows, unsorted.
inline void describeBenchTable(dbData& db, TestDriver driver, const OdbcTestSources& sources, int records) {
  db.reset(2);
  dbStruct fields = db.descriptor().fields();
  fields.fields[0].name = "First Name";
  fields.fields[0].length = 40;
  fields.fields[1].name = "Last Name";
  fields.fields[1].length = 40;
  fields.sortEntries.assign(6, 0);
  db.descriptor().setFields(fields);
  TableLocation location = db.descriptor().location();
  location.table = "Badges " + std::to_string(records);
  location.dataSource = sources.source(driver);
  db.descriptor().setLocation(location);
}

class BenchBadgeTables {
 public:
  static BenchBadgeTables& instance() {
    static BenchBadgeTables tables;
    return tables;
  }
  const OdbcTestSources& sources() const { return sources_; }
  // Fills the table of `records` rows once per run.
  void ensure(TestDriver driver, int records) {
    if (filled_[{driver, records}]) return;
    dbData db;
    describeBenchTable(db, driver, sources_, records);
    db.connection().dropTable(db.descriptor().location().table, db.descriptor().location().dataSource);
    if (!db.table().createTable()) benchFail("cannot create the table");
    insertRows(driver, records, 1, records);
    filled_[{driver, records}] = true;
  }
  // Rows `first` to `last` of the table of `records` rows, as filled.
  void insertRows(TestDriver driver, int records, int first, int last) {
    dbData db;
    describeBenchTable(db, driver, sources_, records);
    const std::string t = db.connection().quoteIdentifier(db.descriptor().location().table);
    const std::string from = std::to_string(first), to = std::to_string(last);
    const std::string sql =
        driver == TestDriver::kSqlite
            // INSERT first: the driver in step mode runs a statement that
            // begins with WITH only as its rows are fetched.
            ? "INSERT INTO " + t + " WITH RECURSIVE n(i) AS (SELECT " + from + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  to + ") SELECT i, printf('%08d', i), 0, '', 'First' || i, 'Last' || (i % 997) FROM n"
            : "INSERT INTO " + t + " SELECT i, lpad(i::text, 8, '0'), 0, '', 'First' || i, 'Last' || (i % 997)"
                                   " FROM generate_series(" + from + ", " + to + ") AS i";
    if (std::string error = runSql(sources_.source(driver), sql); !error.empty()) benchFail(error);
  }

 private:
  BenchBadgeTables() {
    if (std::string error = sources_.start(); !error.empty()) benchFail(error);
  }
  OdbcTestSources sources_;
  std::map<std::pair<TestDriver, int>, bool> filled_;
};
