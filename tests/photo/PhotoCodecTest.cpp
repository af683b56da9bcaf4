/*
 * Saves and loads small pictures through PhotoCodec in its file types and checks bytes, pixels,
 * messages and leftover files. JPEG results are compared with the cjpeg and djpeg tools, which
 * must be installed. The codec answers 0 for success and 1 for failure and keeps the reason in
 * problem(), which tellPhotoProblem turns into a message; RecordingUi and ScriptedResponder
 * collect what would be shown. A PhotoReadAhead reads files beforehand, and loadPhoto must then
 * give the same answers as without it.
 */
#include "photo/PhotoCodec.h"
#include "photo/PhotoReadAhead.h"
#include "photo/SplayCoder.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"
#include "foundation/MessageDialog.h"
#include "tests/photo/PhotoTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"
#include "windows/capture/PictureMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

// The pixels of a PPM or PGM file (as djpeg writes them) as rgb bytes.
std::string pnmPixels(const std::string& pnm) {
  int fields = 0;
  // Skips the two-character type, then width, height and largest value.
  std::size_t pos = 2;
  while (fields < 3 && pos < pnm.size()) {
    while (pos < pnm.size() && std::isspace(static_cast<unsigned char>(pnm[pos]))) ++pos;
    while (pos < pnm.size() && !std::isspace(static_cast<unsigned char>(pnm[pos]))) ++pos;
    ++fields;
  }
  // Exactly one separator follows the header. Skipping all white space here would eat pixels whose
  // bytes happen to be 10 or 32.
  std::string data = pnm.substr(pos + 1);
  if (pnm.compare(0, 2, "P5") != 0) return data;
  std::string rgb;
  // P5 is grey with one byte per pixel; tripling it makes it comparable with ourPixels.
  for (char v : data) rgb.append(3, v);
  return rgb;
}

TEST(Jpeg, OurFileEqualsCjpegAndOurDecodingEqualsDjpeg) {
  TempDir dir;
  DibImage photo(fixture("rgb24.bmp"), DibImage::kBmp);
  // 333 x 97 leaves partial 8 x 8 blocks at the right and bottom edges, and 3 * 333 = 999 bytes
  // per row need one byte of padding.
  DibImage wide = gridPicture(333, 97);
  DibImage withResolution = gridPicture(40, 30);
  // Bytes 24 and 28 of the header hold the pixels per metre across and down, about 72 and 96 per
  // inch. cjpeg carries them into its file, so ours must too to be equal byte for byte.
  putLe32(withResolution.block().data() + 24, 2835);
  putLe32(withResolution.block().data() + 28, 3780);
  struct Case {
    const char* name;
    DibImage* picture;
  } cases[] = {{"fixture", &photo}, {"odd sizes", &wide}, {"resolution", &withResolution}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // saveBmp answers 1 for success, the codec's methods 0.
    ASSERT_EQ(c.picture->saveBmp(dir.file("in.bmp"), 24, false), 1);
    ASSERT_EQ(PhotoCodec(false).savePhoto(*c.picture, dir.file("ours"), PhotoCodec::kJpeg), 0);
    int status = -1;
    std::string reference = commandOutput("cjpeg '" + dir.file("in.bmp") + "'", &status);
    ASSERT_EQ(status, 0);
    std::string ours = readFileBytes(dir.file("ours.JPG"));
    // Compared inside EXPECT_TRUE so that a difference prints two sizes and not the binary
    // contents.
    EXPECT_TRUE(ours == reference) << ours.size() << " bytes against " << reference.size();

    std::unique_ptr<DibImage> decoded;
    ASSERT_EQ(PhotoCodec(false).loadPhoto(dir.file("ours.JPG"), PhotoCodec::kJpeg, decoded), 0);
    EXPECT_EQ(ourPixels(*decoded), pnmPixels(commandOutput("djpeg -ppm '" + dir.file("ours.JPG") + "'")));
  }
}

TEST(Jpeg, TemporaryBitmapIsCompressedAndDeleted) {
  TempDir dir;
  DibImage picture = gridPicture(50, 20);
  ASSERT_EQ(picture.saveBmp(dir.file("temp.BMP"), 24, false), 1);
  // The reference is made first, because compressFile deletes its source. The .PCX of the target
  // name gives way to .JPG.
  std::string reference = commandOutput("cjpeg '" + dir.file("temp.BMP") + "'");
  ASSERT_EQ(PhotoCodec(false).compressFile(dir.file("temp.BMP"), dir.file("out.PCX"), PhotoCodec::kJpegMethod), 0);
  EXPECT_FALSE(fs::exists(dir.file("temp.BMP")));
  EXPECT_TRUE(readFileBytes(dir.file("out.JPG")) == reference);

  ByteBuilder().raw("not a bitmap").writeTo(dir.file("bad.BMP"));
  RecordingUi ui;
  PhotoCodec codec(false);
  // The source goes even on failure, and no target file is left behind.
  EXPECT_EQ(codec.compressFile(dir.file("bad.BMP"), dir.file("bad"), PhotoCodec::kJpegMethod), 1);
  EXPECT_FALSE(fs::exists(dir.file("bad.BMP")));
  EXPECT_FALSE(fs::exists(dir.file("bad.JPG")));
  EXPECT_TRUE(ui.messages().empty());
  tellPhotoProblem(codec.problem());
  const auto messages = ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  // rfind with position 0 tests whether the message begins with the text.
  EXPECT_EQ(messages[0].message.rfind(fw::loadString(25175), 0), 0u) << messages[0].message;
  EXPECT_EQ(messages[0].helpId, 10075);
}

TEST(Jpeg, GreyFilesDecodeAsColour) {
  TempDir dir;
  ASSERT_EQ(gridPicture(21, 13).saveBmp(dir.file("in.bmp"), 24, false), 1);
  ASSERT_EQ(std::system(("cjpeg -grayscale -outfile '" + dir.file("grey.jpg") + "' '" + dir.file("in.bmp") + "'").c_str()), 0);
  std::unique_ptr<DibImage> decoded;
  ASSERT_EQ(PhotoCodec(false).loadPhoto(dir.file("grey.jpg"), PhotoCodec::kJpeg, decoded), 0);
  EXPECT_EQ(decoded->size(), (PictureSize{21, 13}));
  // djpeg writes a grey file as P5, which pnmPixels widens to three equal bytes per pixel.
  EXPECT_EQ(ourPixels(*decoded), pnmPixels(commandOutput("djpeg -ppm '" + dir.file("grey.jpg") + "'")));
}

TEST(Jpeg, CutFileShowsTheErrorAndGivesNoPicture) {
  TempDir dir;
  DibImage picture = gridPicture(64, 64);
  ASSERT_EQ(PhotoCodec(false).savePhoto(picture, dir.file("a"), PhotoCodec::kJpeg), 0);
  std::string bytes = readFileBytes(dir.file("a.JPG"));
  // 200 bytes end inside the tables ahead of the picture data, so decoding fails before the first
  // row.
  ByteBuilder().raw(bytes.substr(0, 200)).writeTo(dir.file("cut.JPG"));
  RecordingUi ui;
  // Starts with a picture to show that a failed load clears the pointer and does not leave the old
  // one.
  std::unique_ptr<DibImage> out = std::make_unique<DibImage>(1, 1, 24);
  // A read-ahead reads quietly: the message comes from loading itself.
  PhotoReadAhead readAhead;
  readAhead.start(dir.file("cut.JPG"), PhotoCodec::kJpeg);
  PhotoCodec codec(false);
  EXPECT_EQ(codec.loadPhoto(dir.file("cut.JPG"), PhotoCodec::kJpeg, out), 1);
  EXPECT_FALSE(out);
  EXPECT_TRUE(ui.messages().empty());
  tellPhotoProblem(codec.problem());
  const auto messages = ui.messages();
  ASSERT_EQ(messages.size(), 1u);
  const fw::AskedItem& m = messages[0];
  EXPECT_EQ(m.headerId, 25045);
  const zString text = fw::loadString(25170) + "  ";
  EXPECT_EQ(m.message.substr(0, text.size()), text);
  EXPECT_GT(m.message.size(), text.size() + 2);  // the library's reason follows
  EXPECT_EQ(m.helpId, 10073);
  EXPECT_EQ(m.style, 48);
}

TEST(Jpeg, ErrorAppearsInTheProgramsMessageBox) {
  TempDir dir;
  // The first marker is whole, the second breaks off in its length field, so the file ends in the
  // header.
  ByteBuilder().raw({0xFF, 0xD8, 0xFF, 0xE0, 0x00}).writeTo(dir.file("cut.JPG"));
  fw::ScriptedResponder responder;
  // The button press is scripted before the message box opens, so that the box does not wait for a
  // user.
  responder.press(1);
  std::unique_ptr<DibImage> out;
  PhotoCodec codec(true);
  EXPECT_EQ(codec.loadPhoto(dir.file("cut.JPG"), PhotoCodec::kJpeg, out), 1);
  tellPhotoProblem(codec.problem());
  std::vector<fw::AskedItem> messages = responder.messages();
  ASSERT_FALSE(messages.empty());
  const fw::AskedItem& box = messages.back();
  EXPECT_EQ(box.header, "ERROR:");
  EXPECT_EQ(box.message.substr(0, 33), "Unable to decompress JPEG file.  ");
  EXPECT_EQ(box.helpId, 10073);
  EXPECT_EQ(box.style, 48);
}

TEST(Jpeg, ProgressIsShownWhenAsked) {
  TempDir dir;
  DibImage picture = gridPicture(300, 200);
  RecordingUi ui;
  ASSERT_EQ(PhotoCodec(true).savePhoto(picture, dir.file("a"), PhotoCodec::kJpeg), 0);
  ASSERT_EQ(ui.progressTexts(), std::vector<int>{25172});
  const fw::AskedItem box = ui.progressBoxes()[0];
  ASSERT_FALSE(box.percents.empty());
  EXPECT_TRUE(std::is_sorted(box.percents.begin(), box.percents.end()));
  EXPECT_LE(box.percents.back(), 100);
  EXPECT_TRUE(box.closed);
}

// Loading photos of every type

TEST(PhotoFiles, SavedInEachTypeLoadsBack) {
  TempDir dir;
  DibImage picture = gridPicture(23, 9);
  const std::string original = ourPixels(picture);
  struct Case {
    int type;
    const char* extension;
    bool exact;
  } cases[] = {{0, ".PCX", true}, {1, ".PC_", true}, {2, ".JPG", false}, {4, ".PNG", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    PhotoCodec codec(false);
    ASSERT_EQ(codec.savePhoto(picture, dir.file("p"), c.type), 0);
    ASSERT_TRUE(fs::exists(dir.file(std::string("p") + c.extension)));
    std::unique_ptr<DibImage> loaded;
    ASSERT_EQ(codec.loadPhoto(dir.file(std::string("p") + c.extension), c.type, loaded), 0);
    EXPECT_EQ(loaded->size(), (PictureSize{23, 9}));
    // JPEG changes pixel values, so for that type the size is the whole check.
    if (c.exact) EXPECT_EQ(ourPixels(*loaded), original);
  }
  // Nothing was left in the folder but the photos.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
  EXPECT_EQ(PhotoCodec(false).savePhoto(picture, dir.file("p"), PhotoCodec::kFractal), 1);
}

TEST(PhotoFiles, CodedPcxIsTheCodedPcxFile) {
  TempDir dir;
  DibImage picture = gridPicture(30, 5);
  ASSERT_EQ(picture.savePcx(dir.file("plain.PCX"), false), 1);
  ASSERT_EQ(PhotoCodec(false).savePhoto(picture, dir.file("coded"), PhotoCodec::kRle), 0);
  // Type 1 is a PCX file passed through SplayCoder, so decoding it must give the plain PCX byte
  // for byte.
  ASSERT_EQ(SplayCoder(false).decode(dir.file("coded.PC_"), dir.file("decoded")), 0);
  EXPECT_TRUE(readFileBytes(dir.file("decoded")) == readFileBytes(dir.file("plain.PCX")));
}

TEST(PhotoFiles, LoadAnswersByTypeAndExtension) {
  TempDir dir;
  DibImage picture = gridPicture(6, 4);
  ASSERT_EQ(picture.savePcx(dir.file("a.pcx"), false), 1);
  ASSERT_EQ(picture.saveBmp(dir.file("b.Bmp"), 24, false), 1);
  ASSERT_EQ(picture.saveBmp(dir.file("c.DIB"), 24, false), 1);
  ASSERT_EQ(picture.savePng(dir.file("d.png")), 1);
  ByteBuilder().raw({10, 4, 1, 8}).zeros(200).writeTo(dir.file("bad.PCX"));
  ByteBuilder().raw("\x89PNG\r\n\x1a\n").zeros(30).writeTo(dir.file("bad.PNG"));
  ByteBuilder().raw({0x55, 0xAA, 0x02, 0x00}).u32(0).raw({0, 1}).writeTo(dir.file("magic.PC_"));
  // The type selects the reader and the extension must suit it: type 0 loads .pcx, .Bmp and .DIB
  // but refuses .png. A.PCX finds a.pcx, as names match without regard to case.
  struct Case {
    const char* file;
    int type;
    int answer;
  } cases[] = {
      {"a.pcx", 0, 0},     {"A.PCX", 0, 0},    {"b.Bmp", 0, 0},    {"c.DIB", 0, 0},   {"d.png", 4, 0},    {"a.pcx", 4, 1},
      {"d.png", 0, 1},     {"a.pcx", 3, 1},    {"a.pcx", 9, 1},   {"missing.PCX", 0, 1},
      {"bad.PCX", 0, 1},   {"bad.PNG", 4, 1},  {"magic.PC_", 1, 1}, {"a.pcx", 2, 1},
  };
  // Files read ahead (as a print run does) load with the same answers.
  for (const bool ahead : {false, true}) {
    std::optional<PhotoReadAhead> readAhead;
    if (ahead) {
      readAhead.emplace();
      // Starts every row before the first load, refused ones and repeats of a.pcx included.
      // readAhead stays alive through the loads, since its pictures go with it.
      for (const Case& c : cases) readAhead->start(dir.file(c.file), c.type);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " as " + std::to_string(c.type) + (ahead ? ", read ahead" : ""));
      std::unique_ptr<DibImage> loaded;
      EXPECT_EQ(PhotoCodec(false).loadPhoto(dir.file(c.file), c.type, loaded), c.answer);
      EXPECT_EQ(loaded != nullptr, c.answer == 0);
      if (loaded) EXPECT_EQ(ourPixels(*loaded), ourPixels(picture));
    }
  }
}

TEST(PhotoFiles, AReadAheadHandsEachPictureOverOnceWhileItLives) {
  TempDir dir;
  DibImage picture = gridPicture(6, 4);
  ASSERT_EQ(picture.savePng(dir.file("d.PNG")), 1);
  {
    PhotoReadAhead readAhead;
    readAhead.start(dir.file("d.PNG"), PhotoCodec::kPng);
    // Asking with the wrong type gives nothing and leaves the picture for the right request that
    // follows.
    EXPECT_EQ(PhotoReadAhead::take(dir.file("d.PNG"), PhotoCodec::kJpeg), nullptr);
    const std::unique_ptr<DibImage> taken = PhotoReadAhead::take(dir.file("d.PNG"), PhotoCodec::kPng);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(ourPixels(*taken), ourPixels(picture));
    EXPECT_EQ(PhotoReadAhead::take(dir.file("d.PNG"), PhotoCodec::kPng), nullptr);
    // Started again and not taken: leaving the block must discard it, which the last take shows.
    readAhead.start(dir.file("d.PNG"), PhotoCodec::kPng);
  }
  EXPECT_EQ(PhotoReadAhead::take(dir.file("d.PNG"), PhotoCodec::kPng), nullptr);
}

TEST(PhotoFiles, WindowsSpelledNamesReachTheFiles) {
  TempDir dir;
  DibImage picture = gridPicture(6, 4);
  const std::string windowsBase = dir.path().string() + "\\Ren\xE9";  // é in Windows-1252
  ASSERT_EQ(PhotoCodec(false).savePhoto(picture, windowsBase, PhotoCodec::kRle), 0);
  EXPECT_TRUE(fs::exists(dir.path() / "Ren\u00e9.PC_"));
  std::unique_ptr<DibImage> loaded;
  // Capital and small letters match beyond ASCII too: REN\xC9.pc_ finds the file saved as Ren\xE9
  // with .PC_.
  ASSERT_EQ(PhotoCodec(false).loadPhoto(dir.path().string() + "\\REN\xC9.pc_", PhotoCodec::kRle, loaded), 0);
  EXPECT_EQ(ourPixels(*loaded), ourPixels(picture));
}

TEST(PhotoFiles, CodedPhotoDecodesAwayFromItsFolder) {
  TempDir dir;
  DibImage picture = gridPicture(8, 8);
  ASSERT_EQ(PhotoCodec(false).savePhoto(picture, dir.file("ANNA"), PhotoCodec::kRle), 0);
  // Decoding yields a PCX on the way. A file of that name beside the photo must survive, and the
  // working file must not remain here: the folder still holds two files.
  ByteBuilder().raw("someone else's file").writeTo(dir.file("ANNA.PCX"));
  std::unique_ptr<DibImage> loaded;
  ASSERT_EQ(PhotoCodec(false).loadPhoto(dir.file("ANNA.PC_"), PhotoCodec::kRle, loaded), 0);
  EXPECT_EQ(readFileBytes(dir.file("ANNA.PCX")), "someone else's file");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(PhotoFiles, ProgressOnlyForWindowDisplays) {
  TempDir dir;
  DibImage picture = gridPicture(8, 8);
  ASSERT_EQ(PhotoCodec(false).savePhoto(picture, dir.file("a"), PhotoCodec::kRle), 0);
  WindowDisplay window(10, 10, 96);
  MemoryDisplay memory(10, 10, 96);
  struct Case {
    const zDisplay* display;
    bool shown;
  } cases[] = {{&window, true}, {nullptr, true}, {&memory, false}};
  // Progress needs both PhotoCodec(true) and a display that is a window; no display at all counts
  // as one.
  for (const Case& c : cases) {
    // A new RecordingUi for each row keeps earlier progress texts out of the comparison.
    RecordingUi ui;
    std::unique_ptr<DibImage> loaded;
    ASSERT_EQ(PhotoCodec(true).loadPhoto(dir.file("a.PC_"), PhotoCodec::kRle, loaded, c.display), 0);
    EXPECT_EQ(ui.progressTexts(), c.shown ? std::vector<int>{25171} : std::vector<int>{});
  }
}

}  // namespace
