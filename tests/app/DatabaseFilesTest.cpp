/*
 * Tests of choosing a database file by hand, with the dialogs answered from a script queued in
 * advance. A choice ends with its path in the dbData descriptor, or with false and nothing set.
 * The fixture points the user folders into a temporary directory, so the files a test makes stay
 * inside it.
 */
#include "app/DatabaseFiles.h"
#include "database/dbData.h"
#include "platform/framework/Responder.h"
#include "tests/database/ScriptedUi.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class DatabaseFiles : public ::testing::Test {
 protected:
  // The environment is changed before the folder setting is forgotten, so that a later lookup
  // starts from the temporary paths and not from those of an earlier test.
  DatabaseFiles() {
    env.set("HOME", dir.path().c_str()).set("XDG_DATA_HOME", dir.file("data").c_str());
    Filename::forgetFolderSetting();
  }
  // This body runs before the members are destroyed, so the process has left the temporary
  // directory by the time dir goes.
  ~DatabaseFiles() override { fs::current_path(start); }

  fs::path start = fs::current_path();
  TempDir dir;
  ScopedEnv env;
  ScriptedUi ui;
  fw::ScriptedResponder& responder = ui.responder;
};

TEST_F(DatabaseFiles, NewFileMustStartWithALetterAndMayReplaceAnOldOne) {
  ByteBuilder().raw("old").writeTo(dir.file("Staff.idc"));
  // The name starting with a digit is refused and the file dialog comes back. "Staff" then gets
  // the extension .idc, which makes it meet the old file and brings the overwrite question.
  responder.choose(zString(dir.file("1st.idc")))
      .press(IDOK)
      .choose(zString(dir.file("Staff")))
      .press(IDYES);
  dbData db;
  ASSERT_TRUE(chooseNewDatabaseFile(db));
  ASSERT_EQ(ui.asked().size(), 2u);
  EXPECT_EQ(ui.asked()[0].secondText, "The first character of a database name must be a letter.");
  EXPECT_EQ(ui.asked()[1].secondText, "Overwrite and destroy an existing database?");
  EXPECT_EQ(ui.asked()[1].style, 36);
  EXPECT_EQ(db.descriptor().ownFile(), dir.file("Staff.idc"));
  // Replaced only when the new database is made.
  EXPECT_EQ(readFileBytes(dir.file("Staff.idc")), "old");
  EXPECT_EQ(db.descriptor().photoFolder().fullPath(), dir.file("Staff.~~~") + "/");
  EXPECT_EQ(responder.asked()[0].kind, "file-save");
  EXPECT_EQ(responder.asked()[0].header, "Save New Database As");
}

TEST_F(DatabaseFiles, KeepingAnOldFileOrCancellingChoosesNothing) {
  ByteBuilder().raw("old").writeTo(dir.file("Staff.idc"));
  // One script serves both calls: the first uses the path and the No, the second the cancelled
  // dialog.
  responder.choose(zString(dir.file("Staff.idc"))).press(IDNO).choose(std::nullopt);
  dbData db;
  EXPECT_FALSE(chooseNewDatabaseFile(db));  // No to the overwrite question
  EXPECT_EQ(readFileBytes(dir.file("Staff.idc")), "old");
  EXPECT_FALSE(chooseNewDatabaseFile(db));  // Cancel
  EXPECT_TRUE(db.descriptor().ownFile().empty());
}

TEST_F(DatabaseFiles, OpenAsksForAFile) {
  responder.choose(std::nullopt);
  dbData db;
  EXPECT_FALSE(db.openFile(dir.file("missing.idc")));  // the model asks nothing
  zString chosen = dir.file("missing.idc");
  EXPECT_FALSE(chooseDatabaseToOpen(chosen));
  ASSERT_EQ(responder.asked().size(), 1u);
  EXPECT_EQ(responder.asked()[0].kind, "file-open");
  EXPECT_EQ(responder.asked()[0].header, "Open an Existing Database");
  EXPECT_TRUE(ui.asked().empty());
}

}  // namespace
