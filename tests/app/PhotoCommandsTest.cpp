// The photo commands on a real badge table (SQLite and PostgreSQL): the
// photo name a capture gives the current record, read back by raw SQL, the
// log line and the view's redraw.
#include "app/PhotoCommands.h"
#include "app/ProgramWiring.h"
#include "windows/capture/CaptureDialog.h"
#include "database/dbData.h"
#include "tests/app/AppTestSupport.h"
#include "tests/database/DbTestSupport.h"
#include "tests/database/RecordFixture.h"
#include "tests/platform/mci/RecordingController.h"
#include "tests/database/DescriptorSetup.h"
#include "app/Settings.h"
#include "platform/vfw/CaptureWindow.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

constexpr const char* kTable = "Photo Staff";

// Each test runs once per driver, on SQLite and on PostgreSQL, with a fresh frame, table and photo
// folder. A test adds rows by raw SQL, makes one current, queues answers in the responder and
// sends the command number to the frame. The answers must be queued first, because the boxes open
// inside onCommand. Results are then read outside the record code: the row by a separate
// connection, the files from disk, the events from the log, and redraws from a counter.
class PhotoCommandsTest : public FrameTestBase, public ::testing::WithParamInterface<TestDriver> {
 protected:
  void SetUp() override {
    FrameTestBase::SetUp();
    frame = buildProgramFrame(options);
    dbData& db = frame->database();
    // The fields, location and photo path have to be in the descriptor before createTable, which
    // builds the table from them.
    addStaffFields(db);
    placeRecords(db.descriptor(), kTable, source());
    db.descriptor().setOwnFile(dir.file("Staff.idc"));
    setPhotoPath(db.descriptor(), photos + "/");
    // The tests below expect the extension .PNG, which goes with this compression type; another
    // value here would change the names they look for.
    db.descriptor().setCompressionType(4);
    std::filesystem::create_directories(photos);
    // A run that stopped before TearDown may have left its table in the database, so it is dropped
    // before the new one is made. The result is not checked, as there is usually nothing to drop.
    db.connection().dropTable(kTable, source());
    ASSERT_TRUE(db.table().createTable());
    ASSERT_EQ(db.table().connectTable(), 1);
    picture = dir.file("source.png");
    QImage image(80, 100, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(QString::fromStdString(picture)));
    frame->setDatabaseView(view = new fw::MdiChild(frame.get(), "view"));
    frame->refreshViewOperation = [this] { ++refreshed; };
    frame->activityLog()->start();
  }
  void TearDown() override {
    frame->setDatabaseView(nullptr);
    // One test points the descriptor at a missing table, so the real name is put back before
    // closing. The table is closed before the drop, since an open cursor can hold a lock on it.
    changeLocation(frame->database().descriptor(), [&](TableLocation& location) { location.table = kTable; });
    frame->database().table().closeTable();
    dbConnection cleanup;
    cleanup.dropTable(kTable, source());
  }
  SQLDataSourceName source() const { return DatabaseTestEnvironment::instance().source(GetParam()); }
  // The names hold spaces and capitals, and PostgreSQL folds unquoted names to lower case, so they
  // go through the driver's own quoting.
  std::string quoted(const std::string& name) { return frame->database().connection().quoteIdentifier(name); }
  // The photo name goes into the statement as it is, so it must not hold a single quote. A failed
  // assertion here leaves only this helper; the test itself goes on.
  void addRow(int key, const std::string& photo) {
    ASSERT_EQ(runSql(source(), "INSERT INTO " + quoted(kTable) + " (" + quoted("Datakey") + "," + quoted("PhotoFile") +
                                   "," + quoted("Template") + "," + quoted("Changed") + "," + quoted("First Name") +
                                   ") VALUES (" + std::to_string(key) + ",'" + photo + "',0,'','Ann')"),
              "");
  }
  // Rows meeting a condition, counted outside the record code.
  int64_t rows(const std::string& condition) {
    dbConnection raw;
    // A failed connection gives -2, so that it cannot pass for a count of 0.
    if (raw.connect(source(), kErrorsReported) != 0) return -2;
    return raw.countRecords(kTable, "Datakey", &condition);
  }
  // Changed starts as an empty string in addRow, so an untouched row meets the second form. A NULL
  // would meet neither form.
  std::string photoIs(const std::string& name, bool changed) {
    return quoted("PhotoFile") + " = '" + name + "' AND " + quoted("Changed") + (changed ? " = 'X'" : " <> 'X'");
  }
  // Selects again on each call, so rows added since the last selection are found, then steps
  // forward until the key matches.
  void makeCurrent(int key) {
    dbData& db = frame->database();
    ASSERT_EQ(db.table().selectAll(), 1);
    for (int ok = db.table().firstRecord(); ok; ok = db.table().nextRecord())
      if (db.table().recordKey() == key) return;
    FAIL() << "no record " << key;
  }
  // Bitmap File with the picture, saved; `answers` go to later boxes.
  void captureFromFile(std::initializer_list<int> answers = {}) {
    // The answers are used in the order they are queued: first the file chooser gets the picture,
    // then button 501 saves in the capture window, then come the boxes that follow.
    responder.choose(zString(picture)).drive([](fw::Dialog& d) { fw::pressButton(&d, 501); });
    for (int id : answers) responder.press(id);
    frame->onCommand(172);
  }
  // Lists the top level only: a subfolder appears under its own name, without its contents.
  std::vector<std::string> photoFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(photos)) names.push_back(entry.path().filename());
    return names;
  }
  // Badge events of the log (its start lines left out).
  std::vector<int> loggedEvents() {
    std::vector<int> events;
    std::istringstream log(readFileBytes(frame->activityLog()->path()));
    for (std::string line; std::getline(log, line);)
      if (const int event = std::atoi(line.c_str()); event > ActivityLog::kLogEnd) events.push_back(event);
    return events;
  }

  std::string photos = dir.file("Staff.~~~");
  std::unique_ptr<MainFrame> frame;
  fw::MdiChild* view = nullptr;
  std::string picture;
  int refreshed = 0;
};

TEST_P(PhotoCommandsTest, ARecordWithoutPhotoGetsANewUniqueName) {
  addRow(1, "");
  addRow(2, "");
  makeCurrent(1);
  captureFromFile();
  const std::vector<std::string> files = photoFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(std::regex_match(files[0], std::regex("[A-Z]{8}\\.PNG"))) << files[0];
  EXPECT_EQ(rows(photoIs(files[0], true)), 1);
  // A count of 1 over the whole table shows that the second record was left alone.
  EXPECT_EQ(rows(quoted("Changed") + " = 'X'"), 1);
  EXPECT_EQ(loggedEvents(), std::vector<int>{ActivityLog::kChangeBadge});
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(responder.unanswered(), 0);
}

TEST_P(PhotoCommandsTest, ANameIsCompletedOrKeptAsTheRecordHasIt) {
  // A name of another compression type gets the current extension.
  addRow(1, "OLDNAME.PCX");
  // A complete name: the file is replaced, the record stays as it is.
  addRow(2, "KEEPNAME.PNG");
  std::ofstream(photos + "/KEEPNAME.PNG") << "old";
  makeCurrent(1);
  captureFromFile();
  EXPECT_EQ(rows(photoIs("OLDNAME.PNG", true)), 1);
  makeCurrent(2);
  // KEEPNAME.PNG is already on disk, so the command asks once more before replacing it, and IDYES
  // answers that box.
  captureFromFile({IDYES});
  EXPECT_EQ(rows(photoIs("KEEPNAME.PNG", false)), 1);
  // A PNG file starts with one byte that is not text, followed by the letters PNG, hence the
  // offset of 1.
  EXPECT_EQ(readFileBytes(photos + "/KEEPNAME.PNG").substr(1, 3), "PNG");
  EXPECT_EQ(loggedEvents(), (std::vector<int>{ActivityLog::kChangeBadge, ActivityLog::kChangeBadge}));
}

TEST_P(PhotoCommandsTest, NothingIsWrittenForABadNameOrAnUncountableTable) {
  struct Case {
    const char* stored;
    int message;
  } cases[] = {{"../OUT.PNG", 25990}, {"a\\IN.PNG", 25990}, {"", 25991}};
  // The case with the missing table has to stay last, because the descriptor keeps the wrong name
  // afterwards. Within that case makeCurrent runs first, while the real table can still be
  // selected.
  int key = 0;
  for (const Case& c : cases) addRow(++key, c.stored);
  key = 0;
  for (const Case& c : cases) {
    makeCurrent(++key);
    // A count that fails: its table is missing.
    if (c.message == 25991)
      changeLocation(frame->database().descriptor(), [](TableLocation& location) { location.table = "No Such Table"; });
    const std::size_t asked = responder.asked().size();
    // One or two boxes may appear, depending on the driver, so two answers are queued and only the
    // last box asked is checked for the message.
    responder.press(1).press(1);  // the driver may tell of the missing table first
    frame->onCommand(172);
    ASSERT_GT(responder.asked().size(), asked) << c.stored;
    EXPECT_EQ(responder.asked().back().messageId, c.message) << c.stored;
    for (std::size_t i = asked; i < responder.asked().size(); ++i)
      EXPECT_EQ(responder.asked()[i].kind, "message") << c.stored;  // no capture window, no file dialog
    // An unused answer would be taken by the first box of the next case.
    while (!responder.allUsed()) {  // drop an answer left over
      MessageDialog spare(nullptr, "", "", 0, MessageStyle::kPlainOk);
    }
  }
  EXPECT_TRUE(photoFiles().empty());
  // From the photo folder, ../OUT.PNG would land in the test's own folder, so that is where its
  // absence is checked.
  EXPECT_FALSE(std::filesystem::exists(dir.file("OUT.PNG")));
  EXPECT_TRUE(loggedEvents().empty());
}

TEST_P(PhotoCommandsTest, CancelChangesNothing) {
  addRow(1, "");
  makeCurrent(1);
  // The picture is chosen first and the capture window then cancelled, so the test covers giving
  // up with a picture already loaded.
  responder.choose(zString(picture)).press(2);
  frame->onCommand(172);
  EXPECT_TRUE(photoFiles().empty());
  EXPECT_EQ(rows(quoted("Changed") + " = 'X'"), 0);
  EXPECT_TRUE(loggedEvents().empty());
  EXPECT_EQ(refreshed, 0);
}

TEST_P(PhotoCommandsTest, AHolderOfTheDesignKeepsItsPhotoInItsSubFolder) {
  dbData& db = frame->database();
  PhotoNamesList holders = db.descriptor().photoNames();
  holders.setName(2, "Back");
  db.descriptor().setPhotoNames(holders);
  auto design = std::make_unique<Card>();
  auto* main = new DataRectangle(3, StreamPoint{0, 0}, StreamPoint{300, 375}, 0, 10);
  auto* back = new DataRectangle(3, StreamPoint{400, 0}, StreamPoint{560, 200}, 0, 10);
  back->photoKey = 2;
  design->addRectangle(main);
  design->addRectangle(back);
  // The index equals the present number of designs, so the design goes in after the last one.
  db.descriptor().setDesign(static_cast<int32_t>(db.descriptor().designs().size()), *design);
  addRow(1, "");
  makeCurrent(1);
  // With two holders in the design, the command first asks which one to fill; row 1 is the second
  // entry, as rows count from 0.
  responder.drive([](fw::Dialog& d) {
    fw::selectRows(&d, 101, {1});  // "Back"
    fw::pressButton(&d, 1);
  });
  float frameAspect = 0;
  responder.choose(zString(picture)).drive([&](fw::Dialog& d) {
    const cRect& f = dynamic_cast<CaptureDialog&>(d).pane()->cropFrame();
    // Both sides are cast because whole-number division would turn 160 / 200 into 0.
    frameAspect = static_cast<float>(f.width()) / static_cast<float>(f.height());
    fw::pressButton(&d, 501);
  });
  frame->onCommand(172);
  EXPECT_NEAR(frameAspect, 160.f / 200.f, 0.01f);  // the holder's rectangle
  EXPECT_TRUE(photoFiles() == std::vector<std::string>{"2"});
  ASSERT_TRUE(std::filesystem::is_directory(photos + "/2"));
  const auto stored = std::filesystem::directory_iterator(photos + "/2")->path().filename().string();
  // The record holds the bare file name, without the subfolder 2.
  EXPECT_EQ(rows(photoIs(stored, true)), 1);
}

TEST_P(PhotoCommandsTest, AcquireTakesTheCameraWhenVideoForWindowsIsOn) {
  vfw::offerTestSources(1);
  writeIniString("Status", "VFW Device", "videotestsrc");
  frame->setUseVideoForWindows(true);
  addRow(1, "");
  makeCurrent(1);
  responder.drive([](fw::Dialog& d) {
    // Button 500 takes the picture and must come before 501, which saves it.
    fw::pressButton(&d, 500);  // Capture
    fw::pressButton(&d, 501);
  });
  frame->onCommand(171);
  // The offered sources outlive the frame, so they are switched off before the checks, where a
  // failed assertion could end the test early.
  vfw::offerTestSources(0);
  const std::vector<std::string> files = photoFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(rows(photoIs(files[0], true)), 1);
  EXPECT_EQ(loggedEvents(), std::vector<int>{ActivityLog::kChangeBadge});
  EXPECT_TRUE(responder.messages().empty());
}

TEST_P(PhotoCommandsTest, TheVideoBoardCommandNeedsASuppliedBoard) {
  addRow(1, "");
  makeCurrent(1);
  frame->onCommand(170);
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].messageId, 25980);  // "No video board is set up ..."
  EXPECT_TRUE(photoFiles().empty());

  // The script is shared because the controller moves into the frame's video board.
  auto script = std::make_shared<BoardScript>();
  frame->setVideoBoard(std::make_unique<mci::VideoBoard>(std::make_unique<RecordingController>(script), "vcap", 0));
  responder.drive([](fw::Dialog& d) {
    fw::pressButton(&d, 500);  // Freeze
    fw::pressButton(&d, 501);
  });
  frame->onCommand(170);
  const std::vector<std::string> files = photoFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(rows(photoIs(files[0], true)), 1);
  // Still the one message from the first attempt: with a board supplied, the command adds none.
  EXPECT_EQ(responder.messages().size(), 1u);
}

INSTANTIATE_FOR_BOTH_DRIVERS(PhotoCommandsTest);

// The border counts on both sides: a width of 60 takes 120 from each dimension, so 100 x 400
// becomes 0 x 280. Without a design, or without a rectangle for the holder asked for, the result
// is 300 x 375.
TEST(PhotoAreaTest, TheRectangleLessItsBorderOrTheDefault) {
  dbData db;
  EXPECT_EQ(photoArea(db, 0), QSize(300, 375));  // no design
  auto design = std::make_unique<Card>();
  auto* framed = new DataRectangle(3, StreamPoint{0, 0}, StreamPoint{100, 400}, 0, 10);
  framed->hasBorder = 1;
  framed->borderWidth = 60;
  design->addRectangle(framed);
  db.descriptor().setDesign(static_cast<int32_t>(db.descriptor().designs().size()), *design);
  EXPECT_EQ(photoArea(db, 0), QSize(0, 280));  // 100 - 120 is held at 0
  EXPECT_EQ(photoArea(db, 1), QSize(300, 375));  // no rectangle of that holder
  db.descriptor().designByIndex(0)->findPhotoRectangle(0)->hasBorder = 0;
  EXPECT_EQ(photoArea(db, 0), QSize(100, 400));
}

}  // namespace
