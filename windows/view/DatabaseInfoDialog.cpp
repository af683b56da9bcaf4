#include "windows/view/DatabaseInfoDialog.h"

#include "database/dbConnection.h"
#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"
#include "platform/help/HelpLink.h"

#include <QLabel>

namespace {

using namespace ids::ctl::DatabaseInformation;
constexpr int kHelp = 9;

// The driver as the driver manager names it for the data source, so that
// every driver is shown by the same rule; the stored name when the source
// does not say.
zString driverName(const BadgeDescriptor& descriptor) {
  std::string driver;
  if (dbConnection::driverOfSource(descriptor.location().dataSource, driver) && !driver.empty()) return driver;
  return descriptor.location().driver;
}

// SQLite names no database of its own: the file its source keeps the
// tables in tells where the database is.
zString databaseNameText(const BadgeDescriptor& descriptor, const BadgeTable& table) {
  const zString name = table.databaseName();
  return name.empty() ? zString(dbConnection::dataSourceTarget(descriptor.location().dataSource)) : name;
}

zString photoFolderText(const BadgeDescriptor& descriptor) {
  const zString folder = descriptor.photoFolder().folder(false);
  return folder.empty() ? folder : folder + "/";
}

}  // namespace

DatabaseInfoDialog::DatabaseInfoDialog(QWidget* parent, const BadgeDescriptor& descriptor, BadgeTable& table)
    : fw::Dialog(parent, kTemplateId) {
  const struct {
    int id;
    zString text;
  } values[] = {
      {kDescriptorFile, descriptor.ownFile()},
      {kTable, descriptor.location().table},
      {kDatabaseName, databaseNameText(descriptor, table)},
      {kPhotoFolder, photoFolderText(descriptor)},
      {kDriver, driverName(descriptor)},
      {kSourceType, descriptor.location().dataSource.type == SQLDataSourceName::kFileDsn ? "File" : "User/System"},
      {kDataSource, descriptor.location().dataSource.name},
  };
  for (const auto& value : values) {
    // Paths and names are shown as they are, never as markup.
    if (auto* label = controlAs<QLabel>(value.id)) label->setTextFormat(Qt::PlainText);
    fw::setControlText(this, value.id, value.text);
  }
}

void DatabaseInfoDialog::onButton(int id) {
  if (id == kHelp) {
    HelpLink{ids::help::kDatabaseInformation};
    return;
  }
  fw::Dialog::onButton(id);
}
