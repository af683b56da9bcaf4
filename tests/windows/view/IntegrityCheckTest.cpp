// The photo integrity check as the program runs it after an open, on the
// real data sources: the question, what it moves and clears, the report and
// the box that tells it.
#include "windows/view/IntegrityCheck.h"
#include "tests/database/RecordFixture.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class IntegrityCheck : public RecordFixture {
 protected:
  // A bound table whose descriptor has the integrity check due.
  void prepareIntegrityCheck() {
    createAndBind();
    db.descriptor().setCompressionType(2);
    db.descriptor().setIntegrityCheckDue(true);
  }
};

TEST_P(IntegrityCheck, IntegrityCheckMovesSharedPhotosAndReports) {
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
  runIntegrityCheck(db.photos());
  EXPECT_EQ(db.descriptor().options().integrityCheckDue, 1);
  EXPECT_TRUE(fs::exists(photos / "ABCDEFGH.JPG"));
  EXPECT_EQ(rows(quoted("PhotoFile") + " = 'ABCDEFGH'"), 1);

  ui.clear();
  ui.answer({6, 1});
  runIntegrityCheck(db.photos());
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
  runIntegrityCheck(db.photos());
  EXPECT_EQ(ui.asked().back().header, "NOTICE:");
  EXPECT_EQ(ui.asked().back().secondText, "No errors found during database integrity check.");
  EXPECT_EQ(ui.asked().back().style, 64);
  EXPECT_EQ(db.descriptor().options().integrityCheckDue, 0);
}

// A photo whose backup copy cannot be made stays where it is, and the check
// says so instead of reporting it moved. Here the backup's place is taken by
// a folder; a full disk fails the copy the same way.
TEST_P(IntegrityCheck, IntegrityCheckKeepsAPhotoWhoseBackupFailed) {
  prepareIntegrityCheck();
  addRow(1, "Ann", "NULL", "ABCDEFGH");
  addRow(2, "Bo", "NULL", "ABCDEFGH");
  const fs::path photos = dir.file("Staff.~~~");
  fs::create_directories(photos);
  std::ofstream(photos / "ABCDEFGH.JPG") << "photo";
  fs::create_directories(fs::path(dir.file("Staff.~bk")) / "ABCDEFGH.JPG");
  ASSERT_EQ(db.table().selectAll(), 1);
  ui.answer({6, 1});
  runIntegrityCheck(db.photos());
  EXPECT_TRUE(fs::exists(photos / "ABCDEFGH.JPG"));
  std::stringstream text;
  text << std::ifstream(dir.file("Staff.chk")).rdbuf();
  EXPECT_NE(text.str().find("Could not move file " + (photos / "ABCDEFGH.JPG").string()), std::string::npos)
      << text.str();
  EXPECT_EQ(text.str().find("Moved file"), std::string::npos);
  EXPECT_NE(ui.asked().back().secondText.find("could not be moved"), std::string::npos);
}

INSTANTIATE_FOR_BOTH_DRIVERS(IntegrityCheck);

}  // namespace
