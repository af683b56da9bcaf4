// Real ODBC data sources for the database tests: a private ODBCINI and
// ODBCSYSINI, an SQLite3 source on a file in a temporary folder, and a
// PostgreSQL source on a database of its own in the throwaway cluster.
#pragma once

#include "database/SQLDataSourceName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

enum class TestDriver { kSqlite, kPostgres };

class DatabaseTestEnvironment : public ::testing::Environment {
 public:
  static DatabaseTestEnvironment& instance();

  void SetUp() override;
  void TearDown() override;

  SQLDataSourceName source(TestDriver driver) const;
  // A source on the cluster's default database without a user id, so that
  // the login comes from the stored data source.
  SQLDataSourceName passwordSource(const std::string& user, const std::string& password) const;
  const TempDir& dir() const { return dir_; }
  std::string odbcIni() const { return dir_.file("odbc.ini"); }

 private:
  void startPostgres();
  TempDir dir_;
  std::string clusterDir_;
  bool ownCluster_ = false;
  std::string database_;
};

inline std::string testDriverName(const ::testing::TestParamInfo<TestDriver>& info) {
  return info.param == TestDriver::kSqlite ? "SQLite" : "PostgreSQL";
}

#define INSTANTIATE_FOR_BOTH_DRIVERS(Suite)                                        \
  INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                         \
                           ::testing::Values(TestDriver::kSqlite, TestDriver::kPostgres), \
                           testDriverName)
