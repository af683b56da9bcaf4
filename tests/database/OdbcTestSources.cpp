/*
 * Gives a test process its own ODBC setup: it writes private configuration files, points the
 * environment at them, registers one SQLite and three PostgreSQL sources, and creates a database
 * that stop() drops again. start() has to run before anything else touches ODBC. The cluster
 * itself is handled by a shell script, while clusterDir_, ownCluster_ and database_ remember what
 * stop() has to undo. Errors travel as text, and an empty text means success.
 */
#include "tests/database/OdbcTestSources.h"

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
// Connects to the database "postgres", because PostgreSQL cannot drop the database a session is
// connected to.
constexpr const char* kPostgresAdmin = "Badge PG admin";
constexpr const char* kPostgresLogin = "Badge PG login";

// The environment variable wins over the path compiled in, and without either the script is looked
// for below the current folder.
std::string script() {
#ifdef MARQ_SOURCE_DIR_DEFAULT
  const char* fallback = MARQ_SOURCE_DIR_DEFAULT;
#else
  const char* fallback = ".";
#endif
  const char* source = std::getenv("MARQ_SOURCE_DIR");
  return std::string(source ? source : fallback) + "/tests/database/pg_cluster.sh";
}

}  // namespace

// Connects anew for each call, and the first step that fails supplies the text.
std::string runSql(const SQLDataSourceName& source, const std::string& sql) {
  auto connection = odbcENV::instance().allocConnect();
  if (!connection) return "no connection handle";
  if (!connection->driverConnect(dbConnection::connectionText(source)))
    return connection->lastError().message;
  auto statement = connection->newStatement();
  if (!statement) return connection->lastError().message;
  return statement->executeDirect(sql) ? std::string() : statement->lastError().message;
}

std::string OdbcTestSources::start() {
  // The private ODBC configuration must be in place before the first ODBC call.
  std::ifstream system("/etc/odbcinst.ini");
  // The system's driver list is copied, so that names such as "SQLite3" still resolve once
  // ODBCSYSINI points at the private folder.
  std::stringstream drivers;
  drivers << system.rdbuf();
  // psqlODBC would otherwise write a log into /tmp for every connection.
  std::ofstream(dir_.file("odbcinst.ini"))
      << std::regex_replace(drivers.str(), std::regex("CommLog=1"), "CommLog=0");
  // Starts with an empty file, so none of the user's own sources are seen.
  std::ofstream(odbcIni()).flush();
  setenv("ODBCSYSINI", dir_.path().c_str(), 1);
  setenv("ODBCINI", odbcIni().c_str(), 1);

  if (dbConnection::addDataSource(kSqliteSource, "SQLite3", dir_.file("badges.db")) != 1)
    return "cannot write the SQLite3 source";
  return startPostgres();
}

std::string OdbcTestSources::startPostgres() {
  const char* shared = std::getenv("MARQ_PG_CLUSTER");
  // An empty variable counts as unset. The flag is set before the script runs, so stop() also
  // cleans up after a start that failed halfway.
  ownCluster_ = !shared || !*shared;
  clusterDir_ = ownCluster_ ? dir_.file("pg") : shared;
  // The server runs as postgres, which must reach the cluster's folder.
  if (ownCluster_)
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
  if (std::system((script() + " start '" + clusterDir_ + "'").c_str()) != 0)
    return "cannot start PostgreSQL in " + clusterDir_;

  // The folder is used as server name: the PostgreSQL client library takes a host that begins with
  // a slash as a socket folder.
  std::string socket;
  std::getline(std::ifstream(clusterDir_ + "/socket-dir"), socket);
  if (socket.empty()) return "the cluster names no socket folder";
  bool written = true;
  for (const char* name : {kPostgresAdmin, kPostgresSource, kPostgresLogin}) {
    written = written && OdbcInstaller::addDataSource(name, "PostgreSQL ANSI") &&
              OdbcInstaller::writeKey(name, "Servername", socket);
  }
  written = written && OdbcInstaller::writeKey(kPostgresAdmin, "Database", "postgres") &&
            OdbcInstaller::writeKey(kPostgresAdmin, "Username", "postgres") &&
            OdbcInstaller::writeKey(kPostgresLogin, "Database", "postgres");
  if (!written) return "cannot write the PostgreSQL sources";

  // A database of this process's own: test processes run side by side.
  std::string database =
      "marq_" + std::to_string(getpid()) + "_" + dir_.path().filename().string().substr(10);
  // PostgreSQL folds unquoted names to lower case, so a lower-case name means the same with or
  // without quotes. The folder name must have at least ten characters, or substr throws.
  for (char& c : database) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const SQLDataSourceName admin(kPostgresAdmin, SQLDataSourceName::kOdbcIni);
  if (std::string error = runSql(admin, "CREATE DATABASE \"" + database + "\""); !error.empty())
    return error;
  // Set only once the database exists, so stop() never tries to drop one that was not created.
  database_ = database;
  // As the program writes its sources: rows read with a declare/fetch cursor.
  if (!OdbcInstaller::writeKey(kPostgresSource, "UseDeclareFetch", "1") ||
      !OdbcInstaller::writeKey(kPostgresSource, "Fetch", "100") ||
      !OdbcInstaller::writeKey(kPostgresSource, "Database", database_) ||
      !OdbcInstaller::writeKey(kPostgresSource, "Username", "postgres"))
    return "cannot write the PostgreSQL source";
  return {};
}

// The drop needs a running server, so it comes before the script's stop. FORCE ends sessions still
// open on the database, which would otherwise make the drop fail. Both members are reset, so the
// destructor's call after an explicit one does nothing.
void OdbcTestSources::stop() {
  if (!database_.empty())
    runSql(SQLDataSourceName(kPostgresAdmin, SQLDataSourceName::kOdbcIni),
           "DROP DATABASE \"" + database_ + "\" WITH (FORCE)");
  database_.clear();
  if (ownCluster_) std::system((script() + " stop '" + clusterDir_ + "'").c_str());
  ownCluster_ = false;
}

// Unlike stop(), this keeps ownCluster_ and database_, so resumeServer() and stop() still find the
// same cluster.
std::string OdbcTestSources::haltServer() {
  if (!ownCluster_) return "the shared cluster serves other tests";
  return std::system((script() + " halt '" + clusterDir_ + "'").c_str()) == 0 ? "" : "cannot stop the server";
}

std::string OdbcTestSources::resumeServer() {
  if (!ownCluster_) return "the shared cluster serves other tests";
  return std::system((script() + " resume '" + clusterDir_ + "'").c_str()) == 0 ? "" : "cannot start the server";
}

SQLDataSourceName OdbcTestSources::source(TestDriver driver) const {
  return SQLDataSourceName(driver == TestDriver::kSqlite ? kSqliteSource : kPostgresSource,
                           SQLDataSourceName::kOdbcIni);
}

// The login is carried in the returned object; nothing is written to odbc.ini here.
SQLDataSourceName OdbcTestSources::passwordSource(const std::string& user,
                                                  const std::string& password) const {
  return SQLDataSourceName(kPostgresLogin, SQLDataSourceName::kOdbcIni, user, password);
}
