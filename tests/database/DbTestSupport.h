// The database tests' environment: the real data sources of
// OdbcTestSources, set up once per test process.
#pragma once

#include "tests/database/OdbcTestSources.h"

#include <gtest/gtest.h>

class DatabaseTestEnvironment : public ::testing::Environment {
 public:
  static DatabaseTestEnvironment& instance();

  // An empty text from start() means success. A text with content is a fatal failure here, and
  // GoogleTest then runs none of the tests but still calls TearDown.
  void SetUp() override { ASSERT_EQ(sources_.start(), ""); }
  void TearDown() override { sources_.stop(); }

  SQLDataSourceName source(TestDriver driver) const { return sources_.source(driver); }
  SQLDataSourceName passwordSource(const std::string& user, const std::string& password) const {
    return sources_.passwordSource(user, password);
  }
  const TempDir& dir() const { return sources_.dir(); }
  std::string haltServer() { return sources_.haltServer(); }
  std::string resumeServer() { return sources_.resumeServer(); }

 private:
  OdbcTestSources sources_;
};

// Gives each instance its readable suffix. GoogleTest accepts only letters, digits and underscores
// here, and the suffixes within one suite must differ.
inline std::string testDriverName(const ::testing::TestParamInfo<TestDriver>& info) {
  return info.param == TestDriver::kSqlite ? "SQLite" : "PostgreSQL";
}

// For a TEST_P suite whose parameter is a TestDriver. Each test then runs twice, for example as
// Drivers/DescriptorCreation.Name/SQLite and the same with /PostgreSQL.
#define INSTANTIATE_FOR_BOTH_DRIVERS(Suite)                                               \
  INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                                \
                           ::testing::Values(TestDriver::kSqlite, TestDriver::kPostgres), \
                           testDriverName)
