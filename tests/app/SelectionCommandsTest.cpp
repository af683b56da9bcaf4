// Commands 106, 164 and 166 on the main frame as the program builds it, on
// a badge table of known rows: the dialogs' OK runs the selection again and
// shows its first record; the sort order is kept in the descriptor file.
#include "app/MainFrame.h"
#include "app/ProgramWiring.h"
#include "app/SelectionCommands.h"
#include "database/CritState.h"
#include "windows/view/FastFindDialog.h"
#include "windows/view/SortOrderDialog.h"
#include "tests/app/AppTestSupport.h"
#include "tests/database/RecordFixture.h"
#include "tests/database/DescriptorSetup.h"

#include <filesystem>

namespace {

// Scripted dialogs change the search, the criteria or the sort order, and each command then
// selects again from four fixed rows. The expected counts and key orders follow from those rows,
// so changing one means working them out again. The Fast Find memory and the run's criteria are
// reached without the frame and would outlive it, which is why they are cleared before and after
// each test.
constexpr const char* kTable = "Selection Commands";

class SelectionCommands : public FrameTestBase {
 protected:
  void SetUp() override {
    FrameTestBase::SetUp();
    fastFindMemory() = {};
    runCriteria() = {};
    frame = buildProgramFrame(options);
    dbData& db = frame->database();
    addStaffFields(db);
    placeRecords(db.descriptor(), kTable, DatabaseTestEnvironment::instance().source(TestDriver::kSqlite));
    db.descriptor().setOwnFile(dir.file("Staff.idc"));
    setPhotoPath(db.descriptor(), dir.file("Staff.~~~") + "/");
    db.connection().dropTable(kTable, db.descriptor().location().dataSource);
    ASSERT_TRUE(db.table().createTable());
    ASSERT_EQ(db.table().connectTable(), 1);
    // The INSERT names no columns, so the values must stand in the table's column order. The first
    // is the record key; the fifth to seventh are first name, last name and salary.
    const char* rows[] = {
        "1,'',1,'X','Ann','Lee',2500,1,NULL,NULL,NULL,'T'",
        "2,'',3,'','Bob','Ng',1800,2,NULL,NULL,NULL,'F'",
        "3,'',3,'','Cy','Lee',3000,3,NULL,NULL,NULL,'T'",
        "4,'',1,'X','Dee','Neil',900,4,NULL,NULL,NULL,'F'",
    };
    for (const char* values : rows)
      ASSERT_EQ(runSql(db.descriptor().location().dataSource, "INSERT INTO " + db.connection().quoteIdentifier(kTable) + " VALUES (" +
                                          values + ")"),
                "");
    ASSERT_EQ(db.table().selectAll(), 1);
    // Saving once puts Staff.idc on disk, so the sort order test has an existing file to back up.
    ASSERT_TRUE(db.descriptor().save());
    view = new fw::MdiChild(frame.get(), "view");
    frame->setDatabaseView(view);
    frame->refreshViewOperation = [this] { ++refreshes; };
  }
  void TearDown() override {
    fastFindMemory() = {};
    runCriteria() = {};
    // TearDown also runs after a SetUp that broke off early, when there may be no frame yet.
    if (frame) {
      frame->database().table().closeTable();
      frame->database().connection().dropTable(kTable, frame->database().descriptor().location().dataSource);
    }
  }

  // Walks the selection from its first record until a call returns 0. This moves the current
  // record, so a test must check currentRecord() and recordKey() before calling it.
  std::vector<int64_t> selectedKeys() {
    dbData& db = frame->database();
    std::vector<int64_t> keys;
    for (int ok = db.table().firstRecord(); ok; ok = db.table().nextRecord()) keys.push_back(db.table().recordKey());
    return keys;
  }

  std::unique_ptr<MainFrame> frame;
  fw::MdiChild* view = nullptr;
  int refreshes = 0;
};

TEST_F(SelectionCommands, FastFindSelectsOnOkAndChangesNothingOtherwise) {
  dbData& db = frame->database();
  responder.drive([](fw::Dialog& d) {
    fw::selectRows(&d, 3200, {1});
    fw::setControlText(&d, 3201, "lee");
    fw::pressButton(&d, 1);
  });
  runFastFind(*frame);
  // The search text lee finds Lee in rows 1 and 3, so upper and lower case do not matter.
  EXPECT_EQ(db.table().selectionCount(), 2);
  EXPECT_EQ(db.table().currentRecord(), 1);
  EXPECT_EQ(refreshes, 1);

  // Cancel, and a numeric search without a number refused and then
  // cancelled, leave the selection.
  responder.drive([](fw::Dialog& d) { fw::pressButton(&d, 2); });
  responder.drive([](fw::Dialog& d) {
    fw::selectRows(&d, 3200, {2});
    fw::setControlText(&d, 3201, "");
    fw::pressButton(&d, 1);
    fw::pressButton(&d, 2);
  });
  runFastFind(*frame);
  runFastFind(*frame);
  EXPECT_EQ(db.table().selectionCount(), 2);
  EXPECT_EQ(refreshes, 1);
  const auto messages = responder.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].messageId, 25962);
}

TEST_F(SelectionCommands, SelectionCriteriaBecomeTheRunsAndSelect) {
  responder.drive([](fw::Dialog& d) {
    fw::selectRows(&d, 101, {2});  // Salary
    fw::selectRows(&d, 102, {2});  // greater than
    fw::setControlText(&d, 103, "2000");
    fw::pressButton(&d, 108);
    fw::pressButton(&d, 1);
  });
  runSelectionCriteria(*frame);
  // Field, comparison and value make up one criterion. Above 2000 lie the salaries 2500 and 3000,
  // hence two selected records.
  EXPECT_EQ(runCriteria().count, 1u);
  EXPECT_EQ(frame->database().table().selectionCount(), 2);
  EXPECT_EQ(refreshes, 1);
  // Closing the database forgets them.
  clearRunCriteria();
  EXPECT_EQ(runCriteria().count, 0u);
}

TEST_F(SelectionCommands, SortOrderIsSavedWithABackupAndTheSelectionRunsAgainInIt) {
  dbData& db = frame->database();
  responder.drive([](fw::Dialog& d) {
    fw::selectRows(&d, SortOrderDialog::kOrderList + 1, {1});  // LastName
    fw::selectRows(&d, SortOrderDialog::kOrderList + 2, {2});  // Salary, descending
    fw::setChecked(&d, SortOrderDialog::kReverse + 2, true);
    fw::pressButton(&d, 1);
  });
  runSortOrder(*frame);
  EXPECT_TRUE(std::filesystem::exists(dir.file("Staff.bak")));
  EXPECT_EQ(db.descriptor().fields().sortEntries[0], 2);
  // Entries count fields from 1, and a negative number means descending. LastName, at index 1, is
  // stored as 2; Salary, at index 2, would be 3 and becomes -3 when reversed, which is the same as
  // ~2.
  EXPECT_EQ(db.descriptor().fields().sortEntries[1], ~2);
  EXPECT_EQ(db.table().currentRecord(), 1);
  EXPECT_EQ(db.table().recordKey(), 3);
  EXPECT_EQ(refreshes, 1);
  // Last names ascend as Lee, Lee, Neil, Ng. The two Lees are told apart by descending salary, so
  // key 3 with 3000 comes before key 1 with 2500.
  EXPECT_EQ(selectedKeys(), (std::vector<int64_t>{3, 1, 4, 2}));

  // Cancel changes neither the entries nor the file.
  const auto written = std::filesystem::last_write_time(dir.file("Staff.idc"));
  responder.drive([](fw::Dialog& d) {
    // Clearing before Cancel gives the dialog a change to throw away; without it, unchanged
    // entries would prove nothing.
    fw::pressButton(&d, SortOrderDialog::kClear);
    fw::pressButton(&d, 2);
  });
  runSortOrder(*frame);
  EXPECT_EQ(db.descriptor().fields().sortEntries[0], 2);
  EXPECT_EQ(std::filesystem::last_write_time(dir.file("Staff.idc")), written);
}

}  // namespace
