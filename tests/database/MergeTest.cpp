/*
 * Checks how text with field and user markers is filled from the current record, how photo names
 * become paths, and how a record is copied into a table with other fields. The MergeTexts tests
 * put values straight into a dbData's record and need no database. The last test goes through
 * dbBadgeRecord on rows fetched from a real table. Dates and times depend on a regional override
 * held outside these objects, so tests that set it also clear it.
 */
#include "database/dbBadgeRecord.h"
#include "platform/win/Regional.h"
#include "tests/database/RecordFixture.h"
#include "tests/database/DescriptorSetup.h"

namespace {

// « » and ‹ › in Windows-1252.
std::string field(const std::string& name) { return "\xAB" + name + "\xBB"; }
// Marks a user information text, where field() marks a value of the record.
std::string user(const std::string& name) { return "\x8B" + name + "\x9B"; }

class MergeTexts : public ::testing::Test {
 protected:
  // Fields are added before the record is cleared, and values come after that, because clearing
  // would wipe them. The en_US override gives dates such as 7/4/07 on a machine with other
  // settings.
  MergeTexts() {
    win::setRegionalOverride(win::regionalSettingsFor("en_US"));
    addStaffFields(db);
    db.descriptor().setDateAndTime(2000, db.descriptor().options().showSeconds != 0);
    db.table().clearRecord();
    db.table().setRecordKey(4711);
    db.table().setFieldText(0, "Ann");
    db.table().setFieldText(1, "Lee");
    db.descriptor().setUserInformation({"Acme"});
  }
  // Keeps en_US from reaching tests that run later in the same program.
  ~MergeTexts() override { win::setRegionalOverride(std::nullopt); }
  dbData db;
};

TEST_F(MergeTexts, ExpandsFieldAndUserMarkers) {
  db.table().setFieldText(4, "2007-07-04");
  db.table().setFieldText(6, "2007-07-04 13:05:00");
  // Field names match in either case ("LASTNAME" gives "Lee"), but user texts do not: "company"
  // gives nothing where "Company" gives "Acme". An unknown field leaves nothing in its place, and
  // a closing mark without an opening one stays as text.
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
  // Eight characters filled with zeros; the sign counts towards the width and comes before the
  // fill, so -3.5 becomes "-0003.50".
  db.descriptor().setFixedForm(2, 8, '0');
  db.table().setFieldNumber(2, -3.5);
  EXPECT_EQ(db.merge().fieldValueText("Salary"), "-0003.50");
  db.table().setFieldNumber(2, 12.345);
  EXPECT_EQ(db.merge().fieldValueText("Salary"), "00012.35");
  // No data gives empty text, without the zeros the fixed form would add to a number.
  db.table().setFieldNoData(2);
  EXPECT_EQ(db.merge().fieldValueText("Salary"), "");

  db.descriptor().setFixedForm(3, 5, '0');
  // This field drops the fraction instead of rounding, so 42.9 gives 42; a negative number comes
  // out as zero.
  db.table().setFieldNumber(3, 42.9);
  EXPECT_EQ(db.merge().fieldValueText("Badge"), "00042");
  db.table().setFieldNumber(3, -1);
  EXPECT_EQ(db.merge().fieldValueText("Badge"), "00000");

  db.table().setFieldText(7, "T");
  EXPECT_EQ(db.merge().fieldValueText("Active"), "Yes");
  // Only the capital "T" counts as yes.
  db.table().setFieldText(7, "t");
  EXPECT_EQ(db.merge().fieldValueText("Active"), "No");

  // The hour after midnight is written as 12 and not 0.
  db.table().setFieldText(5, "00:30:00");
  EXPECT_EQ(db.merge().fieldValueText("Start"), "12:30AM");
  // Passes the century through unchanged, so the seconds setting is all that differs.
  db.descriptor().setDateAndTime(db.descriptor().options().century, true);
  EXPECT_EQ(db.merge().fieldValueText("Start"), "12:30:00AM");
}

TEST_F(MergeTexts, RenamesMarkersBetweenNamesAndDisplayNames) {
  // The last marker is never closed, so both renames must leave it alone although it spells a
  // field name.
  zString text = "To " + field("LastName") + ", " + field("First Name") + " \xAB" "LastName";
  db.merge().renameFieldMarkers(text, false);
  EXPECT_EQ(text, "To " + field("Surname") + ", " + field("First Name") + " \xAB" "LastName");
  // true maps display names back to field names, which restores the starting text.
  db.merge().renameFieldMarkers(text, true);
  EXPECT_EQ(text, "To " + field("LastName") + ", " + field("First Name") + " \xAB" "LastName");
}

TEST_F(MergeTexts, PhotoPaths) {
  db.descriptor().setCompressionType(2);
  setPhotoPath(db.descriptor(), "/data/Staff.~~~/");
  db.table().setRecordPhoto("ABCDEFGH");
  EXPECT_EQ(db.photos().photoFilePath(), "/data/Staff.~~~/ABCDEFGH.JPG");
  EXPECT_EQ(photoKeyFolder(db.descriptor().photoFolder(), 2), "/data/Staff.~~~/2/");
  // Key 0 has no subfolder of its own and uses the photo folder itself.
  EXPECT_EQ(photoKeyFolder(db.descriptor().photoFolder(), 0), "/data/Staff.~~~/");
  db.table().setRecordPhoto("../../etc/passwd");
  EXPECT_EQ(db.photos().photoFilePath(), "/data/Staff.~~~/passwd.JPG") << "a short name never leaves the folder";
  {
    DescriptorOptions options = db.descriptor().options();
    options.longPhotoNames = 1;
    db.descriptor().setOptions(options);
  }
  // With long names on, the record's own directory is kept and the photo folder plays no part;
  // only the extension changes, from pcx to JPG.
  db.table().setRecordPhoto("/pictures/Ann.pcx");
  EXPECT_EQ(db.photos().photoFilePath(), "/pictures/Ann.JPG");
}

TEST(RecordCopy, CarriesValuesByFieldNameAndType) {
  // The restructured table: Salary became text, Badge is gone, a new field.
  dbData from, to;
  addStaffFields(from);
  from.table().clearRecord();
  dbRecord key = from.table().record();
  // 2 to the power 40 does not fit in 32 bits, so a narrowed key would be noticed.
  key.setKeyInteger(int64_t{1} << 40);
  from.table().setRecord(key);
  from.table().setRecordPhoto("ABCDEFGH");
  from.table().setRecordChanged("X");
  from.table().setRecordTemplate(2);
  from.table().setFieldText(1, "Lee");
  from.table().setFieldNumber(2, 7.5);
  from.table().setFieldNoData(3);  // fetched as NULL
  to.reset(3);
  // LastName moves from position 1 to 0 and Badge from 3 to 2, so copying by position would give
  // wrong values.
  changeFields(to.descriptor(), [&](dbStruct& fields) {
    fields.fields[0].name = "LastName";
    fields.fields[1].name = "Salary";  // now a text field
    fields.fields[2].name = "Badge";
    fields.fields[2].type = FieldDefinition::kCounter;
  });
  // Clearing before the copy gives Salary the empty text that must remain when its number is not
  // carried over.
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
};

TEST_P(RecordMerge, BadgeDrawingReadsTheCurrentRecord) {
  win::setRegionalOverride(win::regionalSettingsFor("en_US"));
  createAndBind();
  db.descriptor().setCompressionType(4);
  addRow(7, "Ann", "2.5", "PHOTOAAA");
  // Created before any selection, yet it follows the later ones: it reads db's current record at
  // each call.
  dbBadgeRecord badge(db);
  // The query succeeds without yielding a row, so success alone does not mean there is a current
  // record.
  ASSERT_EQ(db.table().selectNone(), 1);
  EXPECT_FALSE(badge.hasCurrentRecord());
  ASSERT_EQ(db.table().selectAll(), 1);
  ASSERT_TRUE(badge.hasCurrentRecord());
  // Without a fixed form Salary still gets two decimals, so 2.5 reads "2.50".
  EXPECT_EQ(badge.expandMergeText(field("first name") + " " + field("Salary") + " " + field("Datakey")), "Ann 2.50 7");
  EXPECT_EQ(badge.fieldAliasText(field("LastName")), field("Surname"));
  EXPECT_EQ(badge.photoBaseName(), "PHOTOAAA");
  EXPECT_EQ(badge.photoKeyFolder(3), dir.file("Staff.~~~") + "/3/");
  EXPECT_EQ(badge.compressionType(), 4);
  win::setRegionalOverride(std::nullopt);
}

// Parameterised tests run only once they are instantiated; this does so for both drivers.
INSTANTIATE_FOR_BOTH_DRIVERS(RecordMerge);

}  // namespace
