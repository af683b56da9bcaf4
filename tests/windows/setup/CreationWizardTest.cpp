// The New Badge Database wizard driven through its controls, and the
// database it makes, on SQLite and on a PostgreSQL source of the standard
// name.
#include "database/dbData.h"
#include "windows/setup/DatabaseCreationWizard.h"
#include "windows/setup/WizardCreation.h"
#include "design/Card.h"
#include "platform/framework/Application.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/Responder.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/OdbcInstaller.h"
#include "resources/Ids.h"
#include "tests/database/DbTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
namespace ctl = ids::ctl;
using Wizard = DatabaseCreationWizard;

class CreationWizardTest : public ::testing::Test {
 protected:
  // The standard source lives in the process's one ODBC.INI: each test
  // starts without it and takes the one it made away again.
  void SetUp() override {
    env.set("XDG_DOCUMENTS_DIR", docs.path().string());
    OdbcInstaller::removeDataSource(Wizard::kStandardSource);
  }
  void TearDown() override { OdbcInstaller::removeDataSource(Wizard::kStandardSource); }

  std::string databases() const { return docs.file("Badge Databases"); }
  static QWidget* page(Wizard& w, int index) { return w.page(index); }
  static void next(Wizard& w) { fw::pressButton(&w, fw::kWizardNext); }
  static void typeName(Wizard& w, const zString& name) {
    fw::setControlText(page(w, Wizard::kName), ctl::WizardName::kName, name);
  }
  // A one-design template file of a credit-card badge.
  static void writeTemplate(const std::string& path) { ASSERT_TRUE(Card(0).saveDesignFile(path)); }

  // Through the pages with the predefined fields and the template folder,
  // up to the last page.
  void driveToLastPage(Wizard& w, const zString& name, const std::string& templates) {
    next(w);
    typeName(w, name);
    ASSERT_TRUE(w.isNextEnabled()) << name;
    next(w);
    fw::pressButton(page(w, Wizard::kFields), ctl::WizardFields::kAddPredefined);
    next(w);
    responder.choose(zString(templates));
    fw::pressButton(page(w, Wizard::kTemplate), ctl::WizardTemplate::kBrowse);
    ASSERT_TRUE(w.isNextEnabled());
    next(w);
    ASSERT_EQ(w.currentPage(), Wizard::kFinish);
  }

  ScopedEnv env;
  TempDir docs;
  fw::ScriptedResponder responder;
  dbData db;
};

// unixODBC's driver manager keeps the driver it found for a data source
// name in the process for a while, and the standard source names a SQLite
// file in some tests and the server in others: the server's tests run in a
// program of their own (MARQ_WIZARD_ON_POSTGRES), the others in this one.
#ifndef MARQ_WIZARD_ON_POSTGRES

// ---- the pages ---------------------------------------------------------------------

TEST(CardPreview, FitsTheCardIntoThePaneAndNeverDividesByZero) {
  struct Case {
    int w, h, paneW, paneH;
    PreviewFit expected;
  } cases[] = {
      {400, 250, 210, 150, {200, 125, 500}},  // landscape: the pane's width less 10
      {250, 400, 210, 150, {87, 140, 350}},   // portrait: the pane's height less 10
      {100, 60, 210, 150, {100, 60, 1000}},   // smaller than the pane: its own size
      {0, 0, 210, 150, {1, 1, 1000}},         // no area: at least a pixel
      {5000, 1, 20, 20, {10, 1, 2}},          // a sliver keeps one pixel
  };
  for (const Case& c : cases) {
    const PreviewFit fit = fitCardPreview(c.w, c.h, c.paneW, c.paneH);
    EXPECT_EQ(fit.width, c.expected.width) << c.w << "x" << c.h;
    EXPECT_EQ(fit.height, c.expected.height) << c.w << "x" << c.h;
    EXPECT_EQ(fit.zoom, c.expected.zoom) << c.w << "x" << c.h;
  }
}

TEST_F(CreationWizardTest, MakesTheStandardSourceOnAFileInTheDatabasesFolder) {
  Wizard w(nullptr, db);
  ASSERT_TRUE(w.usable());
  EXPECT_EQ(OdbcInstaller::readKey(Wizard::kStandardSource, "Driver"), "SQLite3");
  EXPECT_EQ(OdbcInstaller::readKey(Wizard::kStandardSource, "Database"), databases() + "/Badge.db");
  EXPECT_EQ(OdbcInstaller::readKey(Wizard::kStandardSource, "Description"), "Marquellinor Standard Data Source");
  EXPECT_TRUE(fs::exists(databases() + "/Badge.db"));
  EXPECT_EQ(w.driverName(), "SQLite3");
  EXPECT_TRUE(responder.asked().empty());
}

TEST_F(CreationWizardTest, AStandardSourceThatCannotBeMadeIsToldAndNothingRuns) {
  // The databases folder is taken by a file: no database file can be made.
  std::ofstream(docs.file("Badge Databases")) << "x";
  responder.press(1);
  Wizard w(nullptr, db);
  EXPECT_FALSE(w.usable());
  EXPECT_FALSE(w.runWizard());
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].headerId, ids::str::kErrorHeader);
  EXPECT_EQ(OdbcInstaller::readKey(Wizard::kStandardSource, "Driver"), "");
}

TEST_F(CreationWizardTest, AddPredefinedGivesTheEightFieldsAndNameChecksGuardAddAndUpdate) {
  Wizard w(nullptr, db);
  next(w);
  typeName(w, "Staff");
  next(w);
  EXPECT_FALSE(w.isNextEnabled()) << "no fields yet";
  QWidget* fields = page(w, Wizard::kFields);
  using namespace ctl::WizardFields;
  fw::pressButton(fields, kAddPredefined);
  const std::vector<std::array<zString, 4>> rows = {
      {"FirstName", "First Name", "Alphanumeric", "Length=40"}, {"LastName", "Last Name", "Alphanumeric", "Length=40"},
      {"EmployeeNo", "Employee Number", "Numeric", "Places=0"},  {"BadgeNo", "Badge Number", "Counter", "Start=1"},
      {"Expires", "", "TimeStamp", "-"},                         {"Effective", "Valid From", "Date", "-"},
      {"VehicleTag", "Vehicle License", "Alphanumeric", "Length=20"}, {"DOB", "Date of Birth", "Date", "-"}};
  ASSERT_EQ(w.fieldRowCount(), 8);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(w.fieldText(r, c), rows[r][c]) << r << "," << c;
  EXPECT_FALSE(fw::isControlEnabled(fields, kAddPredefined));
  EXPECT_TRUE(w.isNextEnabled());

  // Reserved words, special columns by name or label and existing rows keep
  // Add closed; a leading digit is cleared at once.
  const std::map<zString, bool> addOpen = {{"SELECT", false},   {"select", false}, {"datakey", false},
                                           {"PHOTOFILE", false}, {"Changed", false}, {"firstname", false},
                                           {"Title", true}};
  for (const auto& [name, open] : addOpen) {
    fw::setControlText(fields, kFieldName, name);
    EXPECT_EQ(fw::isControlEnabled(fields, kAdd), open) << name;
    if (!open) EXPECT_FALSE(fw::isControlEnabled(fields, kUpdate)) << name;
  }
  fw::setControlText(fields, kFieldName, "1abc");
  EXPECT_EQ(fw::controlText(fields, kFieldName), "");

  // A click loads the row; its own name then opens Update, not Add.
  w.clickFieldRow(3);
  EXPECT_EQ(fw::controlText(fields, kFieldName), "BadgeNo");
  EXPECT_TRUE(fw::isChecked(fields, kCounter));
  EXPECT_EQ(fw::controlText(fields, kStart), "1");
  EXPECT_TRUE(fw::isControlEnabled(fields, kStart));
  EXPECT_FALSE(fw::isControlEnabled(fields, kLength));
  EXPECT_TRUE(fw::isControlEnabled(fields, kUpdate));
  EXPECT_FALSE(fw::isControlEnabled(fields, kAdd));
  fw::setControlText(fields, kStart, "500");
  fw::pressButton(fields, kUpdate);
  EXPECT_EQ(w.fieldText(3, 3), "Start=500");
  EXPECT_EQ(w.fieldRowCount(), 8);

  fw::pressButton(fields, kDeleteAll);
  EXPECT_EQ(w.fieldRowCount(), 0);
  EXPECT_FALSE(w.isNextEnabled());
  EXPECT_TRUE(fw::isControlEnabled(fields, kAddPredefined));

  // Deleting the last row closes Next again.
  fw::setControlText(fields, kFieldName, "Title");
  fw::pressButton(fields, kAdd);
  EXPECT_TRUE(w.isNextEnabled());
  fw::pressButton(fields, kDelete);
  EXPECT_EQ(w.fieldRowCount(), 0);
  EXPECT_FALSE(w.isNextEnabled());
}

TEST_F(CreationWizardTest, BackKeepsTheNameAndThePageBeforeClearsIt) {
  Wizard w(nullptr, db);
  next(w);
  typeName(w, "Staff");
  next(w);
  fw::pressButton(&w, fw::kWizardBack);
  EXPECT_EQ(fw::controlText(page(w, Wizard::kName), ctl::WizardName::kName), "Staff");
  EXPECT_TRUE(w.isNextEnabled());
  fw::pressButton(&w, fw::kWizardBack);
  next(w);
  EXPECT_EQ(fw::controlText(page(w, Wizard::kName), ctl::WizardName::kName), "");
  EXPECT_FALSE(w.isNextEnabled());
}

// What a new user sees: the first page's picture, a Help button on the
// wizard's help, and a field table that shows its rows with every visible
// column, the Length and Start edits holding what a new row gets.
TEST_F(CreationWizardTest, PagesShowTheirPictureHelpAndWholeFieldTable) {
  int helpShown = 0;
  fw::setHelpHandler([&helpShown](int id) { helpShown = id; });
  Wizard w(nullptr, db);
  w.show();
  QWidget* panel = fw::findControl(page(w, Wizard::kWelcome), ctl::WizardWelcome::kPicture);
  ASSERT_NE(panel, nullptr);
  bool pictured = false;
  for (const QLabel* label : page(w, Wizard::kWelcome)->findChildren<QLabel*>())
    pictured |= !label->pixmap().isNull() && panel->geometry().contains(label->geometry());
  EXPECT_TRUE(pictured);

  ASSERT_TRUE(fw::findControl(&w, fw::kSheetHelp) && fw::findControl(&w, fw::kSheetHelp)->isVisible());
  fw::pressButton(&w, fw::kSheetHelp);
  EXPECT_EQ(helpShown, ids::help::kNewBadgeDatabase);
  fw::setHelpHandler({});

  next(w);
  typeName(w, "Staff");
  next(w);
  QWidget* fields = page(w, Wizard::kFields);
  using namespace ctl::WizardFields;
  EXPECT_EQ(fw::controlText(fields, kLength), "40");
  EXPECT_EQ(fw::controlText(fields, kStart), "1");
  fw::pressButton(fields, kAddPredefined);
  auto* table = fields->findChild<QTableWidget*>();
  ASSERT_NE(table, nullptr);
  QApplication::processEvents();
  const int value = 2;  // Alias, Type, Value shown; Data Type hidden
  EXPECT_LE(table->columnViewportPosition(value) + table->columnWidth(value), table->viewport()->width());
  EXPECT_GE(table->columnWidth(value), table->fontMetrics().horizontalAdvance("Length=40"));
  EXPECT_GE(table->viewport()->height(), 4 * table->rowHeight(0)) << "at least four rows show";
}

// The name takes letters and digits only; a refused blank is told, not
// dropped without a word.
TEST_F(CreationWizardTest, ABlankTypedIntoTheNameIsRefusedAndSaid) {
  Wizard w(nullptr, db);
  next(w);
  QWidget* namePage = page(w, Wizard::kName);
  QWidget* edit = fw::findControl(namePage, ctl::WizardName::kName);
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(fw::findControl(namePage, ctl::WizardName::kNameRefused)->isHidden());
  for (const QChar c : QStringLiteral("Staff Badges")) {
    QKeyEvent key(QEvent::KeyPress, c == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &key);
  }
  EXPECT_EQ(fw::controlText(namePage, ctl::WizardName::kName), "StaffBadges");
  EXPECT_FALSE(fw::findControl(namePage, ctl::WizardName::kNameRefused)->isHidden());
}

TEST_F(CreationWizardTest, TemplatesListedOnlyWhenUsableAndTheFileNameAvoidsExistingFiles) {
  TempDir templates;
  writeTemplate(templates.file("Visitor.ctm"));
  std::ofstream(templates.file("Broken.ctm"));  // empty: cut off before its design
  writeTemplate(templates.file("Locked.ctm"));
  fs::permissions(templates.file("Locked.ctm"), fs::perms::owner_read | fs::perms::group_read);
  std::ofstream(templates.file("Notes.txt")) << "x";
  // A design of no area cannot be shown or printed.
  ASSERT_TRUE(Card(kUserSizeBadge, [](StreamSize& size) {
                size = {0, 0};
                return true;
              }).saveDesignFile(templates.file("Flat.ctm")));
  TempDir empty;

  Wizard w(nullptr, db);
  fs::create_directories(databases());
  std::ofstream(databases() + "/Staff.idc") << "x";
  std::ofstream(databases() + "/Staff1.idc") << "x";
  next(w);
  typeName(w, "Staff");
  next(w);
  fw::pressButton(page(w, Wizard::kFields), ctl::WizardFields::kAddPredefined);
  next(w);
  QWidget* chooser = page(w, Wizard::kTemplate);

  responder.choose(zString(empty.path().string()));
  fw::pressButton(chooser, ctl::WizardTemplate::kBrowse);
  EXPECT_EQ(fw::controlText(chooser, ctl::WizardTemplate::kTemplates), "");
  EXPECT_FALSE(w.isNextEnabled());

  // The unreadable file is listed first and shows the design-file error.
  responder.choose(zString(templates.path().string())).press(1).press(1);
  fw::pressButton(chooser, ctl::WizardTemplate::kBrowse);
  EXPECT_EQ(fw::controlText(chooser, ctl::WizardTemplate::kTemplates), "Broken");
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].headerId, ids::str::kErrorReadingFile);
  EXPECT_FALSE(w.isNextEnabled());

  fw::selectRows(chooser, ctl::WizardTemplate::kTemplates, {1});
  EXPECT_EQ(fw::controlText(chooser, ctl::WizardTemplate::kTemplates), "Flat");
  ASSERT_EQ(responder.messages().size(), 2u);
  EXPECT_EQ(responder.messages()[1].headerId, ids::str::kErrorReadingFile);
  EXPECT_FALSE(w.isNextEnabled());

  fw::selectRows(chooser, ctl::WizardTemplate::kTemplates, {2});
  EXPECT_EQ(fw::controlText(chooser, ctl::WizardTemplate::kTemplates), "Visitor");
  EXPECT_TRUE(w.isNextEnabled());
  EXPECT_EQ(w.templatePath(), templates.file("Visitor.ctm"));
  next(w);
  EXPECT_EQ(w.databaseFile().fullPath(), databases() + "/Staff2.idc");
  EXPECT_EQ(fw::controlText(page(w, Wizard::kFinish), ctl::WizardFinish::kFileText),
            "The wizard will create a database file called " + databases() + "/Staff2.idc.");
  fw::pressButton(&w, fw::kWizardFinish);
  EXPECT_TRUE(w.accepted());
  EXPECT_FALSE(w.expertChosen());
}

// The last page names the text file that fills the new table: Browse
// chooses it, the delimiter is one character (',' when none is given), and
// nothing named means no import.
TEST_F(CreationWizardTest, TheLastPageNamesTheTextFileToImport) {
  TempDir templates;
  writeTemplate(templates.file("Visitor.ctm"));
  {
    Wizard w(nullptr, db);
    driveToLastPage(w, "Staff", templates.path().string());
    fw::pressButton(&w, fw::kWizardFinish);
    EXPECT_EQ(w.importSettings().file, "");
  }
  Wizard w(nullptr, db);
  driveToLastPage(w, "Staff", templates.path().string());
  QWidget* last = page(w, Wizard::kFinish);
  using namespace ctl::WizardFinish;
  EXPECT_EQ(fw::controlText(last, kDelimiter), ",");
  responder.choose(zString(templates.file("people.txt")));
  fw::pressButton(last, kImportBrowse);
  EXPECT_EQ(fw::controlText(last, kImportFile), templates.file("people.txt"));
  fw::setControlText(last, kDelimiter, "|");
  fw::setChecked(last, kTitleLine, true);
  fw::pressButton(&w, fw::kWizardFinish);
  const ImportSettings& chosen = w.importSettings();
  EXPECT_EQ(chosen.file, templates.file("people.txt"));
  EXPECT_EQ(chosen.delimiter, '|');
  EXPECT_TRUE(chosen.skipFirstLine);
  EXPECT_EQ(chosen.fields.count(), 0) << "the columns feed the fields in order";
}

TEST_F(CreationWizardTest, TheExpertBoxEndsTheWizardAtNext) {
  Wizard w(nullptr, db);
  fw::setChecked(page(w, Wizard::kWelcome), ctl::WizardWelcome::kExpert, true);
  next(w);
  EXPECT_TRUE(w.accepted());
  EXPECT_TRUE(w.expertChosen());
}

#endif

// ---- names and the database made, on both drivers ------------------------------

class WizardOnDriver : public CreationWizardTest, public ::testing::WithParamInterface<TestDriver> {
 protected:
  void SetUp() override {
    CreationWizardTest::SetUp();
    if (GetParam() == TestDriver::kPostgres) {
      // A site points the wizard at its server by defining the standard
      // source itself; the wizard uses it as it is.
      const std::string pg = DatabaseTestEnvironment::instance().source(TestDriver::kPostgres).name;
      ASSERT_TRUE(OdbcInstaller::addDataSource(Wizard::kStandardSource, OdbcInstaller::readKey(pg, "Driver")));
      for (const char* key : {"Servername", "Database", "Username", "UseDeclareFetch", "Fetch"})
        ASSERT_TRUE(OdbcInstaller::writeKey(Wizard::kStandardSource, key, OdbcInstaller::readKey(pg, key)));
    } else {
      Wizard makesTheSource(nullptr, db);
      ASSERT_TRUE(makesTheSource.usable());
    }
    source = SQLDataSourceName(Wizard::kStandardSource, SQLDataSourceName::kOdbcIni);
    ASSERT_EQ(runSql(source, "CREATE TABLE \"Staff\" (\"Id\" INTEGER)"), "");
    ASSERT_EQ(runSql(source, "INSERT INTO \"Staff\" VALUES (7)"), "");
  }
  void TearDown() override {
    db.connection().disconnect();
    // On the server through the test's own source: a test may have pointed
    // the standard one elsewhere.
    const SQLDataSourceName where =
        GetParam() == TestDriver::kPostgres ? DatabaseTestEnvironment::instance().source(TestDriver::kPostgres) : source;
    for (const char* table : {"Staff", "Staff2", "Visitors"}) runSql(where, std::string("DROP TABLE \"") + table + "\"");
    CreationWizardTest::TearDown();
  }

  // The wizard through Finish with the predefined fields and a template.
  void finish(Wizard& w, const zString& name) {
    writeTemplate(templates.file("Visitor.ctm"));
    driveToLastPage(w, name, templates.path().string());
    fw::pressButton(&w, fw::kWizardFinish);
  }

  // The names of a table's columns from the catalog, in their order.
  std::vector<std::string> columnsOf(const std::string& table) {
    std::unique_ptr<odbcCONNECT> connection = odbcENV::instance().allocConnect();
    EXPECT_TRUE(connection->driverConnect(dbConnection::connectionText(source)));
    std::vector<std::string> names;
    for (const ColumnRow& row : connection->columns(table).rows) names.push_back(row.name);
    return names;
  }

  SQLDataSourceName source;
  TempDir templates;
};

TEST_P(WizardOnDriver, ANameOfAnExistingTableInAnyCaseKeepsNextClosed) {
  Wizard w(nullptr, db);
  ASSERT_TRUE(w.usable());
  EXPECT_NE(std::find(w.existingTables().begin(), w.existingTables().end(), "Staff"), w.existingTables().end());
  next(w);
  // Typed text passes the letters-and-digits mask: other characters never
  // reach the name, and it holds at most 40.
  const std::string forty(40, 'N');
  const struct {
    const char* typed;
    const char* kept;
    bool nextOpen;
  } cases[] = {{"Staff", "Staff", false}, {"staff", "staff", false}, {"STAFF", "STAFF", false},
               {"Staff2", "Staff2", true}, {"", "", false},          {forty.c_str(), forty.c_str(), true}};
  for (const auto& c : cases) {
    typeName(w, c.typed);
    EXPECT_EQ(w.tableName(), c.kept);
    EXPECT_EQ(w.isNextEnabled(), c.nextOpen) << c.typed;
  }
  for (const char* typed : {"a;b", "x]y", "Ab\"c"}) {
    typeName(w, typed);
    const zString kept = w.tableName();
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](unsigned char ch) { return std::isalnum(ch); })) << typed;
  }
}

TEST_P(WizardOnDriver, FinishMakesTheTableAndAnIdcThatOpensAgainLeavingOtherTables) {
  Wizard w(nullptr, db);
  finish(w, "Staff2");
  ASSERT_TRUE(w.accepted());

  int assigned = 0;
  WizardCreationSteps steps;
  steps.assignFields = [&assigned](dbData& database) {
    ++assigned;
    return database.descriptor().designName(0) != nullptr;
  };
  responder.press(1);  // the notice before the field assignments
  ASSERT_TRUE(createFromWizard(db, w, steps));
  EXPECT_EQ(assigned, 1);
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].headerId, ids::str::kNoticeHeader);

  const std::vector<std::string> expected = {"Datakey", "PhotoFile", "Template", "Changed", "FirstName", "LastName",
                                             "EmployeeNo", "BadgeNo", "Expires", "Effective", "VehicleTag", "DOB"};
  std::vector<std::string> columns = columnsOf("Staff2");
  EXPECT_EQ(columns, expected);
  EXPECT_EQ(columnsOf("Staff"), std::vector<std::string>{"Id"});

  const std::string idc = databases() + "/Staff2.idc";
  ASSERT_TRUE(fs::exists(idc));
  dbData reopened;
  ASSERT_TRUE(reopened.openFile(idc));
  EXPECT_EQ(reopened.descriptor().location().table, "Staff2");
  EXPECT_EQ(reopened.descriptor().location().dataSource.name, Wizard::kStandardSource);
  EXPECT_EQ(reopened.descriptor().location().driver, w.driverName());
  EXPECT_EQ(reopened.descriptor().options().compressionType, 2);
  ASSERT_EQ(reopened.descriptor().fields().count(), 8);
  EXPECT_EQ(reopened.descriptor().fields().fields[3].type, FieldDefinition::kCounter);
  EXPECT_EQ(reopened.descriptor().fields().fields[3].counterValue, 1u);
  EXPECT_EQ(reopened.descriptor().fields().fields[4].kind, FieldDefinition::kTimestamp);
  EXPECT_EQ(reopened.descriptor().fields().fields[0].alias, "First Name");
  ASSERT_NE(reopened.descriptor().designName(0), nullptr);
  EXPECT_EQ(*reopened.descriptor().designName(0), templates.file("Visitor.ctm"));
  EXPECT_EQ(reopened.table().connectTable(), 1);
  reopened.connection().disconnect();
}

// A table made since the wizard read the names is never replaced: the
// creation stops with a message, and neither an .idc nor a photo folder
// stays behind.
TEST_P(WizardOnDriver, ATableThatExistsAtFinishIsNeverDropped) {
  Wizard w(nullptr, db);
  finish(w, "Visitors");
  ASSERT_EQ(runSql(source, "CREATE TABLE \"Visitors\" (\"Id\" INTEGER)"), "");

  WizardCreationSteps steps;
  steps.assignFields = [](dbData&) { return true; };
  responder.press(1).press(1);
  EXPECT_FALSE(createFromWizard(db, w, steps));
  ASSERT_EQ(responder.messages().size(), 2u);
  EXPECT_EQ(responder.messages()[1].headerId, ids::str::kErrorHeader);
  EXPECT_EQ(responder.messages()[1].messageId, ids::str::kTableExists);
  EXPECT_NE(responder.messages()[1].message.find("Visitors"), zString::npos);
  EXPECT_EQ(columnsOf("Visitors"), std::vector<std::string>{"Id"});
  EXPECT_FALSE(fs::exists(databases() + "/Visitors.idc"));
  EXPECT_FALSE(fs::exists(databases() + "/Visitors.~~~"));
}

// A photo folder of the new name that no descriptor owns (left by another
// database, or made by the user) is used as it is: nothing in it goes.
TEST_P(WizardOnDriver, AnOlderPhotoFolderOfTheNameKeepsItsPictures) {
  const std::string photos = databases() + "/Visitors.~~~";
  fs::create_directories(photos);
  std::ofstream(photos + "/Ann.jpg") << "picture";
  Wizard w(nullptr, db);
  finish(w, "Visitors");
  WizardCreationSteps steps;
  steps.assignFields = [](dbData&) { return true; };
  responder.press(1);
  ASSERT_TRUE(createFromWizard(db, w, steps));
  EXPECT_TRUE(fs::exists(databases() + "/Visitors.idc"));
  EXPECT_TRUE(fs::exists(photos + "/Ann.jpg"));
}

// An .idc file that cannot be written takes the table just made and the
// empty photo folder of the run with it.
TEST_P(WizardOnDriver, AnIdcThatCannotBeWrittenLeavesNoTableBehind) {
  Wizard w(nullptr, db);
  finish(w, "Visitors");
  fs::create_directories(databases() + "/Visitors.idc/taken");
  WizardCreationSteps steps;
  steps.assignFields = [](dbData&) { return true; };
  responder.press(1).press(1);
  EXPECT_FALSE(createFromWizard(db, w, steps));
  ASSERT_EQ(responder.messages().size(), 2u);
  EXPECT_EQ(db.connection().findTable("Visitors", source, nullptr), 0);
  EXPECT_FALSE(fs::exists(databases() + "/Visitors.~~~"));
}

// A standard source whose server cannot be reached says so with the
// driver's text before anything is made.
TEST_P(WizardOnDriver, AStandardSourceThatCannotBeReachedStopsTheCreation) {
  Wizard w(nullptr, db);
  finish(w, "Visitors");
  const std::string key = GetParam() == TestDriver::kSqlite ? "Database" : "Servername";
  ASSERT_TRUE(OdbcInstaller::writeKey(Wizard::kStandardSource, key, docs.file("nowhere/at/all")));
  WizardCreationSteps steps;
  int assigned = 0;
  steps.assignFields = [&assigned](dbData&) { return ++assigned > 0; };
  responder.press(1);
  EXPECT_FALSE(createFromWizard(db, w, steps));
  EXPECT_EQ(assigned, 0);
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].messageId, ids::str::kSourceNotReached);
  EXPECT_FALSE(fs::exists(databases() + "/Visitors.idc"));
}

// Leaving the field assignments without saving ends the creation before
// anything is made.
TEST_P(WizardOnDriver, AssignmentsLeftUnsavedMakeNothing) {
  Wizard w(nullptr, db);
  finish(w, "Visitors");
  WizardCreationSteps steps;
  steps.assignFields = [](dbData&) { return false; };
  responder.press(1);
  EXPECT_FALSE(createFromWizard(db, w, steps));
  EXPECT_EQ(db.connection().findTable("Visitors", source, nullptr), 0);
  EXPECT_FALSE(fs::exists(databases() + "/Visitors.idc"));
}

#ifdef MARQ_WIZARD_ON_POSTGRES
INSTANTIATE_TEST_SUITE_P(Drivers, WizardOnDriver, ::testing::Values(TestDriver::kPostgres), testDriverName);
#else
INSTANTIATE_TEST_SUITE_P(Drivers, WizardOnDriver, ::testing::Values(TestDriver::kSqlite), testDriverName);
#endif

}  // namespace
