#include "database/dbBadgeRecord.h"
#include "platform/win/Regional.h"
#include "tests/database/RecordFixture.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// « » and ‹ › in Windows-1252.
std::string field(const std::string& name) { return "\xAB" + name + "\xBB"; }
std::string user(const std::string& name) { return "\x8B" + name + "\x9B"; }

class MergeTexts : public ::testing::Test {
 protected:
  MergeTexts() {
    win::setRegionalOverride(win::regionalSettingsFor("en_US"));
    addStaffFields(db);
    db.descriptor().setDateAndTime(2000, db.descriptor().options().showSeconds != 0);
    db.table().record().reserveFields(db.descriptor().fields().count());
    db.table().clearRecord();
    db.table().record().setKeyDouble(4711);
    db.table().record().setFieldText(0, "Ann");
    db.table().record().setFieldText(1, "Lee");
    db.descriptor().userData().items[0] = "Acme";
  }
  ~MergeTexts() override { win::setRegionalOverride(std::nullopt); }
  dbData db;
};

TEST_F(MergeTexts, ExpandsFieldAndUserMarkers) {
  db.table().record().setFieldText(4, "2007-07-04");
  db.table().record().setFieldText(6, "2007-07-04 13:05:00");
  const struct {
    std::string text, expanded;
  } cases[] = {
      {"Dear " + field("First Name") + " of " + user("Company") + ".", "Dear Ann of Acme."},
      {field("lastname") + "/" + field("LASTNAME"), "Lee/Lee"},
      {user("company") + "|" + field("Nobody") + "|", "||"},
      {field("Datakey") + "-" + field("Hired"), "4711-7/4/07"},
      {field("Issued"), "7/4/07 1:05PM"},
      {"no markers \xBB at all", "no markers \xBB at all"},
      {field("First Name") + field("LastName"), "AnnLee"},
  };
  for (const auto& c : cases) EXPECT_EQ(db.merge().expandMergeText(c.text), c.expanded) << c.text;
}

TEST_F(MergeTexts, FormatsValuesByFieldType) {
  FieldDefinition& salary = db.descriptor().fields().fields[2];
  salary.fixedLength = 8;
  salary.fillCharacter = '0';
  db.table().record().setFieldNumber(2, -3.5);
  EXPECT_EQ(db.merge().fieldValueText("Salary"), "-0003.50");
  db.table().record().setFieldNumber(2, 12.345);
  EXPECT_EQ(db.merge().fieldValueText("Salary"), "00012.35");
  db.table().record().setFieldNoData(2);
  EXPECT_EQ(db.merge().fieldValueText("Salary"), "");

  FieldDefinition& badge = db.descriptor().fields().fields[3];
  badge.fixedLength = 5;
  badge.fillCharacter = '0';
  db.table().record().setFieldNumber(3, 42.9);
  EXPECT_EQ(db.merge().fieldValueText("Badge"), "00042");
  db.table().record().setFieldNumber(3, -1);
  EXPECT_EQ(db.merge().fieldValueText("Badge"), "00000");

  db.table().record().setFieldText(7, "T");
  EXPECT_EQ(db.merge().fieldValueText("Active"), "Yes");
  db.table().record().setFieldText(7, "t");
  EXPECT_EQ(db.merge().fieldValueText("Active"), "No");

  db.table().record().setFieldText(5, "00:30:00");
  EXPECT_EQ(db.merge().fieldValueText("Start"), "12:30AM");
  db.descriptor().setDateAndTime(db.descriptor().options().century, true);
  EXPECT_EQ(db.merge().fieldValueText("Start"), "12:30:00AM");
}

TEST_F(MergeTexts, RenamesMarkersBetweenNamesAndDisplayNames) {
  zString text = "To " + field("LastName") + ", " + field("First Name") + " \xAB" "LastName";
  db.merge().renameFieldMarkers(text, false);
  EXPECT_EQ(text, "To " + field("Surname") + ", " + field("First Name") + " \xAB" "LastName");
  db.merge().renameFieldMarkers(text, true);
  EXPECT_EQ(text, "To " + field("LastName") + ", " + field("First Name") + " \xAB" "LastName");
}

TEST_F(MergeTexts, PhotoPaths) {
  db.descriptor().setCompressionType(2);
  db.descriptor().photoFolder().setPath("/data/Staff.~~~/");
  db.table().record().setPhoto("ABCDEFGH");
  EXPECT_EQ(db.photos().photoFilePath(), "/data/Staff.~~~/ABCDEFGH.JPG");
  EXPECT_EQ(photoKeyFolder(db.descriptor().photoFolder(), 2), "/data/Staff.~~~/2/");
  EXPECT_EQ(photoKeyFolder(db.descriptor().photoFolder(), 0), "/data/Staff.~~~/");
  db.table().record().setPhoto("../../etc/passwd");
  EXPECT_EQ(db.photos().photoFilePath(), "/data/Staff.~~~/passwd.JPG") << "a short name never leaves the folder";
  {
    DescriptorOptions options = db.descriptor().options();
    options.longPhotoNames = 1;
    db.descriptor().setOptions(options);
  }
  db.table().record().setPhoto("/pictures/Ann.pcx");
  EXPECT_EQ(db.photos().photoFilePath(), "/pictures/Ann.JPG");
}

TEST(RecordCopy, CarriesValuesByFieldNameAndType) {
  // The restructured table: Salary became text, Badge is gone, a new field.
  dbData from, to;
  addStaffFields(from);
  from.table().record().reserveFields(from.descriptor().fields().count());
  from.table().clearRecord();
  from.table().bindings().assign(static_cast<std::size_t>(from.descriptor().fields().count() + 4), ColumnBinding{});
  from.table().record().setKeyInteger(int64_t{1} << 40);
  from.table().record().setPhoto("ABCDEFGH");
  from.table().record().setChanged("X");
  from.table().record().setTemplateNumber(2);
  from.table().record().setFieldText(1, "Lee");
  from.table().record().setFieldNumber(2, 7.5);
  from.table().record().setFieldNumber(3, 9);  // bound as NULL below
  from.table().bindings()[4 + 3].indicator = SQL_NULL_DATA;
  to.reset(3);
  to.descriptor().fields().fields[0].name = "LastName";
  to.descriptor().fields().fields[1].name = "Salary";  // now a text field
  to.descriptor().fields().fields[2].name = "Badge";
  to.descriptor().fields().fields[2].type = FieldDefinition::kCounter;
  to.table().record().reserveFields(3);
  to.table().clearRecord();
  to.table().copyRecordFrom(from.table());
  EXPECT_EQ(to.table().record().keyInteger(), int64_t{1} << 40);
  EXPECT_STREQ(to.table().record().photo(), "ABCDEFGH");
  EXPECT_STREQ(to.table().record().changed(), "X");
  EXPECT_EQ(to.table().record().templateNumber(), 2);
  EXPECT_STREQ(to.table().record().fieldText(0), "Lee");
  EXPECT_STREQ(to.table().record().fieldText(1), "") << "another type is not carried";
  EXPECT_TRUE(to.table().record().fieldIsNoData(2));
}

class RecordMerge : public RecordFixture {
 protected:
  // A bound table whose descriptor has the integrity check due.
  void prepareIntegrityCheck() {
    createAndBind();
    db.descriptor().setCompressionType(2);
    db.descriptor().setIntegrityCheckDue(true);
  }
};

TEST_P(RecordMerge, BadgeDrawingReadsTheCurrentRecord) {
  win::setRegionalOverride(win::regionalSettingsFor("en_US"));
  createAndBind();
  db.descriptor().setCompressionType(4);
  addRow(7, "Ann", "2.5", "PHOTOAAA");
  dbBadgeRecord badge(db);
  ASSERT_EQ(db.table().selectNone(), 1);
  EXPECT_FALSE(badge.hasCurrentRecord());
  ASSERT_EQ(db.table().selectAll(), 1);
  ASSERT_TRUE(badge.hasCurrentRecord());
  EXPECT_EQ(badge.expandMergeText(field("first name") + " " + field("Salary") + " " + field("Datakey")), "Ann 2.50 7");
  EXPECT_EQ(badge.fieldAliasText(field("LastName")), field("Surname"));
  EXPECT_EQ(badge.photoBaseName(), "PHOTOAAA");
  EXPECT_EQ(badge.photoKeyFolder(3), dir.file("Staff.~~~") + "/3/");
  EXPECT_EQ(badge.compressionType(), 4);
  win::setRegionalOverride(std::nullopt);
}

TEST_P(RecordMerge, IntegrityCheckMovesSharedPhotosAndReports) {
  prepareIntegrityCheck();
  addRow(1, "Ann", "NULL", "ABCDEFGH");
  addRow(2, "Bo", "NULL", "abcdefgh.pcx");
  addRow(3, "Cy", "NULL", "UNIQUE");
  addRow(4, "Di");
  const fs::path photos = dir.file("Staff.~~~");
  fs::create_directories(photos / "2");
  for (const fs::path& f : {photos / "ABCDEFGH.JPG", photos / "2" / "ABCDEFGH.JPG", photos / "UNIQUE.JPG"})
    std::ofstream(f) << "x";
  ASSERT_EQ(db.table().selectAll(), 1);

  // Postponed: nothing changes and the next open asks again.
  ui.answer({7});
  ASSERT_EQ(db.photos().checkIntegrity(), 1);
  EXPECT_EQ(db.descriptor().options().integrityCheckDue, 1);
  EXPECT_TRUE(fs::exists(photos / "ABCDEFGH.JPG"));
  EXPECT_EQ(rows(quoted("PhotoFile") + " = 'ABCDEFGH'"), 1);

  ui.clear();
  ui.answer({6, 1});
  ASSERT_EQ(db.photos().checkIntegrity(), 1);
  const fs::path backup = dir.file("Staff.~bk");
  EXPECT_TRUE(fs::exists(backup / "ABCDEFGH.JPG"));
  EXPECT_TRUE(fs::exists(backup / "2" / "ABCDEFGH.JPG"));
  EXPECT_FALSE(fs::exists(photos / "ABCDEFGH.JPG"));
  EXPECT_FALSE(fs::exists(photos / "2" / "ABCDEFGH.JPG"));
  EXPECT_TRUE(fs::exists(photos / "UNIQUE.JPG"));
  EXPECT_EQ(rows(quoted("PhotoFile") + " = ''"), 3);
  EXPECT_EQ(rows(quoted("PhotoFile") + " = 'UNIQUE.JPG'"), 1);
  EXPECT_EQ(db.descriptor().options().integrityCheckDue, 0);
  EXPECT_TRUE(fs::exists(dir.file("Staff.idc")));
  EXPECT_EQ(db.table().selectionCount(), 4);

  const std::string report = dir.file("Staff.chk");
  std::stringstream text;
  text << std::ifstream(report).rdbuf();
  const std::string masked =
      std::regex_replace(text.str(), std::regex("at: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}\n"),
                         "at: <time>\n");
  const std::string p = photos.string(), b = backup.string();
  const std::string cleared = ".\n\tPhotos, fingerprints and signatures must be recreated for this badge.\n";
  EXPECT_EQ(masked,
            "Errors found during database integrity check started at: <time>\n"
            "\nDuplicate file name ABCDEFGH found in record ID 1\n"
            "Moved file " + p + "/ABCDEFGH.JPG to " + b + "/ABCDEFGH.JPG\n"
            "Moved file " + p + "/2/ABCDEFGH.JPG to " + b + "/2/ABCDEFGH.JPG\n"
            "Cleared database photofile reference for record datakey #1" + cleared +
            "\nDuplicate file name ABCDEFGH found in record ID 2\n"
            "Cleared database photofile reference for record datakey #2" + cleared +
            "\nCheck ended at: <time>\n" + std::string(54, '=') + "\n");

  const auto asked = ui.asked();
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked.front().style, 36);
  EXPECT_EQ(asked.back().header, "WARNING:");
  EXPECT_EQ(asked.back().secondText, "The cross-referenced photos, fingerprints and signatures files have been moved. "
                                     "See file " + report + " for more details.");

  // A clean database: the notice, and the flag cleared.
  db.descriptor().setIntegrityCheckDue(true);
  ui.clear();
  ui.answer({6, 1});
  ASSERT_EQ(db.photos().checkIntegrity(), 1);
  EXPECT_EQ(ui.asked().back().header, "NOTICE:");
  EXPECT_EQ(ui.asked().back().secondText, "No errors found during database integrity check.");
  EXPECT_EQ(ui.asked().back().style, 64);
  EXPECT_EQ(db.descriptor().options().integrityCheckDue, 0);
}

// A photo whose backup copy cannot be made stays where it is, and the check
// says so instead of reporting it moved. Here the backup's place is taken by
// a folder; a full disk fails the copy the same way.
TEST_P(RecordMerge, IntegrityCheckKeepsAPhotoWhoseBackupFailed) {
  prepareIntegrityCheck();
  addRow(1, "Ann", "NULL", "ABCDEFGH");
  addRow(2, "Bo", "NULL", "ABCDEFGH");
  const fs::path photos = dir.file("Staff.~~~");
  fs::create_directories(photos);
  std::ofstream(photos / "ABCDEFGH.JPG") << "photo";
  fs::create_directories(fs::path(dir.file("Staff.~bk")) / "ABCDEFGH.JPG");
  ASSERT_EQ(db.table().selectAll(), 1);
  ui.answer({6, 1});
  ASSERT_EQ(db.photos().checkIntegrity(), 1);
  EXPECT_TRUE(fs::exists(photos / "ABCDEFGH.JPG"));
  std::stringstream text;
  text << std::ifstream(dir.file("Staff.chk")).rdbuf();
  EXPECT_NE(text.str().find("Could not move file " + (photos / "ABCDEFGH.JPG").string()), std::string::npos)
      << text.str();
  EXPECT_EQ(text.str().find("Moved file"), std::string::npos);
  EXPECT_NE(ui.asked().back().secondText.find("could not be moved"), std::string::npos);
}

INSTANTIATE_FOR_BOTH_DRIVERS(RecordMerge);

}  // namespace
