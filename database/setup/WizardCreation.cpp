/*
 * Builds a new database from the wizard's answers: it resets the database object, connects to the
 * chosen source, reads the driver's limits, lets the wizard fill in the design and then makes the
 * photo folder, the table and the descriptor file. The connection must be open before the limits
 * are asked for, and the caller's field assignment runs before the table is made, so that a cancel
 * there leaves no table to undo.
 */
#include "database/setup/WizardCreation.h"

#include "database/dbData.h"
#include "database/setup/DatabaseCreationWizard.h"
#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <filesystem>

namespace {
constexpr int kStyleError = 0x30;
constexpr int kStyleNotice = 48;

// A new database never takes the place of a table that exists, and leaves
// nothing behind when a step fails: the table comes before the .idc file,
// and only an empty photo folder of this run is taken away again.
bool createNewTableAndSave(dbData& database) {
  BadgeDescriptor& descriptor = database.descriptor();
  BadgeTable& table = database.table();
  const TableLocation& location = descriptor.location();
  if (table.connection().findTable(location.table, location.dataSource, nullptr) == 1) {
    showMessage(ids::str::kErrorHeader,
                fillText(fw::loadString(ids::str::kNewTableExists), {location.table, location.dataSource.name}), 0,
                kStyleError);
    return false;
  }
  std::error_code error;
  // Asked before makePhotoFolder, since afterwards a new folder could not be told from an old one.
  const bool photosExisted = std::filesystem::is_directory(std::string(descriptor.photoFolder().fullPath()), error);
  database.photos().makePhotoFolder();
  auto removeNewPhotoFolder = [&] {
    // remove takes away a directory only when it is empty, and a refusal lands in the error code
    // instead of being thrown.
    if (!photosExisted) std::filesystem::remove(std::string(descriptor.photoFolder().fullPath()), error);
  };
  if (!table.createTable()) {
    removeNewPhotoFolder();
    return false;
  }
  if (!descriptor.save({}, true)) {
    // An existing table of this name has already ended the function above, so the one dropped here
    // was made by this call.
    table.connection().dropTable(location.table, location.dataSource);
    removeNewPhotoFolder();
    return false;
  }
  // A new database starts without photos, once it exists.
  database.photos().emptyFolders();
  return true;
}

}  // namespace

bool createFromWizard(dbData& database, const DatabaseCreationWizard& wizard, const WizardCreationSteps& steps) {
  database.reset();
  database.startNewFile(wizard.databaseFile().fullPath());

  BadgeDescriptor& descriptor = database.descriptor();
  TableLocation& location = descriptor.location();
  location.dataSource = wizard.dataSource();
  location.table = wizard.tableName();
  location.driver = wizard.driverName();
  dbConnection& connection = database.table().connection();
  const zString why = whySourceUnreachable(location.dataSource);
  // The connection is tried only when no reason against the source was found; if it then fails,
  // the message is filled with an empty reason.
  if (!why.empty() || connection.connect(location.dataSource, kErrorsReported) != 0) {
    showMessage(ids::str::kErrorHeader,
                fillText(fw::loadString(ids::str::kSourceNotReached), {location.dataSource.name, why}), 0,
                kStyleError);
    return false;
  }
  DriverLimits& limits = database.table().limits();
  limits.maxColumnNameLength = connection.infoShort(SQL_MAX_COLUMN_NAME_LEN);
  // The special columns use up part of the driver's limit: 255 columns less 4 special ones leave
  // 251 for the user. The floor turns a driver answer of 0 into 0 instead of a negative limit.
  limits.userFieldLimit = std::max<int32_t>(
      static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_TABLE)) - descriptor.specialColumnCount(), 0);
  limits.maxRowSize = static_cast<int32_t>(connection.driverLimit(SQL_MAX_ROW_SIZE));
  limits.maxOrderByColumns = static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_ORDER_BY));
  limits.maxLiteralLength = static_cast<int32_t>(connection.driverLimit(SQL_MAX_CHAR_LITERAL_LEN));

  descriptor.clearDesigns();
  wizard.fillDatabase(database);
  database.table().setPhotoColumnWidth(12);
  database.table().resetState();

  showMessage(ids::str::kNoticeHeader, fw::loadString(ids::str::kRelateAreasNotice), 0, kStyleNotice);
  if (steps.assignFields && !steps.assignFields(database)) return false;
  if (steps.showPleaseWait) steps.showPleaseWait(fw::loadString(ids::str::kContinuingCreation));
  return createNewTableAndSave(database);
}
