#include "database/dbData.h"

#include "platform/odbc/OdbcInstaller.h"

#include <algorithm>
#include <strings.h>
#include <filesystem>
#include <utility>

DEFINE_STORABLE(dbData)

namespace fs = std::filesystem;

namespace {

constexpr int32_t kFractalCompression = 3;

}  // namespace

// -------------------------------------------------------------------- dbData

dbData::dbData()
    : table_(descriptor_, photos_, connection_),
      photos_(descriptor_, table_, connection_),
      merge_(descriptor_, table_) {}

dbData::~dbData() = default;

void dbData::persist(ObjectStream& s) {
  zStorable::persist(s);
  descriptor_.persist(s);
}

void dbData::reset(int32_t fieldCount) {
  descriptor_.reset(fieldCount);
  connection_.setQuoteAll(false);
  table_.resetState();
}

namespace {

// A data source pointed at another database since the descriptor was made
// or last opened would show another database's records as this one's: the
// user says whether to go on. No known target (an older descriptor) asks
// nothing.
bool sourceTargetAccepted(const dbData::Notifications& notify, const dbData::OpenQuestions& ask,
                          const std::string& descriptorPath, const SQLDataSourceName& source, const zString& target) {
  if (!notify.recallSourceTarget || target.empty()) return true;
  const zString known = notify.recallSourceTarget(descriptorPath);
  if (known.empty() || known == target) return true;
  return ask.openMovedSource && ask.openMovedSource(source.name, target, known);
}

}  // namespace

bool dbData::readDescriptor(const std::string& path, const OpenQuestions& ask, DescriptorProblem* why) {
  BadgeDescriptor& d = descriptor_;
  if (!d.readFile(path, why)) return false;
  auto refuse = [&](DescriptorProblem problem) {
    if (why) *why = std::move(problem);
    return d.fail();
  };
  dbConnection& connection = connection_;
  TableLocation& location = d.location_;
  connection.setQuoteAll(d.options().alwaysQuote != 0);
  if (d.options().compressionType == kFractalCompression) return refuse({DescriptorProblem::kFractalCompression});
  d.checkCentury(ask.moveCentury);
  if (location.dataSource.name.empty()) location.dataSource.name = kDefaultDataSource;
  if (d.predatesDataSourceBody()) {
    // Data sources of the older program: the same source under a name ending
    // in "32", on the database file the old source names.
    zString databaseFile = OdbcInstaller::readKey(location.dataSource.name, "DBQ");
    if (databaseFile.empty()) databaseFile = OdbcInstaller::readKey(location.dataSource.name, "Database");
    const zString defaultDir = OdbcInstaller::readKey(location.dataSource.name, "DefaultDir");
    location.dataSource.name += "32";
    // The Access driver has no Linux form; its databases live on SQLite3.
    const zString repairDriver = strcasecmp(location.driver.c_str(), kAccessDriver) == 0 ? zString("SQLite3") : location.driver;
    connection.repairDataSource(location.dataSource, databaseFile, repairDriver, defaultDir);
    d.setResaveNeeded(1);
  }
  const zString target = dbConnection::dataSourceTarget(location.dataSource);
  if (!sourceTargetAccepted(notifications_, ask, absoluteOwnFile(), location.dataSource, target)) return d.fail();
  table_.setPhotoColumnWidth(d.options().longPhotoNames ? 255 : 12);
  std::string catalog;
  if (connection.findTable(location.table, location.dataSource, &catalog) != 1)
    return refuse({DescriptorProblem::kTableMissing, location.table, location.dataSource.name});
  table_.setDatabaseName(catalog);
  if (!isBadgeDriver(location.driver)) return refuse({DescriptorProblem::kNotBadgeDriver});
  if (photos_.makePhotoFolder()) d.setResaveNeeded(1);
  // The connection answers the documented caps where a driver answers 0.
  DriverLimits limits = table_.limits();
  limits.maxOrderByColumns = static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_ORDER_BY));
  limits.userFieldLimit = std::max<int32_t>(
      static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_TABLE)) - d.specialColumnCount(), 0);
  table_.setLimits(limits);
  for (const zString& missing : d.resolveDesignPictures())
    if (ask.pictureMissing) ask.pictureMissing(missing);
  if (d.predatesRandomId()) d.moveOldLayouts();  // later layouts carry the random id
  // Opened all the same when it cannot be stored again: `why` tells.
  if (d.resaveNeeded()) d.save(path, true, why);
  keepSourceTarget(target);
  return true;
}


bool dbData::isBadgeDriver(const zString& name) {
  for (const char* known : {kAccessDriver, "SQLite3", "PostgreSQL ANSI", "PostgreSQL Unicode"})
    if (strcasecmp(name.c_str(), known) == 0) return true;
  return false;
}

void dbData::editUserInformation(DescriptorProblem* why) {
  int32_t headerUnknown = 0;
  std::error_code ec;
  if (!descriptor_.ownFile().empty() && fs::is_regular_file(descriptor_.ownFile(), ec))
    headerUnknown = descriptor_.readUserData(descriptor_.ownFile(), why);
  if (!notifications_.editUserInformation) return;
  const int32_t answer = notifications_.editUserInformation(descriptor_.userData_.items);
  if (answer < 0) return;
  if (answer == 1 || headerUnknown == 1) descriptor_.save({}, true, why);
  if (notifications_.refreshView) notifications_.refreshView();
}

// ------------------------------------------------------------ design windows

void dbData::closeDesignWindows() {
  if (!notifications_.closeDesignWindow) return;
  const auto& designs = descriptor_.designs();
  for (std::size_t i = 0; i < designs.size(); ++i) {
    const zString* name = descriptor_.designName(static_cast<int32_t>(i));
    if (name && !name->empty() && designs[i]) notifications_.closeDesignWindow(static_cast<int32_t>(i), *designs[i]);
  }
}

