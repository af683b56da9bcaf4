// The expert road of creating a badge database: the database file, a data
// source named after it (made, or an existing one of that name used as it
// is), the table name, the user fields and the badge designs, the field
// assignments of each design, and then the table and its descriptor.
#pragma once

#include "database/dbData.h"
#include "windows/setup/FieldSpecText.h"
#include "windows/editor/AssignWindow.h"
#include "platform/framework/Dialog.h"

#include <optional>
#include <string>
#include <vector>

// The text file to fill the new table from, when the user names one.
struct GuideImportChoice {
  std::string file;
  char delimiter = ',';
  bool skipFirstLine = false;
};

class CreationGuide {
 public:
  CreationGuide(dbData& db, QWidget* parent = nullptr, AssignSurroundings assign = {});
  ~CreationGuide();

  // The New command's expert road, from the database file on: the caller
  // has made the file chosen in the Save As dialog `db`'s own file
  // (chooseNewDatabaseFile); without one the guide does nothing. True when
  // the database was created; its descriptor is then that file. With
  // `import` the new table is filled from that text file before the
  // answer, so the caller only opens the database.
  static bool run(QWidget* parent, dbData& db, const AssignSurroundings& assign = {},
                  const std::optional<GuideImportChoice>& import = std::nullopt);

  // The whole road; on any cancel or failure nothing of this run stays.
  bool createFromDataSource();

  // The data source name for a database name: VELLACARD_ and the name
  // upper-cased, every character but letters and digits made '_'.
  static zString candidateSourceName(const zString& databaseName);
  static constexpr std::size_t kMaxSourceName = 32;

  // The steps, in the order the road takes them.
  bool makeDataSource(const zString& databaseName);
  bool chooseTable(const zString& databaseName);
  void finishGuideCreation();
  bool defineFieldsAndDesigns();
  bool assignFieldsToDesigns();
  bool createDatabase();

  const zString& tableName() const { return table_; }
  const zString& catalogName() const { return catalog_; }
  const zString& driverName() const { return driver_; }
  const zString& dbmsName() const { return dbms_; }
  bool madeSource() const { return madeSource_; }

 private:
  // Removes what this run made: the data source and its new database file.
  void undo();

  dbData& db_;
  QWidget* parent_;
  AssignSurroundings assign_;
  SQLDataSourceName source_;
  zString table_, catalog_, driver_, dbms_;
  bool madeSource_ = false;
  std::string madeFile_;
};

// Step 2: the name of the new table, which no table or view of the source
// may have.
class TableNameDialog : public fw::Dialog {
 public:
  TableNameDialog(QWidget* parent, dbConnection& connection, const SQLDataSourceName& source,
                  const zString& startName);
  bool ask();
  const zString& name() const { return name_; }
  const zString& catalog() const { return catalog_; }
  void onButton(int id) override;

 private:
  bool acceptable();

  dbConnection& connection_;
  SQLDataSourceName source_;
  zString name_;
  zString catalog_;
};

// Step 3: the designs, from template files of one folder, the photo
// compression and the user fields as field-spec lines.
class GuideFieldsDialog : public fw::Dialog {
 public:
  // The new database's parts: its descriptor's special columns, its table's
  // record space and its connection's column sizes.
  GuideFieldsDialog(QWidget* parent, const BadgeDescriptor& descriptor, BadgeTable& table, dbConnection& connection);
  // False when the user cancelled (also the choice of the templates folder).
  bool ask();
  // The answer into the descriptor: fields, designs, compression.
  void fillDescriptor(BadgeDescriptor& descriptor) const;

  int32_t compressionType() const { return compression_; }
  int32_t spaceUsed() const { return spaceUsed_; }
  int32_t spaceLimit() const { return table_.limits().maxRowSize; }
  std::vector<zString> fieldLines() const;

  void onButton(int id) override;

 private:
  bool chooseTemplateFolder();
  void fillAdditionalTemplates();
  void addField();
  void deleteField();
  void updateButtons();
  void showSpace();
  void error(int stringId, int helpId);

  const BadgeDescriptor& descriptor_;
  BadgeTable& table_;
  FieldColumnSizes sizes_;
  zString folder_;
  bool folderChosen_ = false;
  int32_t spaceUsed_ = 0;
  int32_t compression_ = 0;
  zString mainTemplate_;
  std::vector<zString> additional_;
};
