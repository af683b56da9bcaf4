/*
 * Thin, stateless wrappers over the ODBC installer library that create, remove, read and write
 * data source entries. Sources live as sections of ODBC.INI, and addDataSource registers the
 * section before writing its database key through writeKey. The readers answer an empty string on
 * failure, so only lastError can tell more.
 */
#include "platform/odbc/OdbcInstaller.h"

#include <odbcinst.h>

namespace OdbcInstaller {

namespace {
constexpr const char* kOdbcIni = "ODBC.INI";
}

bool addDataSource(const std::string& name, const std::string& driver,
                   const std::string& databaseKey, const std::string& database) {
  // An empty name is refused before the installer is called. If the key write below fails, the
  // source itself is already registered.
  if (name.empty() || !SQLWriteDSNToIni(name.c_str(), driver.c_str())) return false;
  if (databaseKey.empty()) return true;
  return writeKey(name, databaseKey, database);
}

bool removeDataSource(const std::string& name) {
  if (name.empty() || !SQLRemoveDSNFromIni(name.c_str())) return false;
  // Removing the section by a write as well drops the installer's cached
  // copy of the file, which would otherwise still show the source.
  SQLWritePrivateProfileString(name.c_str(), nullptr, nullptr, kOdbcIni);
  return true;
}

std::string readKey(const std::string& source, const std::string& key) {
  char buffer[1024] = {};
  // The empty default makes a missing key and an empty value look the same to the caller.
  const int length = SQLGetPrivateProfileString(source.c_str(), key.c_str(), "", buffer,
                                                sizeof buffer, kOdbcIni);
  return length > 0 ? std::string(buffer) : std::string();
}

bool writeKey(const std::string& source, const std::string& key, const std::string& value) {
  return SQLWritePrivateProfileString(source.c_str(), key.c_str(), value.c_str(), kOdbcIni);
}

std::string readFileDsnKey(const std::string& path, const std::string& key) {
  char buffer[1024] = {};
  WORD length = 0;
  if (!SQLReadFileDSN(path.c_str(), "ODBC", key.c_str(), buffer, sizeof buffer, &length))
    return {};
  return buffer;
}

std::string lastError() {
  DWORD code = 0;
  char message[SQL_MAX_MESSAGE_LENGTH] = {};
  WORD length = 0;
  // Record 1 is the first error of the latest installer call, so ask before making another one.
  if (SQLInstallerError(1, &code, message, sizeof message, &length) != SQL_SUCCESS) return {};
  return message;
}

}  // namespace OdbcInstaller
