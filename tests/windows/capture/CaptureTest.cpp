// The capture window and its pane: the crop frame under the mouse, picture
// files of every kind as sources, and how the cropped photo is written.
#include "windows/capture/BitmapFileCaptureDialog.h"
#include "platform/framework/Responder.h"
#include "tests/windows/capture/PaneMouse.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Width over height, 0.8, the shape the crop frames in these tests keep: a frame 380 high is 380 *
// 0.8 = 304 wide.
constexpr float kAspect = 300.f / 375.f;

struct Frame {
  int left, top, right, bottom;
  // Memberwise comparison of the four edges, which EXPECT_EQ needs. Expected frames are therefore
  // exact to the pixel, with no tolerance.
  bool operator==(const Frame&) const = default;
};
// GoogleTest finds this operator through the type's namespace and uses it to print both frames
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Frame& f) {
  return out << "(" << f.left << ", " << f.top << ", " << f.right << ", " << f.bottom << ")";
}
Frame frameOf(const PhotoPane& pane) {
  const cRect& f = pane.cropFrame();
  return {f.left, f.top, f.right, f.bottom};
}

std::unique_ptr<PhotoPane> paneWithPicture(QSize size) {
  auto pane = std::make_unique<PhotoPane>(nullptr, size, 4, kAspect);
  pane->setPicture(std::make_unique<DibImage>(40, 50, 24));
  return pane;
}

// At 400 x 400 the height is the limit, as the full width would need a height of 500. 95 % of 400
// is 380, 380 * 0.8 is 304, and the rest is halved: (400 - 304) / 2 = 48 on the left and 10 above.
TEST(PhotoPaneTest, FirstFrameIsCentredAtNinetyFivePercentOfTheAspect) {
  PhotoPane pane(nullptr, QSize(400, 400), 4, kAspect);
  EXPECT_EQ(frameOf(pane), (Frame{48, 10, 352, 390}));  // 304 x 380
  pane.resize(800, 200);
  pane.resetCropFrame();
  EXPECT_EQ(frameOf(pane), (Frame{324, 5, 476, 195}));  // 152 x 190: the height limits
}

// Resizing and moving treat the pane's border differently: an edge dragged beyond it leaves the
// frame as it was, while a moved frame is stopped at the border with its size unchanged. Dragging
// the top edge keeps the bottom edge in place, and dragging a corner keeps the centre.
TEST(PhotoPaneTest, DragsKeepTheAspectTheSizeAndThePane) {
  struct Step {
    QPoint from, to;
  };
  // The top edge pulled down to 50 leaves a height of 390 - 50 = 340, so the width is 340 * 0.8 =
  // 272, centred at 200 as 64..336. The height then comes out as 339, one less than the mouse
  // asked for. The second corner drag works from that result: 369 - 10 = 359 high gives 287 across
  // and 358 down.
  struct Case {
    const char* what;
    QSize pane;
    std::vector<Step> drags;
    Frame expected;
  } cases[] = {
      {"top edge up past the pane's top: no change", {400, 400}, {{{200, 10}, {200, -5}}}, {48, 10, 352, 390}},
      {"top edge down: narrower, centred across", {400, 400}, {{{200, 10}, {200, 50}}}, {64, 51, 336, 390}},
      {"bottom-right corner in: smaller about the centre", {400, 400}, {{{352, 390}, {352, 350}}},
       {64, 30, 336, 369}},
      {"then the top-left corner out: larger about the centre",
       {400, 400},
       {{{352, 390}, {352, 350}}, {{64, 30}, {64, 10}}},
       {57, 21, 344, 379}},
      {"moved right past the edge: stops at the edge", {400, 400}, {{{200, 200}, {300, 200}}}, {96, 10, 400, 390}},
      {"moved up and left past the corner", {400, 400}, {{{200, 200}, {100, 100}}}, {0, 0, 304, 380}},
      {"right edge of a 49-pixel frame further left: no change", {52, 65}, {{{50, 30}, {40, 30}}}, {1, 2, 50, 62}},
      {"pressed outside the frame: no drag", {400, 400}, {{{20, 200}, {120, 200}}}, {48, 10, 352, 390}},
  };
  for (const Case& c : cases) {
    auto pane = paneWithPicture(c.pane);
    // The drags of a case build on each other, so the second one has to start at the corner where
    // the first one left it, here (64, 30).
    for (const Step& step : c.drags) drag(*pane, step.from, step.to);
    EXPECT_EQ(frameOf(*pane), c.expected) << c.what;
    // The release has to end the drag even where the frame was not changed or the press missed it.
    EXPECT_FALSE(pane->dragging()) << c.what;
  }
}

// Both drags start well inside the frame, where a plain left drag would move it: 50 to the right
// and down would give (96, 20, 400, 400), stopped at the pane's edges.
TEST(PhotoPaneTest, RightButtonOrCtrlStartsNoDrag) {
  auto pane = paneWithPicture({400, 400});
  drag(*pane, {200, 200}, {250, 250}, Qt::RightButton);
  drag(*pane, {200, 200}, {250, 250}, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(frameOf(*pane), (Frame{48, 10, 352, 390}));
  // Without a picture there is nothing to crop: the frame stays.
  PhotoPane empty(nullptr, QSize(400, 400), 4, kAspect);
  drag(empty, {200, 200}, {250, 250});
  EXPECT_EQ(frameOf(empty), (Frame{48, 10, 352, 390}));
}

// The pane stretches the picture by 4 across and by 2 down. A single scale for both directions
// would cut out the wrong area, so the saved size and the place of the colour change are both
// checked.
TEST(PhotoPaneTest, CropScalesEachDirectionByItself) {
  // A pane of another aspect than the picture's: 400 x 400 over 100 x 200,
  // the top half red, the bottom half blue.
  auto picture = std::make_unique<DibImage>(100, 200, 24);
  for (int y = 0; y < 200; ++y) {
    // The pixels follow a 40-byte header and are stored bottom row first, hence 199 - y for the
    // row seen at height y. A row takes 100 * 3 = 300 bytes, already a multiple of 4, so there is
    // no padding to count.
    uint8_t* row = picture->block().data() + 40 + static_cast<std::size_t>(199 - y) * 300;
    for (int x = 0; x < 100; ++x) {
      // A pixel is stored as blue, green, red. Green is not written here, and the exact colours
      // expected below rely on it being 0.
      row[3 * x] = y < 100 ? 0 : 255;       // blue
      row[3 * x + 2] = y < 100 ? 255 : 0;   // red
    }
  }
  PhotoPane pane(nullptr, QSize(400, 400), 4, kAspect);
  pane.setPicture(std::move(picture));
  TempDir dir;
  Filename target;
  target.setPath(dir.file("ABCDEFGH.PNG"));
  // Starts as true so that the check below shows the call itself has set it to false.
  bool cancelled = true;
  ASSERT_EQ(pane.saveCroppedPhoto(target, cancelled), 0);
  EXPECT_FALSE(cancelled);
  // The frame (48, 10, 352, 390) times (1/4, 1/2): 12..88 across, 5..195 down.
  QImage saved(QString::fromStdString(target.fullPath()));
  ASSERT_EQ(saved.size(), QSize(76, 190));
  // The crop starts at picture row 5, so saved row 94 is picture row 99, the last red one, and row
  // 95 is row 100, the first blue one. An error of one row in the scaling would show here.
  EXPECT_EQ(saved.pixelColor(38, 94), QColor(255, 0, 0));
  EXPECT_EQ(saved.pixelColor(38, 95), QColor(0, 0, 255));
}

// Pictures made by ImageMagick: the left half red, the right half blue.
class BitmapCaptureTest : public ::testing::Test {
 protected:
  // Two halves of 80 x 200 side by side. 160 : 200 is the same 0.8 as the 300 x 375 photo area, so
  // the crop frame takes 95 % of both directions.
  static constexpr int kWidth = 160, kHeight = 200;

  // Writes the test picture with ImageMagick's convert, or the program named by MARQ_CONVERT, and
  // returns the path for use in the same expression. The path must have an extension, because the
  // format is chosen from it.
  std::string makePicture(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const char* convert = std::getenv("MARQ_CONVERT");
    std::string ext = std::filesystem::path(path).extension().string().substr(1);
    // Lower case for the comparison only; the file keeps the spelling in its path, such as
    // PHOTO.JPG.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The format is put before the path as a prefix, so the content does not depend on how
    // ImageMagick reads the extension. Both .bmp and .dib get a version 3 bitmap.
    const std::string format = ext == "bmp" || ext == "dib" ? "BMP3:" : ext == "jpg" ? "JPEG:" : ext + ":";
    const std::string command = std::string("'") + (convert ? convert : "convert") +
                                "' -size 80x200 xc:red -size 80x200 xc:blue +append -type " + (ext == "pcx" ? "Palette" : "TrueColor") + " '" + format +
                                path + "'";
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }
  // Only names the photo. The folder "photos" is not created here, so a first save also shows that
  // the window makes the folder itself.
  Filename target(const std::string& nameExt) {
    Filename f;
    f.setPath(dir.file("photos/" + nameExt));
    return f;
  }
  // Runs the window on a chosen file: Save, or the handler given.
  std::unique_ptr<BitmapFileCaptureDialog> capture(const std::optional<zString>& file, const Filename& to, int type,
                                                   std::function<void(CaptureDialog&)> handler = {}) {
    // The answers have to be in place before the window is constructed, since the constructor runs
    // the whole conversation: the file question first, then the window with its buttons. When it
    // returns, accepted() already holds the outcome.
    responder.choose(file);
    responder.drive([&](fw::Dialog& d) {
      // A cast to a reference throws if some other dialog comes up, so the handler cannot press
      // buttons in the wrong one.
      auto& window = dynamic_cast<CaptureDialog&>(d);
      if (handler)
        handler(window);
      else
        fw::pressButton(&d, CaptureDialog::kSave);
    });
    return std::make_unique<BitmapFileCaptureDialog>(nullptr, QSize(640, 480), to, type, QSize(300, 375), true);
  }
  // The responder also records file questions and dialogs; only the message boxes count here, in
  // the order they appeared.
  std::vector<int> messageIds() const {
    std::vector<int> ids;
    for (const fw::AskedItem& m : responder.messages())
      if (m.kind == "message") ids.push_back(m.messageId);
    return ids;
  }

  TempDir dir;
  fw::ScriptedResponder responder;
};

TEST_F(BitmapCaptureTest, EveryPictureKindIsCroppedAndSaved) {
  // The extension decides the reader, not a text elsewhere in the path.
  const char* sources[] = {"a.bmp", "a.dib", "a.pcx", "a.jpg", "a.png", "OLD.PCX.FILES/PHOTO.JPG",
                           "OLD.PCX.FILES/PHOTO.BMP", "OLD.JPG.FILES/PHOTO.PNG"};
  for (const char* source : sources) {
    const std::string path = makePicture(dir.file(std::string("src/") + source));
    // The hash gives a source a target name of its own, because a photo already there would bring
    // up the overwrite question, for which no answer is prepared.
    const Filename to = target(std::string("K") + std::to_string(std::hash<std::string>{}(source) % 100000) + ".PNG");
    auto window = capture(path, to, 4);
    ASSERT_TRUE(window->accepted()) << source;
    QImage saved(QString::fromStdString(to.fullPath()));
    ASSERT_FALSE(saved.isNull()) << source;
    // 95 % of the picture, which has the target's aspect.
    EXPECT_NEAR(saved.width(), kWidth * 0.95, 1.5) << source;
    EXPECT_NEAR(saved.height(), kHeight * 0.95, 1.5) << source;
    // The probes lie 10 pixels in from the left and right, far from the colour change at about 76
    // of 152. The limits of 200 and 60 leave room for the small colour errors of JPEG sources.
    const QColor left = saved.pixelColor(10, saved.height() / 2), right = saved.pixelColor(saved.width() - 10, 20);
    EXPECT_GT(left.red(), 200) << source;
    EXPECT_LT(left.blue(), 60) << source;
    EXPECT_GT(right.blue(), 200) << source;
    EXPECT_LT(right.red(), 60) << source;
  }
  EXPECT_TRUE(messageIds().empty());
}

// A window that ends through Cancel, through its close box, or before it opens must report no
// acceptance and must leave no photo behind.
TEST_F(BitmapCaptureTest, AcceptedOnlyAfterASavedPhoto) {
  const std::string picture = makePicture(dir.file("a.png"));
  const Filename to = target("ABCDEFGH.PNG");
  {
    // Cancel at the first file: an empty window, Save disabled; Bitmap asks again.
    bool saveAtFirst = true, saveAfter = false;
    // No value stands for cancelling the file question. The two flags start with the opposite of
    // what is expected, so the test also fails if the handler is not run.
    responder.choose(std::nullopt);
    responder.drive([&](fw::Dialog& d) {
      saveAtFirst = fw::isControlEnabled(&d, CaptureDialog::kSave);
      // Queued before the button is pressed, because the press asks for the file and takes this
      // answer before it returns. The state of Save can then be read on the next line.
      responder.choose(zString(picture));
      fw::pressButton(&d, CaptureDialog::kAction);
      saveAfter = fw::isControlEnabled(&d, CaptureDialog::kSave);
      fw::pressButton(&d, CaptureDialog::kCancel);
    });
    BitmapFileCaptureDialog window(nullptr, QSize(640, 480), to, 4, QSize(300, 375), true);
    EXPECT_FALSE(saveAtFirst);
    EXPECT_TRUE(saveAfter);
    EXPECT_FALSE(window.accepted());
  }
  {
    // A name of no file, and a file no reader takes: no picture, Save disabled.
    std::ofstream(dir.file("broken.png")) << "not a picture";
    bool saveEnabled = true;
    // The script follows the order of events: the missing file is chosen, its message is answered
    // with 1, and then the window is driven.
    responder.choose(zString(dir.file("missing.bmp"))).press(1).drive([&](fw::Dialog& d) {
      responder.choose(zString(dir.file("broken.png")));
      fw::pressButton(&d, CaptureDialog::kAction);
      saveEnabled = fw::isControlEnabled(&d, CaptureDialog::kSave);
      d.close();  // the close box is Cancel
    });
    BitmapFileCaptureDialog window(nullptr, QSize(640, 480), to, 4, QSize(300, 375), true);
    EXPECT_FALSE(saveEnabled);
    EXPECT_FALSE(window.accepted());
    ASSERT_FALSE(responder.messages().empty());
    EXPECT_EQ(responder.messages()[0].headerId, 25095);
    EXPECT_EQ(responder.messages()[0].messageId, 25126);
    EXPECT_EQ(responder.messages()[0].helpId, 10035);
  }
  EXPECT_FALSE(std::filesystem::exists(to.fullPath()));
  // An empty photo area: told, and no window.
  const std::size_t askedBefore = responder.asked().size();
  BitmapFileCaptureDialog none(nullptr, QSize(640, 480), to, 4, QSize(0, 375), true);
  EXPECT_FALSE(none.accepted());
  ASSERT_EQ(responder.asked().size(), askedBefore + 1);
  EXPECT_EQ(responder.asked().back().messageId, 25226);
}

// Three saves over an existing file run in turn: refused, failed and successful. The responder is
// shared and keeps its record, so the later parts look at the last message rather than at the
// first.
TEST_F(BitmapCaptureTest, AnExistingPhotoIsReplacedOnlyByACompleteNewOne) {
  const std::string picture = makePicture(dir.file("a.bmp"));
  std::filesystem::create_directories(dir.file("photos"));
  const std::string old = "the old photo's bytes";
  const Filename jpeg = target("ABCDEFGH.JPG");
  std::ofstream(jpeg.fullPath(), std::ios::binary) << old;

  // No to the overwrite question: the old file stays, nothing is accepted.
  responder.choose(zString(picture)).drive([](fw::Dialog& d) { fw::pressButton(&d, 501); }).press(7);
  BitmapFileCaptureDialog declined(nullptr, QSize(640, 480), jpeg, 2, QSize(300, 375), true);
  EXPECT_FALSE(declined.accepted());
  // The same bytes as before show that the file was not emptied or opened for writing ahead of the
  // question.
  EXPECT_EQ(readFileBytes(jpeg.fullPath()), old);
  ASSERT_EQ(responder.messages().size(), 1u);
  EXPECT_EQ(responder.messages()[0].headerId, 25123);
  EXPECT_EQ(responder.messages()[0].messageId, 25073);
  EXPECT_EQ(responder.messages()[0].style, 36);

  // A save that fails after Yes (a type no writer has) keeps the old file too.
  Filename fractal = jpeg;
  // Changes only the copy, so the old JPEG stays in place for the last part of the test.
  fractal.setExtension(".FIF");
  std::ofstream(fractal.fullPath(), std::ios::binary) << old;
  // 6 is Yes to the overwrite question and 1 answers the message about the failed save, which
  // therefore has to come after it.
  responder.choose(zString(picture)).drive([](fw::Dialog& d) { fw::pressButton(&d, 501); }).press(6).press(1);
  BitmapFileCaptureDialog failed(nullptr, QSize(640, 480), fractal, 3, QSize(300, 375), true);
  EXPECT_FALSE(failed.accepted());
  EXPECT_EQ(messageIds().back(), 25366);
  EXPECT_EQ(readFileBytes(fractal.fullPath()), old);
  // Must go before the last part, which expects exactly one entry in the folder.
  std::filesystem::remove(fractal.fullPath());

  // Yes: replaced by a JPEG, and no file of the save is left beside it.
  responder.choose(zString(picture)).drive([](fw::Dialog& d) { fw::pressButton(&d, 501); }).press(6);
  BitmapFileCaptureDialog replaced(nullptr, QSize(640, 480), jpeg, 2, QSize(300, 375), true);
  EXPECT_TRUE(replaced.accepted());
  // The three bytes with which a JPEG file starts; the old text can no longer be there.
  EXPECT_EQ(readFileBytes(jpeg.fullPath()).substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("photos")), {}), 1);
}

// With kTypeByExtension the name decides what is written. An extension without a writer of its
// own, such as .XYZ, gives a 24-bit bitmap, and .BMP differs from .DIB in its colour depth.
TEST_F(BitmapCaptureTest, TypeByExtensionWritesTheBitmapTheNameAsksFor) {
  const std::string picture = makePicture(dir.file("a.png"));
  struct Case {
    const char* name;
    int bits;  // of the BMP written; 0: a PNG file
  } cases[] = {{"PHOTO.BMP", 8}, {"PHOTO.DIB", 24}, {"PHOTO.XYZ", 24}, {"photo.png", 0}};
  for (const Case& c : cases) {
    const Filename to = target(c.name);
    auto window = capture(zString(picture), to, PhotoPane::kTypeByExtension);
    ASSERT_TRUE(window->accepted()) << c.name;
    // Read through the window's own target, because the window may change the name: photo.png is
    // stored as photo.PNG, a different file where case matters.
    const std::string bytes = readFileBytes(window->target().fullPath());
    ASSERT_GT(bytes.size(), 30u) << c.name;
    if (c.bits == 0) {
      EXPECT_EQ(window->target().nameExt(), "photo.PNG");
      EXPECT_EQ(bytes.substr(1, 3), "PNG") << c.name;
    } else {
      EXPECT_EQ(bytes.substr(0, 2), "BM") << c.name;
      // Byte 28 is the low byte of the bits per pixel: 14 bytes of file header and then offset 14
      // in the info header. The size check above keeps this index inside the data.
      EXPECT_EQ(static_cast<unsigned char>(bytes[28]), c.bits) << c.name;
    }
  }
}

TEST_F(BitmapCaptureTest, AFolderThatCannotBeMadeIsReported) {
  const std::string picture = makePicture(dir.file("a.png"));
  // A plain file with the folder's name makes creating the folder fail whatever rights the user
  // running the test has.
  std::ofstream(dir.file("photos")) << "a file where the folder should be";
  auto window = capture(zString(picture), target("ABCDEFGH.PNG"), 4);
  EXPECT_FALSE(window->accepted());
  ASSERT_FALSE(responder.messages().empty());
  EXPECT_EQ(responder.messages().back().messageId, 25221);
  EXPECT_NE(responder.messages().back().message.find(dir.file("photos")), zString::npos);
}

}  // namespace
