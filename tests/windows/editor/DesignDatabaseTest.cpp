// Designs saved from a design window into a badge database on a real data
// source (SQLite and PostgreSQL): the descriptor read anew holds the design
// as it was edited, and the current badge takes the new design when the
// user says so.
#include "windows/editor/DesignCanvas.h"
#include "windows/editor/DesignWindow.h"
#include "foundation/MessageDialog.h"
#include "tests/database/RecordFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/database/DescriptorSetup.h"

#include <QPointer>

namespace {

// Drives design windows over a database that holds one row and one stored design, and closes them
// through scripted answers. The fixture builds the table, makes the row current and saves the
// descriptor; a test then edits the window's card, queues its answers before closeWindow, and
// reads the descriptor file into a second database object. Designs are compared by the bytes of
// their stored form, and the row's design number is checked with a query on the table.
class DatabaseHost : public DesignWindowHost {
 public:
  dbData* database = nullptr;
  dbData* openDatabase() override { return database; }
  int userLevel() const override { return 3; }
  bool databaseViewOpen() const override { return false; }
  void showZoom(float) override {}
  void showPosition(double, double) override {}
  void clearPosition() override {}
  void clearStatusFields() override {}
  void setReverseSideState(bool, bool) override {}
  void updateCommandStates() override {}
  int topBarHeight() const override { return 0; }
  void refreshView() override {}
  void designWindowGone(DesignWindow*) override {}
};

class DesignIntoDatabase : public RecordFixture {
 protected:
  void SetUp() override {
    changeLocation(db.descriptor(), [&](TableLocation& location) { location.driver = postgres() ? "PostgreSQL Unicode" : "SQLite3"; });
    createAndBind();
    addRow(1, "Ann");
    // Assigning a design to the current badge needs a current record, so the only row is selected
    // and moved to before any window opens.
    ASSERT_EQ(db.table().selectAll(), 1);
    ASSERT_EQ(db.table().firstRecord(), 1);
    db.descriptor().setDesign(0, Card(kVerticalCreditCard));
    db.descriptor().setDesignName("Staff", 0);
    // Design 0 is on file before the test starts, so the next design added gets number 1.
    ASSERT_TRUE(db.descriptor().save());
    host.database = &db;
    frame.show();
  }
  void TearDown() override {
    for (fw::MdiChild* child : frame.children()) delete child;
  }

  static void change(DesignWindow& window) {
    Card& card = window.canvas()->card();
    card.addRectangle(new DataRectangle(kKindBarcode, StreamPoint{30, 40}, StreamPoint{200, 90}, 0, 10));
    card.modified = 1;
  }
  std::string designBytes(const Card& card) {
    // Each call overwrites the same file. The bytes are returned as a string, so two results can
    // still be compared afterwards.
    const std::string path = dir.file("compare.ctm");
    EXPECT_TRUE(card.saveDesignFile(path));
    return readFileBytes(path);
  }
  // The saved descriptor, read anew.
  void expectReopenedDesign(int32_t n, const zString& name, const std::string& bytes) {
    // A second dbData is filled from the file, so a design held only in the memory of db cannot
    // satisfy the checks.
    dbData read;
    ASSERT_TRUE(read.readDescriptor(db.descriptor().ownFile()));
    ASSERT_NE(read.descriptor().designName(n), nullptr);
    EXPECT_EQ(*read.descriptor().designName(n), name);
    ASSERT_NE(read.descriptor().designByIndex(n), nullptr);
    EXPECT_EQ(designBytes(*read.descriptor().designByIndex(n)), bytes);
  }
  static void nameDesign(fw::Dialog& dialog, const char* name) {
    EXPECT_EQ(dialog.templateId(), 3052);
    fw::setControlText(&dialog, 107, name);
    fw::pressButton(&dialog, 1);
  }

  DatabaseHost host;
  fw::MdiFrame frame{nullptr, 1000, 800};
};

TEST_P(DesignIntoDatabase, ANewDatabaseDesignReopensEqualAndTheBadgeTakesIt) {
  QPointer<DesignWindow> window = new DesignWindow(&frame, host, kHorizontalCreditCard, nullptr, 0, 1);
  change(*window);
  const std::string edited = designBytes(window->canvas()->card());
  // The answers are used in this order: yes to saving, the name, yes to assigning. The name dialog
  // is not among the questions counted below, hence two.
  ui.responder.press(IDYES).drive([](fw::Dialog& d) { nameDesign(d, "Visitors"); }).press(IDYES);
  EXPECT_TRUE(window->closeWindow());
  EXPECT_TRUE(window.isNull());
  const auto shown = ui.asked();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].secondText,
            "The design has been added to the database as 1 - Visitors. Do you also want to assign this new "
            "design to the current badge?");
  expectReopenedDesign(1, "Visitors", edited);
  EXPECT_EQ(rows(quoted("Template") + " = 1"), 1);
}

TEST_P(DesignIntoDatabase, ARedesignAddedAsNewReopensEqualBesideTheOriginal) {
  // Taken before the edit, to show later that design 0 kept its stored form.
  const std::string original = designBytes(*db.descriptor().designByIndex(0));
  QPointer<DesignWindow> window = new DesignWindow(&frame, host, *db.descriptor().designByIndex(0), 0, 0, 0, 0);
  change(*window);
  const std::string edited = designBytes(window->canvas()->card());
  ui.responder
      .drive([](fw::Dialog& d) {
        fw::setChecked(&d, 104, true);
        ASSERT_TRUE(fw::isControlEnabled(&d, 105)) << "the database has records";
        fw::setChecked(&d, 105, true);
        fw::pressButton(&d, 1);
      })
      .drive([](fw::Dialog& d) { nameDesign(d, "Contractors"); });
  // Box 105 was ticked in the first dialog, so no separate question about the badge has to be
  // answered here.
  EXPECT_TRUE(window->closeWindow());
  expectReopenedDesign(1, "Contractors", edited);
  expectReopenedDesign(0, "Staff", original);
  EXPECT_EQ(rows(quoted("Template") + " = 1"), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.file("Staff.bak")));
}

INSTANTIATE_FOR_BOTH_DRIVERS(DesignIntoDatabase);

}  // namespace
