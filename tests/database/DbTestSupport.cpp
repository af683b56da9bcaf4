#include "tests/database/DbTestSupport.h"

#include "database/dbConnection.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/OdbcInstaller.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

constexpr const char* kSqliteSource = "Badge Lite";
constexpr const char* kPostgresSource = "Badge PG";
constexpr const char* kPostgresAdmin = "Badge PG admin";
constexpr const char* kPostgresLogin = "Badge PG login";

DatabaseTestEnvironment* const environment = static_cast<DatabaseTestEnvironment*>(
    ::testing::AddGlobalTestEnvironment(&DatabaseTestEnvironment::instance()));

std::string script() {
  const char* source = std::getenv("MARQ_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/database/pg_cluster.sh";
}

void runSql(const std::string& source, const std::string& sql) {
  auto connection = odbcENV::instance().allocConnect();
  ASSERT_TRUE(connection);
  ASSERT_TRUE(connection->driverConnect("DSN=" + source)) << connection->lastError().message;
  auto statement = connection->newStatement();
  ASSERT_TRUE(statement->executeDirect(sql)) << statement->lastError().message;
}

}  // namespace

DatabaseTestEnvironment& DatabaseTestEnvironment::instance() {
  // Owned by GoogleTest once registered.
  static auto* env = new DatabaseTestEnvironment;
  return *env;
}

void DatabaseTestEnvironment::SetUp() {
  // The private ODBC configuration must be in place before the first ODBC call.
  std::ifstream system("/etc/odbcinst.ini");
  std::stringstream drivers;
  drivers << system.rdbuf();
  // psqlODBC would otherwise write a log into /tmp for every connection.
  std::ofstream(dir_.file("odbcinst.ini"))
      << std::regex_replace(drivers.str(), std::regex("CommLog=1"), "CommLog=0");
  std::ofstream(odbcIni()).flush();
  setenv("ODBCSYSINI", dir_.path().c_str(), 1);
  setenv("ODBCINI", odbcIni().c_str(), 1);

  ASSERT_EQ(dbConnection::addDataSource(kSqliteSource, "SQLite3", dir_.file("badges.db")), 1);
  startPostgres();
}

void DatabaseTestEnvironment::startPostgres() {
  const char* shared = std::getenv("MARQ_PG_CLUSTER");
  ownCluster_ = !shared || !*shared;
  clusterDir_ = ownCluster_ ? dir_.file("pg") : shared;
  // The server runs as postgres, which must reach the cluster's folder.
  if (ownCluster_)
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
  ASSERT_EQ(std::system((script() + " start '" + clusterDir_ + "'").c_str()), 0);

  const std::string socket = clusterDir_ + "/sock";
  for (const char* name : {kPostgresAdmin, kPostgresSource, kPostgresLogin}) {
    ASSERT_TRUE(OdbcInstaller::addDataSource(name, "PostgreSQL ANSI"));
    ASSERT_TRUE(OdbcInstaller::writeKey(name, "Servername", socket));
  }
  ASSERT_TRUE(OdbcInstaller::writeKey(kPostgresAdmin, "Database", "postgres"));
  ASSERT_TRUE(OdbcInstaller::writeKey(kPostgresAdmin, "Username", "postgres"));
  ASSERT_TRUE(OdbcInstaller::writeKey(kPostgresLogin, "Database", "postgres"));

  // A database of this process's own: test processes run side by side.
  database_ = "marq_" + std::to_string(getpid()) + "_" + dir_.path().filename().string().substr(10);
  for (char& c : database_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  runSql(kPostgresAdmin, "CREATE DATABASE \"" + database_ + "\"");
  ASSERT_TRUE(OdbcInstaller::writeKey(kPostgresSource, "Database", database_));
  ASSERT_TRUE(OdbcInstaller::writeKey(kPostgresSource, "Username", "postgres"));
}

void DatabaseTestEnvironment::TearDown() {
  if (!database_.empty()) runSql(kPostgresAdmin, "DROP DATABASE \"" + database_ + "\" WITH (FORCE)");
  if (ownCluster_) std::system((script() + " stop '" + clusterDir_ + "'").c_str());
}

SQLDataSourceName DatabaseTestEnvironment::source(TestDriver driver) const {
  return SQLDataSourceName(driver == TestDriver::kSqlite ? kSqliteSource : kPostgresSource,
                           SQLDataSourceName::kOdbcIni);
}

SQLDataSourceName DatabaseTestEnvironment::passwordSource(const std::string& user,
                                                          const std::string& password) const {
  return SQLDataSourceName(kPostgresLogin, SQLDataSourceName::kOdbcIni, user, password);
}
