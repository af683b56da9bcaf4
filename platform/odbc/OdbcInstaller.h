// The ODBC installer functions (libodbcinst): user data sources in the
// file ODBCINI names. Neither driver of the badge databases ships a setup
// library, so sources are written key by key instead of through
// SQLConfigDataSource. Every call answers false on failure.
#pragma once

#include <string>

namespace OdbcInstaller {

// Adds (or replaces the driver of) a data source; `databaseKey` and
// `database` name its database file ("Database" for the SQLite3 driver)
// and are left out when the key is empty.
bool addDataSource(const std::string& name, const std::string& driver,
                   const std::string& databaseKey = {}, const std::string& database = {});
bool removeDataSource(const std::string& name);

// A key of a data source's section in ODBC.INI; empty when it is missing.
std::string readKey(const std::string& source, const std::string& key);
bool writeKey(const std::string& source, const std::string& key, const std::string& value);

// A key of the [ODBC] section of a file data source; empty when missing.
std::string readFileDsnKey(const std::string& path, const std::string& key);

// The installer's message for the last failure.
std::string lastError();

}  // namespace OdbcInstaller
