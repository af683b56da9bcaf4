/*
 * Checks the printer layout file from its bytes up to the dialogs that load and save it. The byte
 * builders state the file form independently of the writer, and newestFile and newestLayout
 * describe the same layout as bytes and as an object, so either side can be tested against the
 * other. startingLayout supplies recognisable values that show which fields a load replaced. The
 * LayoutFiles fixture moves all user folders into a temporary one and answers questions from a
 * script, so paths, overwriting and messages can be checked without a user.
 */
#include "print/LayoutFile.h"
#include "windows/print/LayoutFileDialogs.h"

#include "database/dbData.h"
#include "foundation/Filename.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Responder.h"
#include "platform/win/ShellFolders.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The font record of a stream: LOGFONT fields, flags, a 32-byte face and the
// point size.
void font(ByteBuilder& b, int32_t weight, uint8_t italic, std::string_view face, int16_t pointSize) {
  // The record takes 62 bytes: five 32-bit numbers with the weight last, eight single bytes
  // beginning with italic, 32 for the face and two for the point size.
  b.i32(0).i32(0).i32(0).i32(0).i32(weight).raw({italic, 0, 0, 0, 0, 0, 0, 0}).fixed(face, 32).i16(pointSize);
}

// Items 2-9 of every version: margins, gaps, selection, rows, columns, crop
// marks.
void firstItems(ByteBuilder& b) {
  // Four floats and four integers, 32 bytes in all. 106 is the stored form of kAllSelected; then
  // come three rows, two columns and crop marks on.
  b.f32(0.25f).f32(0.5f).f32(0.125f).f32(0.0625f).i32(106).i32(3).i32(2).i32(1);
}

// The newest form with every item set apart from its default.
ByteBuilder newestFile() {
  // The call order is the file order and must stay in step with newestLayout: a value changed in
  // one has to change in the other, or the comparison of bytes fails.
  ByteBuilder b;
  b.str("Marquellinor Printer Layout File 6");
  firstItems(b);
  // First position 4, not limited to page one, then 151 for encode and print, 125 for alternate
  // pages, and mirrored backs.
  b.i32(4).i32(0).i32(151).i32(125).i32(1);
  b.str("Card Printer").str("Staff|List");
  b.firstRef(0, "myFontSpec");
  font(b, 700, 1, "Courier New", 100);
  b.rgb(200, 10, 20).str("Page footer");
  b.firstRef(1, "myFontSpec");
  font(b, 400, 0, "Arial", 80);
  b.rgb(0, 0, 255).i32(322).i32(2).u32(3);
  return b;
}

// The object form of newestFile. Every field that the file carries is set here, so a writer that
// left one out or swapped two would produce different bytes.
PrintLayout newestLayout() {
  PrintLayout l;
  l.leftMargin = 0.25f;
  l.topMargin = 0.5f;
  l.horizontalGap = 0.125f;
  l.verticalGap = 0.0625f;
  l.selection = PrintLayout::kAllSelected;
  l.rows = 3;
  l.columns = 2;
  l.cropMarks = 1;
  l.firstPosition = 4;
  l.firstPositionOnPageOneOnly = 0;
  l.magneticMode = PrintLayout::kEncodeAndPrint;
  l.backArrangement = PrintLayout::kAlternatePages;
  l.mirrorBacks = 1;
  l.printerName = "Card Printer";
  l.headerText = "Staff|List";
  l.headerFont = myFontSpec("Courier New", 0, 100, nullptr, 700, true);
  // The record in newestFile has zeros in both places, so the font must hold zeros too for the
  // bytes to agree.
  l.headerFont.escapement = l.headerFont.orientation = 0;
  l.headerColour = {200, 10, 20};
  l.footerText = "Page footer";
  l.footerFont = myFontSpec("Arial", 0, 80, nullptr, 400);
  l.footerColour = {0, 0, 255};
  l.sidesMode = 322;
  l.orientation = PrintLayout::kLandscape;
  l.copies = 3;
  return l;
}

// A layout whose values differ from what any file in these tests holds.
PrintLayout startingLayout() {
  // Fields left alone keep the defaults of PrintLayout. Zero rows and columns, for instance, also
  // differ from the three and two in firstItems.
  PrintLayout l;
  l.selection = PrintLayout::kCurrentBadge;
  l.firstPosition = 9;
  l.firstPositionOnPageOneOnly = 0;
  l.magneticMode = PrintLayout::kEncodeOnly;
  l.backArrangement = PrintLayout::kBacksOnly;
  l.mirrorBacks = 1;
  l.printerName = "Kept Printer";
  l.headerText = "Kept header";
  l.sidesMode = 323;
  l.orientation = PrintLayout::kPortrait;
  l.copies = 7;
  return l;
}

void expectSameLayout(const PrintLayout& a, const PrintLayout& b) {
  // Comparing the written form covers every item the file carries without listing the fields, but
  // a field the writer does not store would go unnoticed.
  EXPECT_EQ(layoutfile::bytesOf(a), layoutfile::bytesOf(b));
  EXPECT_EQ(a.selection, b.selection);
}

TEST(LayoutFile, NewestFormIsWrittenItemByItemAndReadsBackToTheSameBytes) {
  const std::string expected = newestFile().bytes();
  // Hexadecimal text makes a mismatch readable in the failure output, which raw bytes would not
  // be.
  EXPECT_EQ(hexBytes(layoutfile::bytesOf(newestLayout())), hexBytes(expected));

  // Loading over foreign values shows that each item really comes from the file: copies must go
  // from 7 to 3, for example.
  PrintLayout read = startingLayout();
  ASSERT_EQ(layoutfile::fromBytes(expected, read, PrintLayout::kPortrait), layoutfile::Read::kLoaded);
  // Everything but the selection, which loading never changes.
  EXPECT_EQ(read.selection, PrintLayout::kCurrentBadge);
  EXPECT_TRUE(read.headerFont == newestLayout().headerFont);
  EXPECT_EQ(read.headerColour, (RgbColor{200, 10, 20}));
  // The writer stores the selection although the reader ignores it, so it has to be put back
  // before the bytes can match.
  read.selection = PrintLayout::kAllSelected;
  EXPECT_EQ(hexBytes(layoutfile::bytesOf(read)), hexBytes(expected));

  TempDir dir;
  ASSERT_TRUE(layoutfile::toFile(dir.file("a.lay"), read));
  // The file on disk is exactly the byte form, with nothing added around it.
  EXPECT_EQ(readFileBytes(dir.file("a.lay")), expected);
}

TEST(LayoutFile, FreshLayoutWritesItsDefaults) {
  ByteBuilder b;
  // A layout nobody has touched stores 107 as its selection, zero rows and columns, first position
  // 1 and one copy.
  b.str("Marquellinor Printer Layout File 6").f32(0).f32(0).f32(0).f32(0).i32(107).i32(0).i32(0).i32(0);
  b.i32(1).i32(1).i32(150).i32(123).i32(0).str("").str("").firstRef(0, "myFontSpec");
  font(b, 400, 0, "Arial", 120);
  // The footer font is written as a new object with its own number, even though it equals the
  // header font; it is not a reference back to object 0.
  b.rgb(0, 0, 0).str("").firstRef(1, "myFontSpec");
  font(b, 400, 0, "Arial", 120);
  b.rgb(0, 0, 0).i32(320).i32(1).u32(1);
  EXPECT_EQ(hexBytes(layoutfile::bytesOf(PrintLayout{})), hexBytes(b.bytes()));
}

TEST(LayoutFile, HeaderNamesTheVersion) {
  // The older wording counts only as an exact match and means version 1. The newer wording is a
  // beginning, and the first number after it is the version: v2.2beta gives 2.2, and no number
  // gives 0. Case matters, and everything else is no layout file.
  const struct {
    const char* header;
    std::optional<float> version;
  } cases[] = {
      {"Marquellinor Print Layout File", 1.0f},
      {"Marquellinor Printer Layout File 6", 6.0f},
      {"Marquellinor Printer Layout File", 0.0f},
      {"Marquellinor Printer Layout File v2.2beta", 2.2f},
      {"Marquellinor Printer Layout Files 4", 4.0f},
      {"Marquellinor Print Layout File 2", std::nullopt},
      {"marquellinor printer layout file 6", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(layoutfile::headerVersion(c.header), c.version) << c.header;
}

// Older versions: the items they hold, then defaults or the layout's values.
TEST(LayoutFile, OlderVersionsTakeTheirDefaults) {
  struct Case {
    const char* header;
    int32_t firstPosition, pageOneOnly, magnetic, arrangement, mirror;
    const char* printer;
    int32_t sides, orientation;
    uint32_t copies;
  };
  // An item missing from an old file is filled in one of three ways. First position, magnetic
  // mode, arrangement, mirroring and copies go to fixed defaults, so 9 becomes 1 and 7 copies
  // become 1. Printer and sides keep the layout's own values. The orientation comes from the
  // caller's argument.
  const Case cases[] = {
      {"Marquellinor Print Layout File", 1, 1, 150, 123, 0, "Kept Printer", 323, 2, 1},
      {"Marquellinor Printer Layout File", 1, 1, 150, 123, 0, "Kept Printer", 323, 2, 1},
      {"Marquellinor Printer Layout File 1.5", 5, 0, 150, 123, 0, "Kept Printer", 323, 2, 1},
      {"Marquellinor Printer Layout File 2", 5, 0, 151, 123, 0, "Kept Printer", 323, 2, 1},
      {"Marquellinor Printer Layout File 2.2", 5, 0, 151, 124, 1, "Kept Printer", 323, 2, 1},
      {"Marquellinor Printer Layout File 4", 5, 0, 151, 124, 1, "Old Printer", 323, 2, 1},
      {"Marquellinor Printer Layout File 5", 5, 0, 151, 124, 1, "Old Printer", 321, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const float v = *layoutfile::headerVersion(c.header);
    ByteBuilder b;
    b.str(c.header);
    firstItems(b);
    // Versions 0 and 1 end after the first items. Each later step only appends, so a file of
    // version 4 holds everything that version 2.2 does.
    if (v > 1) b.i32(5).i32(0);
    if (v >= 2) b.i32(151);
    // The float 2.2 is about 2.20000005, slightly above the double 2.2 it is compared with, so the
    // header with 2.2 does take this branch.
    if (v >= 2.2) b.i32(124).i32(1);
    if (v >= 4) {
      b.str("Old Printer").str("Old header").nullRef().rgb(1, 2, 3).str("Old footer").nullRef().rgb(4, 5, 6);
    }
    if (v >= 5) b.i32(321);
    // Bytes after the version's last item are not read.
    b.i32(-1).i32(-1);

    PrintLayout l = startingLayout();
    // Landscape is passed in while the starting layout is portrait, so the expected 2 can only
    // come from this argument.
    ASSERT_EQ(layoutfile::fromBytes(b.bytes(), l, PrintLayout::kLandscape), layoutfile::Read::kLoaded);
    EXPECT_EQ(l.leftMargin, 0.25f);
    EXPECT_EQ(l.verticalGap, 0.0625f);
    EXPECT_EQ(l.rows, 3);
    EXPECT_EQ(l.columns, 2);
    EXPECT_EQ(l.cropMarks, 1);
    EXPECT_EQ(l.selection, PrintLayout::kCurrentBadge);
    EXPECT_EQ(l.firstPosition, c.firstPosition);
    EXPECT_EQ(l.firstPositionOnPageOneOnly, c.pageOneOnly);
    EXPECT_EQ(l.magneticMode, c.magnetic);
    EXPECT_EQ(l.backArrangement, c.arrangement);
    EXPECT_EQ(l.mirrorBacks, c.mirror);
    EXPECT_EQ(l.printerName, c.printer);
    EXPECT_EQ(l.sidesMode, c.sides);
    EXPECT_EQ(l.orientation, c.orientation);
    EXPECT_EQ(l.copies, c.copies);
    // Null font references keep the fonts.
    EXPECT_TRUE(l.headerFont == PrintLayout::defaultFont());
  }
}

TEST(LayoutFile, EmptyTextsInTheFileClearTheLayoutsTexts) {
  ByteBuilder b;
  b.str("Marquellinor Printer Layout File 4");
  firstItems(b);
  // An empty text is a stored value and replaces the old one, unlike a null font reference, which
  // leaves the font alone.
  b.i32(1).i32(1).i32(150).i32(123).i32(0).str("P").str("").nullRef().rgb(0, 0, 0).str("").nullRef().rgb(0, 0, 0);
  PrintLayout l = startingLayout();
  // startingLayout sets no footer, so one is needed here to see it cleared.
  l.footerText = "Kept footer";
  ASSERT_EQ(layoutfile::fromBytes(b.bytes(), l, 1), layoutfile::Read::kLoaded);
  EXPECT_EQ(l.headerText, "");
  EXPECT_EQ(l.footerText, "");
}

TEST(LayoutFile, AFirstPositionBelowOneIsReadAsOne) {
  // The smallest 32-bit integer is among the cases because arithmetic on it, such as subtracting
  // one, would overflow if done before the limit is applied.
  const struct {
    int32_t stored, loaded;
  } cases[] = {{std::numeric_limits<int32_t>::min(), 1}, {0, 1}, {-3, 1}, {5, 5}};
  for (const auto& c : cases) {
    ByteBuilder b;
    b.str("Marquellinor Printer Layout File 4");
    firstItems(b);
    b.i32(c.stored).i32(1).i32(150).i32(123).i32(0).str("P").str("").nullRef().rgb(0, 0, 0).str("").nullRef().rgb(0, 0, 0);
    PrintLayout l = startingLayout();
    ASSERT_EQ(layoutfile::fromBytes(b.bytes(), l, 1), layoutfile::Read::kLoaded) << c.stored;
    EXPECT_EQ(l.firstPosition, c.loaded) << c.stored;
  }
}

// The reader may hand over its result only after the last item has been read. If it filled the
// caller's layout along the way, a late cut would leave a mixture of old and new values.
TEST(LayoutFile, CutOffFileChangesNothing) {
  const std::string whole = newestFile().bytes();
  // Four bytes of length and 34 characters make 38. The cuts begin there, so the header is always
  // whole and the answer is damage rather than an unknown file.
  const std::size_t headerEnd = 4 + std::string_view("Marquellinor Printer Layout File 6").size();
  for (std::size_t size = headerEnd; size < whole.size(); ++size) {
    PrintLayout l = startingLayout();
    ASSERT_EQ(layoutfile::fromBytes(whole.substr(0, size), l, 2), layoutfile::Read::kDamaged) << size;
    expectSameLayout(l, startingLayout());
  }
  // A font of another class is damage too.
  using namespace std::string_literals;
  // The stored length 11 counts the ten letters and the closing zero. The s suffix is required,
  // because a plain literal would end at its first zero byte when turned into a string.
  const std::string fontClass = "\x0b\0\0\0myFontSpec\0"s;
  std::string otherClass = whole;
  // The new name is one letter shorter and its length is lowered to 10, so the stream stays well
  // formed and only the class is wrong. find() hits the first font, the header's.
  otherClass.replace(otherClass.find(fontClass), fontClass.size(), "\x0a\0\0\0zFontSpec\0"s);
  PrintLayout l = startingLayout();
  EXPECT_NE(layoutfile::fromBytes(otherClass, l, 2), layoutfile::Read::kLoaded);
  expectSameLayout(l, startingLayout());
}

class LayoutFiles : public ::testing::Test {
 protected:
  LayoutFiles() {
    env.set("HOME", dir.file("home"))
        .set("XDG_CONFIG_HOME", dir.file("config"))
        .set("XDG_DATA_HOME", dir.file("data"))
        .set("XDG_DOCUMENTS_DIR", dir.file("docs"));
    fs::create_directories(dir.path() / "home");
    // The folder setting and the remembered folder outlive a test, so both are reset before one
    // starts; otherwise the paths of an earlier temporary folder could still apply.
    Filename::forgetFolderSetting();
    layoutdialogs::rememberedFolder().clear();
  }
  // Forgotten again at the end, so that tests outside this fixture do not see a setting read from
  // this one's folders.
  ~LayoutFiles() override { Filename::forgetFolderSetting(); }

  std::vector<fw::AskedItem> messages() const { return responder.messages(); }

  TempDir dir;
  ScopedEnv env;
  fw::ScriptedResponder responder;
};

TEST_F(LayoutFiles, LoadTellsWhyAFileWasNotLoaded) {
  // A readable string that is not a layout header, so this file is invalid rather than damaged.
  ByteBuilder().str("Some Other File").writeTo(dir.file("other.lay"));
  std::string cut = newestFile().bytes();
  // One missing byte is enough: the last item, the copies, can no longer be read in full.
  cut.pop_back();
  ByteBuilder().raw(cut).writeTo(dir.file("cut.lay"));
  const struct {
    const char* file;
    layoutfile::Read result;
    int header, message, help;
  } cases[] = {
      {"missing.lay", layoutfile::Read::kCannotOpen, 25045, 25043, 10025},
      {"other.lay", layoutfile::Read::kInvalid, 25055, 25102, 10026},
      {"cut.lay", layoutfile::Read::kDamaged, 25055, 25102, 10026},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    responder.press(IDOK);
    PrintLayout l = startingLayout();
    // With a path given, no file is asked for, so the one queued answer goes to the message.
    EXPECT_EQ(layoutdialogs::load(nullptr, dir.file(c.file), l, 1), c.result);
    expectSameLayout(l, startingLayout());
    ASSERT_FALSE(messages().empty());
    const fw::AskedItem shown = messages().back();
    EXPECT_EQ(shown.headerId, c.header);
    EXPECT_EQ(shown.messageId, c.message);
    EXPECT_EQ(shown.helpId, c.help);
    EXPECT_EQ(shown.style, 32);
  }
}

TEST_F(LayoutFiles, ChosenFileIsLoadedAndItsFolderRemembered) {
  fs::create_directories(dir.path() / "mine");
  newestFile().writeTo(dir.file("mine/a.lay"));
  // Two answers are queued for the two loads below: a file, then a cancelled dialog.
  responder.choose(zString(dir.file("mine/a.lay"))).choose(std::nullopt);
  PrintLayout l;
  ASSERT_EQ(layoutdialogs::load(nullptr, std::nullopt, l, 1), layoutfile::Read::kLoaded);
  EXPECT_EQ(l.copies, 3u);
  // The folder is remembered without a slash at its end.
  EXPECT_EQ(layoutdialogs::rememberedFolder(), dir.file("mine"));
  // Cancel loads nothing.
  EXPECT_EQ(layoutdialogs::load(nullptr, std::nullopt, l, 1), layoutfile::Read::kNoFile);
  // Two file questions and no message: cancelling is not treated as an error.
  ASSERT_EQ(responder.asked().size(), 2u);
  EXPECT_EQ(responder.asked()[0].kind, "file-open");
  EXPECT_EQ(responder.asked()[0].header, "Load a Page Layout");
  EXPECT_TRUE(messages().empty());
}

TEST_F(LayoutFiles, OnlyASupervisorWhoAgreesReplacesAnExistingFile) {
  const std::string path = dir.file("kept.lay");
  // Any bytes other than a layout will do; they show later whether the file was touched.
  ByteBuilder().raw("old").writeTo(path);
  const PrintLayout layout = newestLayout();

  responder.choose(zString(path)).press(IDOK);
  // The last argument tells whether a supervisor is saving. Without that the existing file is
  // refused outright, and the queued OK merely closes the notice.
  EXPECT_FALSE(layoutdialogs::save(nullptr, std::nullopt, layout, false));
  EXPECT_EQ(messages().back().headerId, 25097);
  EXPECT_EQ(messages().back().messageId, 25017);
  EXPECT_EQ(messages().back().style, 32);

  // A supervisor is asked, and the answer No leaves the file alone.
  responder.choose(zString(path)).press(IDNO);
  EXPECT_FALSE(layoutdialogs::save(nullptr, std::nullopt, layout, true));
  EXPECT_EQ(messages().back().headerId, 25123);
  EXPECT_EQ(messages().back().messageId, 25113);
  EXPECT_EQ(messages().back().style, 52);
  // Checked after both refusals, so neither may have emptied or rewritten the file.
  EXPECT_EQ(readFileBytes(path), "old");

  responder.choose(zString(path)).press(IDYES);
  EXPECT_TRUE(layoutdialogs::save(nullptr, std::nullopt, layout, true));
  EXPECT_EQ(readFileBytes(path), newestFile().bytes());

  // A new name needs no question, whoever saves.
  responder.choose(zString(dir.file("new.lay")));
  EXPECT_TRUE(layoutdialogs::save(nullptr, std::nullopt, layout, false));
  // One refusal and two questions make three messages, so saving under the new name added none.
  EXPECT_EQ(messages().size(), 3u);
  EXPECT_TRUE(responder.allUsed());
  EXPECT_EQ(responder.asked()[0].header, "Save a Page Layout");
}

TEST_F(LayoutFiles, DefaultLayoutIsNamedAfterTheDatabaseAndItsId) {
  dbData db;
  db.descriptor().setOwnFile(dir.file("dbs/Staff.idc"));
  {
    // The options are copied, changed and set back as a whole, so the other options keep their
    // values.
    DescriptorOptions options = db.descriptor().options();
    options.randomId = 4711;
    db.descriptor().setOptions(options);
  }
  // A layouts root is set as well, yet the expected paths lie in the common data folder, which
  // takes precedence here.
  db.descriptor().setLayoutsRoot(dir.file("windows"));
  fs::create_directories(dir.path() / "dbs");
  const std::string common = dir.file("data") + "/Badging/Staff4711.dly";
  // The name joins the database's file name and its id, Staff and 4711. The flag picks the ending:
  // dly when true, nly when false.
  EXPECT_EQ(layoutfile::defaultLayoutPath(db.descriptor(), true), common);
  EXPECT_EQ(layoutfile::defaultLayoutPath(db.descriptor(), false), dir.file("data") + "/Badging/Staff4711.nly");

  // Neither file: the caller's default applies.
  PrintLayout l = startingLayout();
  EXPECT_EQ(layoutfile::loadDefault(db.descriptor(), true, l, 1), layoutfile::Read::kNoFile);

  // An older installation's file beside the database is still read.
  newestFile().writeTo(dir.file("dbs/Staff.dly"));
  // The old name carries no id, and it is tried only because the current file does not exist yet.
  ASSERT_EQ(layoutfile::loadDefault(db.descriptor(), true, l, 1), layoutfile::Read::kLoaded);
  EXPECT_EQ(l.copies, 3u);
  // The old file stands in only for its own ending; the other kind of default is still missing.
  EXPECT_EQ(layoutfile::loadDefault(db.descriptor(), false, l, 1), layoutfile::Read::kNoFile);

  // The current file wins over the old one.
  l.copies = 5;
  // Saving has to create the missing folders itself. The old file with 3 copies stays beside the
  // database, so reading 5 afterwards proves which of the two is preferred.
  fs::remove_all(dir.path() / "data");
  ASSERT_TRUE(layoutfile::saveDefault(db.descriptor(), true, l));
  EXPECT_EQ(readFileBytes(common), layoutfile::bytesOf(l));
  PrintLayout again;
  ASSERT_EQ(layoutfile::loadDefault(db.descriptor(), true, again, 1), layoutfile::Read::kLoaded);
  EXPECT_EQ(again.copies, 5u);
  EXPECT_TRUE(messages().empty());
}

// Reading and writing answer why they failed; asking and telling the user
// is the window's part.
TEST_F(LayoutFiles, ReadsAndWritesAnswerWithoutAsking) {
  dbData db;
  db.descriptor().setOwnFile(dir.file("Staff.idc"));
  const std::string path = layoutfile::defaultLayoutPath(db.descriptor(), true);
  fs::create_directories(fs::path(path).parent_path());
  ByteBuilder().str("Some Other File").writeTo(path);
  PrintLayout l = startingLayout();
  // An existing but unusable default is reported as invalid, not as missing, so the caller can
  // tell the two apart.
  EXPECT_EQ(layoutfile::loadDefault(db.descriptor(), true, l, 1), layoutfile::Read::kInvalid);
  expectSameLayout(l, startingLayout());

  // The last argument is the permission to replace. Without it an existing file is left as it is,
  // and the caller learns why.
  EXPECT_EQ(layoutfile::save(path, l, false), layoutfile::Save::kExists);
  EXPECT_EQ(readFileBytes(path), ByteBuilder().str("Some Other File").bytes());
  EXPECT_EQ(layoutfile::save(path, l, true), layoutfile::Save::kWritten);
  EXPECT_EQ(readFileBytes(path), layoutfile::bytesOf(l));
  // Unlike saveDefault, save does not create missing folders.
  EXPECT_EQ(layoutfile::save(dir.file("no/such/folder/a.lay"), l, false), layoutfile::Save::kNotWritten);
  EXPECT_TRUE(messages().empty());
}

TEST_F(LayoutFiles, WithoutCommonFoldersTheDefaultLayoutLivesUnderTheLayoutsRoot) {
  const std::string setting = win::registryFilePath("Vellacard");
  fs::create_directories(fs::path(setting).parent_path());
  // A value of 0 turns the common folders off, which moves the default layout to BadgeLayouts
  // under the layouts root.
  std::ofstream(setting) << "NewFolderLocations=0\n";
  // Must follow the writing of the file, so that the next path lookup reads the new value and not
  // one held from before.
  Filename::forgetFolderSetting();
  dbData db;
  db.descriptor().setOwnFile(dir.file("Staff.idc"));
  {
    DescriptorOptions options = db.descriptor().options();
    options.randomId = 12;
    db.descriptor().setOptions(options);
  }
  db.descriptor().setLayoutsRoot(dir.file("windows"));
  ASSERT_TRUE(layoutfile::saveDefault(db.descriptor(), false, PrintLayout{}));
  // Neither folder of this path was made by the test, so saving created them.
  EXPECT_TRUE(fs::exists(dir.file("windows/BadgeLayouts/Staff12.nly")));
}

// The fuzz seed is a whole layout file of the newest form.
TEST(LayoutFile, FuzzSeedReadsCleanly) {
  std::string seed = readFileBytes(MARQ_LAYOUT_SEED);
  // An unreadable or misplaced seed would give empty bytes; this stops the test there with a clear
  // cause.
  ASSERT_FALSE(seed.empty());
  PrintLayout l;
  EXPECT_EQ(layoutfile::fromBytes(seed, l, 1), layoutfile::Read::kLoaded);
  // Bytes after the last item are not read, so equal sizes show that the seed carries none. Only
  // sizes are compared, because loading leaves out the stored selection and the bytes may differ
  // there.
  EXPECT_EQ(layoutfile::bytesOf(l).size(), seed.size());
}

}  // namespace
