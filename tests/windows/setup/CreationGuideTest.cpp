// The creation guide on real data sources: a SQLite source it makes itself
// and a PostgreSQL source the site made under the candidate name.
#include "windows/setup/CreationGuide.h"

#include "design/Card.h"
#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"
#include "platform/odbc/OdbcInstaller.h"
#include "tests/database/DbTestSupport.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int kAddField = 105, kNext = 724, kCompression = 103;
constexpr int kTableEdit = 102, kBrowse = 146, kTemplateSave = 200, kTemplateName = 107;

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class CreationGuideTest : public ::testing::TestWithParam<TestDriver> {
 protected:
  void SetUp() override {
    dir_ = fs::path(DatabaseTestEnvironment::instance().dir().path()) /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir_ / "templates");
    fs::create_directories(dir_ / "empty");
    Card badge(kHorizontalCreditCard);
    ASSERT_TRUE(badge.saveDesignFile((dir_ / "templates" / "Main.ctm").string()));
    ASSERT_TRUE(badge.saveDesignFile((dir_ / "templates" / "Visitor.ctm").string()));
  }
  void TearDown() override {
    for (const std::string& source : made_) OdbcInstaller::removeDataSource(source);
  }

  bool postgres() const { return GetParam() == TestDriver::kPostgres; }

  // A source of the candidate name made by the site: a copy of the test
  // PostgreSQL source.
  void premakeSource(const std::string& name) {
    const std::string from = DatabaseTestEnvironment::instance().source(TestDriver::kPostgres).name;
    ASSERT_TRUE(OdbcInstaller::addDataSource(name, OdbcInstaller::readKey(from, "Driver")));
    for (const char* key : {"Servername", "Database", "Username", "UseDeclareFetch", "Fetch"})
      ASSERT_TRUE(OdbcInstaller::writeKey(name, key, OdbcInstaller::readKey(from, key)));
    made_.push_back(name);
  }

  // The descriptor file as the Save As dialog leaves it before the guide
  // starts, and for a source the guide makes, the answer for its database
  // file.
  void answerFiles(dbData& db, const std::string& idc) {
    db.startNewFile(idc);
    if (!postgres()) responder.choose(zString((dir_ / (fs::path(idc).stem().string() + ".db")).string()));
  }
  void answerTable(const std::string& name) {
    responder.drive([name](fw::Dialog& d) {
      fw::setControlText(&d, kTableEdit, name);
      fw::pressButton(&d, 1);
    });
  }
  // The templates folder: the databases folder, which holds none, brings
  // the directory dialog back; then the folder of the templates.
  void answerTemplateFolder() {
    responder.drive([](fw::Dialog& d) { fw::pressButton(&d, 1); });
    responder.drive([](fw::Dialog& d) {
      fw::pressButton(&d, kBrowse);
      fw::pressButton(&d, 1);
    });
    responder.choose(zString((dir_ / "templates").string()));
  }
  void answerFields() {
    responder.drive([](fw::Dialog& d) {
      EXPECT_FALSE(fw::isControlEnabled(&d, kNext));
      fw::pressButton(&d, kAddField);
      fw::pressButton(&d, kAddField);
      fw::selectRows(&d, kCompression, {3});
      fw::pressButton(&d, kNext);
    });
    responder.drive([](fw::Dialog& d) {
      fw::setControlText(&d, 150, "Surname");
      fw::setControlText(&d, 221, "30");
      fw::pressButton(&d, 1);
    });
    responder.drive([](fw::Dialog& d) {
      fw::setControlText(&d, 150, "Badge");
      fw::setChecked(&d, 182, true);
      fw::pressButton(&d, 1);
    });
  }
  void answerAssignments(const char* designName) {
    responder.drive([](fw::Dialog& d) { fw::pressButton(&d, kTemplateSave); });
    responder.drive([designName](fw::Dialog& d) {
      fw::setControlText(&d, kTemplateName, designName);
      fw::pressButton(&d, 1);
    });
  }

  fs::path dir_;
  std::vector<std::string> made_;
  fw::ScriptedResponder responder;
};

TEST_P(CreationGuideTest, MakesTheDatabaseFromItsDataSource) {
  const std::string idc = (dir_ / (postgres() ? "Guests.idc" : "Staff.idc")).string();
  const std::string source = postgres() ? "VELLACARD_GUESTS" : "VELLACARD_STAFF";
  if (postgres()) premakeSource(source);
  else made_.push_back(source);
  dbData db;
  answerFiles(db, idc);
  answerTable("Badges");
  answerTemplateFolder();
  answerFields();
  answerAssignments("Main badge");
  // Each column feeds the next user field; the counter counts on its own.
  const std::string text = (dir_ / "people.txt").string();
  std::ofstream(text, std::ios::binary) << "Surname\nSmith\r\nJones\n";
  GuideImportChoice import;
  import.file = text;
  import.skipFirstLine = true;

  ASSERT_TRUE(CreationGuide::run(nullptr, db, {}, import));
  EXPECT_EQ(responder.unanswered(), 0);
  EXPECT_TRUE(responder.messages().size() <= 1u);  // the please-wait box
  const TableLocation& location = db.descriptor().location();
  EXPECT_EQ(db.descriptor().ownFile(), idc);
  EXPECT_EQ(location.dataSource.name, source);
  EXPECT_EQ(location.table, "Badges");
  EXPECT_EQ(db.descriptor().options().compressionType, 4);
  EXPECT_EQ(location.driver, OdbcInstaller::readKey(source, "Driver"));
  if (!postgres()) {
    EXPECT_EQ(location.driver, "SQLite3");
    EXPECT_EQ(OdbcInstaller::readKey(source, "Database"), (dir_ / "Staff.db").string());
    EXPECT_FALSE(OdbcInstaller::readKey(source, "Description").empty());
  }

  // The descriptor reads back with its fields, and the table has their columns.
  dbData read;
  ASSERT_TRUE(read.readDescriptor(idc));
  const dbStruct& fields = read.descriptor().fields();
  ASSERT_EQ(fields.count(), 2);
  EXPECT_EQ(fields.fields[0].name, "Surname");
  EXPECT_EQ(fields.fields[0].length, 30u);
  EXPECT_EQ(fields.fields[1].type, FieldDefinition::kCounter);
  EXPECT_EQ(read.descriptor().options().compressionType, 4);
  ASSERT_NE(read.descriptor().designName(0), nullptr);
  EXPECT_EQ(*read.descriptor().designName(0), "Main badge");
  const SQLDataSourceName& readSource = read.descriptor().location().dataSource;
  ASSERT_EQ(read.connection().connect(readSource, kErrorsReported), 0);
  EXPECT_EQ(read.table().connectTable(), 1);
  EXPECT_FALSE(read.table().columnMismatch());
  // The text file's two records are in the new table.
  ASSERT_EQ(read.table().selectAll(), 1);
  EXPECT_EQ(read.table().selectionCount(), 2);
  read.table().closeTable();
  runSql(readSource, "DROP TABLE \"Badges\"");
}

// Overwrite answered Yes is only remembered: a guide cancelled at any
// later step leaves the old descriptor as it was and nothing of its own.
TEST_P(CreationGuideTest, CancelLeavesAnOverwrittenDatabaseWhole) {
  const std::string idc = (dir_ / (postgres() ? "Members.idc" : "Old.idc")).string();
  const std::string source = postgres() ? "VELLACARD_MEMBERS" : "VELLACARD_OLD";
  if (postgres()) premakeSource(source);
  std::ofstream(idc, std::ios::binary) << "old descriptor";

  enum Step { kTable, kTemplates, kFields, kAssign };
  for (Step cancelAt : {kTable, kTemplates, kFields, kAssign}) {
    SCOPED_TRACE(cancelAt);
    // The existing file chosen and Overwrite answered Yes.
    dbData db;
    db.startNewFile(idc);
    if (!postgres()) responder.choose(zString((dir_ / "Old.db").string()));
    if (cancelAt == kTable) {
      responder.press(2);
    } else {
      answerTable("Members");
      if (cancelAt == kTemplates) {
        responder.press(2);
      } else {
        answerTemplateFolder();
        if (cancelAt == kFields) {
          responder.drive([](fw::Dialog& d) { fw::pressButton(&d, 2); });
          responder.press(IDYES);  // discard
        } else {
          answerFields();
          responder.drive([](fw::Dialog& d) { fw::pressButton(&d, 2); });
          responder.press(IDYES);  // discard
        }
      }
    }
    EXPECT_FALSE(CreationGuide::run(nullptr, db));
    EXPECT_TRUE(responder.allUsed());
    EXPECT_EQ(readBytes(idc), "old descriptor");
    EXPECT_FALSE(fs::exists(dir_ / "Old.~~~"));
    if (postgres()) {
      EXPECT_EQ(OdbcInstaller::readKey(source, "Driver"), OdbcInstaller::readKey(
                                                                DatabaseTestEnvironment::instance().source(TestDriver::kPostgres).name, "Driver"));
    } else {
      EXPECT_EQ(OdbcInstaller::readKey(source, "Driver"), "") << "the source made by this run is gone";
      EXPECT_FALSE(fs::exists(dir_ / "Old.db"));
    }
  }
}

// Table names: a reserved word is refused as reserved, a name with a quote,
// semicolon or control character for that character; an existing table in
// any case as taken.
TEST_P(CreationGuideTest, TableNameStepRefusesReservedAndExistingNames) {
  const SQLDataSourceName source = DatabaseTestEnvironment::instance().source(GetParam());
  runSql(source, "DROP TABLE IF EXISTS \"Staff\"");
  ASSERT_EQ(runSql(source, "CREATE TABLE \"Staff\" (a INTEGER)"), "");
  struct Case {
    const char* name;
    int messageId;  // 0: accepted
  };
  const Case cases[] = {{"select", 25459}, {"Select", 25459}, {"a\"b", 25792}, {"a;b", 25792},
                        {"staff", 25463},  {"STAFF", 25463}, {"Staff", 25463},
                        {"Staff2", 0}};
  dbConnection connection;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::ScriptedResponder scoped;
    bool ended = false;
    scoped.drive([&](fw::Dialog& d) {
      fw::setControlText(&d, kTableEdit, c.name);
      fw::pressButton(&d, 1);
      ended = d.hasEnded();
      if (!ended) fw::pressButton(&d, 2);
    });
    if (c.messageId) scoped.press(IDOK);
    TableNameDialog dialog(nullptr, connection, source, "start");
    dialog.ask();
    EXPECT_EQ(ended, c.messageId == 0);
    const auto shown = scoped.messages();
    ASSERT_EQ(shown.size(), c.messageId ? 1u : 0u);
    if (c.messageId) {
      EXPECT_EQ(shown[0].headerId, 25045);
      EXPECT_EQ(shown[0].message, fillText(fw::loadString(c.messageId), {zString(c.name)}));
    }
  }
  runSql(source, "DROP TABLE \"Staff\"");
}

// Step 3 on its own: the templates of the chosen folder, the refusals of
// Add, the record space and the buttons.
TEST_P(CreationGuideTest, FieldsStepChecksEachFieldAgainstTheList) {
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, kBrowse);
    fw::pressButton(&d, 1);
  });
  responder.choose(zString((dir_ / "templates").string()));
  // A refused field shows its error after the dialog.
  auto addField = [this](const char* name, const char* alias, bool refused) {
    responder.drive([name, alias](fw::Dialog& d) {
      fw::setControlText(&d, 150, name);
      fw::setControlText(&d, 162, alias);
      fw::setControlText(&d, 221, "30");
      fw::pressButton(&d, 1);
    });
    if (refused) responder.press(IDOK);
  };
  std::vector<std::string> shownSpace;
  responder.drive([&](fw::Dialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Database Creation Guide ");
    EXPECT_EQ(fw::controlText(&d, 132), "Main.ctm");
    auto* more = d.controlAs<QListWidget>(106);
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->count(), 1);
    EXPECT_EQ(more->item(0)->text().toStdString(), "Visitor.ctm");
    fw::selectRows(&d, 132, {1});
    ASSERT_EQ(more->count(), 1);
    EXPECT_EQ(more->item(0)->text().toStdString(), "Main.ctm");
    shownSpace.push_back(fw::controlText(&d, 245));
    for (int i = 0; i < 4; ++i) fw::pressButton(&d, kAddField);
    shownSpace.push_back(fw::controlText(&d, 245));
    EXPECT_TRUE(fw::isControlEnabled(&d, kNext));
    fw::pressButton(&d, 107);
    fw::pressButton(&d, 107);
    EXPECT_FALSE(fw::isControlEnabled(&d, kNext));
    EXPECT_FALSE(fw::isControlEnabled(&d, 107));
    fw::pressButton(&d, 2);
  });
  addField("Notes", "Remark", false);
  addField("NOTES", "", true);         // taken, in another case
  addField("Other", "remark", true);   // the alias of another field
  addField("Other", "", false);
  responder.press(IDYES);  // discard

  dbData db;
  db.reset(0);
  GuideFieldsDialog dialog(nullptr, db.descriptor(), db.table(), db.connection());
  EXPECT_FALSE(dialog.ask());
  EXPECT_TRUE(responder.allUsed());
  std::vector<int> errors;
  for (const fw::AskedItem& m : responder.messages())
    if (m.headerId == 25045) errors.push_back(m.messageId);
  EXPECT_EQ(errors, (std::vector<int>{25011, 25357}));
  ASSERT_EQ(shownSpace.size(), 2u);
  EXPECT_EQ(std::stoi(shownSpace[0]) - std::stoi(shownSpace[1]), 60);
}

INSTANTIATE_FOR_BOTH_DRIVERS(CreationGuideTest);

// A source of the candidate name on a driver the badge databases cannot
// live on ends the guide after its message; nothing is written and the
// site's source stays.
TEST(CreationGuideSources, AnUnsuitableSourceEndsTheGuide) {
  const TempDir dir;
  const std::string idc = dir.file("Legacy.idc");
  ASSERT_TRUE(OdbcInstaller::addDataSource("VELLACARD_LEGACY", "SQLite", "Database", dir.file("legacy.db")));
  fw::ScriptedResponder responder;
  responder.press(IDOK);
  dbData db;
  db.startNewFile(idc);
  EXPECT_FALSE(CreationGuide::run(nullptr, db));
  EXPECT_TRUE(responder.allUsed());
  const auto shown = responder.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].headerId, 25045);
  EXPECT_TRUE(shown[0].messageId == 25337 || shown[0].message.find("necessary capabilities") != zString::npos)
      << shown[0].message;
  EXPECT_FALSE(fs::exists(idc));
  EXPECT_EQ(OdbcInstaller::readKey("VELLACARD_LEGACY", "Driver"), "SQLite");
  OdbcInstaller::removeDataSource("VELLACARD_LEGACY");
}

// Database file names with characters that mean something in a
// connection text or an INI section make a source of letters, digits and
// '_' whose connection text names it alone.
TEST(CreationGuideSources, OddFileNamesMakeWellFormedSources) {
  const TempDir dir;
  for (const char* name : {"a;b", "x]y"}) {
    SCOPED_TRACE(name);
    const std::string candidate = CreationGuide::candidateSourceName(name);
    const std::string file = dir.file(std::string(name) + ".db");
    fw::ScriptedResponder responder;
    responder.choose(zString(file));
    dbData db;
    CreationGuide guide(db);
    ASSERT_TRUE(guide.makeDataSource(name));
    EXPECT_TRUE(responder.messages().empty());
    EXPECT_TRUE(guide.madeSource());
    EXPECT_EQ(OdbcInstaller::readKey(candidate, "Driver"), "SQLite3");
    EXPECT_EQ(OdbcInstaller::readKey(candidate, "Database"), file);
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(dbConnection::connectionText(SQLDataSourceName(candidate, SQLDataSourceName::kOdbcIni)),
              "DSN=" + candidate);
    db.connection().disconnect();
    OdbcInstaller::removeDataSource(candidate);
  }
}

TEST(CreationGuideNames, CandidateSourceNames) {
  EXPECT_EQ(CreationGuide::candidateSourceName("staff"), "VELLACARD_STAFF");
  EXPECT_EQ(CreationGuide::candidateSourceName("Staff2"), "VELLACARD_STAFF2");
  EXPECT_EQ(CreationGuide::candidateSourceName("a;b"), "VELLACARD_A_B");
  EXPECT_EQ(CreationGuide::candidateSourceName("x]y"), "VELLACARD_X_Y");
  EXPECT_EQ(CreationGuide::candidateSourceName("caf\xE9 {x}"), "VELLACARD_CAF___X_");
}

TEST(CreationGuideNames, TooLongACandidateIsRefused) {
  fw::ScriptedResponder responder;
  responder.press(IDOK);
  dbData db;
  CreationGuide guide(db);
  EXPECT_FALSE(guide.makeDataSource(zString(40, 'a')));
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_NE(responder.messages()[0].message.find("32 characters"), zString::npos);
  EXPECT_FALSE(guide.madeSource());
}

}  // namespace
