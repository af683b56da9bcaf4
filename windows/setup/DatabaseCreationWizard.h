// The New Badge Database wizard: five pages that gather a table name, a list
// of fields and one badge design from a template file. It makes nothing but
// the standard data source; the database itself is made after Finish from
// what the wizard hands over (see WizardCreation.h).
#pragma once

#include "database/SQLDataSourceName.h"
#include "windows/setup/ImportFieldList.h"
#include "foundation/Filename.h"
#include "platform/framework/PropertySheet.h"

#include <memory>
#include <vector>

class BadgeDescriptor;
class Card;
class QTableWidget;
class dbData;

struct PredefinedField {
  zString name;
  zString alias;
  int dataType = 0;  // 0 Alphanumeric, 1 Numeric, 2 Counter, 3 Date, 4 Time, 5 Date/Time
  int length = 40;
  int places = 0;
  int start = 0;
};

// Connects once to the source: the driver's text when that fails, else
// empty. A SQLite3 source makes its database file on the way.
zString whySourceUnreachable(const SQLDataSourceName& source);

// The fields Add Predefined offers, in their order.
std::vector<PredefinedField> predefinedFields();

// The preview's fitting of a card of w x h pixels into a pane of W x H: the
// shown size and the zoom in per mille. Never a size below 1 pixel, never a
// zoom above 1000 (a small card keeps its own size).
struct PreviewFit {
  int width = 1;
  int height = 1;
  int zoom = 1000;
};
PreviewFit fitCardPreview(int cardWidth, int cardHeight, int paneWidth, int paneHeight);

class DatabaseCreationWizard : public fw::Wizard {
 public:
  static constexpr const char* kStandardSource = "Badging Standard Database";
  static constexpr const char* kStandardDriver = "SQLite3";
  static constexpr const char* kStandardFile = "Badge.db";
  enum Page { kWelcome, kName, kFields, kTemplate, kFinish };

  // Makes the standard data source when it is missing (a failure is told at
  // once, and the wizard is then not usable) and reads its table names. The
  // open database lends its connection and its special column names.
  DatabaseCreationWizard(QWidget* parent, dbData& database);
  ~DatabaseCreationWizard() override;

  // Runs the pages modally; true when Finish was pressed or the expert
  // screens were chosen.
  bool runWizard();
  bool usable() const { return usable_; }
  bool accepted() const { return accepted_; }
  bool expertChosen() const;

  // What the creation reads after Finish.
  const Filename& databaseFolder() const { return databaseFolder_; }
  const Filename& databaseFile() const { return databaseFile_; }
  SQLDataSourceName dataSource() const;
  zString tableName() const;
  // The standard source's own driver, "SQLite3" when it names none.
  zString driverName() const;
  const zString& templatePath() const { return templatePath_; }
  // Fields, the design's name (the template path) and the photo settings,
  // into a descriptor reset to fieldRowCount() fields.
  void fillDescriptor(BadgeDescriptor& descriptor) const;
  // The text file named on the last page to fill the new table from, read
  // at Finish: its columns feed the user fields in their order. No file
  // named: an empty file name, and no import.
  const ImportSettings& importSettings() const { return import_; }

  // The field table: rows, and a row's header (0) or column text (1-4).
  int fieldRowCount() const;
  zString fieldText(int row, int column) const;
  // A click on a row of the field table (0-based).
  void clickFieldRow(int row);
  const std::vector<zString>& existingTables() const { return existingTables_; }

  void onButton(int id) override;

 private:
  friend class WizardPage;
  friend class WizardNamePage;
  friend class WizardFieldsPage;
  friend class WizardTemplatePage;
  friend class WizardFinishPage;

  bool ensureStandardDataSource();
  void readExistingTables();
  zString makeFileName() const;

  // Next keeps a count of reasons to stay disabled.
  void disableNext();
  // The name check holds at most one disable.
  void disableNextOnce();
  void enableNext();
  void clearNextDisables();
  void showNextState();

  dbData& database_;
  bool usable_ = true;
  bool accepted_ = false;
  int nextDisables_ = 0;
  Filename databaseFolder_;
  Filename databaseFile_;
  std::vector<zString> existingTables_;
  zString templatePath_;
  ImportSettings import_;
  class WizardWelcomePage* welcome_ = nullptr;
  class WizardNamePage* name_ = nullptr;
  class WizardFieldsPage* fields_ = nullptr;
  class WizardTemplatePage* template_ = nullptr;
  class WizardFinishPage* finish_ = nullptr;
};
