/*
 * Turns the wizard's answers into a new database: it points the descriptor at the data source,
 * connects, reads the driver's limits, fills in the fields and creates the table. The connection
 * has to come before the limits, and the descriptor must be filled before createTableAndSave. Each
 * failure returns false without restoring what `database` held on entry.
 */
#include "windows/setup/WizardCreation.h"

#include "database/dbData.h"
#include "windows/setup/DatabaseCreationWizard.h"
#include "windows/view/DescriptorMessages.h"
#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

namespace {
}  // namespace

bool createFromWizard(dbData& database, const DatabaseCreationWizard& wizard, const WizardCreationSteps& steps) {
  database.reset();
  database.startNewFile(wizard.databaseFile().fullPath());

  BadgeDescriptor& descriptor = database.descriptor();
  TableLocation location = descriptor.location();
  location.dataSource = wizard.dataSource();
  location.table = wizard.tableName();
  location.driver = wizard.driverName();
  descriptor.setLocation(location);
  dbConnection& connection = database.connection();
  // A reason found here skips the connection attempt. When connecting itself fails, `why` is empty
  // and the message carries just the source's name.
  const zString why = whySourceUnreachable(location.dataSource);
  if (!why.empty() || connection.connect(location.dataSource, kErrorsReported) != 0) {
    showMessage(ids::str::kErrorHeader,
                fillText(fw::loadString(ids::str::kSourceNotReached), {location.dataSource.name, why}), 0,
                MessageStyle::kWarningOk);
    return false;
  }
  // Starts from the present limits, so those not asked for below keep their values.
  DriverLimits limits = database.table().limits();
  limits.maxColumnNameLength = connection.infoShort(SQL_MAX_COLUMN_NAME_LEN);
  // The special columns use up part of the driver's column count: 255 with 4 of them leaves 251. A
  // driver answer of 0 would go negative and is raised to 0, which ReviseFieldsDialog reads as no
  // limit.
  limits.userFieldLimit = std::max<int32_t>(
      static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_TABLE)) - descriptor.specialColumnCount(), 0);
  limits.maxRowSize = static_cast<int32_t>(connection.driverLimit(SQL_MAX_ROW_SIZE));
  limits.maxOrderByColumns = static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_ORDER_BY));
  limits.maxLiteralLength = static_cast<int32_t>(connection.driverLimit(SQL_MAX_CHAR_LITERAL_LEN));
  database.table().setLimits(limits);

  descriptor.clearDesigns();
  database.reset(wizard.fieldRowCount());
  // Comes after the last reset, so the wizard's fields go into the emptied descriptor. The
  // reference was taken before that reset, which must therefore keep the same object.
  wizard.fillDescriptor(descriptor);
  database.table().setPhotoColumnWidth(12);
  database.table().resetState();

  showMessage(ids::str::kNoticeHeader, fw::loadString(ids::str::kRelateAreasNotice), 0, MessageStyle::kWarningOk);
  // Without this step creation just goes on; when it answers false, creation ends before
  // createTableAndSave is called.
  if (steps.assignFields && !steps.assignFields(database)) return false;
  if (steps.showPleaseWait) steps.showPleaseWait(fw::loadString(ids::str::kContinuingCreation));
  DescriptorProblem problem;
  if (database.createTableAndSave(true, &problem)) return true;
  tellDescriptorProblem(problem);
  return false;
}
