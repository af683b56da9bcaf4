// Shows where the open badge database lives: its descriptor file, badge
// table, database, photo folder, driver and data source. It changes nothing
// and never shows the data source's password.
#pragma once

#include "platform/framework/Dialog.h"

class dbData;

class DatabaseInfoDialog : public fw::Dialog {
 public:
  static constexpr int kTemplateId = 3002;
  enum Value : int {
    kDescriptorFile = 199,
    kTable = 101,
    kDatabaseName = 102,
    kPhotoFolder = 103,
    kDataSource = 104,
    kDriver = 105,
    kSourceType = 106,
  };

  DatabaseInfoDialog(QWidget* parent, dbData& db);

  void onButton(int id) override;
};
