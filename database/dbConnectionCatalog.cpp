// The catalog, type, table and data-source operations of dbConnection.
#include "database/dbConnection.h"

#include "platform/codepage/Cp1252.h"
#include "platform/odbc/OdbcInstaller.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// Works on its own copy, so the caller's text keeps its case. The lambda takes unsigned char
// because std::toupper is undefined for negative values, which a plain char above 127 can be.
std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The key of a data source that names its database file; none for a
// driver of a database server.
std::string databaseFileKey(const std::string& driver) {
  // The match is on a part of the name in either case, so "SQLite3 ODBC Driver" gives "Database"
  // and "PostgreSQL Unicode" gives an empty key. Every other name falls to "DBQ", an empty one
  // included, so callers that may have no driver must test for that first.
  const std::string upper = upperCase(driver);
  if (upper.find("SQLITE") != std::string::npos) return "Database";
  if (upper.find("POSTGRES") != std::string::npos) return {};
  return "DBQ";
}

// A path that names a database file rather than a folder.
bool isDatabaseFilePath(const std::string& path, const std::string& driver) {
  // The extension decides and the disk is not looked at. With a "DBQ" driver only .mdb counts, in
  // either case; with the SQLite driver "data/books.db" counts and "data/books" does not; with a
  // server driver the key is empty and no path counts.
  const std::string extension = upperCase(std::filesystem::path(path).extension().string());
  const std::string key = databaseFileKey(driver);
  if (key == "DBQ") return extension == ".MDB";
  return !key.empty() && !extension.empty();
}

// For a file DSN, source.name is the path of the DSN file; otherwise it is the name of a source in
// the ODBC settings. Code that reads keys of either kind goes through here.
std::string sourceKey(const SQLDataSourceName& source, const std::string& key) {
  if (source.type == SQLDataSourceName::kFileDsn)
    return OdbcInstaller::readFileDsnKey(source.name, key);
  return OdbcInstaller::readKey(source.name, key);
}

// Judges one catalog row for a check; the rules run one after the other on
// the expected type as the rule before left it.
void judgeColumn(ColumnCheck& check, const ColumnRow& row, int position, bool textAndNumberOnly) {
  // These three are copied before any rule runs, so a rejected column still shows the caller what
  // the table really holds.
  check.precision = row.precision;
  check.scale = row.scale;
  check.nullable = row.nullable;
  const bool text = isTextType(row.dataType);
  // A text column must hold at least minLength characters. With minLength 10, a text column of
  // precision 8 ends as -3 and one of precision 10 passes.
  const bool shortText = text && row.precision < check.minLength;
  if (check.sqlType == SQL_VARCHAR) {
    if (text) {
      check.status = shortText ? -3 : position;
      // The expected type gives way to the type found, even when the column is too short, so later
      // code binds by what the table has.
      check.sqlType = row.dataType;
      check.length = row.precision;
    } else {
      check.status = -1;
    }
  }
  // This flag also switches off the timestamp rule below. A check that expects a date, time or
  // timestamp then leaves with the status it came with.
  if (textAndNumberOnly) {
    // fall through to the numeric rule only
  } else if (check.sqlType == SQL_DATE || check.sqlType == SQL_TIME) {
    // Kept aside because check.sqlType may be replaced in this block, while the comparison needs
    // the type first asked for.
    const int16_t own = check.sqlType;
    if (text) {
      if (shortText) {
        check.status = -3;
      } else {
        check.length = row.precision;
        check.status = position;
        check.sqlType = row.dataType;
      }
    } else if (row.dataType == own || row.dataType == SQL_TIMESTAMP) {
      check.status = position;
      // A timestamp column found for a date or time turns the expected type into SQL_TIMESTAMP, so
      // the next rule runs too and sets the length. Example: SQL_DATE expected, column 4 is a
      // timestamp of precision 19; status becomes 4 here, then length becomes 23 below.
      check.sqlType = row.dataType;
    } else {
      check.status = -1;
    }
  }
  if (!textAndNumberOnly && check.sqlType == SQL_TIMESTAMP) {
    if (text) {
      if (shortText) {
        check.status = -3;
      } else {
        check.status = position;
        check.sqlType = row.dataType;
      }
    } else if (row.dataType == SQL_TIMESTAMP) {
      // At least 23 characters, the length of a timestamp with three decimals of a second (19 + 1
      // + 3), even if the driver reports less.
      check.length = std::max(row.precision, 23);
      check.status = position;
    } else {
      check.status = -1;
    }
  }
  if (check.sqlType == SQL_DOUBLE) {
    // The ODBC codes from SQL_NUMERIC (2) to SQL_DOUBLE (8) cover decimal, integer, smallint,
    // float and real as well. SQL_BIGINT is negative (-5) and lies outside that range, so it needs
    // its own test.
    if ((row.dataType >= SQL_NUMERIC && row.dataType <= SQL_DOUBLE) || row.dataType == SQL_BIGINT) {
      check.status = position;
      check.sqlType = row.dataType;
    } else {
      check.status = -1;
    }
  }
}

// Sources the program writes read rows incrementally, so that the first
// record of a large selection comes back at once and memory stays flat:
// the SQLite driver's step mode and psqlODBC's declare/fetch cursor.
bool writeIncrementalFetch(const std::string& name, const std::string& driver) {
  // A driver that is neither of the two needs no key, and that counts as success. For PostgreSQL
  // the Fetch size is written only if the first key was.
  const std::string upper = upperCase(driver);
  if (upper.find("SQLITE") != std::string::npos) return OdbcInstaller::writeKey(name, "StepAPI", "1");
  if (upper.find("POSTGRES") != std::string::npos)
    return OdbcInstaller::writeKey(name, "UseDeclareFetch", "1") && OdbcInstaller::writeKey(name, "Fetch", "100");
  return true;
}

using ids::str::kSelectDatabaseFile;

}  // namespace

// Gives each catalog row to the first check of the same name and returns the number of rows,
// matched or not. Positions start at 1, so a status above 0 means found and accepted. Two checks
// with one name in the same table would leave the second at 0, as the row stops at the first.
int dbConnection::judgeColumns(const CatalogList<ColumnRow>& list, ColumnCheck* checks, int count,
                               bool secondTable) {
  int position = 0;
  for (const ColumnRow& row : list.rows) {
    ++position;
    for (int i = 0; i < count; ++i) {
      ColumnCheck& check = checks[i];
      // The checks of both tables share one array; this flag keeps a column of one table from
      // answering a check meant for the other.
      if (check.inSecondTable != secondTable || !odbcSameName(check.name, row.name)) continue;
      judgeColumn(check, row, position, secondTable);
      break;
    }
  }
  return position;
}

// Returns 1 only if every check ends with a status of 1 or more. The other values are 0 for a
// column not found, -1 for a wrong type, -3 for a text too short and -4 for a catalog that could
// not be read. The mismatch flag is written only on success, so callers must not read it after a
// 0.
int dbConnection::checkColumns(const SQLDataSourceName& source, ColumnCheck* checks,
                               const std::string& table, int count, bool& mismatch,
                               int& columnsFound) {
  // Cleared before the first return, so a failed connection does not leave the results of an
  // earlier check behind.
  for (int i = 0; i < count; ++i) checks[i].status = 0;
  lastCatalogError_.clear();
  if (count < 1 || connect(source, kErrorsReported) != 0) return 0;
  const CatalogList<ColumnRow> list = connection_->columns(table);
  if (list.failed) {
    lastCatalogError_ = list.errorText;
    checks[0].status = -4;
    return 0;
  }
  columnsFound = judgeColumns(list, checks, count, false);
  const bool second = std::any_of(checks, checks + count, [](const ColumnCheck& c) {
    return c.inSecondTable;
  });
  if (second) {
    const CatalogList<ColumnRow> secondList = connection_->columns(secondTable_);
    // An empty secondTable_ counts as a failed read. The checks of the first table keep the
    // results they already have, and only those of the second get -4.
    if (secondList.failed || secondTable_.empty()) {
      lastCatalogError_ = secondList.errorText;
      for (int i = 0; i < count; ++i)
        if (checks[i].inSecondTable) checks[i].status = -4;
      return 0;
    }
    columnsFound = judgeColumns(secondList, checks, count, true);
  }
  if (std::any_of(checks, checks + count, [](const ColumnCheck& c) { return c.status < 1; }))
    return 0;
  mismatch = count != columnsFound;
  return 1;
}

// A table not found and a failed read both return 0; a failed read also puts its text in
// lastCatalogError_. The first match in catalog order wins, and catalogName may be null and is
// written only on a match.
int dbConnection::findTable(const std::string& table, const SQLDataSourceName& source,
                            std::string* catalogName) {
  if (connect(source, kErrorsReported) != 0) return 0;
  const CatalogList<TableRow> list = connection_->tables();
  if (list.failed) {
    lastCatalogError_ = list.errorText;
    return 0;
  }
  for (const TableRow& row : list.rows) {
    if (!odbcSameName(row.name, table)) continue;
    if (catalogName) *catalogName = row.catalog;
    return 1;
  }
  return 0;
}

int dbConnection::listTables(std::vector<std::string>& names, const SQLDataSourceName& source) {
  if (connect(source, kErrorsReported) != 0) return 0;
  const CatalogList<TableRow> list = connection_->tables();
  if (list.failed) {
    lastCatalogError_ = list.errorText;
    return 1;
  }
  // Names are appended, so what the caller already had in the vector stays.
  for (const TableRow& row : list.rows) names.push_back(row.name);
  return 0;
}

int64_t dbConnection::identifierLimit(const SQLDataSourceName& source) {
  if (connect(source, kErrorsReported) != 0) return 0;
  int64_t limit = 0;
  for (const uint16_t code : {SQL_MAX_TABLE_NAME_LEN, SQL_MAX_COLUMN_NAME_LEN}) {
    const int64_t answered = infoShort(code);
    // Zero or less means the driver gave no limit and is passed over; of the others the smaller
    // wins, as one limit serves both tables and columns. Answers of 128 and 63 give 63, answers of
    // 0 and 63 give 63, and two zeros leave the choice to the dialect.
    if (answered > 0) limit = limit == 0 ? answered : std::min(limit, answered);
  }
  return limit > 0 ? limit : connection_->dialect().identifierLimit();
}

// Returns 0 if the name fits or no limit is known, otherwise the longest length in bytes that
// would fit. A table name is measured with "_idx", because createTableWithIndex may need that name
// for the index. With a limit of 63, a table name of 60 bytes makes 64 and returns 59, while a
// column name of 60 fits.
int64_t dbConnection::exceededIdentifierLimit(const SQLDataSourceName& source, const std::string& name,
                                              bool tableName) {
  const int64_t limit = identifierLimit(source);
  if (limit <= 0) return 0;
  // Servers count the bytes of their own encoding: Windows-1252 letters
  // above 127 take two in UTF-8.
  const auto bytes = static_cast<int64_t>(cp1252::toUtf8(tableName ? name + "_idx" : name).size());
  if (bytes <= limit) return 0;
  return tableName ? limit - 4 : limit;
}

int dbConnection::createTableWithIndex(const std::string& table, const SQLDataSourceName& source,
                                       const ColumnDescription* columns, int count) {
  if (count < 1 || connect(source, kErrorsReported) != 0) return 0;
  // A name cut by the server would leave a table that cannot be found.
  for (int i = -1; i < count; ++i) {
    const std::string& name = i < 0 ? table : columns[i].name;
    if (exceededIdentifierLimit(source, name, i < 0) != 0) {
      lastCatalogError_ = "name too long: " + name;
      return 0;
    }
  }
  auto statement = connection_->newStatement();
  if (!statement) return 0;
  sql_ = "CREATE TABLE " + quoteIdentifier(table) + " (";
  for (int i = 0; i < count; ++i)
    sql_ += (i ? "," : "") + quoteIdentifier(columns[i].name) + " " + columns[i].typeText;
  sql_ += ")";
  if (!statement->executeDirect(sql_)) {
    lastCatalogError_ = statement->lastError().message;
    return 0;
  }
  commitStatement();

  // Tables and indexes share one namespace on some drivers: then the
  // index takes the name with "_idx". Inside a protected write a failed
  // statement may end the whole transaction (PostgreSQL), so each attempt
  // gets a savepoint of its own there.
  const std::string key = " (" + quoteIdentifier(columns[0].name) + ")";
  // Each call takes a new statement with errors silenced, because the first index name may well be
  // refused and the second tried. The driver's message is kept in lastCatalogError_ for the final
  // report.
  auto run = [this](const std::string& sql) {
    auto indexStatement = connection_->newStatement();
    if (!indexStatement) return false;
    indexStatement->setErrorMode(kErrorsSilent);
    const bool ran = indexStatement->executeDirect(sql);
    if (!ran) lastCatalogError_ = indexStatement->lastError().message;
    return ran;
  };
  bool indexed = false;
  for (const std::string& index : {table, table + "_idx"}) {
    if (protectedWrite_ && !run("SAVEPOINT marq_index")) break;
    indexed = run("CREATE UNIQUE INDEX " + quoteIdentifier(index) + " ON " + quoteIdentifier(table) + key);
    // The closing "&& indexed" keeps a rollback that worked from counting as an index made. A
    // release that fails turns the attempt into a failure too.
    if (protectedWrite_) indexed = run(indexed ? "RELEASE SAVEPOINT marq_index" : "ROLLBACK TO SAVEPOINT marq_index") && indexed;
    if (indexed) {
      commitStatement();
      return 1;
    }
  }
  // A table without its unique index would take duplicate keys: it is no
  // table of ours, and goes again.
  const std::string reason = lastCatalogError_;
  auto dropStatement = connection_->newStatement();
  if (dropStatement) {
    dropStatement->setErrorMode(kErrorsSilent);
    if (dropStatement->executeDirect("DROP TABLE " + quoteIdentifier(table))) commitStatement();
  }
  lastCatalogError_ = "no unique index on " + table + (reason.empty() ? "" : ": " + reason);
  if (errorMode_ != kErrorsSilent) reportError({"", 0, lastCatalogError_});
  return 0;
}

// The result tells only whether the table went. The index drops try both names that
// createTableWithIndex can give, and their failures are ignored, since on many databases the index
// is gone with its table.
int dbConnection::dropTable(const std::string& table, const SQLDataSourceName& source) {
  if (connect(source, kErrorsSilent) != 0) return 0;
  const std::string quoted = quoteIdentifier(table);
  auto statement = connection_->newStatement();
  if (!statement) return 0;
  statement->setErrorMode(kErrorsSilent);
  sql_ = "DROP TABLE " + quoted;
  const bool dropped = statement->executeDirect(sql_);
  if (dropped) commitStatement();
  for (const std::string& sql :
       {"DROP INDEX " + quoted + " on " + quoted, "DROP INDEX " + quoteIdentifier(table + "_idx") + " on " + quoted}) {
    // Inside a protected write a failed statement may end the whole
    // transaction (PostgreSQL): the index went with its table there.
    if (protectedWrite_) break;
    auto indexStatement = connection_->newStatement();
    if (!indexStatement) break;
    indexStatement->setErrorMode(kErrorsSilent);
    if (indexStatement->executeDirect(sql)) commitStatement();
  }
  return dropped ? 1 : 0;
}

// ---- types

int16_t dbConnection::findType(const int16_t* list, int count, TypeRow& row, int16_t preferred) {
  if (!connection_) return 0;
  if (preferred != 0) {
    const auto found = connection_->typeInfo(preferred);
    // The answer must carry the very type asked for, or it is treated as not offered.
    if (found && found->dataType == preferred) {
      row = *found;
      return preferred;
    }
  }
  for (int i = 0; i < count; ++i) {
    const auto found = connection_->typeInfo(list[i]);
    // A failed call ends the search, unlike a type the driver merely lacks. A failure on the
    // preferred type above does not; the list is still tried.
    if (!connection_->succeeded()) return 0;
    if (found && found->dataType == list[i]) {
      row = *found;
      return list[i];
    }
  }
  return 0;
}

// The meaning of size depends on the family: a length for text, and for dates kept as text, but
// the number of decimals for numerics. A text type VARCHAR with size 40 gives "VARCHAR(40)"; a
// NUMERIC whose column size is 15, with size 2, gives "NUMERIC(15,2)".
int16_t dbConnection::typeText(const SQLDataSourceName& source, int16_t family, std::string& text,
                               int size, int16_t preferred) {
  if (connect(source, kErrorsReported) != 0) return 0;
  const std::vector<int16_t>& list = typeFamilyList(family);
  if (list.empty()) return 0;
  TypeRow row;
  const int16_t type = findType(list.data(), static_cast<int>(list.size()), row, preferred);
  if (type == 0) return 0;
  text = row.typeName;
  const bool asText = isTextType(type);
  switch (family) {
    case kFamilyText: text += "(" + std::to_string(size) + ")"; break;
    case kFamilyDate:
    case kFamilyTime:
    case kFamilyTimestamp:
      if (asText) text += "(" + std::to_string(size) + ")";
      break;
    case kFamilyNumeric:
      // Only exact numerics take precision and scale; a type such as double stands by its bare
      // name.
      if (type == SQL_NUMERIC || type == SQL_DECIMAL)
        text += "(" + std::to_string(static_cast<unsigned long>(row.columnSize)) + "," +
                std::to_string(size) + ")";
      break;
  }
  return type;
}

// Unlike typeText this takes no source and opens nothing, so a connection must already exist or
// the result is 0.
int32_t dbConnection::typeSize(int16_t family, int16_t preferred) {
  const std::vector<int16_t>& list = typeFamilyList(family);
  TypeRow row;
  if (list.empty() || !findType(list.data(), static_cast<int>(list.size()), row, preferred))
    return 0;
  if (isTextType(row.dataType)) {
    // A date, time or timestamp kept as text takes its text's length.
    if (family == kFamilyDate) return 10;
    if (family == kFamilyTime) return 8;
    // A date of 10 characters, a separator and a time of 8 make 19.
    if (family == kFamilyTimestamp) return 19;
  }
  return row.columnSize;
}

// ---- data sources

bool dbConnection::firstDataSource(std::string& name) {
  // Starts the walk over the sources; nextDataSource continues it until it returns false. The
  // position lives in the odbcENV instance, not in this object, so two walks must not be mixed. At
  // the end name keeps its last value.
  if (!odbcENV::instance().firstDataSource()) return false;
  name = odbcENV::instance().sourceName();
  return true;
}

bool dbConnection::nextDataSource(std::string& name) {
  if (!odbcENV::instance().nextDataSource()) return false;
  name = odbcENV::instance().sourceName();
  return true;
}

int dbConnection::addDataSource(const std::string& name, const std::string& driver,
                                const std::string& databasePath) {
  // The source must exist before the fetch keys can be added to it, hence this order. For a server
  // driver the file key passed on is empty.
  return OdbcInstaller::addDataSource(name, driver, databaseFileKey(driver), databasePath) &&
                 writeIncrementalFetch(name, driver)
             ? 1
             : 0;
}

int dbConnection::driverOfSource(const SQLDataSourceName& source, std::string& driver) {
  if (source.type == SQLDataSourceName::kFileDsn) {
    std::error_code error;
    // With the error code overload a bad path gives false instead of an exception.
    if (!std::filesystem::is_regular_file(source.name, error)) return 0;
    // For a file DSN the result is 1 as soon as the file exists, even if it has no DRIVER key, so
    // driver may come back empty. For the other kind an empty driver gives 0.
    driver = OdbcInstaller::readFileDsnKey(source.name, "DRIVER");
    return 1;
  }
  // The driver manager keeps its own copy of ODBC.INI for a while, so the
  // source's own section is read rather than the environment's list.
  driver = OdbcInstaller::readKey(source.name, "Driver");
  return driver.empty() ? 0 : 1;
}

// Gives one text for the place a source leads to, or an empty one if the driver or file is not
// set. A server source reads like "host:5432/shop", or "host/shop" without a port.
std::string dbConnection::dataSourceTarget(const SQLDataSourceName& source) {
  const std::string driver = sourceKey(source, source.type == SQLDataSourceName::kFileDsn ? "DRIVER" : "Driver");
  if (driver.empty()) return {};
  if (const std::string key = databaseFileKey(driver); !key.empty()) {
    const std::string file = sourceKey(source, key);
    if (file.empty()) return {};
    std::error_code error;
    // Made absolute and then normalised, so "data/../books.db" and "books.db" give the same text.
    // The second step works on the text alone and does not follow links. If the first fails, the
    // path is returned as stored.
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return error ? file : absolute.lexically_normal().string();
  }
  const std::string port = sourceKey(source, "Port");
  return sourceKey(source, "Servername") + (port.empty() ? "" : ":" + port) + "/" + sourceKey(source, "Database");
}

int dbConnection::dataSourceFolder(const SQLDataSourceName& source, Filename& place) {
  // The keys are tried in this order and the first that is not empty wins. If none is set, place
  // falls back to the current folder and the result is 0, so place is usable either way.
  std::string path = sourceKey(source, "DBQ");
  if (path.empty()) path = sourceKey(source, "Database");
  if (path.empty()) path = sourceKey(source, "DefaultDir");
  if (path.empty()) {
    place = Filename();
    place.defaultToCurrentFolder();
    return 0;
  }
  // A path without any dot is taken for a folder and gets a closing slash, so that its last part
  // is not read as a file name: "C:/data" becomes "C:/data/", while "C:/data/books.mdb" stays. The
  // path cannot be empty here, which back() requires.
  if (path.back() != '/' && path.back() != '\\' && path.find('.') == std::string::npos) path += '/';
  place.setPath(path);
  return 1;
}

// The state keeps its default when the driver is unknown or belongs to a server, as there is no
// file to ask for. A file key that is not set counts as missing, since an empty path is no regular
// file. The title and filter are filled only for a missing file.
DatabaseFileNeed dbConnection::databaseFileNeed(const SQLDataSourceName& source) {
  DatabaseFileNeed need;
  std::string driver;
  if (!driverOfSource(source, driver)) return need;
  const std::string key = databaseFileKey(driver);
  if (key.empty()) return need;
  std::error_code error;
  if (std::filesystem::is_regular_file(sourceKey(source, key), error)) {
    need.state = DatabaseFileNeed::kPresent;
    return need;
  }
  const bool access = key == "DBQ";
  need.state = DatabaseFileNeed::kMissing;
  need.titleId = kSelectDatabaseFile;
  need.filterName = access ? "Access Files(*.mdb)" : "Database Files(*.db)";
  need.pattern = access ? "*.mdb" : "*.db";
  return need;
}

int dbConnection::attachAccessFile(const SQLDataSourceName& source, const std::string& chosenPath) {
  std::string driver;
  if (chosenPath.empty() || !driverOfSource(source, driver)) return 0;
  const std::string key = databaseFileKey(driver);
  if (key.empty()) return 0;
  if (source.type == SQLDataSourceName::kFileDsn) return 0;  // its file is not ours to rewrite
  // The key must be written before the connection below, because the driver takes the file's path
  // from it.
  if (!OdbcInstaller::writeKey(source.name, key, chosenPath)) return 0;
  std::error_code error;
  if (std::filesystem::exists(chosenPath, error)) return 1;
  // The driver makes a new database file on its first connection.
  disconnect();
  // An open connection would still belong to the old file, hence the disconnect first. Success
  // needs the file on disk as well: a driver that connects without making one gives 0.
  return connect(source, kErrorsReported) == 0 && std::filesystem::exists(chosenPath, error) ? 1 : 0;
}

int dbConnection::isSuitableAccessSource(const SQLDataSourceName& source) {
  // Tested before connecting, so that a source whose file is absent is turned down without an
  // attempt to open it.
  if (upperCase(sourceKey(source, "FIL")).find("ACCESS") != std::string::npos &&
      databaseFileNeed(source).state != DatabaseFileNeed::kPresent)
    return 0;
  if (connect(source, kErrorsReported) != 0) return 0;
  // Declared after the connection, which it needs, and in force until the return: a driver that
  // cannot answer these questions is only unsuitable, not an error to show.
  odbcSilenced quiet(*connection_);
  if (connection_->infoText(SQL_DATA_SOURCE_READ_ONLY, 1) != "N") return 0;
  // The directions the browse cursor uses; relative fetches are not needed.
  const int64_t needed =
      SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST | SQL_FD_FETCH_PRIOR |
      SQL_FD_FETCH_ABSOLUTE;
  const int64_t directions = connection_->infoNumber(SQL_FETCH_DIRECTION, 4);
  // The sign is tested first because a negative value such as -1 has every bit set and would pass
  // the mask. All five directions must be present; one missing bit makes the source unsuitable.
  return directions >= 0 && (directions & needed) == needed ? 1 : 0;
}

int dbConnection::removeDataSource(const SQLDataSourceName& source, const std::string& /*driver*/) {
  if (source.type == SQLDataSourceName::kFileDsn) {
    std::error_code error;
    // This deletes the DSN file itself. A file that was not there also gives 0.
    return std::filesystem::remove(source.name, error) ? 1 : 0;
  }
  return OdbcInstaller::removeDataSource(source.name) ? 1 : 0;
}

int dbConnection::repairDataSource(SQLDataSourceName& source, const std::string& databasePath,
                                   const std::string& driver, const std::string& defaultDir) {
  std::string current;
  // If no driver is found, current stays empty and differs from any real driver name, so the
  // source is built anew below.
  driverOfSource(source, current);
  const std::string fileKey = databaseFileKey(driver);
  const bool isFile = isDatabaseFilePath(databasePath, driver);
  if (current == driver) {
    if (isFile) OdbcInstaller::writeKey(source.name, fileKey, databasePath);
    return 1;
  }
  // The connection is closed before the source under it is removed.
  disconnect();
  removeDataSource(source, current);
  // The caller's source changes its kind here, since the new entry is always made in the ODBC
  // settings, also where a file DSN stood before.
  source.type = SQLDataSourceName::kOdbcIni;
  if (!OdbcInstaller::addDataSource(source.name, driver)) return 0;
  bool written = writeIncrementalFetch(source.name, driver);
  if (isFile) {
    written = OdbcInstaller::writeKey(source.name, fileKey, databasePath);
    // The default folder follows the file: "C:/data/books.mdb" gives "C:/data". A bare file name
    // has no folder, and then the key is not written. The defaultDir argument counts only when
    // databasePath is no database file.
    const std::string folder = std::filesystem::path(databasePath).parent_path().string();
    if (!folder.empty()) written = written && OdbcInstaller::writeKey(source.name, "DefaultDir", folder);
  } else if (!defaultDir.empty()) {
    written = OdbcInstaller::writeKey(source.name, "DefaultDir", defaultDir);
  }
  return written ? 1 : 0;
}
