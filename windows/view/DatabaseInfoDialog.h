// Shows where the open badge database lives: its descriptor file, badge
// table, database, photo folder, driver and data source. It changes nothing
// and never shows the data source's password.
#pragma once

#include "platform/framework/Dialog.h"
#include "resources/Ids.h"

class BadgeDescriptor;
class BadgeTable;

class DatabaseInfoDialog : public fw::Dialog {
 public:
  static constexpr int kTemplateId = ids::dlg::kDatabaseInformation;

  DatabaseInfoDialog(QWidget* parent, const BadgeDescriptor& descriptor, BadgeTable& table);

  void onButton(int id) override;
};
