#include "windows/view/DatabaseInfoDialog.h"

#include "database/dbConnection.h"
#include "database/dbData.h"
#include "platform/help/HelpLink.h"

#include <QLabel>

namespace {

using namespace ids::ctl::DatabaseInformation;
constexpr int kHelp = 9;

// The driver as the driver manager names it for the data source, so that
// every driver is shown by the same rule; the stored name when the source
// does not say.
zString driverName(dbData& db) {
  std::string driver;
  if (db.connection().driverOfSource(db.descriptor().location().dataSource, driver) && !driver.empty()) return driver;
  return db.descriptor().location().driver;
}

// SQLite names no database of its own: the file its source keeps the
// tables in tells where the database is.
zString databaseNameText(dbData& db) {
  const zString name = db.table().databaseName();
  return name.empty() ? zString(dbConnection::dataSourceTarget(db.descriptor().location().dataSource)) : name;
}

zString photoFolderText(const dbData& db) {
  const zString folder = db.descriptor().photoFolder().folder(false);
  return folder.empty() ? folder : folder + "/";
}

}  // namespace

DatabaseInfoDialog::DatabaseInfoDialog(QWidget* parent, dbData& db) : fw::Dialog(parent, kTemplateId) {
  const struct {
    int id;
    zString text;
  } values[] = {
      {kDescriptorFile, db.descriptor().ownFile()},
      {kTable, db.descriptor().location().table},
      {kDatabaseName, databaseNameText(db)},
      {kPhotoFolder, photoFolderText(db)},
      {kDriver, driverName(db)},
      {kSourceType, db.descriptor().location().dataSource.type == SQLDataSourceName::kFileDsn ? "File" : "User/System"},
      {kDataSource, db.descriptor().location().dataSource.name},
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
