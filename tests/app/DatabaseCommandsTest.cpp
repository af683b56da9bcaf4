// The program's main road, driven offscreen on the frame the program builds:
// a badge database made through ODBC is opened (command line, Open, Reopen),
// browsed, its badges deleted one and many at a time, and closed; with the
// log lines, the view's captions and the end of the database session.
#include "app/ActivityLog.h"
#include "app/DatabaseCommands.h"
#include "app/DesignCommands.h"
#include "app/MainFrame.h"
#include "app/MainToolBar.h"
#include "app/ProgramWiring.h"
#include "app/Settings.h"
#include "app/UserInfo.h"
#include "app/UserList.h"
#include "database/CritState.h"
#include "database/dbData.h"
#include "windows/setup/DatabaseCreationWizard.h"
#include "windows/print/BadgePagePane.h"
#include "windows/print/PrintDialog.h"
#include "windows/view/dbView.h"
#include "windows/editor/AssignWindow.h"
#include "windows/editor/DesignCanvas.h"
#include "windows/editor/DesignToolBars.h"
#include "windows/editor/DesignWindow.h"
#include "windows/editor/FieldAssignDialog.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Application.h"
#include "platform/framework/Idle.h"
#include "platform/framework/Menu.h"
#include "platform/framework/QtText.h"
#include "platform/framework/StatusBar.h"
#include "platform/odbc/OdbcInstaller.h"
#include "tests/app/AppTestSupport.h"
#include "tests/database/DbTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PdfPages.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/database/DescriptorSetup.h"
#include "tools/demo/DemoDatabase.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace {

constexpr int kRecords = 50;

class DatabaseCommandsTest : public FrameTestBase {
 protected:
  void SetUp() override {
    FrameTestBase::SetUp();
    setInstallationSettings(InstallationSettings{});
    options.commandLine = "/LOG";
  }
  void TearDown() override {
    frame.reset();
    dbConnection cleanup;
    cleanup.dropTable("Badges", source(TestDriver::kSqlite));
    cleanup.dropTable("Badges", source(TestDriver::kPostgres));
  }

  static SQLDataSourceName source(TestDriver driver) { return DatabaseTestEnvironment::instance().source(driver); }

  // A database of `records` badges (the first three with photos).
  std::string makeDatabase(TestDriver driver, int records = kRecords) {
    DemoDatabase demo;
    demo.descriptorPath = dir.file("Staff Badges.idc");
    demo.dataSource = source(driver);
    demo.driver = driver == TestDriver::kSqlite ? "SQLite3" : "PostgreSQL ANSI";
    demo.records = records;
    demo.photos = 3;
    const std::string error = makeDemoDatabase(demo);
    EXPECT_EQ(error, "");
    return demo.descriptorPath;
  }

  void build(int level = kSupervisory) {
    frame = buildProgramFrame(options);
    user = std::make_unique<UserInfo>("CHIEF", "SECRET", level);
    frame->users().logIn(user.get());
    frame->updateCommandStates();
  }

  dbView* view() { return databaseViewOf(*frame); }
  QWidget* menu() { return frame->shownMenu(); }
  std::string counter() { return frame->statusBarFields()->field(11); }
  std::string firstName() { return frame->database().table().record().fieldText(0); }
  std::string fullName() { return firstName() + " " + frame->database().table().record().fieldText(1); }
  std::vector<int> logged() { return loggedEventsAfterStart(data + "vellacard.TXT"); }
  void choose(int command) { ASSERT_TRUE(fw::chooseMenuItem(menu(), command)) << command; }

  std::unique_ptr<MainFrame> frame;
  std::unique_ptr<UserInfo> user;
};

TEST_F(DatabaseCommandsTest, OpenBrowseDeleteAndCloseFiftyBadges) {
  const std::string path = makeDatabase(TestDriver::kSqlite);
  options.commandLine = "\"" + path + "\" /LOG";
  build();
  frame->finishStartup();  // opens the database of the command line

  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(frame->activeChild(), view());
  EXPECT_EQ(view()->subWindow()->windowTitle(), "Staff Badges");
  EXPECT_EQ(frame->pleaseWaitBox(), nullptr);
  const std::vector<fw::AskedItem> boxes = responder.messages();
  ASSERT_EQ(boxes.size(), 1u);  // the please-wait box, gone again
  EXPECT_EQ(boxes[0].headerId, 25075);
  EXPECT_EQ(boxes[0].messageId, 25071);
  EXPECT_TRUE(boxes[0].closed);
  EXPECT_EQ(readIniString("Info", "LASTFILEOPENED", ""), path);
  // Sorted by last name, then first name.
  EXPECT_EQ(counter(), "1:50:50");
  EXPECT_EQ(fullName(), "Frances Allen");
  EXPECT_FALSE(frame->toolBar()->isButtonEnabled(102)) << "no second database over the first";
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 160));
  EXPECT_TRUE(fw::isMenuItemEnabled(menu(), 162));

  // Navigation from the view's menu.
  struct Step {
    int command;
    const char* counter;
  };
  for (const Step& s : {Step{162, "2:50:50"}, Step{161, "50:50:50"}, Step{163, "49:50:50"}, Step{160, "1:50:50"}}) {
    SCOPED_TRACE(s.command);
    choose(s.command);
    EXPECT_EQ(counter(), s.counter);
  }
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 163)) << "on the first record";
  choose(161);
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 162)) << "on the last record";
  choose(160);

  // Delete Current: No keeps the badge, Yes deletes it and logs it.
  responder.press(IDNO);
  choose(152);
  EXPECT_EQ(frame->database().table().tableCount(), 50);
  responder.press(IDYES);
  choose(152);
  EXPECT_EQ(frame->database().table().tableCount(), 49);
  EXPECT_EQ(fullName(), "Frances Allen 2");
  EXPECT_EQ(counter(), "1:49:49");

  // Delete Selected on a selection of the Security department (12 of the 49
  // left): Yes on the final warning deletes nothing; No there deletes them
  // one per idle step.
  std::string where = "\"Department\" = 'Security'";
  ASSERT_EQ(frame->database().table().select(&where), 1);
  frame->refreshDatabaseView();
  EXPECT_EQ(counter(), "1:12:49");
  responder.press(IDYES).press(IDYES);
  choose(153);
  EXPECT_EQ(frame->database().table().tableCount(), 49);
  const std::size_t askedBefore = responder.asked().size();
  const long idleBefore = fw::idleCalls();
  responder.press(IDYES).press(IDNO);
  choose(153);
  EXPECT_EQ(frame->database().table().tableCount(), 37);
  EXPECT_EQ(frame->database().table().selectionCount(), 0);
  EXPECT_GE(fw::idleCalls() - idleBefore, 12);
  const std::vector<fw::AskedItem> asked(responder.asked().begin() + askedBefore, responder.asked().end());
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[0].messageId, 25114);
  EXPECT_EQ(asked[0].message, "This will delete 12 badge(s). Are you sure you want to continue?");
  EXPECT_EQ(asked[0].helpId, 10011);
  EXPECT_EQ(asked[0].style, 0x24);
  EXPECT_EQ(asked[1].messageId, 25340);
  EXPECT_EQ(asked[2].headerId, 25035);
  EXPECT_EQ(counter(), "0:0:37");
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 152)) << "an empty selection";

  choose(165);  // Select All
  EXPECT_EQ(counter(), "1:37:37");

  // Close, then Reopen the last database.
  choose(109);
  EXPECT_EQ(view(), nullptr);
  EXPECT_EQ(frame->children().size(), 0u);
  EXPECT_EQ(counter(), "");
  EXPECT_TRUE(frame->toolBar()->isButtonEnabled(102));
  EXPECT_TRUE(fw::isMenuItemEnabled(menu(), 142));
  choose(142);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(counter(), "1:37:37");
  frame.reset();  // closes the view

  std::vector<int> expected = {ActivityLog::kOpenDatabase, ActivityLog::kDeleteBadge};
  expected.insert(expected.end(), 12, ActivityLog::kDeleteBadge);
  for (int e : {ActivityLog::kCloseDatabase, ActivityLog::kOpenDatabase, ActivityLog::kCloseDatabase})
    expected.push_back(e);
  std::vector<int> events = logged();
  events.resize(expected.size());  // the program's end lines follow
  EXPECT_EQ(events, expected);
}

// Record moves inside a running command leave the command states as they
// were until the command ends; moves outside a command set them at once.
TEST_F(DatabaseCommandsTest, RecordMovesInsideACommandSetTheStatesWhenItEnds) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 5);
  options.commandLine = "\"" + path + "\"";
  build();
  frame->finishStartup();
  ASSERT_NE(view(), nullptr);
  BadgeTable& table = frame->database().table();
  ASSERT_EQ(table.currentRecord(), 1);
  ASSERT_FALSE(frame->toolBar()->isButtonEnabled(160));

  bool firstOpenInside = true;
  responder.press(IDYES).drive([&](fw::Dialog& d) {
    table.lastRecord();
    firstOpenInside = frame->toolBar()->isButtonEnabled(160);
    fw::pressButton(&d, IDYES);  // the final warning: Yes deletes nothing
  });
  choose(153);
  EXPECT_FALSE(firstOpenInside);
  EXPECT_EQ(table.currentRecord(), 5);
  EXPECT_TRUE(frame->toolBar()->isButtonEnabled(160));
  EXPECT_TRUE(fw::isMenuItemEnabled(menu(), 160));
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 162));

  table.firstRecord();
  EXPECT_FALSE(frame->toolBar()->isButtonEnabled(160));
  EXPECT_TRUE(fw::isMenuItemEnabled(menu(), 162));
}

// Open from the File menu on PostgreSQL: the database's session lives as
// long as the view.
TEST_F(DatabaseCommandsTest, ClosingTheViewEndsThePostgresSession) {
  const std::string path = makeDatabase(TestDriver::kPostgres, 5);
  build();
  const std::string where = "datname = current_database()";
  auto sessions = [&] {
    dbConnection probe;
    if (probe.connect(source(TestDriver::kPostgres), kErrorsReported) != 0) return int64_t{-1};
    return probe.countRecords("pg_stat_activity", "pid", &where);  // the probe's own session counts
  };
  const int64_t before = sessions();
  responder.choose(path);
  choose(102);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(counter(), "1:5:5");
  EXPECT_EQ(sessions(), before + 1);
  choose(109);
  EXPECT_EQ(view(), nullptr);
  EXPECT_EQ(sessions(), before);
}

// A badge another workstation deleted while this one browses shows as
// deleted: an empty record, the status text, no revise or delete.
TEST_F(DatabaseCommandsTest, ABadgeDeletedElsewhereShowsAsDeleted) {
  const std::string path = makeDatabase(TestDriver::kPostgres, 3);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  choose(162);
  const std::string second = firstName();
  ASSERT_EQ(runSql(source(TestDriver::kPostgres),
                   R"(DELETE FROM "Badges" WHERE "First Name" = ')" + second + "'"),
            "");
  choose(160);
  EXPECT_EQ(frame->statusBarFields()->field(0), "");
  choose(162);
  EXPECT_EQ(firstName(), "");
  EXPECT_EQ(frame->statusBarFields()->field(0), "This badge has been deleted by another program.");
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 151)) << "Current Record";
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 152)) << "Delete Current";
  choose(162);
  EXPECT_NE(firstName(), "");
  EXPECT_EQ(frame->statusBarFields()->field(0), "");
}

// Open cancelled in the file dialog, and a table that lacks a column: no
// view, no please-wait box left, Open stays available.
TEST_F(DatabaseCommandsTest, AFailedOpenShowsNoView) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 3);
  build();
  responder.choose(std::nullopt);
  choose(102);
  EXPECT_EQ(view(), nullptr);
  EXPECT_TRUE(responder.messages().empty());

  ASSERT_EQ(runSql(source(TestDriver::kSqlite), "ALTER TABLE \"Badges\" DROP COLUMN \"Department\""), "");
  responder.choose(path).press(IDOK).press(IDOK);
  choose(102);
  EXPECT_EQ(view(), nullptr);
  EXPECT_EQ(frame->pleaseWaitBox(), nullptr);
  const std::vector<fw::AskedItem> boxes = responder.messages();
  ASSERT_EQ(boxes.size(), 3u);  // please wait, the missing column, the open failure
  EXPECT_TRUE(boxes[0].closed);
  EXPECT_EQ(boxes[1].header, "ERROR:");
  EXPECT_NE(boxes[1].message.find("Department"), std::string::npos) << boxes[1].message;
  EXPECT_EQ(boxes[1].style, MessageStyle::kQuestionOk.word());
  EXPECT_EQ(boxes[2].headerId, 25315);
  EXPECT_EQ(boxes[2].messageId, 25316);
  EXPECT_EQ(boxes[2].helpId, 10007);
  EXPECT_EQ(boxes[2].style, 0x20);
  EXPECT_TRUE(frame->toolBar()->isButtonEnabled(102));
  EXPECT_FALSE(frame->database().connection().isConnected());
}

// Pixels of the pane's badge in the colour of the photo's shoulders.
int shoulderPixels(const BadgePagePane& pane) {
  const QImage& image = pane.windowDisplay().image();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(40, 60, 90);
  return count;
}

// The view shows the badge with its photo, sized to the badge; its caption
// follows the sides: plain, front, back after the refresh, plain.
TEST_F(DatabaseCommandsTest, ViewShowsTheBadgeAndItsSideInTheCaption) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  QApplication::processEvents();  // the pane paints
  EXPECT_GT(shoulderPixels(*view()->pane()), 100);
  EXPECT_EQ(view()->size(), view()->pane()->windowSize());
  EXPECT_EQ(frame->statusBarFields()->field(10), "3.38x2.13");
  std::vector<std::string> captions;
  auto caption = [&] { captions.push_back(view()->subWindow()->windowTitle().toStdString()); };
  caption();
  frame->dispatchCommand(136);  // Double-Sided Badges
  caption();
  view()->toggleReverseSide();
  caption();  // not before the refresh
  view()->toggleReverseSide();
  frame->dispatchCommand(135);  // Reverse Side: toggles and refreshes
  caption();
  EXPECT_TRUE(view()->reverseSide());
  frame->dispatchCommand(136);  // off again: the front
  caption();
  EXPECT_FALSE(view()->reverseSide());
  EXPECT_EQ(captions, (std::vector<std::string>{"Staff Badges", "Staff Badges (Front)", "Staff Badges (Front)",
                                                "Staff Badges (Back)", "Staff Badges"}));
}

// The badge a pane made now draws for the current record.
QImage freshBadge(dbData& db) {
  QWidget parent;
  BadgePagePane pane(&parent, db.descriptor(), db.table(), db.merge());
  pane.reloadBadge();
  pane.paintBadge();
  return pane.windowDisplay().image().copy();
}

// Moving through the records keeps the view's pane, and every badge it
// paints is the one a new pane draws for that record; another design, or a
// design of another size, gets a pane of its own and the window its size.
TEST_F(DatabaseCommandsTest, TheViewsPaneShowsTheCurrentRecordAndDesign) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 4);  // the last without a photo
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  const QPointer<BadgePagePane> first = view()->pane();
  auto expectCurrentBadge = [&] {
    QApplication::processEvents();  // the pane paints
    EXPECT_EQ(view()->size(), view()->pane()->windowSize());
    EXPECT_EQ(view()->pane()->windowDisplay().image(), freshBadge(frame->database()));
  };
  expectCurrentBadge();
  for (int step = 2; step <= 4; ++step) {
    SCOPED_TRACE(step);
    choose(162);
    ASSERT_EQ(counter(), std::to_string(step) + ":4:4");
    EXPECT_EQ(first.data(), view()->pane());
    expectCurrentBadge();
  }

  BadgeDescriptor& descriptor = frame->database().descriptor();
  Card tinted = *descriptor.designs()[0];
  tinted.front->backgroundColour = {250, 230, 200, 0};
  descriptor.setDesign(1, tinted);
  descriptor.setSelectedDesign(1);
  frame->refreshDatabaseView();
  EXPECT_TRUE(first.isNull());
  expectCurrentBadge();

  const QSize across = view()->pane()->windowSize();
  descriptor.setDesign(1, Card(kVerticalCreditCard));
  frame->refreshDatabaseView();
  EXPECT_EQ(view()->pane()->windowSize(), across.transposed());
  expectCurrentBadge();
}

TEST_F(DatabaseCommandsTest, ChoosingADossierDesignOffersTheDossierDisplayAtOnce) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 123)) << "no dossier design yet";
  responder.drive([](fw::Dialog& d) {
    fw::selectRows(&d, 5002, {0});
    fw::pressButton(&d, 1);
  });
  choose(122);
  ASSERT_EQ(frame->database().descriptor().options().dossierDesign, 0);
  EXPECT_TRUE(fw::isMenuItemEnabled(menu(), 123));
}

// The criteria of the run are forgotten when the database closes.
TEST_F(DatabaseCommandsTest, ClosingTheDatabaseForgetsTheSelectionCriteria) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  CritRow row;
  row.fieldName = "Last Name";
  row.value = "Smith";
  ASSERT_TRUE(runCriteria().add(row));
  frame->dispatchCommand(109);
  EXPECT_EQ(view(), nullptr);
  EXPECT_EQ(runCriteria().count, 0u);
}

// A design window assigning fields of the open database stops when the
// database view closes; the window stays.
TEST_F(DatabaseCommandsTest, ClosingTheViewEndsFieldAssignmentInDesignWindows) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  frame->dispatchCommand(110);
  ASSERT_EQ(designWindows(*frame).size(), 1u);
  QPointer<DesignWindow> window = designWindows(*frame).front();
  DesignCanvas& canvas = *window->canvas();
  if (EditToolBar* bar = canvas.services().editBar) bar->checkButton(ids::cmd::kAssignmentMode, true);
  canvas.toggleAssignmentMode();
  ASSERT_TRUE(canvas.assignmentMode());
  frame->dispatchCommand(109);
  EXPECT_EQ(view(), nullptr);
  ASSERT_FALSE(window.isNull());
  EXPECT_FALSE(window->canvas()->assignmentMode());
}

// A print job holds the view's pane: record commands wait (grayed and
// refused), the view keeps its pane and does not close; a view that goes
// anyway leaves the pane to the job until it ends.
TEST_F(DatabaseCommandsTest, APrintJobKeepsThePaneAndStopsTheRecordCommands) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 4);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  QPointer<BadgePagePane> pane = view()->pane();
  auto hold = view()->holdForPrintJob();
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 162));
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 109));
  frame->dispatchCommand(162);  // a key still sends it
  EXPECT_EQ(counter(), "1:4:4");
  frame->dispatchCommand(109);
  ASSERT_NE(view(), nullptr);
  EXPECT_FALSE(view()->closeWindow()) << "the close box waits too";
  frame->refreshDatabaseView();
  EXPECT_EQ(pane.data(), view()->pane()) << "drawn anew, not replaced";
  hold.reset();
  EXPECT_TRUE(fw::isMenuItemEnabled(menu(), 162));
  choose(162);
  EXPECT_EQ(counter(), "2:4:4");
  frame->refreshDatabaseView();
  EXPECT_EQ(pane.data(), view()->pane()) << "the same design keeps its pane";
  view()->layoutPages();  // as a stored design does
  EXPECT_TRUE(pane.isNull()) << "replaced once the job is over";

  // The frame goes while a job holds the pane.
  hold = view()->holdForPrintJob();
  pane = view()->pane();
  frame.reset();
  EXPECT_FALSE(pane.isNull());
  hold.reset();
  EXPECT_TRUE(pane.isNull());
}

}  // namespace

namespace {

// Exit runs the view's close request only: the view stays the frame's (no
// second Open over it) until the frame goes, which closes it and logs so.
TEST_F(DatabaseCommandsTest, ExitLeavesTheViewToTheFramesEnd) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  const int quits = fw::Application::quitRequests();
  choose(104);
  EXPECT_EQ(fw::Application::quitRequests(), quits + 1);
  ASSERT_NE(view(), nullptr);
  EXPECT_FALSE(frame->toolBar()->isButtonEnabled(102));
  frame.reset();
  std::vector<int> events = logged();
  events.resize(2);
  EXPECT_EQ(events, (std::vector<int>{ActivityLog::kOpenDatabase, ActivityLog::kCloseDatabase}));
}

}  // namespace

namespace {

// Print from the view's menu: the current badge to a PDF file; while the
// run goes the record commands wait, and the view is drawn anew after it.
// "PDF File" has the printable area of an office printer: a quarter inch
// each side unless the INI file says otherwise.
TEST_F(DatabaseCommandsTest, ThePdfPrinterKeepsUnprintableEdges) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 3);
  build(kNormal);
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  for (const auto& [setting, edge] : {std::pair<const char*, int32_t>{nullptr, 250}, {"0.5", 500}}) {
    if (setting) ASSERT_EQ(writeIniString("Print", "PdfMargin", setting), 1);
    PrinterPage page;
    responder.drive([&page](fw::Dialog& d) {
      page = dynamic_cast<PrintDialog&>(d).printerPage();
      fw::pressButton(&d, PrintDialog::kCancel);
    });
    choose(105);
    EXPECT_EQ(page.offsetX, edge);
    EXPECT_EQ(page.offsetY, edge);
    EXPECT_EQ(page.physicalWidth - page.printableWidth, 2 * edge);
    EXPECT_EQ(page.physicalHeight - page.printableHeight, 2 * edge);
  }
}

TEST_F(DatabaseCommandsTest, PrintTheCurrentBadgeFromTheView) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 3);
  build(kNormal);
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  const std::string pdf = dir.file("badge.pdf");
  responder.drive([](fw::Dialog& d) { fw::pressButton(&d, PrintDialog::kPrint); });
  responder.choose(zString(pdf));
  choose(105);
  ASSERT_TRUE(view()->printJobRunning());
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 162));
  EXPECT_FALSE(fw::isMenuItemEnabled(menu(), 109));
  QElapsedTimer clock;
  clock.start();
  while (view() && view()->printJobRunning() && clock.elapsed() < 60000) QCoreApplication::processEvents();
  ASSERT_NE(view(), nullptr);
  EXPECT_FALSE(view()->printJobRunning());
  EXPECT_TRUE(fw::isMenuItemEnabled(menu(), 162));
  EXPECT_EQ(pdfPageCount(pdf), 1);
  choose(162);
  EXPECT_EQ(counter(), "2:3:3");
  frame.reset();
  std::vector<int> events = logged();
  events.resize(4);
  EXPECT_EQ(events, (std::vector<int>{ActivityLog::kOpenDatabase, ActivityLog::kPrintBadge,
                                      ActivityLog::kPrintCompleted, ActivityLog::kCloseDatabase}));
}

// Redefine Field Assignments: a saved design is logged; a descriptor that
// cannot be written shows its error, keeps the window and logs nothing.
TEST_F(DatabaseCommandsTest, RedefineFieldAssignmentsLogsOnlyWhatWasSaved) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  const std::string descriptor = readFileBytes(path);
  responder
      .drive([](fw::Dialog& window) {
        EXPECT_EQ(fw::fromQt(window.windowTitle()).rfind("Field Assignments[", 0), 0u);
        {
          const FileSizeLimit tiny(64);
          fw::pressButton(&window, 200);
        }
        EXPECT_FALSE(window.hasEnded()) << "the window stays with its work";
        fw::pressButton(&window, 2);
      })
      .press(IDOK);
  choose(316);
  EXPECT_EQ(readFileBytes(path), descriptor);
  EXPECT_EQ(logged(), std::vector<int>{ActivityLog::kOpenDatabase});

  responder.press(200);
  choose(316);
  EXPECT_EQ(responder.unanswered(), 0);
  EXPECT_EQ(logged(), (std::vector<int>{ActivityLog::kOpenDatabase, ActivityLog::kReassignFields}));
  EXPECT_EQ(frame->activeChild(), view());
}

// Assign Fields of the magnetic settings edits a track's merge text;
// typing takes only what the track can encode.
TEST_F(DatabaseCommandsTest, MagneticAssignFieldsEditsTheTracksMergeText) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  responder
      .drive([](fw::Dialog& d) {
        fw::selectRows(&d, 190, {1});
        fw::pressButton(&d, 151);
        fw::pressButton(&d, 1);
      })
      .drive([](fw::Dialog& d) {
        EXPECT_EQ(d.templateId(), 3062);
        AssignmentEdit* edit = static_cast<FieldAssignDialog&>(d).edit();
        for (const char* typed : {"A", "7"}) {
          QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, typed);
          QApplication::sendEvent(edit, &key);
        }
        EXPECT_EQ(edit->beeps(), 1) << "track 2 holds digits";
        fw::pressButton(&d, 103);
        fw::pressButton(&d, 1);
      });
  frame->dispatchCommand(121);
  const dbData& db = frame->database();
  EXPECT_EQ(db.descriptor().magnetic().tracks[1].assignedText, "7\xAB" + db.descriptor().fields().fields[0].name + "\xBB");
}

// The design window of the open database edits a rectangle's fields
// through the program's design host.
TEST_F(DatabaseCommandsTest, DesignCanvasAssignsFieldsOfTheOpenDatabase) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  frame->dispatchCommand(313);
  ASSERT_EQ(designWindows(*frame).size(), 1u);
  const CanvasServices& services = designWindows(*frame).front()->canvas()->services();
  ASSERT_TRUE(services.editFieldAssignment);
  DataRectangle rect(kKindText, StreamPoint{10, 10}, StreamPoint{90, 40}, 0, 10);
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, 103);
    fw::pressButton(&d, 1);
  });
  EXPECT_TRUE(services.editFieldAssignment(rect));
  EXPECT_EQ(rect.mergeText, "\xAB" + frame->database().descriptor().fields().fields[0].name + "\xBB");
}

}  // namespace

namespace {

// New Badge Database: the wizard's Finish, the notice, the field
// assignments, the import of the text file named on the last page, then the
// view of the new table, shown as Open shows the same .idc file.
TEST_F(DatabaseCommandsTest, NewBadgeDatabaseImportsItsTextFileAndEndsInTheViewThatOpenShows) {
  ScopedEnv env;
  env.set("XDG_DOCUMENTS_DIR", dir.file("documents"));
  const std::string templates = dir.file("templates");
  std::filesystem::create_directories(templates);
  ASSERT_TRUE(Card(0).saveDesignFile(templates + "/Visitor.ctm"));
  // Semicolons, a title line, and a line whose number is not one.
  const std::string people = dir.file("people.csv");
  std::ofstream(people) << "First;Last;Number\nAnn;Archer;101\nBob;Baker;102\nCid;Carter;N/A\n";
  build();

  responder.drive([&](fw::Dialog& dialog) {
    auto& wizard = dynamic_cast<DatabaseCreationWizard&>(dialog);
    fw::pressButton(&wizard, fw::kWizardNext);
    fw::setControlText(wizard.page(DatabaseCreationWizard::kName), ids::ctl::WizardName::kName, "Visitors");
    fw::pressButton(&wizard, fw::kWizardNext);
    fw::pressButton(wizard.page(DatabaseCreationWizard::kFields), ids::ctl::WizardFields::kAddPredefined);
    fw::pressButton(&wizard, fw::kWizardNext);
    fw::pressButton(wizard.page(DatabaseCreationWizard::kTemplate), ids::ctl::WizardTemplate::kBrowse);
    fw::pressButton(&wizard, fw::kWizardNext);
    QWidget* last = wizard.page(DatabaseCreationWizard::kFinish);
    fw::setControlText(last, ids::ctl::WizardFinish::kImportFile, people);
    fw::setControlText(last, ids::ctl::WizardFinish::kDelimiter, ";");
    fw::setChecked(last, ids::ctl::WizardFinish::kTitleLine, true);
    fw::pressButton(&wizard, fw::kWizardFinish);
  });
  responder.choose(zString(templates));  // the template folder
  responder.press(1);                    // the notice
  responder.press(AssignWindow::kSave).drive([](fw::Dialog& d) {
    fw::setControlText(&d, 107, "Visitor");
    fw::pressButton(&d, 1);
  });
  responder.press(1);  // the rejected line's warning
  choose(101);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(responder.unanswered(), 0);
  ASSERT_FALSE(responder.messages().empty());
  EXPECT_EQ(responder.messages().back().messageId, ids::str::kImportRejectedLines);
  EXPECT_EQ(frame->pleaseWaitBox(), nullptr);
  const std::string path = dir.file("documents") + "/Badge Databases/Visitors.idc";
  EXPECT_EQ(readIniString("Info", "LASTFILEOPENED", ""), path);
  const zString caption = fw::fromQt(view()->subWindow()->windowTitle());
  const std::string shown = counter();
  EXPECT_EQ(shown, "1*:2:2");  // imported records are marked changed
  EXPECT_EQ(fullName(), "Ann Archer");
  EXPECT_EQ(frame->database().descriptor().fields().count(), 8);
  EXPECT_EQ(logged(), (std::vector<int>{ActivityLog::kOpenDatabase}));
  std::ifstream rejected(dir.file("people.err"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(rejected), {}), "Cid;Carter;N/A\n");

  choose(109);
  ASSERT_EQ(view(), nullptr);
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(fw::fromQt(view()->subWindow()->windowTitle()), caption);
  EXPECT_EQ(counter(), shown);
  EXPECT_EQ(fullName(), "Ann Archer");
  EXPECT_EQ(logged(), (std::vector<int>{ActivityLog::kOpenDatabase, ActivityLog::kCloseDatabase,
                                        ActivityLog::kOpenDatabase}));
  frame.reset();
  dbConnection cleanup;
  cleanup.dropTable("Visitors", SQLDataSourceName(DatabaseCreationWizard::kStandardSource, 0));
}

// The expert road of New Badge Database: the wizard's first page hands
// over to the creation guide after the database file and the text file are
// named; the guide's database is filled and opened as Open opens it.
TEST_F(DatabaseCommandsTest, NewBadgeDatabaseOnTheExpertRoadOpensWhatTheGuideMade) {
  // The guide's controls: the table name, the templates folder's Browse,
  // the fields dialog's Add, compression list and Next, the assignments'
  // Save and the design's name.
  constexpr int kTableEdit = 102, kBrowse = 146, kAddField = 105, kCompression = 103, kFieldsNext = 724,
                kTemplateSave = 200, kTemplateName = 107;
  ScopedEnv env;
  env.set("XDG_DOCUMENTS_DIR", dir.file("documents"));
  const std::string templates = dir.file("templates");
  std::filesystem::create_directories(templates);
  ASSERT_TRUE(Card(0).saveDesignFile(templates + "/Main.ctm"));
  const std::string people = dir.file("people.txt");
  std::ofstream(people, std::ios::binary) << "Surname\nSmith\r\nJones\n";
  const std::string idc = dir.file("Guests.idc");
  build();

  responder.drive([](fw::Dialog& wizard) {
    fw::setChecked(dynamic_cast<DatabaseCreationWizard&>(wizard).page(DatabaseCreationWizard::kWelcome),
                   ids::ctl::WizardWelcome::kExpert, true);
    fw::pressButton(&wizard, fw::kWizardNext);
  });
  responder.choose(zString(idc));  // Save As
  responder.drive([&people](fw::Dialog& d) {
    EXPECT_EQ(d.templateId(), ids::dlg::kImportChoice);
    fw::setControlText(&d, ids::ctl::ImportChoice::kImportFile, people);
    fw::setChecked(&d, ids::ctl::ImportChoice::kTitleLine, true);
    fw::pressButton(&d, 1);
  });
  responder.choose(zString(dir.file("Guests.db")));  // the new source's database file
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, kTableEdit, "Badges");
    fw::pressButton(&d, 1);
  });
  // The databases folder holds no template: the directory dialog comes back.
  responder.drive([](fw::Dialog& d) { fw::pressButton(&d, 1); });
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, kBrowse);
    fw::pressButton(&d, 1);
  });
  responder.choose(zString(templates));
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, kAddField);
    fw::selectRows(&d, kCompression, {3});
    fw::pressButton(&d, kFieldsNext);
  });
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 150, "Surname");  // the field's name
    fw::pressButton(&d, 1);
  });
  responder.drive([](fw::Dialog& d) { fw::pressButton(&d, kTemplateSave); });
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, kTemplateName, "Main badge");
    fw::pressButton(&d, 1);
  });
  choose(101);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(responder.unanswered(), 0);
  EXPECT_EQ(frame->pleaseWaitBox(), nullptr);
  EXPECT_EQ(readIniString("Info", "LASTFILEOPENED", ""), idc);
  EXPECT_EQ(frame->database().descriptor().location().dataSource.name, "VELLACARD_GUESTS");
  const zString caption = fw::fromQt(view()->subWindow()->windowTitle());
  const std::string shown = counter();
  EXPECT_EQ(shown, "1*:2:2");
  EXPECT_EQ(firstName(), "Smith");
  EXPECT_EQ(logged(), (std::vector<int>{ActivityLog::kOpenDatabase}));

  choose(109);
  frame->openDatabase(&idc);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(fw::fromQt(view()->subWindow()->windowTitle()), caption);
  EXPECT_EQ(counter(), shown);
  EXPECT_EQ(firstName(), "Smith");
  frame.reset();
  OdbcInstaller::removeDataSource("VELLACARD_GUESTS");
}

// Each demonstration folder gets a data source of its own: a second one
// never takes over the first one's source, and making one again in the
// same folder keeps its source.
TEST(DemoDataSource, EachFolderKeepsItsOwnSource) {
  DatabaseTestEnvironment::instance();  // the tests' own ODBC.INI
  TempDir first, second;
  const std::string firstFile = first.file("Demo Badges.sqlite");
  const std::string secondFile = second.file("Demo Badges.sqlite");
  const std::string firstSource = demoDataSourceName(firstFile);
  ASSERT_FALSE(firstSource.empty());
  ASSERT_EQ(dbConnection::addDataSource(firstSource, "SQLite3", firstFile), 1);
  const std::string secondSource = demoDataSourceName(secondFile);
  EXPECT_NE(secondSource, firstSource);
  ASSERT_EQ(dbConnection::addDataSource(secondSource, "SQLite3", secondFile), 1);
  EXPECT_EQ(demoDataSourceName(firstFile), firstSource);
  EXPECT_EQ(demoDataSourceName(secondFile), secondSource);
  EXPECT_EQ(OdbcInstaller::readKey(firstSource, "Database"), firstFile);
  OdbcInstaller::removeDataSource(firstSource);
  OdbcInstaller::removeDataSource(secondSource);
}

// A demonstration database whose data source was pointed at another
// folder's database file since it was last opened: open says so before it
// shows another database's records. No opens nothing and keeps what was
// known; Yes opens and keeps the new file. A source that still points where
// it did asks nothing.
TEST_F(DatabaseCommandsTest, ADataSourcePointedElsewhereIsToldBeforeOpening) {
  struct Folder {
    std::string source, descriptor, file;
  };
  std::vector<Folder> folders;
  for (const char* name : {"first", "second"}) {
    const std::string file = dir.file(std::string(name) + "/Demo Badges.sqlite");
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const std::string sourceName = demoDataSourceName(file);
    ASSERT_EQ(dbConnection::addDataSource(sourceName, "SQLite3", file), 1);
    DemoDatabase demo;
    demo.descriptorPath = dir.file(std::string(name) + "/Demo Badges.idc");
    demo.dataSource = SQLDataSourceName(sourceName, SQLDataSourceName::kOdbcIni);
    demo.records = folders.empty() ? 2 : 3;
    demo.photos = 0;
    ASSERT_EQ(makeDemoDatabase(demo), "");
    folders.push_back({sourceName, demo.descriptorPath, file});
  }
  const Folder& first = folders[0];
  const Folder& second = folders[1];
  const std::string descriptorBytes = readFileBytes(first.descriptor);
  build();
  const auto questions = [this] {
    std::vector<fw::AskedItem> asked;
    for (const fw::AskedItem& m : responder.messages())
      if (m.kind == "message" && m.headerId == 25123) asked.push_back(m);
    return asked;
  };
  const auto openFirst = [&] {
    frame->openDatabase(&first.descriptor);
    QApplication::processEvents();
  };

  // The first open knows no target yet; the second finds the same one.
  for (int round = 0; round < 2; ++round) {
    openFirst();
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(counter(), "1:2:2");
    choose(109);
  }
  EXPECT_TRUE(questions().empty());

  ASSERT_TRUE(OdbcInstaller::writeKey(first.source, "Database", second.file));
  responder.press(IDNO);
  openFirst();
  ASSERT_EQ(questions().size(), 1u);
  const zString asked = questions()[0].message;
  EXPECT_NE(asked.find(first.source), zString::npos) << asked;
  EXPECT_LT(asked.find(second.file), asked.find(first.file)) << "now the second file, made with the first: " << asked;
  EXPECT_EQ(questions()[0].style & 0x0F, 4) << "Yes and No";
  EXPECT_EQ(view(), nullptr);
  EXPECT_EQ(frame->pleaseWaitBox(), nullptr);
  EXPECT_TRUE(frame->toolBar()->isButtonEnabled(102));

  // No kept the first file as the known one: asked again, and Yes opens on
  // the file the source names now.
  responder.press(IDYES);
  openFirst();
  ASSERT_EQ(questions().size(), 2u);
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(counter(), "1:3:3");
  choose(109);
  openFirst();
  EXPECT_EQ(questions().size(), 2u) << "the new file is the known one now";
  ASSERT_NE(view(), nullptr);
  choose(109);

  EXPECT_EQ(readFileBytes(first.descriptor), descriptorBytes) << "the descriptor file holds no target";
  for (const Folder& f : folders) OdbcInstaller::removeDataSource(f.source);
}

}  // namespace

namespace {

class DatabaseSetupCommandsTest : public DatabaseCommandsTest, public ::testing::WithParamInterface<TestDriver> {};

// Database Information from the Database Management menu, on each driver:
// the folder ends in "/", the driver is named as the driver manager names
// it, and the data source's password appears nowhere.
TEST_P(DatabaseSetupCommandsTest, DatabaseInformationShowsWhereTheDatabaseLives) {
  const std::string path = makeDatabase(GetParam(), 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  const SQLDataSourceName s = source(GetParam());
  changeLocation(frame->database().descriptor(), [&](TableLocation& location) { location.dataSource.password = "Pw-Never-Shown"; });  // as a stored login holds it
  std::map<int, zString> shown;
  std::vector<zString> everyText;
  responder.drive([&](fw::Dialog& d) {
    for (int id : {199, 101, 102, 103, 105, 106, 104}) shown[id] = fw::controlText(&d, id);
    for (const QLabel* label : d.findChildren<QLabel*>()) everyText.push_back(fw::fromQt(label->text()));
    fw::pressButton(&d, 1);
  });
  choose(319);
  ASSERT_EQ(responder.asked().back().templateId, 3002);
  EXPECT_EQ(responder.asked().back().result, 1);
  const bool sqlite = GetParam() == TestDriver::kSqlite;
  const std::map<int, zString> expected = {
      {199, path},
      {101, "Badges"},
      {102, OdbcInstaller::readKey(s.name, "Database")},  // SQLite names none: its file
      {103, dir.file("Staff Badges.~~~") + "/"},
      {105, sqlite ? "SQLite3" : "PostgreSQL ANSI"},
      {106, "User/System"},
      {104, s.name},
  };
  EXPECT_EQ(shown, expected);
  for (const zString& text : everyText) EXPECT_EQ(text.find("Pw-Never-Shown"), zString::npos) << text;
}

INSTANTIATE_FOR_BOTH_DRIVERS(DatabaseSetupCommandsTest);

// Data-Entry Settings from the menu: OK writes the flags into the descriptor
// with its backup; a descriptor that cannot be written shows why and takes
// the dialog's changes back, so memory and file still agree.
TEST_F(DatabaseCommandsTest, DataEntrySettingsAreSavedWithTheBackupOrNotAtAll) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  const std::string original = readFileBytes(path);
  auto flags = [this] {
    std::vector<int32_t> out;
    for (const FieldDefinition& f : frame->database().descriptor().fields().fields) {
      out.push_back(f.autoFillIn);
      out.push_back(f.fieldLock);
    }
    return out;
  };
  responder.drive([](fw::Dialog& d) {
    fw::setChecked(&d, 500, true);  // Auto Fill In of the first field
    fw::setChecked(&d, 603, true);  // Field Lock of the fourth
    fw::pressButton(&d, 1);
  });
  choose(140);
  const std::vector<int32_t> saved = {1, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(flags(), saved);
  EXPECT_EQ(readFileBytes(dir.file("Staff Badges.bak")), original);
  const std::string written = readFileBytes(path);
  EXPECT_NE(written, original);

  // The descriptor cannot be written whole: the disk is full.
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, 350);  // Field Lock: Clear All
    fw::pressButton(&d, 1);
  });
  responder.press(IDOK);
  const std::size_t askedBefore = responder.asked().size();
  {
    const FileSizeLimit full(64);
    choose(140);
  }
  ASSERT_EQ(responder.asked().size(), askedBefore + 2);
  const fw::AskedItem& error = responder.asked().back();
  EXPECT_EQ(error.kind, "message");
  EXPECT_EQ(error.helpId, 10019);
  EXPECT_EQ(flags(), saved);
  EXPECT_EQ(readFileBytes(path), written);
  EXPECT_TRUE(responder.allUsed());
}

// Revise Database Fields on both drivers: the department is left out and a
// counter added; the database opens again at its old path on the new
// table, and only then is the design's field assignment shown.
TEST_F(DatabaseCommandsTest, ReviseFieldsRebuildsAndReopensTheDatabase) {
  for (const TestDriver driver : {TestDriver::kSqlite, TestDriver::kPostgres}) {
    SCOPED_TRACE(driver == TestDriver::kSqlite ? "SQLite" : "PostgreSQL");
    const std::string path = makeDatabase(driver, 20);
    build();
    // The second database is made at the first one's path on the other
    // driver: open asks about the data source first.
    if (driver == TestDriver::kPostgres) responder.press(IDYES);
    frame->openDatabase(&path);
    ASSERT_NE(view(), nullptr);
    const std::string original = readFileBytes(path);
    writeIniString("Info", "LASTFILEOPENED", "elsewhere");
    responder.drive([](fw::Dialog& d) {
      fw::pressButton(&d, 106);           // All
      fw::selectRows(&d, 102, {3});       // Department
      fw::pressButton(&d, 107);           // back to the old list
      EXPECT_EQ(fw::controlText(&d, 101), "Department \xAB" "A20\xBB");
      fw::pressButton(&d, 1);
    });
    responder.press(IDYES);  // the department's data is not copied
    responder.press(IDOK);   // other workstations have closed it
    const std::size_t askedBefore = responder.asked().size();
    choose(117);
    const std::vector<fw::AskedItem> asked(responder.asked().begin() + askedBefore, responder.asked().end());
    ASSERT_NE(view(), nullptr) << "open again";
    dbData& db = frame->database();
    EXPECT_EQ(db.descriptor().ownFile(), path);
    EXPECT_EQ(db.descriptor().location().table, "Badges1");
    EXPECT_EQ(db.descriptor().fields().count(), 3);
    EXPECT_EQ(db.table().tableCount(), 20);
    EXPECT_EQ(readIniString("Info", "LASTFILEOPENED", ""), path);
    EXPECT_EQ(readFileBytes(dir.file("Staff Badges.bak")), original);
    // The dialog, the two questions, then the reopening's please-wait box
    // and the design's Field Assignments window.
    ASSERT_GE(asked.size(), 5u);
    EXPECT_EQ(asked[0].templateId, 3020);
    EXPECT_EQ(asked[1].messageId, 25187);
    EXPECT_EQ(asked[2].messageId, 26441);
    EXPECT_EQ(asked[2].style, 0x31);
    EXPECT_EQ(asked.back().kind, "dialog");
    const std::vector<int> events = logged();
    EXPECT_NE(std::find(events.begin(), events.end(), 46), events.end()) << "Change Fields logged";
    // The line lists the fields the revision left, not the old ones.
    const std::string log = readFileBytes(data + "vellacard.TXT");
    const std::size_t line = log.rfind("\r\n46");
    ASSERT_NE(line, std::string::npos);
    const std::string changeFields = log.substr(line + 2, log.find("\r\n", line + 2) - line - 2);
    EXPECT_EQ(changeFields.find("Department"), std::string::npos) << changeFields;
    EXPECT_NE(changeFields.find(std::string(db.descriptor().fields().fields[0].name)), std::string::npos) << changeFields;
    frame.reset();
    dbConnection cleanup;
    cleanup.dropTable("Badges1", source(driver));
  }
}

// First names and last names of every record of the open database, in
// key order.
std::vector<std::string> everyName(dbData& db) {
  std::vector<std::string> names;
  for (int ok = db.table().firstRecord(); ok; ok = db.table().nextRecord())
    names.push_back(std::string(db.table().record().fieldText(0)) + " " + db.table().record().fieldText(1));
  return names;
}

// Told that other workstations must close the database, the user cancels:
// nothing is rebuilt and the view stays on the old table.
TEST_F(DatabaseCommandsTest, ReviseFieldsCancelledForOtherWorkstationsChangesNothing) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 5);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  const std::string original = readFileBytes(path);
  const std::vector<std::string> names = everyName(frame->database());
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, 106);
    fw::pressButton(&d, 105);  // Add a Field
    fw::pressButton(&d, 1);
  });
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 150, "Notes");
    fw::setControlText(&d, 221, "10");
    fw::pressButton(&d, 1);
  });
  responder.press(IDCANCEL);
  choose(117);
  EXPECT_TRUE(responder.allUsed());
  EXPECT_EQ(responder.asked().back().messageId, 26441);
  ASSERT_NE(view(), nullptr);
  dbData& db = frame->database();
  EXPECT_EQ(db.descriptor().location().table, "Badges");
  EXPECT_EQ(db.descriptor().fields().count(), 4);
  EXPECT_EQ(readFileBytes(path), original);
  dbConnection raw;
  EXPECT_EQ(raw.findTable("Badges1", source(TestDriver::kSqlite), nullptr), 0);
  EXPECT_EQ(everyName(db), names);
}

// The rebuild worked but the database cannot be opened again: a column of
// its new table is renamed in between, so the descriptor reads but the
// table cannot be bound. The open failure shows, no Field Assignments
// window follows, and once the column is back the database opens on the
// new table with every record.
TEST_F(DatabaseCommandsTest, ReviseFieldsStopsWhenTheReopenFails) {
  const SQLDataSourceName sqlite = source(TestDriver::kSqlite);
  const std::string path = makeDatabase(TestDriver::kSqlite, 20);
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  const std::vector<std::string> names = everyName(frame->database());
  ASSERT_EQ(names.size(), 20u);

  const auto reopen = frame->openDatabaseOperation;
  int reopens = 0;
  frame->openDatabaseOperation = [&](const zString* p) {
    ++reopens;
    EXPECT_EQ(runSql(sqlite, "ALTER TABLE \"Badges1\" RENAME COLUMN \"Last Name\" TO \"Away\""), "");
    reopen(p);
    EXPECT_EQ(runSql(sqlite, "ALTER TABLE \"Badges1\" RENAME COLUMN \"Away\" TO \"Last Name\""), "");
  };
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, 106);      // All
    fw::selectRows(&d, 102, {3});  // Department
    fw::pressButton(&d, 107);
    fw::pressButton(&d, 1);
  });
  responder.press(IDYES).press(IDOK);
  const std::size_t askedBefore = responder.asked().size();
  choose(117);
  const std::vector<fw::AskedItem> asked(responder.asked().begin() + askedBefore, responder.asked().end());
  frame->openDatabaseOperation = reopen;
  EXPECT_EQ(reopens, 1);
  EXPECT_EQ(view(), nullptr);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().headerId, 25315) << "the open failure is shown";
  EXPECT_EQ(asked.back().messageId, 25316);
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(), [](const fw::AskedItem& a) { return a.kind == "dialog"; }), 1)
      << "the revise dialog only, no Field Assignments";

  dbConnection raw;
  EXPECT_EQ(raw.findTable("Badges", sqlite, nullptr), 0);
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  dbData& db = frame->database();
  EXPECT_EQ(db.descriptor().location().table, "Badges1");
  EXPECT_EQ(db.descriptor().fields().count(), 3);
  EXPECT_EQ(everyName(db), names);
  frame.reset();
  raw.dropTable("Badges1", sqlite);
}

// A table with a column of its own cannot be rebuilt: the message, nothing else.
TEST_F(DatabaseCommandsTest, ReviseFieldsRefusesATableWithForeignColumns) {
  const std::string path = makeDatabase(TestDriver::kSqlite, 2);
  ASSERT_EQ(runSql(source(TestDriver::kSqlite), "ALTER TABLE \"Badges\" ADD COLUMN \"Extra\" varchar(4)"), "");
  build();
  frame->openDatabase(&path);
  ASSERT_NE(view(), nullptr);
  const std::size_t askedBefore = responder.asked().size();
  frame->dispatchCommand(117);
  ASSERT_EQ(responder.asked().size(), askedBefore + 1);
  EXPECT_EQ(responder.asked().back().messageId, 25217);
  EXPECT_EQ(frame->database().descriptor().location().table, "Badges");
}

}  // namespace
