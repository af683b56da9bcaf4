// Real ODBC data sources for the database tests and benchmarks: a private
// ODBCINI and ODBCSYSINI, an SQLite3 source on a file in a temporary folder,
// and a PostgreSQL source on a database of its own in a throwaway cluster
// (the shared one MARQ_PG_CLUSTER names, else one of its own).
#pragma once

#include "database/SQLDataSourceName.h"
#include "tests/support/TempDir.h"

#include <string>

enum class TestDriver { kSqlite, kPostgres };

class OdbcTestSources {
 public:
  OdbcTestSources() = default;
  ~OdbcTestSources() { stop(); }
  OdbcTestSources(const OdbcTestSources&) = delete;
  OdbcTestSources& operator=(const OdbcTestSources&) = delete;

  // Answers an empty text on success, else what failed.
  std::string start();
  void stop();

  SQLDataSourceName source(TestDriver driver) const;
  // Only on a cluster of this process's own (MARQ_PG_CLUSTER unset): stops
  // the server, every connection ending, and starts it again on the same
  // data. Answer an empty text on success.
  std::string haltServer();
  std::string resumeServer();
  // A source on the cluster's default database without a user id, so that
  // the login comes from the stored data source.
  SQLDataSourceName passwordSource(const std::string& user, const std::string& password) const;
  const TempDir& dir() const { return dir_; }
  std::string odbcIni() const { return dir_.file("odbc.ini"); }

 private:
  std::string startPostgres();
  TempDir dir_;
  std::string clusterDir_;
  bool ownCluster_ = false;
  std::string database_;
};

// Runs one statement on a source through the ODBC class library; answers
// the driver's text on failure, else an empty text.
std::string runSql(const SQLDataSourceName& source, const std::string& sql);
