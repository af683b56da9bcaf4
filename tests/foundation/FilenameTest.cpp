/*
 * Exercises a path object that splits a path into drive, folder, name and extension, and that also
 * acts as the cursor of file searches. The first tests work on text and stream records alone; the
 * later ones build small trees in temporary folders and compare what is found, deleted, named or
 * located. The data folder tests redirect the home and XDG variables and write a settings file.
 * The folder setting is cached between calls, so they drop it after each change.
 */
#include "foundation/Filename.h"
#include "platform/win/ShellFolders.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Makes the parent folders as needed. An existing file is cut to the new length, since the stream
// opens it truncated.
void touch(const fs::path& path, std::size_t bytes = 0) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

TEST(FilenameParts, SplitAndJoinWithEitherSeparator) {
  struct Case {
    const char* path;
    const char* drive;
    const char* folder;
    const char* name;
    const char* extension;
  };
  // Both separators are accepted, even mixed in one path. The extension starts at the last dot of
  // the final part, so photo.tar.PCX gives .PCX, while the dot in dir.v2 belongs to the folder and
  // noext has no extension.
  const Case cases[] = {
      {"C:\\Data\\Badge.idc", "C:", "\\Data\\", "Badge", ".idc"},
      {"/home/op/Badge Databases/staff.idc", "", "/home/op/Badge Databases/", "staff", ".idc"},
      {"C:/Data\\sub/photo.tar.PCX", "C:", "/Data\\sub/", "photo.tar", ".PCX"},
      {"dir.v2\\noext", "", "dir.v2\\", "noext", ""},
      {"\\\\server\\share\\a.b", "", "\\\\server\\share\\", "a", ".b"},
      {"C:x.idc", "C:", "", "x", ".idc"},
      {"users.lst", "", "", "users", ".lst"},
      {"/data/", "", "/data/", "", ""},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    Filename f(c.path);
    EXPECT_EQ(f.drive(), c.drive) << c.path;
    EXPECT_EQ(f.folderPart(), c.folder) << c.path;
    EXPECT_EQ(f.name(), c.name) << c.path;
    EXPECT_EQ(f.extension(), c.extension) << c.path;
    // The four parts joined give back the input exactly, so splitting neither changes separators
    // nor adds any.
    EXPECT_EQ(f.fullPath(), c.path);
  }
}

TEST(FilenameParts, SettersKeepTheirRules) {
  Filename f("C:\\Data\\x.idc");
  EXPECT_EQ(f.folder(false), "C:\\Data");
  EXPECT_EQ(f.folder(true), "C:\\Data\\");

  // The dot is added only when it is absent: ctm and .idc both end up with exactly one.
  f.setExtension("ctm");
  EXPECT_EQ(f.extension(), ".ctm");
  f.setExtension(".idc");
  EXPECT_EQ(f.fullPath(), "C:\\Data\\x.idc");

  // A folder without a drive keeps C:, an empty one changes nothing, and one that brings its own
  // drive replaces the old drive as well.
  f.setFolderKeepDrive("\\Other");
  EXPECT_EQ(f.fullPath(), "C:\\Other\\x.idc");
  f.setFolderKeepDrive("");
  EXPECT_EQ(f.fullPath(), "C:\\Other\\x.idc");
  f.setFolderKeepDrive("D:\\Third\\");
  EXPECT_EQ(f.fullPath(), "D:\\Third\\x.idc");

  f.setFolder("C:\\Badges");  // the separator added is the one the text uses
  EXPECT_EQ(f.folder(), "C:\\Badges\\");
  f.setFolder("C:");
  EXPECT_EQ(f.folder(), "C:\\");
  // Unlike setFolderKeepDrive, setFolder drops the old drive when the new folder has none.
  f.setFolder("/home/op/photos");
  EXPECT_EQ(f.fullPath(), "/home/op/photos/x.idc");
  f.appendFolder("Holder1", true);
  EXPECT_EQ(f.folder(), "/home/op/photos/Holder1/");

  // With true, the name is cut at its first dot and the extension already set stays, so
  // abc.def.ghi becomes abc.idc.
  f.setName("abc.def.ghi", true);
  EXPECT_EQ(f.nameExt(), "abc.idc");
  f.setNameExt("photo.jpg");
  EXPECT_EQ(f.nameExt(), "photo.jpg");

  Filename made;
  // The parts come without a closing separator or a dot; makePath supplies both.
  made.makePath("C:", "\\Data", "x", "idc");
  EXPECT_EQ(made.fullPath(), "C:\\Data\\x.idc");
  EXPECT_EQ(made.name(), "x");

  Filename copy(f);
  EXPECT_EQ(copy.fullPath(), f.fullPath());
}

TEST(FilenameParts, CapacitiesAreNeverOverrun) {
  Filename f("/data/x.idc");
  f.setName(std::string(300, 'n'));
  // Too long a name is cut to the limit and not refused. The extension's limit includes its dot,
  // so at most kMaxName - 1 characters follow it.
  EXPECT_EQ(f.name().size(), Filename::kMaxName);
  f.setExtension(std::string(300, 'e'));
  EXPECT_EQ(f.extension().size(), Filename::kMaxName);
  EXPECT_EQ(f.extension().front(), '.');

  // A folder beyond the platform's path limit is refused whole.
  Filename g("/data/x.idc");
  // With its two separators this folder is kMaxFolder + 2 characters long.
  const std::string longFolder = "/" + std::string(Filename::kMaxFolder, 'f') + "/";
  EXPECT_FALSE(g.setFolder(longFolder));
  EXPECT_FALSE(g.setPath(longFolder + "y.idc"));
  EXPECT_FALSE(g.appendFolder(std::string(Filename::kMaxFolder, 'f'), true));
  // None of the three refused calls may leave a partial change behind.
  EXPECT_EQ(g.fullPath(), "/data/x.idc");
}

TEST(FilenameStream, PartsAreFourStringRecords) {
  // The record is a class reference followed by drive, folder, name and extension, in that order.
  // The separators stay in the folder string and the dot in the extension.
  const ByteBuilder bytes = ByteBuilder().firstRef(0, "Filename").str("C:").str("\\Data\\").str("x").str(".idc");
  ObjectStream in = ObjectStream::fromBytes(bytes.bytes());
  Filename* f = nullptr;
  in.readObjectRef(f);
  ASSERT_EQ(in.errorState(), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->fullPath(), "C:\\Data\\x.idc");

  TempDir dir;
  {
    // The inner block closes the output stream before the file is read back, so the comparison
    // sees the finished bytes.
    ObjectStream out(dir.file("f.bin"), true);
    out.writeObjectRef(f);
  }
  EXPECT_EQ(hexBytes(readFileBytes(dir.file("f.bin"))), hexBytes(bytes.bytes()));
  // The object made by readObjectRef belongs to the caller.
  delete f;

  // An empty stored part empties the part.
  Filename g("C:\\Old\\old.txt");
  // An embedded object has no class reference before it, so the four strings start at once.
  ObjectStream empty = ObjectStream::fromBytes(ByteBuilder().str("").str("/new/").str("").str("").bytes());
  empty.readEmbedded(g);
  EXPECT_EQ(g.fullPath(), "/new/");

  // A part longer than any path is damage: state 2, the object unchanged.
  ObjectStream damaged = ObjectStream::fromBytes(
      ByteBuilder().str("").str(std::string(Filename::kMaxFolder + 1, 'f')).str("").str("").bytes());
  // The folder string is one character over the limit. The part before it was good, yet nothing of
  // the record may reach the object.
  damaged.readEmbedded(g);
  EXPECT_EQ(damaged.errorState(), 2);
  EXPECT_EQ(g.fullPath(), "/new/");
}

// A private tree for the searches:
//   a.PCX b.pcx ro.pcx(read-only) notes.txt
//   folder.pcx/f.pcx  Sub0/e.pcx  sub1/c.pcx  sub1/deeper/d.pcx  sub1/loop -> root
class FilenameSearch : public ::testing::Test {
 protected:
  // The wanted files have sizes 1 to 6 in the order the deep search visits them. The others have
  // 50 and 7, so one counted by mistake shows in the total. The link back to the root would send a
  // search that follows links round in circles.
  FilenameSearch() {
    root = dir.path() / "Photos";
    touch(root / "b.pcx", 2);
    touch(root / "a.PCX", 1);
    touch(root / "ro.pcx", 50);
    fs::permissions(root / "ro.pcx", fs::perms::owner_write, fs::perm_options::remove);
    touch(root / "notes.txt", 7);
    touch(root / "folder.pcx" / "f.pcx", 3);
    touch(root / "Sub0" / "e.pcx", 4);
    touch(root / "sub1" / "c.pcx", 5);
    touch(root / "sub1" / "deeper" / "d.pcx", 6);
    fs::create_directory_symlink(root, root / "sub1" / "loop");
  }
  std::string folder() const { return root.string() + "/"; }
  TempDir dir;
  fs::path root;
};

TEST_F(FilenameSearch, DeepSearchGoesDepthFirstAndSkipsWhatIsNotPlain) {
  Filename f;
  f.setFolder(dir.path().string() + "/PHOTOS");  // found without case
  f.setNameExt("*.pcx");
  std::vector<std::string> found;
  std::vector<uint64_t> sizes;
  uint64_t size = 0;
  // A search returns 0 for a hit and 1 at its end. The object is its own cursor: each hit rewrites
  // its folder and name, so the path is read before the next step.
  for (int r = f.findFirstDeep(&size); r == 0; r = f.findNextDeep(&size)) {
    found.push_back(f.fullPath().substr(dir.path().string().size() + 1));
    sizes.push_back(size);
  }
  // A folder's own files come before its subfolders, and names sort without case: folder.pcx
  // precedes Sub0, though in byte order the capital S would come first. The read-only file is
  // passed over, and folder.pcx is entered but not returned.
  EXPECT_EQ(found, (std::vector<std::string>{"PHOTOS/a.PCX", "PHOTOS/b.pcx", "PHOTOS/folder.pcx/f.pcx",
                                             "PHOTOS/Sub0/e.pcx", "PHOTOS/sub1/c.pcx",
                                             "PHOTOS/sub1/deeper/d.pcx"}));
  EXPECT_EQ(sizes, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(f.folder(), dir.path().string() + "/PHOTOS/");  // back at the start folder
  EXPECT_EQ(f.findNextDeep(), 1);

  Filename counter;
  counter.setFolder(folder());
  counter.setNameExt("*.pcx");
  // The start value must be overwritten, not added to: 1 + 2 + 3 + 4 + 5 + 6 = 21.
  uint64_t total = 99;
  EXPECT_EQ(counter.countFiles(true, &total), 6);
  EXPECT_EQ(total, 21u);
}

TEST_F(FilenameSearch, FlatSearchReturnsMatchingFoldersButNoReadOnlyEntries) {
  Filename f;
  f.setFolder(folder());
  f.setNameExt("*.pcx");
  std::vector<std::string> found;
  for (int r = f.findFirst(); r == 0; r = f.findNext()) found.push_back(f.nameExt());
  // The flat search tests names only, so a folder called folder.pcx is a hit too, unlike in the
  // deep search.
  EXPECT_EQ(found, (std::vector<std::string>{"a.PCX", "b.pcx", "folder.pcx"}));
  EXPECT_EQ(f.findNext(), 1);

  f.setNameExt("*.*");
  uint64_t total = 0;
  EXPECT_EQ(f.countFiles(false, &total), 6);  // a, b, folder.pcx, notes.txt, Sub0, sub1
  // Folders count as entries but add no bytes: 1 + 2 + 7 = 10. The 50 bytes of the read-only file
  // are left out.
  EXPECT_EQ(total, 10u);
}

TEST_F(FilenameSearch, DeleteMatchingRemovesOnlyPlainMatchingFiles) {
  Filename f;
  f.setFolder(folder());
  // The pattern ignores case, so *.PCX also takes b.pcx. The call stays in the one folder, which
  // spares folder.pcx/f.pcx.
  f.deleteMatching("*.PCX");
  EXPECT_FALSE(fs::exists(root / "a.PCX"));
  EXPECT_FALSE(fs::exists(root / "b.pcx"));
  EXPECT_TRUE(fs::exists(root / "ro.pcx"));
  EXPECT_TRUE(fs::exists(root / "notes.txt"));
  EXPECT_TRUE(fs::exists(root / "folder.pcx" / "f.pcx"));
  // Null stands for no restriction on the name; read-only files are spared even then.
  f.deleteMatching(nullptr);
  EXPECT_FALSE(fs::exists(root / "notes.txt"));
  EXPECT_TRUE(fs::exists(root / "ro.pcx"));
}

TEST(FilenameCount, EmptyAndMissingFoldersCountNothing) {
  TempDir dir;
  for (const std::string& folder : {dir.path().string(), dir.file("missing")}) {
    for (bool deep : {false, true}) {
      Filename f;
      f.setFolder(folder);
      f.setNameExt("*.*");
      // A search that finds nothing must still set the total to 0.
      uint64_t total = 123;
      EXPECT_EQ(f.countFiles(deep, &total), 0) << folder << deep;
      EXPECT_EQ(total, 0u);
    }
  }
}

TEST(FilenameNames, UniqueNamesAreNewEvenWithinOneSecond) {
  TempDir dir;
  Filename f;
  f.setFolder(dir.path().string());
  f.setExtension(".PCX");
  // Two calls in a row, with nothing made between them, differ.
  f.makeUniqueName();
  const std::string firstName = f.name();
  f.makeUniqueName();
  EXPECT_NE(f.name(), firstName);

  std::set<std::string> names;
  for (int i = 0; i < 40; ++i) {
    f.makeUniqueName();
    // A name is exactly eight capital letters, and the extension set earlier is left alone.
    EXPECT_TRUE(std::regex_match(f.name(), std::regex("[A-Z]{8}"))) << f.name();
    EXPECT_FALSE(fs::exists(f.fullPath()));
    names.insert(f.name());
    // Taken in another case: the next name must still differ.
    touch(dir.path() / (f.name() + ".pcx"));
  }
  // The set drops duplicates, so 40 entries mean that no name came twice.
  EXPECT_EQ(names.size(), 40u);
}

TEST(FilenameNames, LocateExistingTakesTheSpellingOnDisk) {
  TempDir dir;
  touch(dir.path() / "Photos" / "ABCDEFGH.Pcx");
  // The stored path differs from the disk in separators and in case. A successful lookup rewrites
  // the object with the real spelling and forward slashes.
  Filename f(dir.path().string() + "\\photos\\abcdefgh.PCX");
  ASSERT_TRUE(f.locateExisting());
  EXPECT_EQ(f.fullPath(), dir.path().string() + "/Photos/ABCDEFGH.Pcx");
  Filename missing(dir.file("none.txt"));
  EXPECT_FALSE(missing.locateExisting());
}

// Gives a folder a modification time in the past, `step` seconds apart, as
// a folder of photos taken long ago has.
void age(const fs::path& folder, int step) {
  // Access and modification time are both set. Each change to the folder below is given a larger
  // step, so no two of its states share a time.
  const struct timespec times[2] = {{1'000'000'000 + step, 0}, {1'000'000'000 + step, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

// Lookups in a scope list a folder once; a folder that changes is listed
// again, so that nothing stale is found or missed.
TEST(FilenameNames, LookupsInAScopeFollowTheFolder) {
  TempDir dir;
  const fs::path photos = dir.path() / "Photos";
  touch(photos / "one.pcx");
  touch(photos / "ONE.PCX");  // two spellings: the first in byte order wins
  age(photos, 0);
  // A new object is made for each lookup, because a successful one changes the path it holds.
  const auto locate = [&](const char* stored) -> std::string {
    Filename f(dir.path().string() + "\\PHOTOS\\" + stored);
    return f.locateExisting() ? f.nameExt() : "(none)";
  };
  Filename::LookupScope scope;
  EXPECT_EQ(locate("One.Pcx"), "ONE.PCX");
  // This miss must not be remembered past the next change, or two.pcx would stay unfound below.
  EXPECT_EQ(locate("TWO.PCX"), "(none)");
  touch(photos / "two.pcx");
  age(photos, 1);
  EXPECT_EQ(locate("TWO.PCX"), "two.pcx");
  fs::remove(photos / "ONE.PCX");
  age(photos, 2);
  EXPECT_EQ(locate("One.Pcx"), "one.pcx");
  fs::remove(photos / "two.pcx");
  age(photos, 3);
  EXPECT_EQ(locate("TWO.PCX"), "(none)");
}

// Data folders with the setting on and off, in a temporary home.
class DataFolders : public ::testing::Test {
 protected:
  DataFolders() {
    // Null removes a variable, so the folders fall back to their places below the temporary home,
    // and the real home is not touched.
    env.set("HOME", dir.file("home"))
        .set("XDG_CONFIG_HOME", nullptr)
        .set("XDG_DATA_HOME", nullptr)
        .set("XDG_DOCUMENTS_DIR", nullptr)
        .set("XDG_RUNTIME_DIR", dir.file("run"));
    fs::create_directories(dir.path() / "home");
    fs::create_directories(dir.path() / "run");
    fs::create_directories(dir.path() / "program");
    win::setProgramFolder(dir.file("program"));
    Filename::forgetFolderSetting();
  }
  // The program folder and the cached setting are shared by the whole process and would otherwise
  // reach the next test.
  ~DataFolders() override {
    win::setProgramFolder("");
    Filename::forgetFolderSetting();
  }
  void setSetting(const std::string& line) {
    const std::string path = win::registryFilePath("Vellacard");
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the line is in the file before
    // the cached setting is dropped and read anew.
    std::ofstream(path) << line << "\n";
    Filename::forgetFolderSetting();
  }
  std::string home(const std::string& rest) const { return dir.file("home") + rest; }
  TempDir dir;
  ScopedEnv env;
};

TEST_F(DataFolders, WithoutTheSettingTheXdgFoldersAreUsedAndMade) {
  Filename ini;
  // The result tells whether the setting is on, not whether a folder was made. Without a settings
  // file it counts as on.
  EXPECT_TRUE(ini.toDataFolder(".INI", Filename::kProgramData));
  EXPECT_EQ(ini.folder(), home("/.local/share/Badging/"));
  EXPECT_EQ(ini.extension(), ".INI");
  EXPECT_TRUE(fs::is_directory(home("/.local/share/Badging")));

  Filename databases;
  EXPECT_TRUE(databases.toDatabaseFolder());
  EXPECT_EQ(databases.folder(), home("/Documents/Badge Databases/"));
  struct stat info {};
  ASSERT_EQ(stat(home("/Documents/Badge Databases").c_str(), &info), 0);
  // The mask keeps the permission bits alone; 0700 gives access to the owner and nobody else.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Another kind leaves the folder as it was; the answer is still the setting.
  Filename other("/kept/x.y");
  EXPECT_TRUE(other.toDataFolder(nullptr, 7));
  EXPECT_EQ(other.fullPath(), "/kept/x.y");
}

TEST_F(DataFolders, SettingOneUsesTheXdgVariables) {
  setSetting("NewFolderLocations=1");
  env.set("XDG_DATA_HOME", dir.file("data")).set("XDG_DOCUMENTS_DIR", dir.file("docs"));
  Filename log;
  EXPECT_TRUE(log.toDataFolder(nullptr, Filename::kProgramData));
  EXPECT_EQ(log.folder(), dir.file("data") + "/Badging/");
  Filename db;
  EXPECT_TRUE(db.toDataFolder(nullptr, Filename::kDatabases));
  EXPECT_EQ(db.folder(), dir.file("docs") + "/Badge Databases/");
  EXPECT_TRUE(fs::is_directory(dir.file("docs") + "/Badge Databases"));
}

TEST_F(DataFolders, SettingOffUsesTheProgramFolder) {
  // 2 is treated as off just like 0, so the setting is not a plain test for nonzero.
  for (const char* line : {"NewFolderLocations=0", "NewFolderLocations=2"}) {
    setSetting(line);
    Filename lock;
    EXPECT_FALSE(lock.toDataFolder(".lck", Filename::kProgramData)) << line;
    EXPECT_EQ(lock.folder(), dir.file("program") + "/");
    EXPECT_EQ(lock.extension(), ".lck");
    Filename db;
    EXPECT_FALSE(db.toDatabaseFolder());
    EXPECT_EQ(db.folder(), dir.file("program") + "/");
    // With the setting off, asking for the database folder must not create one in the home.
    EXPECT_FALSE(fs::exists(home("/Documents")));
  }
}

TEST_F(DataFolders, TemporaryNamesLieInThePrivateFolder) {
  Filename temp;
  ASSERT_TRUE(temp.makeTempName());
  // The run folder is new for this test, so the numbering starts at 1. The call makes the folder
  // but leaves the file to the caller.
  EXPECT_EQ(temp.fullPath(), dir.file("run") + "/vellacard/QM1.tmp");
  struct stat info {};
  ASSERT_EQ(stat((dir.file("run") + "/vellacard").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists(temp.fullPath()));  // named, not made
}

}  // namespace
