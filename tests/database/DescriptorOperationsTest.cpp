/*
 * Runs descriptor operations of dbData against a temporary directory: walking special columns,
 * deciding whether fields may be revised, closing design windows, purging photo holders and
 * editing user information. The fixture gives each test a new directory, a scripted UI and a reset
 * dbData whose own file is Staff.idc, with the photo folder beside it. Tests install callbacks
 * through notifications() in place of a window layer. A Staff.bak in the directory is the sign
 * that a save replaced an existing file.
 */
#include "database/dbData.h"
#include "design/DataRectangle.h"
#include "tests/database/ScriptedUi.h"
#include "tests/database/StreamHelpers.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int32_t kPhotoKind = 3;

// Builds a card with one photo rectangle per key; the geometry is the same for all, since the
// purge tests vary just the key.
Card designShowing(std::initializer_list<uint32_t> keys) {
  Card card;
  for (const uint32_t key : keys) {
    auto* photo = new DataRectangle(kPhotoKind, StreamPoint{0, 0}, StreamPoint{100, 100}, 0, 0);
    photo->photoKey = key;
    card.addRectangle(photo);
  }
  return card;
}

// The temporary stream closes at the end of the statement, so the file is complete on disk when
// this returns.
void touch(const fs::path& file) { std::ofstream(file) << "x"; }

class DescriptorOperations : public ::testing::Test {
 protected:
  // The own file is only named here, not written, so a test that needs it on disk must save or
  // write it first. The photo folder is created, which lets the purge work on real files.
  DescriptorOperations() {
    db.reset();
    db.descriptor().setOwnFile(dir.file("Staff.idc"));
    setPhotoPath(db.descriptor(), dir.file("Staff.~~~") + "/");
    fs::create_directories(dir.file("Staff.~~~"));
  }

  // Declared first, so it is destroyed last, after the db that refers to paths inside it.
  TempDir dir;
  ScriptedUi ui;
  dbData db;
};

TEST_F(DescriptorOperations, SpecialColumnWalk) {
  for (const int16_t count : {int16_t{4}, int16_t{2}}) {
    SCOPED_TRACE(count);
    db.descriptor().setSpecialColumnCount(count);
    // Changed through a copy and written back, so the sqlType check below reads a value set here.
    SpecialColumn photo = db.descriptor().specialColumns()[1];
    photo.sqlType = 12;
    db.descriptor().setSpecialColumn(1, photo);
    std::vector<zString> names;
    SpecialColumn column;
    // A false return ends the walk: with a count of 2, names must stop after PhotoFile.
    for (bool more = db.descriptor().firstSpecialColumn(column); more; more = db.descriptor().nextSpecialColumn(column))
      names.push_back(column.name);
    const std::vector<zString> all = {"Datakey", "PhotoFile", "Template", "Changed"};
    EXPECT_EQ(names, std::vector<zString>(all.begin(), all.begin() + count));
    EXPECT_FALSE(db.descriptor().nextSpecialColumn(column));  // stays ended
    ASSERT_TRUE(db.descriptor().firstSpecialColumn(column));  // a new walk starts over
    ASSERT_TRUE(db.descriptor().nextSpecialColumn(column));
    EXPECT_EQ(column.label, "PhotoFile");
    EXPECT_EQ(column.length, 12);
    EXPECT_EQ(column.sqlType, 12);
  }
}

TEST_F(DescriptorOperations, CanReviseOnlyItsOwnTable) {
  // The three fields are the base of the counts below: the columns found must equal fields plus
  // special columns, 3 + 4 = 7 or 3 + 2 = 5.
  changeFields(db.descriptor(), [&](dbStruct& fields) { fields.resize(3); });
  // Each refused case differs from the first row in a single value, so a failure points to one
  // condition.
  struct Case {
    const char* what;
    int32_t found;
    bool mismatch;
    int32_t separate;
    int16_t specials;
    bool revisable;
  };
  const Case cases[] = {
      {"own fields and four special columns", 7, false, 0, 4, true},
      {"old table with two special columns", 5, false, 0, 2, true},
      {"an extra column", 8, false, 0, 4, false},
      {"a missing column", 6, false, 0, 4, false},
      {"column check mismatch", 7, true, 0, 4, false},
      {"special columns in a second table", 7, false, 1, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db.table().setColumnCheck(c.found, c.mismatch);
    // All inputs are set again in each round, so nothing carries over from the case before.
    changeLocation(db.descriptor(), [&](TableLocation& location) { location.separateSpecialColumns = c.separate; });
    db.descriptor().setSpecialColumnCount(c.specials);
    EXPECT_EQ(db.table().canReviseFields(), c.revisable);
  }
}

TEST_F(DescriptorOperations, CloseDesignWindowsOfNamedDesigns) {
  db.descriptor().setDesign(0, Card());
  // Slot 1 holds a card but gets no name, so just 0 and 2 are reported.
  db.descriptor().setDesign(1, Card());
  db.descriptor().setDesign(2, Card());
  db.descriptor().setDesignName("Front", 0);
  db.descriptor().setDesignName("Back", 2);
  std::vector<int32_t> closed;
  db.notifications().closeDesignWindow = [&](int32_t index, Card& design) {
    // Comparing addresses shows that the callback receives the stored card and not a copy.
    EXPECT_EQ(&design, db.descriptor().designByIndex(index));
    closed.push_back(index);
  };
  db.closeDesignWindows();
  EXPECT_EQ(closed, (std::vector<int32_t>{0, 2}));
  db.notifications() = {};
  db.closeDesignWindows();  // no window layer: nothing to close
}

TEST_F(DescriptorOperations, PurgeRemovesHoldersNoNamedDesignShows) {
  PhotoNamesList holders = db.descriptor().photoNames();
  for (const int32_t key : {1, 2, 3}) holders.setName(key, "Holder " + std::to_string(key));
  db.descriptor().setPhotoNames(holders);
  db.descriptor().setDesign(0, designShowing({1}));
  db.descriptor().setDesignName("Front", 0);
  db.descriptor().setDesign(1, designShowing({2}));  // no name: a free slot
  const fs::path photos = dir.file("Staff.~~~");
  for (const char* sub : {"1", "2", "3"}) {
    // The nested folder makes the holder's folder impossible to remove as an empty one, even after
    // its files are gone.
    fs::create_directories(photos / sub / "nested");
    touch(photos / sub / "A.JPG");
  }
  // Lies directly in the photo folder, which is where key 0 keeps its photos, so it must survive.
  touch(photos / "A.JPG");

  // Key 2 appears only on an unnamed design and key 3 on none, so two go. Key 0 was in the list
  // from the start and stays although no design shows it.
  EXPECT_EQ(db.photos().purgePhotoKeys(), 2);

  std::vector<int32_t> keys;
  for (const PhotoName* holder : db.descriptor().photoNames().holders()) keys.push_back(holder->key);
  EXPECT_EQ(keys, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(fs::exists(photos / "A.JPG"));
  EXPECT_TRUE(fs::exists(photos / "1" / "A.JPG"));
  for (const char* sub : {"2", "3"}) {
    // Plain files go; a folder inside keeps the holder's folder.
    EXPECT_FALSE(fs::exists(photos / sub / "A.JPG")) << sub;
    EXPECT_TRUE(fs::exists(photos / sub / "nested")) << sub;
  }
  ASSERT_TRUE(fs::exists(db.descriptor().ownFile()));  // saved

  // The saved descriptor holds the remaining holders.
  dbData read;
  read.reset();
  // Emptied first, so that the two holders counted at the end can come from the file alone.
  PhotoNamesList none;
  none.clear();
  read.descriptor().setPhotoNames(none);
  ObjectStream s(db.descriptor().ownFile(), false);
  zString header;
  uint32_t version = 0;
  // The header and version precede the body and are read by hand; the version must be set before
  // persist, which reads the body in that version's form.
  s.readString(header);
  s.readUInt(version);
  read.descriptor().setFileVersion(version);
  read.persist(s);
  ASSERT_TRUE(s.good());
  EXPECT_EQ(read.descriptor().photoNames().holders().size(), 2u);

  // Nothing to remove: no save, so no backup appears.
  EXPECT_EQ(db.photos().purgePhotoKeys(), 0);
  // Staff.idc exists by now, so a second save would have left a backup; the first one had no
  // earlier file to back up.
  EXPECT_FALSE(fs::exists(dir.file("Staff.bak")));
}

TEST_F(DescriptorOperations, PurgeWithoutDesignsKeepsOnlyTheMainHolder) {
  PhotoNamesList holders = db.descriptor().photoNames();
  holders.setName(5, "Signature");
  db.descriptor().setPhotoNames(holders);
  db.descriptor().setPhotoFolder(Filename());  // no folder: nothing on disk is touched
  // No design shows holder 5, so it is the one removed.
  EXPECT_EQ(db.photos().purgePhotoKeys(), 1);
  ASSERT_EQ(db.descriptor().photoNames().holders().size(), 1u);
  EXPECT_EQ(db.descriptor().photoNames().holders()[0]->key, 0);
}

TEST_F(DescriptorOperations, EditUserInformation) {
  db.descriptor().setUserInformation({"Acme"});
  // Puts "Acme" on disk, the text each round expects to be shown.
  ASSERT_TRUE(db.descriptor().save());
  struct Case {
    const char* what;
    int32_t answer;  // of the dialog
    bool saved;
    bool refreshed;
  };
  // The changing case comes last because it replaces "Acme" in the file, which the earlier rounds
  // still need.
  const Case cases[] = {
      {"cancelled", -1, false, false},
      {"accepted unchanged", 0, false, true},
      {"accepted with a change", 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A backup left by an earlier save would otherwise pass for one made in this round.
    fs::remove(dir.file("Staff.bak"));
    // Differs from the file on purpose: if the dialog shows "Acme", the texts came from disk and
    // not from memory.
    db.descriptor().setUserInformation({"Not yet read"});
    zString shown;
    int refreshed = 0;
    // The texts are edited in place and the return value tells the outcome: -1 drops the edit, 0
    // refreshes the view without saving, 1 saves and refreshes.
    db.notifications().editUserInformation = [&](std::array<zString, 6>& texts) {
      shown = texts[0];
      if (c.answer == 1) texts[0] = "Zenith";
      return c.answer;
    };
    db.notifications().refreshView = [&] { ++refreshed; };
    db.editUserInformation();
    EXPECT_EQ(shown, "Acme");  // the stored texts were read again first
    EXPECT_EQ(fs::exists(dir.file("Staff.bak")), c.saved);
    EXPECT_EQ(refreshed, c.refreshed ? 1 : 0);
  }
  dbData read;
  EXPECT_EQ(read.descriptor().readUserData(db.descriptor().ownFile()), 0);
  EXPECT_EQ(read.descriptor().userData().items[0], "Zenith");
}

TEST_F(DescriptorOperations, EditUserInformationRewritesAnUnrecognisedFile) {
  ByteBuilder().str("Marquellinor Card Database File").i32(6).writeTo(db.descriptor().ownFile());
  db.notifications().editUserInformation = [](std::array<zString, 6>& texts) {
    texts[1] = "1 Road";
    // For a readable file 0 means no save, as the case table above shows; here the file is
    // rewritten all the same, with the edited text.
    return 0;
  };
  db.editUserInformation();
  ASSERT_TRUE(fs::exists(dir.file("Staff.bak")));
  dbData read;
  EXPECT_EQ(read.descriptor().readUserData(db.descriptor().ownFile()), 0);
  EXPECT_EQ(read.descriptor().userData().items[1], "1 Road");
  // The unrecognised file is replaced without putting a question to the user.
  EXPECT_TRUE(ui.asked().empty());
}

TEST_F(DescriptorOperations, EditUserInformationWithoutFileOrDialog) {
  int calls = 0;
  // The comma expression counts the call and then returns 1, the answer for changed texts.
  db.notifications().editUserInformation = [&](std::array<zString, 6>&) { return ++calls, 1; };
  db.editUserInformation();  // no descriptor yet: the dialog runs, the save writes it
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(fs::exists(db.descriptor().ownFile()));
  EXPECT_TRUE(ui.asked().empty());
  db.notifications() = {};
  db.editUserInformation();  // no dialog layer: nothing happens
}

}  // namespace
