// Loading a record's data into a design: the photo search across types, the
// conversion into the database's type, holder folders, effects, multi-
// bitmaps and the bar-code checks with their messages.
#include "design/BadgeDrawing.h"
#include "design/DisplayZoom.h"
#include "foundation/MessageDialog.h"
#include "photo/PhotoCodec.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"
#include "tests/design/DrawingSupport.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr RgbColor kRedRgb{255, 0, 0}, kBlueRgb{0, 0, 255}, kGreenRgb{0, 255, 0};

// Writes NAME + extension in the folder as that picture format.
void writePhoto(const fs::path& folder, const std::string& nameExt, RgbColor colour) {
  fs::create_directories(folder);
  DibImage picture = solidPicture(24, 32, colour);
  const std::string path = (folder / nameExt).string();
  // The extension picks the writer. PhotoCodec takes the path without its extension and answers 0
  // for success, while the DibImage writers answer non-zero, hence the == 0.
  const std::string ext = fs::path(nameExt).extension().string();
  const std::string base = (folder / fs::path(nameExt).stem()).string();
  int written = 0;
  if (ext == ".PCX") written = picture.savePcx(path, false);
  else if (ext == ".BMP" || ext == ".DIB") written = picture.saveBmp(path, 24, false);
  else if (ext == ".PNG") written = picture.savePng(path);
  else if (ext == ".JPG") written = PhotoCodec(false).savePhoto(picture, base, PhotoCodec::kJpeg) == 0;
  else if (ext == ".PC_") written = PhotoCodec(false).savePhoto(picture, base, PhotoCodec::kRle) == 0;
  // An extension without a writer leaves 0 and fails here too. The assertion leaves this helper
  // only; the calling test goes on.
  ASSERT_TRUE(written) << path;
}

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  return names;
}

// Loads the record's data of the front as the screen does: the messages
// the load noted are shown.
LoadedBadge loadShown(const Card& card, zDisplay& display, BadgeRecord* record) {
  // loadBadge notes its messages in the result; without the loop below no noted box would reach
  // the responder.
  LoadedBadge loaded = loadBadge(card, 0, record, display);
  for (const LoadMessage& m : loaded.messages) showMessage(m.headerId, m.text, m.helpId, m.style);
  return loaded;
}

struct PhotoBadge {
  Card card = plainCard(200, 250);
  // Refers to a rectangle owned by card, so card must be declared first and the struct must not be
  // copied.
  DataRectangle& photo = addRectangle(card, kKindPhoto, {10, 10, 110, 143});
  LoadedBadge loaded;

  void load(zDisplay& display, BadgeRecord* record) { loaded = loadShown(card, display, record); }
  // Points into loaded: null when no picture was loaded, and no longer valid after the next load.
  const DibImage* picture() const { return loaded.of(photo) ? loaded.of(photo)->picture.get() : nullptr; }
  zString picturePath() const { return loaded.of(photo) ? loaded.of(photo)->picturePath : zString(); }
};

// The near colour: JPEG and colour reduction move colours a little.
bool near(RgbColor a, RgbColor b) {
  return std::abs(a.red - b.red) < 24 && std::abs(a.green - b.green) < 24 && std::abs(a.blue - b.blue) < 24;
}

std::vector<int> messageIds(const fw::ScriptedResponder& responder) {
  std::vector<int> ids;
  for (const fw::AskedItem& m : responder.messages()) ids.push_back(m.messageId ? m.messageId : m.headerId);
  return ids;
}

// A multi-bitmap choosing a.bmp for the value A and b.bmp for B of the
// field LEVEL.
DataRectangle& addMultiBitmap(Card& card, cRect r, const TempDir& dir) {
  DataRectangle& multi = addRectangle(card, kKindMultiBitmap, r);
  // The rectangle holds the field marker, not a value; the record turns it into A or B at load
  // time, and that text is looked up in multiValues.
  multi.mergeText = field("LEVEL");
  multi.multiValues[0] = "A";
  multi.multiValues[1] = "B";
  multi.multiFiles[0] = dir.file("a.bmp");
  multi.multiFiles[1] = dir.file("b.bmp");
  return multi;
}

}  // namespace

TEST(PhotoLoad, APhotoFoundInAnotherTypeIsConvertedOnceAndWarnsOnlyOnScreen) {
  TempDir dir;
  FixedRecord record(dir.path());
  record.photo = "ABCDEFGH";
  // The record asks for JPEG while the folder holds only a PCX, which forces the search and the
  // conversion.
  record.type = PhotoCodec::kJpeg;
  writePhoto(dir.path(), "ABCDEFGH.PCX", kRedRgb);
  PhotoBadge badge;
  WindowDisplay window(200, 250, 100);

  // Collects the boxes of all loads in this test, so the counts below add up: still 1 after the
  // second window load and after the printer.
  fw::ScriptedResponder responder;
  badge.load(window, &record);
  ASSERT_TRUE(badge.picture());
  EXPECT_TRUE(near(badge.picture()->pixel(5, 5), kRedRgb));
  EXPECT_EQ(badge.picturePath(), (dir.path() / "ABCDEFGH.JPG").string());
  // Only the conversion lands in the photo folder; the PCX stays.
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"ABCDEFGH.JPG", "ABCDEFGH.PCX"}));
  EXPECT_EQ(messageIds(responder), std::vector<int>{25351});
  EXPECT_EQ(responder.messages().at(0).headerId, 25123);

  badge.load(window, &record);  // now the JPEG is there
  EXPECT_EQ(responder.messages().size(), 1u);
  ASSERT_TRUE(badge.picture());

  // A printer never shows the box.
  TempDir other;
  // A folder of its own, since the first one now holds the JPEG. Here PNG is asked for, so a
  // conversion must happen again, this time without a box.
  FixedRecord printed(other.path());
  printed.photo = "ABCDEFGH";
  printed.type = PhotoCodec::kPng;
  writePhoto(other.path(), "ABCDEFGH.PCX", kRedRgb);
  PrinterDisplay printer(other.file("out.pdf"), 300, 3, 3);
  badge.load(printer, &printed);
  EXPECT_TRUE(badge.picture());
  // The PCX was converted for the printer as well. out.pdf is not in the set, so loading must not
  // have created it.
  EXPECT_EQ(filesIn(other.path()), (std::set<std::string>{"ABCDEFGH.PCX", "ABCDEFGH.PNG"}));
  EXPECT_EQ(responder.messages().size(), 1u);
}

// A photo or design picture that is there but refused: loading for a window
// notes the reader's own box, which the window shows; a printer loads
// silently.
TEST(PhotoLoad, RefusedFilesAreToldOnScreenOnlyWithTheReadersBox) {
  TempDir dir;
  // Five bytes and nothing after them, so the file is there under the right name but gives no
  // picture.
  ByteBuilder().raw({0xFF, 0xD8, 0xFF, 0xE0, 0x00}).writeTo(dir.file("P.JPG"));
  // A bitmap of run-length pixels, which the reader refuses.
  ByteBuilder()
      .raw("BM").u32(62).u32(0).u32(54)
      .u32(40).i32(2).i32(2).i16(1).i16(8).u32(1).zeros(20)
      .raw({2, 1, 0, 1, 0, 0, 0, 1})
      .writeTo(dir.file("logo.bmp"));
  FixedRecord record(dir.path());
  record.photo = "P";
  record.type = PhotoCodec::kJpeg;
  PhotoBadge badge;
  addRectangle(badge.card, kKindBitmap, {120, 10, 190, 80}).bitmapPath = dir.file("logo.bmp");

  fw::ScriptedResponder responder;
  PrinterDisplay printer(dir.file("out.pdf"), 300, 3, 3);
  badge.load(printer, &record);
  EXPECT_TRUE(responder.messages().empty());

  WindowDisplay window(200, 250, 100);
  badge.load(window, &record);
  EXPECT_FALSE(badge.picture());
  // The photo comes first in drawing order; the search reads the refused
  // JPEG file once for its own type and once on its way through the types.
  const std::vector<fw::AskedItem> boxes = responder.messages();
  ASSERT_EQ(boxes.size(), 3u);
  for (const fw::AskedItem& jpeg : {boxes[0], boxes[1]}) {
    EXPECT_EQ(jpeg.headerId, 25045);
    // rfind with position 0 tests for a beginning: the box starts with the text of resource 25170
    // and two spaces, and what follows is left open.
    EXPECT_EQ(jpeg.message.rfind(fw::loadString(25170) + "  ", 0), 0u) << jpeg.message;
    EXPECT_EQ(jpeg.helpId, 10073);
    EXPECT_EQ(jpeg.style, MessageStyle::kWarningOk.word());
  }
  EXPECT_EQ(boxes[2].header, "Can't open file");
  EXPECT_EQ(boxes[2].message, dir.file("logo.bmp"));
  EXPECT_EQ(boxes[2].style, MessageStyle::kPlainOk.word());
}

TEST(PhotoLoad, TheSearchGoesThroughEveryTypeInOrder) {
  // present is written before the load, after is what the folder must hold once it is done; loaded
  // is the colour of the file that must win.
  struct Case {
    const char* name;
    int type;
    std::vector<std::pair<std::string, RgbColor>> present;
    RgbColor loaded;
    std::set<std::string> after;
    bool warned;
  };
  // Files of one case differ in colour, so the colour tells which was read. In the third case PNG
  // is asked for, the PCX is found before the JPEG, red is loaded and P.PNG is written beside
  // them.
  const Case cases[] = {
      {"exact match", PhotoCodec::kPng, {{"P.PNG", kBlueRgb}, {"P.PCX", kRedRgb}}, kBlueRgb, {"P.PNG", "P.PCX"}, false},
      {"bitmap for the uncompressed type", PhotoCodec::kUncompressed, {{"P.DIB", kGreenRgb}}, kGreenRgb,
       {"P.DIB", "P.PCX"}, true},
      {"types searched from 0", PhotoCodec::kPng, {{"P.JPG", kBlueRgb}, {"P.PCX", kRedRgb}}, kRedRgb,
       {"P.JPG", "P.PCX", "P.PNG"}, true},
      {"coded type from a PNG", PhotoCodec::kRle, {{"P.PNG", kGreenRgb}}, kGreenRgb, {"P.PNG", "P.PC_"}, true},
      {"coded type read", PhotoCodec::kRle, {{"P.PC_", kBlueRgb}}, kBlueRgb, {"P.PC_"}, false},
      {"a bitmap for any type", PhotoCodec::kJpeg, {{"P.BMP", kRedRgb}}, kRedRgb, {"P.BMP", "P.JPG"}, true},
      {"fractal writes nothing", PhotoCodec::kFractal, {{"P.PNG", kBlueRgb}}, kBlueRgb, {"P.PNG"}, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const auto& [nameExt, colour] : c.present) writePhoto(dir.path(), nameExt, colour);
    FixedRecord record(dir.path());
    record.photo = "P";
    record.type = c.type;
    PhotoBadge badge;
    WindowDisplay window(200, 250, 100);
    fw::ScriptedResponder responder;
    badge.load(window, &record);
    ASSERT_TRUE(badge.picture()) << c.name;
    EXPECT_TRUE(near(badge.picture()->pixel(3, 3), c.loaded)) << c.name;
    EXPECT_EQ(filesIn(dir.path()), c.after) << c.name;
    EXPECT_EQ(responder.messages().size(), c.warned ? 1u : 0u) << c.name;
    // Converted files hold the photo.
    for (const std::string& written : c.after) {
      // Skips the files the case started with; the others were made by the conversion and are read
      // back as the type the record asks for.
      if (std::any_of(c.present.begin(), c.present.end(), [&](const auto& p) { return p.first == written; })) continue;
      std::unique_ptr<DibImage> again;
      ASSERT_EQ(PhotoCodec(false).loadPhoto(dir.file(written), c.type, again), 0) << c.name << " " << written;
      EXPECT_TRUE(near(again->pixel(3, 3), c.loaded)) << c.name;
    }
  }
}

TEST(PhotoLoad, HolderKeysSignatureNamesAndMissingRecords) {
  TempDir dir;
  // The same name in two folders with two colours, so the colour shows which folder was read.
  writePhoto(dir.path(), "NAME.PNG", kRedRgb);
  writePhoto(dir.path() / "2", "NAME.PNG", kBlueRgb);
  FixedRecord record(dir.path());
  record.photo = "NAME";
  record.type = PhotoCodec::kPng;
  PhotoBadge badge;
  MemoryDisplay d(200, 250, 100);

  badge.load(d, &record);
  ASSERT_TRUE(badge.picture());
  EXPECT_TRUE(near(badge.picture()->pixel(1, 1), kRedRgb));
  // A key above 0 adds a subfolder of that number: key 2 reads 2/NAME.PNG.
  badge.photo.photoKey = 2;
  badge.load(d, &record);
  ASSERT_TRUE(badge.picture());
  EXPECT_TRUE(near(badge.picture()->pixel(1, 1), kBlueRgb));
  EXPECT_EQ(badge.picturePath(), (dir.path() / "2" / "NAME.PNG").string());

  // Each load replaces the result, so the blue picture from before must be gone. The signature
  // extension is recognised in capitals and in small letters.
  for (const char* name : {"NAME.SIG", "name.sig", ""}) {
    record.photo = name;
    badge.load(d, &record);
    EXPECT_FALSE(badge.picture()) << name;
    EXPECT_TRUE(badge.picturePath().empty()) << name;
  }
  // The name is valid again, so only the lack of a current record can stop the load.
  record.photo = "NAME";
  record.current = false;
  badge.load(d, &record);
  EXPECT_FALSE(badge.picture());
  badge.load(d, nullptr);
  EXPECT_FALSE(badge.picture());
}

TEST(PhotoLoad, EffectsApplyToTheLoadedPictureOnly) {
  TempDir dir;
  // Top half red, bottom half blue, on a green backdrop column at the left.
  DibImage picture(20, 20, 24);
  // rowOffset finds each row, as the rows of a DIB need not lie in the block from top to bottom;
  // the bytes of a pixel go blue, green, red.
  DibView view(picture.block());
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* p = picture.block().data() + view.rowOffset(y) + 3 * static_cast<std::size_t>(x);
      const RgbColor c = y < 10 ? kRedRgb : kBlueRgb;
      p[0] = c.blue, p[1] = c.green, p[2] = c.red;
    }
  ASSERT_EQ(picture.savePng(dir.file("FLIP.PNG")), 1);
  const std::string before = std::to_string(fs::file_size(dir.file("FLIP.PNG")));
  FixedRecord record(dir.path());
  record.photo = "FLIP";
  record.type = PhotoCodec::kPng;
  PhotoBadge badge;
  badge.photo.upsideDown = 1;
  MemoryDisplay d(200, 250, 100);
  badge.load(d, &record);
  ASSERT_TRUE(badge.picture());
  EXPECT_TRUE(near(badge.picture()->pixel(0, 0), kBlueRgb));
  EXPECT_EQ(std::to_string(fs::file_size(dir.file("FLIP.PNG"))), before);
  // Read again from disk: an equal size alone would not show that the pixels stayed, with red
  // still on top.
  DibImage stored(dir.file("FLIP.PNG"), DibImage::kPng);
  EXPECT_TRUE(near(stored.pixel(0, 0), kRedRgb));

  // Off again, so that the grey wash works on the picture as stored; red with a wash of 100 must
  // come out with three equal channels.
  badge.photo.upsideDown = 0;
  badge.photo.greyWash = 100;
  badge.load(d, &record);
  const RgbColor washed = badge.picture()->pixel(0, 0);
  EXPECT_EQ(washed.red, washed.green);
  EXPECT_EQ(washed.green, washed.blue);
}

TEST(MultiBitmap, TheRecordsValueChoosesTheFile) {
  TempDir dir;
  ASSERT_EQ(solidPicture(10, 10, kRedRgb).saveBmp(dir.file("a.bmp"), 24, false), 1);
  ASSERT_EQ(solidPicture(10, 10, kBlueRgb).saveBmp(dir.file("b.bmp"), 24, false), 1);
  Card card = plainCard(100, 100);
  DataRectangle& multi = addMultiBitmap(card, {10, 10, 90, 90}, dir);
  FixedRecord record;
  struct Case {
    const char* value;
    const char* file;
    DisplayColor colour;
  };
  // C matches neither value and falls back to the first file. It follows B, so a choice kept from
  // the load before would show as blue.
  for (const Case& c : {Case{"B", "b.bmp", kBlue}, Case{"C", "a.bmp", kRed}, Case{"A", "a.bmp", kRed}}) {
    record.fields["LEVEL"] = c.value;
    MemoryDisplay d(100, 100, 100);
    const LoadedBadge loaded = loadBadge(card, 0, &record, d);
    // The record's choice is no change to the design.
    EXPECT_TRUE(multi.bitmapPath.empty()) << c.value;
    BadgeView view;
    view.loaded = &loaded;
    drawBadge(card, d, view);
    EXPECT_TRUE(isColor(d, 50, 50, c.colour)) << c.value;
  }
  // The design view shows the first file.
  record.fields["LEVEL"] = "B";
  // The record still says B, which gave blue above; red here shows that the design view pays no
  // heed to the value.
  MemoryDisplay design(100, 100, 100);
  const LoadedBadge loaded = loadBadge(card, 0, &record, design);
  BadgeView view;
  view.mode = kDesignView;
  view.loaded = &loaded;
  drawBadge(card, design, view);
  EXPECT_TRUE(isColor(design, 50, 50, kRed));
}

TEST(BarcodeLoad, FitChecksAndMessagesAppearOnlyOnWindowsAtFullSize) {
  Card card = plainCard(400, 200);
  DataRectangle& code = addRectangle(card, kKindBarcode, {10, 10, 390, 70});
  code.barcode = BarcodeData(kCode128, 0, 2, 1);
  code.mergeText = field("ID");
  FixedRecord record;
  record.fields["ID"] = "MQ-0001";
  fw::ScriptedResponder responder;

  // Fits at 100 %: a window zoomed out to 25 % still checks at 100 %.
  WindowDisplay window(400, 200, 100);
  ZoomDisplay zoom(zoomDeviceOf(window));
  // The zoom is in tenths of a percent, so 250 is 25 %.
  zoom.setZoom(250);
  LoadedBadge loaded = loadShown(card, window, &record);
  // Looks the painter up on each call, because loaded is replaced several times and a kept pointer
  // would dangle.
  auto painter = [&] { return loaded.of(code)->barcode.get(); };
  EXPECT_TRUE(messageIds(responder).empty());
  EXPECT_EQ(zoom.zoom(), 250);
  ASSERT_TRUE(painter());
  EXPECT_STREQ(painter()->data, "MQ-0001");

  // Too small: the box at each load on a window, never on a printer, and no
  // bar code on the window.
  record.fields["ID"] = std::string(60, '7') + "ABC";
  loaded = loadShown(card, window, &record);
  loaded = loadShown(card, window, &record);
  EXPECT_EQ(messageIds(responder), (std::vector<int>{25194, 25194}));
  EXPECT_EQ(responder.messages().at(0).helpId, 10064);
  // The painter still exists after a failed check; its empty data is what marks the refusal.
  EXPECT_STREQ(painter()->data, "");
  TempDir dir;
  PrinterDisplay printer(dir.file("out.pdf"), 300, 5, 3);
  loaded = loadShown(card, printer, &record);
  EXPECT_EQ(responder.messages().size(), 2u);
  EXPECT_STRNE(painter()->data, "");

  // Data the symbology refuses: its message names the data, cut with dots.
  code.barcode = BarcodeData(kCode39, 0, 2, 1);
  record.fields["ID"] = std::string(300, '-') + "a";
  // Code 39 has no '!', so the data fails at its first character.
  record.fields["ID"][0] = '!';
  loaded = loadShown(card, window, &record);
  ASSERT_EQ(responder.messages().size(), 3u);
  const fw::AskedItem refused = responder.messages().back();
  EXPECT_EQ(refused.headerId, 32505);
  // Of the 301 characters the first 153 are shown, '!' and 152 dashes, and then three dots.
  const std::string shown = "!" + std::string(152, '-') + "...";
  EXPECT_EQ(refused.message, "Unable to display '" + shown + "' in  barcode format.");
  EXPECT_STREQ(painter()->data, "");
}

TEST(LoadedBadge, EachRecordKeepsItsOwnDataAndTheDesignStaysAsItWas) {
  TempDir dir;
  writePhoto(dir.path() / "a", "PHOTO.PNG", kRedRgb);
  writePhoto(dir.path() / "b", "PHOTO.PNG", kBlueRgb);
  // Both records name the same photo but have their own folder, so a result kept by name alone
  // would show the wrong colour.
  FixedRecord first(dir.path() / "a"), second(dir.path() / "b");
  for (FixedRecord* r : {&first, &second}) {
    r->photo = "PHOTO";
    r->type = PhotoCodec::kPng;
  }
  ASSERT_EQ(solidPicture(10, 10, kRedRgb).saveBmp(dir.file("a.bmp"), 24, false), 1);
  ASSERT_EQ(solidPicture(10, 10, kBlueRgb).saveBmp(dir.file("b.bmp"), 24, false), 1);
  Card card = plainCard(200, 250);
  addRectangle(card, kKindPhoto, {10, 10, 110, 143});
  addMultiBitmap(card, {120, 10, 190, 80}, dir);
  DataRectangle& name = addRectangle(card, kKindText, {10, 150, 190, 240});
  name.mergeText = field("NAME");
  name.font = std::make_unique<myFontSpec>(kTestFontFace, 0, 200, nullptr);
  first.fields = {{"LEVEL", "B"}, {"NAME", "Ada"}};
  // Without LEVEL the marker expands to empty text and the first file, red, is chosen. The two
  // badges thus have their colours the other way round: red photo and blue bitmap, then blue photo
  // and red bitmap.
  second.fields = {{"NAME", "Bob"}};
  // Saved before the loads; the byte comparison at the end shows that loading and drawing changed
  // nothing in the saved design.
  ASSERT_TRUE(card.saveDesignFile(dir.file("before.mqd")));

  MemoryDisplay d(200, 250, 100);
  const LoadedBadge a = loadBadge(card, 0, &first, d);
  const LoadedBadge b = loadBadge(card, 0, &second, d);
  auto draw = [&](const LoadedBadge& loaded) {
    // A new display for each drawing, so that whole images can be compared without remains of an
    // earlier one.
    auto shown = std::make_unique<MemoryDisplay>(200, 250, 100);
    BadgeView view;
    view.loaded = &loaded;
    drawBadge(card, *shown, view);
    return shown;
  };
  const auto firstShown = draw(a);
  // The record moves on (a cursor on another row): what was loaded stays.
  first.fields = second.fields;
  // From here a fresh read of the first record would give Bob and no photo.
  first.photo.clear();
  // The first badge, the second, then the first again: the last round shows that drawing the
  // second left nothing behind in the first.
  for (const auto& [loaded, photo, multi] :
       {std::tuple{&a, kRed, kBlue}, std::tuple{&b, kBlue, kRed}, std::tuple{&a, kRed, kBlue}}) {
    const auto shown = draw(*loaded);
    EXPECT_TRUE(isColor(*shown, 50, 50, photo));
    EXPECT_TRUE(isColor(*shown, 150, 40, multi));
    // The whole image also covers the name, which the two pixels above do not reach: Ada for the
    // first, Bob for the second.
    EXPECT_EQ(shown->image() == firstShown->image(), loaded == &a);
  }
  ASSERT_TRUE(card.saveDesignFile(dir.file("after.mqd")));
  EXPECT_EQ(readFileBytes(dir.file("after.mqd")), readFileBytes(dir.file("before.mqd")));
}
