/*
 * Builds descriptor files byte by byte, opens them through dbData and compares the model, the
 * message boxes and the files on disk with what is expected. version5010 writes the current format
 * from a Layout and serves as the yardstick for reading and saving alike, while version0 and the
 * builders inside the tests give older formats that opening converts. The fixture's open() sends
 * questions and problems to ScriptedUi, so a test queues its answers first, opens, and then looks
 * at ui.asked(). The driver suites reuse that fixture on both databases.
 */
#include "database/dbData.h"
#include "windows/view/DescriptorMessages.h"
#include "tests/database/DbTestSupport.h"
#include "tests/database/ScriptedUi.h"
#include "tests/support/QtApp.h"
#include "tests/database/StreamHelpers.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// tm_year counts from 1900, and the whole-number division drops the last two digits: 2026 / 100 *
// 100 gives 2000.
uint32_t centuryNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint32_t>((local.tm_year + 1900) / 100 * 100);
}

// Pieces of descriptor files, written from the file layout by hand.
void userData(ByteBuilder& b) { b.i32(6).str("Acme").str("1 Road").str("Town").str("ST").str("12345").str("Land"); }
void path(ByteBuilder& b, const std::string& folder) { b.str("").str(folder).str("").str(""); }
// The value list is spliced in as raw bytes so that a test can replace it; the default is a count
// of zero. The other values have to agree with the field set up in
// Version5010IsWrittenAndReadBackExactly, which has the same name and the length 30.
void oneField(ByteBuilder& b, const std::string& valueList = ByteBuilder().i32(0).bytes()) {
  b.str("Database Field Data").u32(10).u32(1);
  b.str("Name").str("").i32(0).i32(0).i32(0).i32(0).i32(0).raw(valueList).i32(1).str("True").str("False").u32(0);
  b.i32(0).u32(0).u32(0).u32(0).u8(0).i32(0).u32(30).i32(1);
  b.i32(0).i32(0).i32(0).i32(0);
}
// The leading 16-bit count has to match the entries that follow. The same four names are the
// columns that DescriptorCreation fills in its new table.
void specialColumns(ByteBuilder& b) {
  b.i16(4);
  b.str("Datakey").str("Datakey").i32(1).i16(0);
  b.str("PhotoFile").str("PhotoFile").i32(0).i16(12);
  b.str("Template").str("Template").i32(1).i16(0);
  b.str("Changed").str("Changed").i32(0).i16(1);
}
// Each of the three tracks has a length, a text and a fill character here. The remaining track
// values that the writing test sets are not in these bytes.
void fargo(ByteBuilder& b) {
  b.str("Magnetic Track Data").u32(5).i32(2);
  b.u32(40).str("\xAB" "Name\xBB").str("*").u32(0).str("").str("").u32(0).str("").str("0");
}
// Objects are numbered through the whole file in the order they first appear, so firstIndex must
// be the number of objects already written. It is 0 when no earlier part contains an object.
void holders(ByteBuilder& b, int32_t firstIndex) {
  b.i32(2);
  b.firstRef(firstIndex, "PhotoName").str("PHOTONAME_OBJECT").i32(1).str("Main Photo").u32(0).str("");
  b.firstRef(firstIndex + 1, "PhotoName").str("PHOTONAME_OBJECT").i32(1).str("Back").u32(1).str("Cam");
}

// The SQLite test source; every descriptor of these tests names its table.
std::string sqliteSource() { return DatabaseTestEnvironment::instance().source(TestDriver::kSqlite).name; }

// The source an empty data-source name stands for, on a file of its own.
void makeDefaultSource() {
  const std::string file = DatabaseTestEnvironment::instance().dir().file("default.db");
  // This runs before every test of the fixture, so adding the source again under the same name has
  // to succeed as well.
  ASSERT_EQ(dbConnection::addDataSource("IDBADGE__VELLACARD", "SQLite3", file), 1);
  SQLDataSourceName source("IDBADGE__VELLACARD", SQLDataSourceName::kOdbcIni);
  // The version 0 files below name the table BADGES and the other descriptors Staff, so the source
  // needs both.
  for (const char* table : {"Staff", "BADGES"}) runSql(source, std::string("CREATE TABLE IF NOT EXISTS \"") + table + "\" (x INTEGER)");
}

// Tests fill this by position, as in {photos, sqliteSource(), 1900}, so the order of the first
// three members must stay. The defaults describe the same descriptor that the writing test builds
// through the model, down to the id 4242.
struct Layout {
  std::string photoFolder;
  std::string dataSource = sqliteSource();
  uint32_t century = centuryNow();
  uint32_t id = 4242;
  std::string table = "Staff";
  std::string driver = "SQLite3";
  // Parts that a test replaces: the field's value list, each design's
  // rectangle list, the holder list and the object list.
  std::string valueList = ByteBuilder().i32(0).bytes();
  std::string rectangles[2] = {ByteBuilder().u32(0).bytes(), ByteBuilder().u32(0).bytes()};
  std::string holderList = {};  // empty: two holders
  std::string objects = ByteBuilder().i32(0).bytes();
};

// A whole version-5010 file.
std::string version5010(const Layout& l) {
  // Order and width of the items are the format: one item added, dropped or resized shifts
  // everything after it. A change here has to go with the model values in
  // Version5010IsWrittenAndReadBackExactly, which compares every byte.
  ByteBuilder b;
  b.str("Marquellinor ID Badge Database File").u32(5010);
  userData(b);
  path(b, l.photoFolder);
  b.str(l.table).str(l.driver);
  b.str(l.dataSource).i32(-1).i32(0).str("").i32(0);
  b.str(".JPG").i32(2);
  oneField(b, l.valueList);
  b.u32(2).u32(1).str("Front").str("Visitor");
  b.u32(2).u32(10);
  // Both designs carry their own header and card type. Each takes its rectangle list from the
  // layout, with its count in front, and ends with two null references.
  for (int32_t cardType : {0, 1})
    b.str("Marquellinor Badge Design File").i32(3).i32(cardType).raw(l.rectangles[cardType]).nullRef().nullRef();
  specialColumns(b);
  fargo(b);
  b.u32(0xFFFFFFFF);
  // A holder list from the layout replaces the standard one entirely, including its count and
  // object numbers. The standard list starts at 0 and so suits a file without rectangles or other
  // objects before it.
  if (l.holderList.empty())
    holders(b, 0);
  else
    b.raw(l.holderList);
  b.i32(0).i32(1).i32(0).f32(1.5f).u32(l.century).i32(1);  // reserved .. show seconds
  b.u32(7).i32(-2).i32(0).i32(0).u32(l.id).raw(l.objects);  // A, B, check due, spare, id, objects
  // 55 and 3 are the kept values that the writing test sets in the options. It does not set 25, so
  // that must be what a freshly reset model saves.
  b.u32(55).u32(25).i32(3).i32(1).i32(1).i32(1).i32(0).str("").i32(1);
  return b.bytes();
}

// Each test gets its own temporary folder and scripted user interface, but the data sources are
// shared by the whole process. What is created in them must therefore tolerate being there
// already.
class DescriptorFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before a descriptor naming it is opened. Otherwise opening would
    // make another folder and rewrite the file, as MissingPhotoFolderIsMadeAndStored shows, and
    // the tests that expect an untouched file would fail.
    photos = dir.file("Staff.~~~") + "/";
    fs::create_directories(photos);
    ASSERT_EQ(runSql(DatabaseTestEnvironment::instance().source(TestDriver::kSqlite),
                     "CREATE TABLE IF NOT EXISTS \"Staff\" (x INTEGER)"),
              "");
    makeDefaultSource();
  }
  // Replaces a file of the same name and returns the full path, ready to pass to open().
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string file = dir.file(name);
    ByteBuilder().raw(bytes).writeTo(file);
    return file;
  }
  // The database is returned even when the file is refused, so that a test can check that nothing
  // of it stayed in the model.
  std::unique_ptr<dbData> open(const std::string& file, bool expectOpen = true) {
    auto db = std::make_unique<dbData>();
    // Layout files are moved below this root while a descriptor is read, so it is set before the
    // read and points into the temporary folder.
    db->descriptor().setLayoutsRoot(dir.file("windows"));
    db->reset();
    // The model answers; the window's boxes tell and ask.
    DescriptorProblem why;
    EXPECT_EQ(db->readDescriptor(file, openQuestionBoxes(), &why), expectOpen);
    // This is called after a good read too. The tests that expect ui.asked() to be empty rely on
    // it showing nothing then.
    tellDescriptorProblem(why);
    return db;
  }

  TempDir dir;
  ScriptedUi ui;
  std::string photos;
};

// Goes round the format twice: a model built by hand must save to the expected bytes, and the file
// read back must save to the same bytes again.
TEST_F(DescriptorFile, Version5010IsWrittenAndReadBackExactly) {
  Layout layout{photos};
  const std::string expected = version5010(layout);

  dbData db;
  db.reset();
  db.descriptor().setUserInformation({"Acme", "1 Road", "Town", "ST", "12345", "Land"});
  setPhotoPath(db.descriptor(), photos);
  changeLocation(db.descriptor(), [&](TableLocation& location) {
    location.table = "Staff";
    location.driver = "SQLite3";
    location.dataSource.name = sqliteSource();
  });
  db.descriptor().setPhotoExtension(".JPG");
  db.descriptor().setCompressionType(2);
  changeFields(db.descriptor(), [&](dbStruct& fields) { fields.resize(1); });
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    fields.fields[0].name = "Name";
    fields.fields[0].length = 30;
    fields.sortEntries[0] = 1;
  });
  db.descriptor().setDesignNames(StringArray(1));
  db.descriptor().setDesignName("Front", 0);
  db.descriptor().setDesignName("Visitor", 1);
  for (int32_t cardType : {0, 1}) {
    Card card;  // no background, no rectangles
    card.cardType = cardType;
    db.descriptor().setDesign(cardType, card);
  }
  MagneticData magnetic = magneticProfiles()[2];
  // The first track is replaced as a whole, while the other two keep the profile's values apart
  // from the ones changed below.
  magnetic.tracks[0] = {1, "%", "?", 76, 40, "[ -_]", "*", "\xAB" "Name\xBB"};
  magnetic.tracks[1].totalLength = 0;
  magnetic.tracks[1].fillCharacter = "";
  magnetic.tracks[2].totalLength = 0;
  db.descriptor().setMagnetic(magnetic);
  // The first holder, Main Photo, is there after the reset although the expected bytes name it and
  // this test does not. Only the second one has to be added.
  PhotoNamesList holders = db.descriptor().photoNames();
  holders.setName(1, "Back");
  holders.holders()[1]->source = "Cam";
  db.descriptor().setPhotoNames(holders);
  db.descriptor().setCurrentDoubleSided(1);
  DescriptorOptions options = db.descriptor().options();
  options.barcodeFactor = 1.5f;
  options.century = centuryNow();
  options.showSeconds = 1;
  options.keptAfterSeconds = 7;
  options.keptBeforeIntegrity = -2;
  options.randomId = 4242;
  options.keptPercentage = 55;
  options.keptDossierSetting = 3;
  options.dossierSupervisorOnly = 1;
  options.longPhotoNames = 1;
  options.printAndCaptureForAll = 1;
  db.descriptor().setOptions(options);
  const std::string written = dir.file("Staff.idc");
  ASSERT_TRUE(db.descriptor().save(written));
  // Compared as hexadecimal text so that a mismatch prints readably.
  EXPECT_EQ(hexBytes(readFileBytes(written)), hexBytes(expected));

  auto read = open(written);
  // A current file with a current century and an existing photo folder gives no reason to save, so
  // opening must leave no backup either.
  EXPECT_EQ(read->descriptor().resaveNeeded(), 0);
  EXPECT_FALSE(fs::exists(dir.file("Staff.bak")));
  EXPECT_EQ(read->descriptor().magnetic(), db.descriptor().magnetic());
  EXPECT_EQ(read->table().photoColumnWidth(), 255);
  // The stored double-sided flag arrives in the options. It is made the current setting before
  // saving again, as it was when the first file was written.
  read->descriptor().setCurrentDoubleSided(read->descriptor().options().doubleSided);
  ASSERT_TRUE(read->descriptor().save(dir.file("Again.idc")));
  EXPECT_EQ(hexBytes(readFileBytes(dir.file("Again.idc"))), hexBytes(expected));
  EXPECT_TRUE(ui.asked().empty());
}

// Whatever the reason for the refusal, the user sees one message, the model has no designs, and
// the file keeps its bytes without a backup being made.
TEST_F(DescriptorFile, RefusedFilesLeaveNothingBehind) {
  std::string compression3 = version5010({photos});
  // The compression type follows the photo extension text ".JPG".
  const auto at = compression3.find(".JPG") + 4;
  // This is the first byte of a 32-bit number stored low byte first, so the type changes from 2 to
  // 3 and the rest of the file stays valid.
  compression3[at] = 3;
  ByteBuilder tooNew, between, unknown;
  // These three files end right after the version number, so the message has to come from the
  // check of header and version and not from a later part.
  tooNew.str("Marquellinor ID Badge Database File").u32(5011);
  between.str("Marquellinor ID Badge Database File").u32(11);
  unknown.str("Someone Else's File").u32(1);
  struct Case {
    const char* what;
    std::string bytes;
    // String table numbers of the message's header and second text.
    int32_t first, second;
  };
  const Case cases[] = {
      {"version 5011", tooNew.bytes(), 25045, 25287},
      {"version 11", between.bytes(), 25053, 25100},
      {"unknown header", unknown.bytes(), 25053, 25100},
      {"fractal compression", compression3, 25045, 25373},
      {"cut short", version5010({photos}).substr(0, 300), 25044, 25105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.clear();
    const std::string file = write("Refused.idc", c.bytes);
    auto db = open(file, false);
    ASSERT_EQ(ui.asked().size(), 1u);
    EXPECT_EQ(ui.asked()[0].header, fw::loadString(c.first));
    EXPECT_EQ(ui.asked()[0].secondText, fw::loadString(c.second));
    EXPECT_TRUE(db->descriptor().designs().empty());
    EXPECT_EQ(readFileBytes(file), c.bytes);
    EXPECT_FALSE(fs::exists(dir.file("Refused.bak")));
  }
}

// The oldest stored rectangle: corners, kind, content kind, no font, three
// colours, user item, two texts, rounding, bar code, bitmap, justification.
ByteBuilder oldestRectangle() {
  return ByteBuilder().i32(10).i32(10).i32(100).i32(40).i32(0).i32(0).i32(0).rgb(0, 0, 0).rgb(255, 255, 255)
      .rgb(0, 0, 0).i32(0).str("").str("").i32(0).i32(0).i32(0).i32(2).str("").i32(0);
}

// A damaged descriptor can name one object in two places; the read fails as
// a damaged file, and nothing is freed twice.
TEST_F(DescriptorFile, AnObjectNamedTwiceIsRefused) {
  // The body of a holder without its reference, so that each case can put its own object number in
  // front.
  const std::string holder = ByteBuilder().str("PHOTONAME_OBJECT").i32(1).str("Main Photo").u32(0).str("").bytes();
  const std::string oneRectangle = ByteBuilder().u32(1).firstRef(0, "DataRectangle").raw(oldestRectangle().bytes()).bytes();
  Layout holderTwice{photos}, textTwice{photos}, rectangleInTwoDesigns{photos}, rectangleAsObject{photos};
  // The count says two, but the second entry refers back to object 0, which is the holder just
  // read.
  holderTwice.holderList = ByteBuilder().i32(2).firstRef(0, "PhotoName").raw(holder).backRef(0).bytes();
  textTwice.valueList = ByteBuilder().i32(2).firstRef(0, "zString").str("Red").backRef(0).bytes();
  rectangleInTwoDesigns.rectangles[0] = oneRectangle;
  // The second design has no rectangle of its own and names the one that the first design already
  // holds.
  rectangleInTwoDesigns.rectangles[1] = ByteBuilder().u32(1).backRef(0).bytes();
  rectangleAsObject.rectangles[0] = oneRectangle;
  // The design's rectangle is object 0 here, so the holder has to be number 1. The standard holder
  // list starts at 0 and would not fit.
  rectangleAsObject.holderList = ByteBuilder().i32(1).firstRef(1, "PhotoName").raw(holder).bytes();
  rectangleAsObject.objects = ByteBuilder().i32(1).backRef(0).bytes();
  struct Case {
    // The cases refer to the layouts above without copying them, so the layouts must be complete
    // before the loop and outlive it.
    const char* what;
    const Layout& layout;
  };
  const Case cases[] = {
      {"a holder twice in the holder list", holderTwice},
      {"a text twice in a value list", textTwice},
      {"a rectangle of the first design in the second", rectangleInTwoDesigns},
      {"a design's rectangle in the object list", rectangleAsObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.clear();
    auto db = open(write("Twice.idc", version5010(c.layout)), false);
    ASSERT_EQ(ui.asked().size(), 1u);
    EXPECT_EQ(ui.asked()[0].header, fw::loadString(25044));
    EXPECT_EQ(ui.asked()[0].secondText, fw::loadString(25105));
    EXPECT_TRUE(db->descriptor().designs().empty());
  }
  // The same file without the second naming opens.
  rectangleAsObject.objects = ByteBuilder().i32(0).bytes();
  // This proves that the refusal came from the back reference and not from a mistake in the
  // rectangle written by hand.
  auto db = open(write("Once.idc", version5010(rectangleAsObject)));
  ASSERT_EQ(db->descriptor().designs().size(), 2u);
  EXPECT_EQ(db->descriptor().designs()[0]->rectangles.size(), 1u);
}

// No keeps 1900 in the model and leaves the file alone. Yes takes the current century, saves the
// file and keeps the previous one as a backup.
TEST_F(DescriptorFile, CenturyQuestion) {
  const std::string bytes = version5010({photos, sqliteSource(), 1900});
  const std::string c = std::to_string(centuryNow());
  for (int32_t answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    ui.clear();
    // The answer has to be queued before the file is opened, because the question comes up during
    // the read.
    ui.answer({answer});
    // A backup left by another round would make the check below meaningless.
    fs::remove(dir.file("Staff.bak"));
    const std::string file = write("Staff.idc", bytes);
    auto db = open(file);
    ASSERT_EQ(ui.asked().size(), 1u);
    EXPECT_EQ(ui.asked()[0].header, fw::loadString(25123));
    EXPECT_EQ(ui.asked()[0].style, 36);
    EXPECT_EQ(ui.asked()[0].secondText,
              "This database contains a default century of 1900.  This is used with years entered as 2 "
              "digits.  The current century is " + c + ".  Do you wish to change the default stored in the "
              "database to " + c + "?");
    const bool yes = answer == IDYES;
    EXPECT_EQ(db->descriptor().options().century, yes ? centuryNow() : 1900u);
    EXPECT_EQ(fs::exists(dir.file("Staff.bak")), yes);
    EXPECT_EQ(readFileBytes(file) == bytes, !yes);
  }
}

TEST_F(DescriptorFile, EmptyDataSourceNameTakesTheDefault) {
  // This opens because makeDefaultSource has put a Staff table into the default source; a
  // descriptor whose table is missing is refused.
  auto db = open(write("Staff.idc", version5010({photos, ""})));
  EXPECT_EQ(db->descriptor().location().dataSource.name, "IDBADGE__VELLACARD");
}

// Saving must be all or nothing: when the new bytes do not fit, the old descriptor stays complete,
// and no partial file or backup is left beside it.
TEST_F(DescriptorFile, FailedWriteKeepsThePreviousDescriptor) {
  const std::string file = write("Staff.idc", version5010({photos}));
  auto db = open(file);
  changeFields(db->descriptor(), [](dbStruct& fields) { fields.resize(200); });  // a body larger than the file-size limit below
  for (bool backup : {false, true}) {
    SCOPED_TRACE(backup);
    ui.clear();
    // A real short write: the process may not grow files beyond 64 KiB.
    changeFields(db->descriptor(), [](dbStruct& fields) { fields.fields[0].alias.assign(70000, 'x'); });
    bool saved = true;
    DescriptorProblem why;
    {
      // The limit covers the save alone. The scope ends before the message and the checks, so that
      // they are free to write files.
      FileSizeLimit full(65536);
      // The empty first argument stands for the file that the descriptor was read from.
      saved = db->descriptor().save({}, backup, &why);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(why.reason, DescriptorProblem::kUnwritable);
    tellDescriptorProblem(why);
    EXPECT_EQ(readFileBytes(file), version5010({photos}));
    ASSERT_EQ(ui.asked().size(), 1u);
    EXPECT_EQ(ui.asked()[0].header, fw::loadString(25041));
    EXPECT_EQ(ui.asked()[0].helpId, 10019);
    // Every regular file left must be a descriptor, which rules out both a .bak and a temporary
    // file with the ending .~new.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_TRUE(entry.path().extension() == ".idc" || entry.is_directory()) << entry.path();
  }
}

// Links planted at the names a save writes are never written through.
TEST_F(DescriptorFile, SaveWritesThroughNoPlantedLink) {
  const std::string file = write("Staff.idc", version5010({photos}));
  auto db = open(file);
  const std::string victim = write("victim.txt", "keep");
  // A save with backup uses two more names beside the descriptor: this one for the new bytes and
  // Staff.bak for the old ones.
  fs::create_symlink(victim, file + ".~new");
  fs::create_symlink(victim, dir.file("Staff.bak"));
  ASSERT_TRUE(db->descriptor().save({}, true));
  EXPECT_EQ(readFileBytes(victim), "keep");
  EXPECT_FALSE(fs::is_symlink(file));
  // Reading follows links, so this together with the unchanged victim shows that the link was
  // replaced by a real file.
  EXPECT_EQ(readFileBytes(dir.file("Staff.bak")), version5010({photos}));
}

TEST_F(DescriptorFile, SaveWithBackupKeepsThePreviousFile) {
  const std::string file = write("Staff.idc", version5010({photos}));
  auto db = open(file);
  db->descriptor().setPhotoExtension(".PNG");
  ASSERT_TRUE(db->descriptor().save({}, true));
  // The backup holds the bytes from before the save, still with .JPG, while the file itself reads
  // back with .PNG.
  EXPECT_EQ(readFileBytes(dir.file("Staff.bak")), version5010({photos}));
  EXPECT_EQ(open(file)->descriptor().options().photoExtension, ".PNG");
  EXPECT_FALSE(dbData().descriptor().save());  // no file to write to
}

}  // namespace

namespace {

// Version 0: no version number, the old database file and driver code in
// place of the data source, ten fields, one design, two special columns.
std::string version0(bool oldLayout, const std::string& photos) {
  ByteBuilder b;
  // The two headers differ in where the user data stands: straight after the header in one, and
  // after the driver part in the old layout. A reader has to choose by the header text, as there
  // is no version number.
  b.str(oldLayout ? "Marquellinor Card Database File" : "Marquellinor Badge Database File");
  if (!oldLayout) userData(b);
  b.str("C:").str("\\DATA\\").str("BADGES").str(".DBF");
  path(b, photos);
  b.u32(4).str("ignored");
  if (oldLayout) userData(b);
  b.str(".PCX").i32(0);
  // Each field is a name, a type, a length and one more number. F0 alone has the type 1, which the
  // test expects to become kNumeric.
  for (int i = 0; i < 10; ++i) b.str("F" + std::to_string(i)).i32(i == 0).u32(10).i32(0);
  b.u32(10);
  // A design name with a null reference in place of its design. It still counts, since the test
  // expects one design named Front.
  b.str("Front").nullRef();
  return b.bytes();
}

// Opening an old file converts it, saves it as version 5010 and keeps the old bytes as a backup. A
// second open must then find nothing left to convert.
TEST_F(DescriptorFile, OldFilesAreConvertedAndRewritten) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Version 3: the data source is one text; holders and later items absent.
  ByteBuilder v3;
  v3.str("Marquellinor ID Badge Database File").u32(3);
  userData(v3);
  path(v3, photos);
  v3.str("Staff").str("Microsoft Access Driver (*.mdb)").str(sqliteSource());
  v3.str(".JPG").i32(2);
  oneField(v3);
  v3.u32(1);
  v3.u32(1).u32(1).str("Front").u32(0).u32(1);
  specialColumns(v3);
  v3.str("Magnetic Track Data").u32(3).str("Eltron 2").str("~");
  // The lengths are 20, 21 and 22, so that a track read into the wrong place shows. The third is
  // checked below.
  for (int t = 0; t < 3; ++t) v3.i32(1).str("").str("").i32(20 + t).u32(76).str("[ -_]").str("").str(" ");
  v3.str("").str("").str("").str("").i32(0).i32(1).i32(1).i32(1);
  v3.u32(0);  // dossier design

  const Case cases[] = {
      {"version 0", version0(false, photos)},
      {"version 0, old layout", version0(true, photos)},
      {"version 3", v3.bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has to make its own backup, so the one from the case before is removed.
    fs::remove(dir.file("Old.bak"));
    const std::string file = write("Old.idc", c.bytes);
    auto db = open(file);
    EXPECT_EQ(readFileBytes(dir.file("Old.bak")), c.bytes);
    const std::string rewritten = readFileBytes(file);
    // 43 bytes are the 35 characters of the header, the four bytes that str adds to a text and the
    // four of the version number.
    EXPECT_EQ(rewritten.substr(0, 43), ByteBuilder().str("Marquellinor ID Badge Database File").u32(5010).bytes());
    EXPECT_EQ(db->descriptor().userData().items[0], "Acme");
    EXPECT_EQ(db->descriptor().userData().items[5], "Land");
    // Converted files are marked for an integrity check, unlike the version 5002 file further
    // down, which keeps its stored 0.
    EXPECT_EQ(db->descriptor().options().integrityCheckDue, 1);
    EXPECT_EQ(db->descriptor().options().alwaysQuote, 1);
    EXPECT_EQ(db->descriptor().resaveNeeded(), 0);
    // None of these formats stores a holder list, so the model must be left with the single
    // standard holder.
    ASSERT_EQ(db->descriptor().photoNames().holders().size(), 1u);
    EXPECT_EQ(db->descriptor().photoNames().holders()[0]->name, "Main Photo");
    EXPECT_EQ(db->descriptor().designNames().at(0), "Front");
    EXPECT_EQ(db->descriptor().designCount(), 1);
    if (c.bytes == v3.bytes()) {
      // The conversion adds 32 to the data source name. For version 0, which stores no source, the
      // same happens to the default name.
      EXPECT_EQ(db->descriptor().location().dataSource.name, sqliteSource() + "32");
      // The old file has one text, Eltron 2, of which the name without the number remains as the
      // printer.
      EXPECT_EQ(db->descriptor().magnetic().printerName, "Eltron");
      EXPECT_EQ(db->descriptor().magnetic().tracks[2].totalLength, 22u);
      EXPECT_EQ(db->descriptor().options().dossierDesign, 0);
      // Version 0 has no item for the dossier design and gets -1, while the version 3 file ends
      // with a stored 0.
      EXPECT_EQ(db->descriptor().specialColumnCount(), 4);
      EXPECT_EQ(db->descriptor().fields().count(), 1);
    } else {
      EXPECT_EQ(db->descriptor().location().table, "BADGES");
      EXPECT_EQ(db->descriptor().location().driver, "Microsoft Access Driver (*.mdb)");
      EXPECT_EQ(db->descriptor().location().dataSource.name, "IDBADGE__VELLACARD32");
      EXPECT_EQ(db->descriptor().specialColumnCount(), 2);
      EXPECT_EQ(db->descriptor().fields().count(), 10);
      EXPECT_EQ(db->descriptor().fields().fields[0].type, FieldDefinition::kNumeric);
      EXPECT_EQ(db->descriptor().magnetic(), MagneticData());
      EXPECT_EQ(db->descriptor().options().dossierDesign, -1);
    }
    // The rewritten file reads back without another conversion.
    auto again = open(file);
    EXPECT_EQ(again->descriptor().fileVersion(), 5010u);
    EXPECT_EQ(again->descriptor().resaveNeeded(), 0);
    EXPECT_EQ(again->descriptor().location().table, db->descriptor().location().table);
    EXPECT_EQ(again->descriptor().specialColumnCount(), db->descriptor().specialColumnCount());
  }
}

// A file of this version has no id, and its layout file lies beside it. Opening draws an id, moves
// the layout file to a name containing that id and saves the descriptor.
TEST_F(DescriptorFile, Version5002MovesItsLayoutFile) {
  ByteBuilder b;
  b.str("Marquellinor ID Badge Database File").u32(5002);
  userData(b);
  path(b, photos);
  b.str("Staff").str("SQLite3").str(sqliteSource()).i32(-1).i32(0).str("").i32(0);
  b.str(".JPG").i32(2);
  oneField(b);
  b.u32(0).u32(10).u32(0).u32(10);
  specialColumns(b);
  fargo(b);
  b.u32(0xFFFFFFFF);
  holders(b, 0);
  // The body stops just before the place where version 5010 has the id and the object list. The
  // century is the current one so that no question comes up.
  b.i32(0).i32(0).i32(0).f32(1.0f).u32(centuryNow()).i32(0).u32(0).i32(0).i32(0).i32(0);
  const std::string file = write("Staff.idc", b.bytes());
  write("Staff.nly", "layout bytes");

  auto db = open(file);
  ASSERT_NE(db->descriptor().options().randomId, 0u);
  // With the id 4242 the name would be Staff4242.nly. The id keeps apart the layouts of
  // descriptors that share a name, since they now lie in one folder.
  const std::string moved =
      dir.file("windows") + "/BadgeLayouts/Staff" + std::to_string(db->descriptor().options().randomId) + ".nly";
  EXPECT_EQ(readFileBytes(moved), "layout bytes");
  EXPECT_FALSE(fs::exists(dir.file("Staff.nly")));
  // Drawing the id changes the descriptor, so the file is saved again and the earlier bytes go to
  // the backup.
  EXPECT_EQ(readFileBytes(dir.file("Staff.bak")), b.bytes());
  EXPECT_EQ(open(file)->descriptor().options().randomId, db->descriptor().options().randomId);  // the id drawn is kept in the file
  EXPECT_EQ(db->descriptor().photoNames().holders().size(), 2u);
  EXPECT_EQ(db->descriptor().options().integrityCheckDue, 0);
}

}  // namespace

namespace {

// Runs the same fixture against the source of the driver under test. A test here must start from
// layout() and not from a plain Layout, whose defaults name the SQLite source.
class DescriptorOpenChecks : public DescriptorFile, public ::testing::WithParamInterface<TestDriver> {
 protected:
  Layout layout() {
    Layout l{photos, DatabaseTestEnvironment::instance().source(GetParam()).name};
    // The driver text has to match the source, or opening is refused, as the second case of
    // TableDriverAndLimits shows.
    l.driver = GetParam() == TestDriver::kSqlite ? "SQLite3" : "PostgreSQL Unicode";
    return l;
  }
  void SetUp() override {
    // The base makes the folders, the default source and the SQLite table. The table is then made
    // in the driver's own source, which for SQLite repeats the statement without effect.
    DescriptorFile::SetUp();
    ASSERT_EQ(runSql(DatabaseTestEnvironment::instance().source(GetParam()),
                     "CREATE TABLE IF NOT EXISTS \"Staff\" (x INTEGER)"),
              "");
  }
};

TEST_P(DescriptorOpenChecks, TableDriverAndLimits) {
  auto db = open(write("Staff.idc", version5010(layout())));
  EXPECT_TRUE(ui.asked().empty());
  // The limits are filled in by opening, so values above zero show that the driver was asked.
  EXPECT_GT(db->table().limits().userFieldLimit, 0);
  EXPECT_GT(db->table().limits().maxOrderByColumns, 0);
  EXPECT_EQ(db->descriptor().resaveNeeded(), 0);

  struct Case {
    const char* what;
    std::string table, driver;
    int32_t second;
  };
  const Case refused[] = {
      {"table missing", "Missing", layout().driver, 25272},
      {"other driver", "Staff", "Microsoft Paradox Driver (*.db )", 25467},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    ui.clear();
    Layout l = layout();
    l.table = c.table;
    l.driver = c.driver;
    const std::string bytes = version5010(l);
    const std::string file = write("Refused.idc", bytes);
    auto refusedDb = open(file, false);
    ASSERT_EQ(ui.asked().size(), 1u);
    EXPECT_EQ(ui.asked()[0].header, fw::loadString(25045));
    // The message for a missing table has the table and source names filled in, so it is compared
    // in full. The other one is the plain string table text.
    if (c.second == 25272) {
      EXPECT_EQ(ui.asked()[0].secondText, "Unable to find table 'Missing' in data source '" + l.dataSource +
                                            "'. Please revise the data source in the ODBC Manager found in the "
                                            "Windows Control Panel.");
      EXPECT_EQ(ui.asked()[0].helpId, 10105);
    } else {
      EXPECT_EQ(ui.asked()[0].secondText, fw::loadString(c.second));
    }
    EXPECT_TRUE(refusedDb->descriptor().designs().empty());
    // A descriptor refused because of its table or driver must stay as it was, so that it opens
    // once the source is put right.
    EXPECT_EQ(readFileBytes(file), bytes);
  }
}

// When the stored folder is gone, opening makes one named after the descriptor, saves the new path
// with a backup, and finds the same folder the next time.
TEST_P(DescriptorOpenChecks, MissingPhotoFolderIsMadeAndStored) {
  Layout l = layout();
  l.photoFolder = dir.file("gone") + "/";
  const std::string file = write("Staff.idc", version5010(l));
  auto db = open(file);
  std::string expectedBase = dir.path().string();
  // The new folder goes beside the database file when the source is a file, as with SQLite, and
  // otherwise beside the descriptor.
  if (GetParam() == TestDriver::kSqlite) {
    Filename place;
    db->connection().dataSourceFolder(db->descriptor().location().dataSource, place);
    expectedBase = place.folder(false);
  }
  EXPECT_EQ(db->descriptor().photoFolder().fullPath(), expectedBase + "/Staff.~~~/");
  EXPECT_TRUE(fs::is_directory(db->descriptor().photoFolder().fullPath()));
  EXPECT_EQ(readFileBytes(dir.file("Staff.bak")), version5010(l));
  EXPECT_EQ(open(file)->descriptor().photoFolder().fullPath(), db->descriptor().photoFolder().fullPath());
}

INSTANTIATE_FOR_BOTH_DRIVERS(DescriptorOpenChecks);

}  // namespace

namespace {

TEST_F(DescriptorFile, UserInformationAlone) {
  ByteBuilder v0, oldLayout;
  v0.str("Marquellinor Badge Database File");
  userData(v0);
  // The user data directly follows the old header here and would be readable, yet the reader must
  // answer by the header alone and leave the company empty.
  oldLayout.str("Marquellinor Card Database File");
  userData(oldLayout);
  struct Case {
    const char* what;
    std::string bytes;
    // The answer is 1 for the old layout, whose user data cannot be read this early, and 0 for the
    // others.
    int32_t answer;
    zString company;
  };
  const Case cases[] = {
      {"current header", version5010({photos}), 0, "Acme"},
      {"version 0", v0.bytes(), 0, "Acme"},
      {"old layout header", oldLayout.bytes(), 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbData db;
    EXPECT_EQ(db.descriptor().readUserData(write("User.idc", c.bytes)), c.answer);
    EXPECT_EQ(db.descriptor().userData().items[0], c.company);
  }
  EXPECT_TRUE(ui.asked().empty());
  dbData db;
  DescriptorProblem why;
  // A missing file also answers 0, so a caller can tell it from a good read by the problem
  // reported and not by the return value.
  EXPECT_EQ(db.descriptor().readUserData(dir.file("missing.idc"), &why), 0);
  tellDescriptorProblem(why);
  ASSERT_EQ(ui.asked().size(), 1u);
  EXPECT_EQ(ui.asked()[0].secondText, fw::loadString(25105));
  EXPECT_EQ(ui.asked()[0].helpId, 10021);
}


using DescriptorCreation = DescriptorOpenChecks;

// Creates the same database three times: on free ground, again over its own descriptor, and once
// more with the old table still there.
TEST_P(DescriptorCreation, NewDatabaseGetsItsTableAndDescriptor) {
  const auto source = DatabaseTestEnvironment::instance().source(GetParam());
  dbData db;
  db.reset(3);
  db.descriptor().setOwnFile(dir.file("New.idc"));
  changeLocation(db.descriptor(), [&](TableLocation& location) {
    location.table = "NewBadges";
    location.driver = layout().driver;
    location.dataSource = source;
  });
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    fields.fields[0] = {};
    fields.fields[0].name = "LastName";
    fields.fields[0].length = 30;
    fields.fields[1].name = "Visits";
    fields.fields[1].type = FieldDefinition::kCounter;
    fields.fields[2].name = "Born";
    fields.fields[2].kind = FieldDefinition::kDate;
    fields.fields[2].length = 10;
  });
  fs::create_directories(dir.file("New.~~~"));
  // The photo is placed before any descriptor exists, so the first creation finds a folder that
  // belongs to no database.
  ByteBuilder().raw("old photo").writeTo(dir.file("New.~~~/ABCDEFGH.JPG"));
  setPhotoPath(db.descriptor(), dir.file("New.~~~") + "/");
  std::vector<std::pair<std::string, zString>> kept;
  db.notifications().keepSourceTarget = [&kept](const std::string& path, const zString& target) {
    kept.emplace_back(path, target);
  };

  // With true the call refuses a table that exists, and with false it drops that table and makes
  // it anew.
  ASSERT_TRUE(db.createTableAndSave(true));
  EXPECT_TRUE(fs::exists(dir.file("New.~~~/ABCDEFGH.JPG"))) << "a folder no descriptor owned keeps its files";
  // The program learns where the new database's data source points.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].first, dir.file("New.idc"));
  EXPECT_FALSE(kept[0].second.empty());
  EXPECT_EQ(kept[0].second, dbConnection::dataSourceTarget(source));
  // Made again over its own descriptor, the database replaced takes its photos with it.
  db.connection().dropTable("NewBadges", source);
  ASSERT_TRUE(db.createTableAndSave(true));
  EXPECT_FALSE(fs::exists(dir.file("New.~~~/ABCDEFGH.JPG")));
  // Naming all seven columns proves that the four special ones and the three fields are there, and
  // that a date is accepted as year, month and day.
  EXPECT_EQ(runSql(source, "INSERT INTO \"NewBadges\" (\"Datakey\", \"PhotoFile\", \"Template\", \"Changed\", "
                           "\"LastName\", \"Visits\", \"Born\") VALUES (1, 'ABCDEFGH', 0, 'X', 'Smith', 2, '2026-01-31')"),
            "");
  // Making it again drops the old table.
  ASSERT_TRUE(db.createTableAndSave(false));
  // Just the key is given, so the table must allow the other columns to be left out.
  EXPECT_EQ(runSql(source, "INSERT INTO \"NewBadges\" (\"Datakey\") VALUES (1)"), "");

  auto opened = open(db.descriptor().ownFile());
  EXPECT_EQ(opened->descriptor().fields().count(), 3);
  EXPECT_TRUE(ui.asked().empty());
}

// A new database never takes over a table: the one there stays with its
// rows, and neither a descriptor nor a photo folder of the new one is left.
TEST_P(DescriptorCreation, NewDatabaseStopsAtATableThatExists) {
  const auto source = DatabaseTestEnvironment::instance().source(GetParam());
  // The source outlives a single test, so a table of this name may be left from before. The result
  // is ignored on purpose.
  runSql(source, "DROP TABLE IF EXISTS \"Taken\"");
  ASSERT_EQ(runSql(source, "CREATE TABLE \"Taken\" (\"Datakey\" INTEGER)"), "");
  ASSERT_EQ(runSql(source, "INSERT INTO \"Taken\" VALUES (7)"), "");
  dbData db;
  db.reset(1);
  db.descriptor().setOwnFile(dir.file("Taken.idc"));
  changeLocation(db.descriptor(), [&](TableLocation& location) {
    location.table = "Taken";
    location.driver = layout().driver;
    location.dataSource = source;
  });
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    fields.fields[0].name = "LastName";
    fields.fields[0].length = 30;
  });
  setPhotoPath(db.descriptor(), dir.file("Taken.~~~") + "/");
  ui.answer({IDOK});

  DescriptorProblem why;
  // The refusal must come before anything is written, as the checks below look for both the
  // descriptor and the photo folder.
  EXPECT_FALSE(db.createTableAndSave(true, &why));
  tellDescriptorProblem(why);
  ASSERT_EQ(ui.asked().size(), 1u);
  EXPECT_EQ(ui.asked()[0].secondText, "There is a table called 'Taken' already.  Please enter a table name which does not appear in the list.");
  EXPECT_FALSE(fs::exists(dir.file("Taken.idc")));
  EXPECT_FALSE(fs::exists(dir.file("Taken.~~~")));
  EXPECT_EQ(runSql(source, "INSERT INTO \"Taken\" VALUES (8)"), "") << "the old table is still there";
  runSql(source, "DROP TABLE \"Taken\"");
}

// The alias shares the fixture class but is a suite name of its own to GoogleTest, so it needs its
// own instantiation.
INSTANTIATE_FOR_BOTH_DRIVERS(DescriptorCreation);

}  // namespace

namespace {

// The fuzz target's seed: a version byte (21 chooses version 5010) and the
// body of a real descriptor with a design of three rectangles, a value list
// and two holders. It must read cleanly, or the fuzzer starts from nothing.
TEST(DescriptorSeed, IsARealDescriptor) {
  // The path comes from the environment. Without the variable the test fails instead of being
  // skipped.
  const char* path = std::getenv("MARQ_DESCRIPTOR_SEED");
  ASSERT_NE(path, nullptr);
  const std::string seed = readFileBytes(path);
  ASSERT_GT(seed.size(), 1u);
  EXPECT_EQ(seed[0], 21);
  dbData db;
  db.reset();
  // The seed has no file header, so the version is set by hand before the body is read; it decides
  // which items the body is expected to contain.
  db.descriptor().setFileVersion(5010);
  ObjectStream s = ObjectStream::fromBytes(seed.substr(1));
  db.persist(s);
  EXPECT_EQ(s.errorState(), 0);
  // Nothing may be left over: spare bytes at the end would mean that the body and the version do
  // not fit each other.
  EXPECT_EQ(s.remaining(), 0u);
  ASSERT_EQ(db.descriptor().designs().size(), 2u);
  EXPECT_EQ(db.descriptor().designs()[0]->rectangles.size(), 3u);
  EXPECT_EQ(db.descriptor().fields().fields[0].valueList.size(), 2u);
  EXPECT_EQ(db.descriptor().photoNames().holders().size(), 2u);
}

}  // namespace
