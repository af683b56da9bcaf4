// New Badge and Revise Current Badge on the main frame as the program
// builds it, on a real SQLite data source: the record stored, the view
// refreshed and the activity log written only for what was stored.
#include "app/ActivityLog.h"
#include "app/MainFrame.h"
#include "app/PhotoCommands.h"
#include "app/ProgramWiring.h"
#include "app/RecordEntryCommands.h"
#include "windows/view/BadgeRecordDialog.h"
#include "platform/framework/MdiFrame.h"
#include "resources/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/database/RecordFixture.h"
#include "tests/database/DescriptorSetup.h"

namespace {

// Each test queues its answers to dialogs and message boxes on the responder first and only then
// runs a command, because the command consumes them in that order while it runs. SetUp builds the
// program's frame and connects it to a freshly created table. Changes from another workstation are
// played by raw SQL that goes round the frame, after the frame has selected its records. Results
// are checked from outside through a separate connection, the log file and a refresh counter, and
// from inside through the frame's own table object.
constexpr const char* kTable = "Entry Commands";

// The frame's descriptor, table and activity log form the state a test works on. The refresh
// counter adds up over a whole test, so later expectations build on earlier commands.
class RecordEntryCommandsTest : public FrameTestBase {
 protected:
  void SetUp() override {
    FrameTestBase::SetUp();
    // Set before the frame is built from these options, since badgeLines() reads the activity log
    // of that frame.
    options.commandLine = "/LOG";
    frame = buildProgramFrame(options);
    view = new fw::MdiChild(frame.get(), "view");
    frame->setDatabaseView(view);
    // Counting takes the place of a real redraw, so a test can tell a command that refreshed the
    // view from one that left it alone.
    frame->refreshViewOperation = [this] { ++refreshed; };

    dbData& db = frame->database();
    addStaffFields(db);
    // The fourth field is the badge counter: the first stored badge gets 100, and the counter then
    // stands at 101.
    changeFields(db.descriptor(), [&](dbStruct& fields) {
      fields.fields[3].counterValue = 100;
      fields.fields[3].counterIncrement = 1;
    });
    placeRecords(db.descriptor(), kTable, source());
    db.descriptor().setOwnFile(dir.file("Staff.idc"));
    // A table left behind by an interrupted run would make the CREATE TABLE below fail.
    db.connection().dropTable(kTable, source());
    // Quoting is needed because the table name and the column First Name contain a space.
    const auto q = [](const char* name) { return dbConnection::quoteIdentifier(name); };
    // The table refuses the first name "Refused".
    ASSERT_EQ(runSql(source(), "CREATE TABLE " + q(kTable) + " (" + q("Datakey") + " float8," + q("PhotoFile") +
                                   " varchar(12)," + q("Template") + " float8," + q("Changed") + " varchar(1)," +
                                   q("First Name") + " varchar(20)," + q("LastName") + " varchar(20)," +
                                   q("Salary") + " float8," + q("Badge") + " float8," + q("Hired") + " date," +
                                   q("Start") + " time," + q("Issued") + " timestamp," + q("Active") +
                                   " varchar(1), CHECK (" + q("First Name") + " <> 'Refused'))"),
              "");
    ASSERT_EQ(db.table().connectTable(), 1);
    // The table is still empty here, so a result of 1 means that the selection ran, not that it
    // found a record. Tests that insert rows must select again.
    ASSERT_EQ(db.table().selectAll(), 1);
  }
  // The frame's table is closed before a second connection drops it, as an open read on a SQLite
  // table can block the drop.
  void TearDown() override {
    frame->database().table().closeTable();
    dbConnection cleanup;
    cleanup.dropTable(kTable, source());
    frame->setDatabaseView(nullptr);
  }

  static SQLDataSourceName source() { return DatabaseTestEnvironment::instance().source(TestDriver::kSqlite); }
  // Counts through a connection of its own, so the result is what the database holds and not what
  // the frame has in memory. A failed connection gives -2, which no expected count can match.
  int64_t rows(const std::string& condition) {
    dbConnection raw;
    if (raw.connect(source(), kErrorsReported) != 0) return -2;
    return raw.countRecords(kTable, "Datakey", &condition);
  }
  // The log's badge lines (events 41 and 43), whole.
  std::vector<std::string> badgeLines() const {
    // Cuts the file at each CR LF and keeps lines by their leading event number. The tab belongs
    // to the comparison, so an event such as 410 would not pass for 41.
    std::vector<std::string> lines;
    const std::string text = readFileBytes(frame->activityLog()->path());
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end - at);
      if (line.rfind("41\t", 0) == 0 || line.rfind("43\t", 0) == 0) lines.push_back(line);
      // A last line without CR LF has been taken whole by now. Going on would add 2 to npos, which
      // wraps round to 1, and the loop would read the text again without end.
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return lines;
  }
  // The next data entry dialog: type into rows, then OK.
  void enter(std::vector<std::pair<int, zString>> typed, zString* firstCellSeen = nullptr) {
    // The handler runs only when a later command opens the dialog, so the typed values are copied
    // into it. The string behind firstCellSeen is reached by pointer and must live until then. It
    // is filled before typing starts and so shows what the dialog opened with.
    responder.drive([typed, firstCellSeen](fw::Dialog& d) {
      auto& entry = dynamic_cast<BadgeRecordDialog&>(d);
      if (firstCellSeen) *firstCellSeen = entry.cellText(0);
      for (const auto& [row, text] : typed) entry.typeIntoCell(row, text);
      fw::pressButton(&d, 1);
    });
  }

  std::unique_ptr<MainFrame> frame;
  fw::MdiChild* view = nullptr;
  int refreshed = 0;
};

TEST_F(RecordEntryCommandsTest, RefusedRecordKeepsTheDialogAndLogsOnlyWhatWasStored) {
  enter({{0, "Refused"}, {1, "Lee"}});
  responder.press(1);  // the driver's message
  zString kept;
  // Only the first name is typed again. Lee has to survive from the refused attempt, which the log
  // line further down confirms.
  enter({{0, "Bo"}}, &kept);
  newBadge(*frame);
  EXPECT_EQ(kept, "Refused") << "the dialog came back with what was typed";
  EXPECT_EQ(responder.unanswered(), 0);
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_NE(responder.messages()[0].header.find("CHECK"), zString::npos) << responder.messages()[0].header;
  EXPECT_EQ(rows(""), 1);
  EXPECT_EQ(rows(dbConnection::quoteIdentifier("First Name") + " = 'Bo' AND " +
                 dbConnection::quoteIdentifier("Badge") + " = 100"),
            1);
  // The counter goes from 100 to 101. Had the refused attempt used up a number, Bo would carry
  // badge 101 and the counter would stand at 102.
  EXPECT_EQ(frame->database().descriptor().fields().fields[3].counterValue, 101u) << "one stored record, one step";
  EXPECT_EQ(refreshed, 1);
  std::vector<std::string> lines = badgeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\tBo\tLee\t"), std::string::npos) << lines[0];

  // Revise: only the change is logged; Cancel changes nothing.
  enter({{1, "Moss"}});
  reviseBadge(*frame);
  EXPECT_EQ(rows(dbConnection::quoteIdentifier("LastName") + " = 'Moss'"), 1);
  EXPECT_EQ(refreshed, 2);
  lines = badgeLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("43\t", 0), 0u);
  // The empty column in front of Moss is the first name, which this revision did not touch.
  EXPECT_NE(lines[1].find("\t\tMoss\t"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].find("\tBo\t"), std::string::npos) << "unchanged fields stay empty";

  // This answer goes to the data entry dialog itself, closing it with Cancel before anything is
  // typed.
  responder.press(2);
  reviseBadge(*frame);
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(badgeLines().size(), 2u);
}

// Revising a badge that another workstation changed or deleted since it was
// shown: nothing is overwritten and nothing logged, the dialog keeps what was
// typed; Yes on the question opens the badge again with the stored values.
TEST_F(RecordEntryCommandsTest, ARevisionMeetingAnotherWorkstationsChangeOverwritesNothing) {
  const auto q = [](const char* name) { return dbConnection::quoteIdentifier(name); };
  ASSERT_EQ(runSql(source(), "INSERT INTO " + q(kTable) + " (" + q("Datakey") + "," + q("First Name") + "," +
                                 q("LastName") + ") VALUES (1,'Ann','Lee')"),
            "");
  // The row came in by raw SQL, so the frame must select again to hold it. The update that follows
  // comes after this, leaving Lee in the frame and Theirs in the table, which is the conflict
  // under test.
  ASSERT_EQ(frame->database().table().selectAll(), 1);
  const std::string theirs = "UPDATE " + q(kTable) + " SET " + q("LastName") + " = 'Theirs'";
  ASSERT_EQ(runSql(source(), theirs), "");
  // After each refused save the dialog comes back: what it shows, then Cancel.
  zString kept;
  // Stores the cell in kept, which is declared outside the lambda because the handler runs later,
  // inside reviseBadge.
  const auto cancelSeeing = [&](int row) {
    responder.drive([&kept, row](fw::Dialog& d) {
      kept = dynamic_cast<BadgeRecordDialog&>(d).cellText(row);
      fw::pressButton(&d, 2);
    });
  };

  enter({{1, "Mine"}});
  // The replies follow the course of one command: OK in the dialog, No to the question about
  // reloading, then Cancel in the dialog that comes back still holding Mine.
  responder.press(IDNO);
  cancelSeeing(1);
  reviseBadge(*frame);
  EXPECT_EQ(kept, "Mine");
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].message, fw::loadString(ids::str::kAskReloadChanged));
  EXPECT_EQ(rows(q("LastName") + " = 'Theirs'"), 1);

  enter({{1, "Mine"}});
  responder.press(IDYES);
  zString shown;
  responder.drive([&shown](fw::Dialog& d) {
    auto& entry = dynamic_cast<BadgeRecordDialog&>(d);
    shown = entry.cellText(1);
    // Only the first name is typed after the reload, so finding Bea together with Theirs proves
    // that the save started from the stored values and that Mine was dropped.
    entry.typeIntoCell(0, "Bea");
    fw::pressButton(&d, 1);
  });
  reviseBadge(*frame);
  EXPECT_EQ(shown, "Theirs");
  EXPECT_EQ(rows(q("First Name") + " = 'Bea' AND " + q("LastName") + " = 'Theirs'"), 1)
      << "the stored badge was loaded, then revised";
  EXPECT_EQ(badgeLines().size(), 1u) << "only the stored revision is logged";

  ASSERT_EQ(runSql(source(), "DELETE FROM " + q(kTable)), "");
  const int refreshedBefore = refreshed;
  enter({{1, "Gone"}});
  // A deleted badge has nothing to reload, so the user gets a message to confirm instead of a
  // question.
  responder.press(IDOK);
  cancelSeeing(1);
  reviseBadge(*frame);
  EXPECT_EQ(kept, "Gone");
  EXPECT_EQ(responder.messages().back().message, fw::loadString(ids::str::kBadgeDeletedElsewhere));
  EXPECT_EQ(frame->database().table().selectionCount(), 0) << "the view shows the selection as it now is";
  EXPECT_GT(refreshed, refreshedBefore);
  EXPECT_EQ(badgeLines().size(), 1u);
  EXPECT_EQ(responder.unanswered(), 0);
}

// Delete Badge asks before the table deletes, and says what another
// workstation did to the badge since it was shown.
TEST_F(RecordEntryCommandsTest, DeleteBadgeAsksFirstAndTellsWhatHappenedElsewhere) {
  const auto q = [](const char* name) { return dbConnection::quoteIdentifier(name); };
  ASSERT_EQ(runSql(source(), "INSERT INTO " + q(kTable) + " (" + q("Datakey") + "," + q("LastName") +
                                 ") VALUES (1,'Ann'),(2,'Bo'),(3,'Cy')"),
            "");
  BadgeTable& table = frame->database().table();
  ASSERT_EQ(table.selectAll(), 1);
  // Reads the key anew at each call, so the SQL hits whichever badge the frame shows at that
  // moment. The test therefore does not depend on the order in which the rows were selected.
  const auto keyIs = [&] { return q("Datakey") + " = " + std::to_string(table.recordKey()); };

  responder.press(IDNO);
  frame->dispatchCommand(ids::cmd::kDeleteBadge);
  ASSERT_EQ(responder.messages().size(), 1u);
  const fw::AskedItem asked = responder.messages()[0];
  EXPECT_EQ(asked.header, "WARNING:");
  EXPECT_EQ(asked.message, "Are you sure you want to delete this badge?");
  EXPECT_EQ(asked.helpId, 10049);
  EXPECT_EQ(asked.style, 36);
  EXPECT_EQ(rows("1 = 1"), 3);

  // Changed elsewhere: Yes on the second question shows it as stored.
  ASSERT_EQ(runSql(source(), "UPDATE " + q(kTable) + " SET " + q("LastName") + " = 'Theirs' WHERE " + keyIs()), "");
  // The first Yes confirms the deletion, the second answers the question about reloading. All
  // three rows remain, so confirming does not delete a badge whose stored values differ from those
  // shown.
  responder.press(IDYES).press(IDYES);
  frame->dispatchCommand(ids::cmd::kDeleteBadge);
  ASSERT_EQ(responder.messages().size(), 3u);
  EXPECT_EQ(responder.messages()[2].message, fw::loadString(ids::str::kAskReloadChanged));
  EXPECT_EQ(responder.messages()[2].style, 36);
  EXPECT_EQ(rows("1 = 1"), 3);
  EXPECT_STREQ(table.record().fieldText(1), "Theirs");

  // Deleted elsewhere: said, and the selection shown as it now is.
  ASSERT_EQ(runSql(source(), "DELETE FROM " + q(kTable) + " WHERE " + keyIs()), "");
  responder.press(IDYES).press(IDOK);
  frame->dispatchCommand(ids::cmd::kDeleteBadge);
  ASSERT_EQ(responder.messages().size(), 5u);
  EXPECT_EQ(responder.messages()[4].header, fw::loadString(ids::str::kErrorHeader));
  EXPECT_EQ(responder.messages()[4].message, fw::loadString(ids::str::kBadgeDeletedElsewhere));
  EXPECT_EQ(responder.messages()[4].style, 32);
  // Of three selected badges the one deleted elsewhere drops out, leaving two. The last deletion
  // below meets no conflict, needs a single Yes and leaves one.
  EXPECT_EQ(table.selectionCount(), 2);

  responder.press(IDYES);
  frame->dispatchCommand(ids::cmd::kDeleteBadge);
  EXPECT_EQ(rows("1 = 1"), 1);
  EXPECT_EQ(table.selectionCount(), 1);
}

// A photo captured for a badge another workstation deleted meanwhile: the
// user is told why it was not kept.
TEST_F(RecordEntryCommandsTest, APhotoForABadgeDeletedElsewhereIsReported) {
  const auto q = [](const char* name) { return dbConnection::quoteIdentifier(name); };
  ASSERT_EQ(runSql(source(), "INSERT INTO " + q(kTable) + " (" + q("Datakey") + ") VALUES (1)"), "");
  // The badge is selected while it still exists and deleted afterwards, so the frame goes on
  // holding a record that the table no longer has.
  ASSERT_EQ(frame->database().table().selectAll(), 1);
  ASSERT_EQ(runSql(source(), "DELETE FROM " + q(kTable)), "");
  PhotoCapture capture;
  capture.target.setPath(dir.file("Staff.~~~/NEW1.JPG"));
  // The capture is filled in by hand, so storing the name can be tested without a camera or a
  // picture file.
  capture.newNameMade = true;
  responder.press(IDOK);
  storePhotoName(frame->database(), capture);
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].header, fw::loadString(ids::str::kErrorHeader));
  EXPECT_EQ(responder.messages()[0].message, fw::loadString(ids::str::kBadgeDeletedElsewhere));
  EXPECT_EQ(responder.messages()[0].style, 32);
}

}  // namespace
