// The video-board window over a recording board controller: the commands
// it sends while opening, freezing, thawing and saving, the grabbed frame
// stored as the photo, the board's errors, and the aspect of a stretching
// board.
#include "windows/capture/FrameFile.h"
#include "windows/capture/VideoBoardCaptureDialog.h"
#include "platform/framework/Responder.h"
#include "tests/windows/capture/VideoCaptureFixture.h"
#include "tests/platform/mci/RecordingController.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>

#include <filesystem>

namespace {

// Each test hands a board, driven by a controller that shares the test's script, to a capture
// window and compares the commands recorded in that script. The user's steps are queued with the
// responder's drive before the window is constructed, because the constructor itself runs the
// dialog and those steps. Results such as accepted() and the collected messages are therefore
// checked after construction. The board is passed as a plain pointer and is declared first, so
// that it outlives the window.
constexpr int kFreeze = CaptureDialog::kAction, kSave = CaptureDialog::kSave, kCancel = CaptureDialog::kCancel;
using Commands = std::vector<std::string>;

class BoardCaptureTest : public VideoCaptureFixture {
 protected:
  void SetUp() override {
    VideoCaptureFixture::SetUp();
    CaptureSettings::current().configurationFolder = dir.file("config");
    std::filesystem::create_directories(dir.file("config"));
    // The remembered preset is static and outlasts a window, so each test starts from the second
    // one; the expected IRIS 1200 depends on it.
    VideoBoardCaptureDialog::rememberedPreset() = VideoBoardCaptureDialog::kFirstPreset + 1;
  }
  // The controller gets the shared script, so the test can still change errors and read commands
  // after the board has taken the controller over. The tests use type 1 for a stretching board and
  // type 2 for one with iris presets.
  std::unique_ptr<mci::VideoBoard> makeBoard(int type, std::string device = "vcap") {
    return std::make_unique<mci::VideoBoard>(std::make_unique<RecordingController>(script), std::move(device), type);
  }
  Filename target() { return VideoCaptureFixture::target("BOARD.PNG"); }
  // The commands sent since the last call.
  Commands sent() {
    // Copies from the position `seen` to the end and then moves `seen` there. A test that clears
    // the commands must also set `seen` to 0, or the start would lie beyond the end.
    Commands out(script->commands.begin() + static_cast<std::ptrdiff_t>(seen), script->commands.end());
    seen = script->commands.size();
    return out;
  }
  // Origin, then width and height, not the right and bottom edges: a 300 x 375 widget gives "0 0
  // 300 375".
  static std::string rect(const QWidget& w) {
    return "0 0 " + std::to_string(w.width()) + " " + std::to_string(w.height());
  }

  std::shared_ptr<BoardScript> script = std::make_shared<BoardScript>();
  std::size_t seen = 0;
};

// Every button of the window shows its picture: the column's beside their
// captions, the iris presets alone.
TEST_F(BoardCaptureTest, ButtonsShowTheirPictures) {
  auto board = makeBoard(2);  // a board with iris presets
  fw::ScriptedResponder responder;
  // An ASSERT that fails in this callback leaves only the callback; the test goes on after the
  // window.
  responder.drive([&](fw::Dialog& d) {
    for (int id : {kCancel, kFreeze, kSave, CaptureDialog::kHelp}) {
      auto* button = qobject_cast<QPushButton*>(fw::findControl(&d, id));
      ASSERT_NE(button, nullptr) << id;
      EXPECT_FALSE(button->icon().isNull()) << id;
      EXPECT_FALSE(button->text().isEmpty()) << id;
    }
    for (int i = 0; i < 3; ++i) {
      auto* preset = qobject_cast<QPushButton*>(fw::findControl(&d, VideoBoardCaptureDialog::kFirstPreset + i));
      ASSERT_NE(preset, nullptr) << i;
      EXPECT_FALSE(preset->icon().isNull()) << i;
      EXPECT_TRUE(preset->text().isEmpty()) << i;
    }
    fw::pressButton(&d, kCancel);
  });
  VideoBoardCaptureDialog window(nullptr, QSize(640, 480), target(), 4, QSize(300, 375), board.get(), true);
  EXPECT_FALSE(window.accepted());
}

TEST_F(BoardCaptureTest, FreezeThawFreezeAndSaveStoreTheBoardsFrame) {
  auto board = makeBoard(0);
  fw::ScriptedResponder responder;
  // Filled in by the callback, since the pane and its size exist only while the window is open.
  std::string area;
  responder.drive([&](fw::Dialog& d) {
    PhotoPane& pane = *dynamic_cast<CaptureDialog&>(d).pane();
    area = rect(pane);
    const std::string handle = std::to_string(pane.winId());
    // The whole list is compared, so order and spelling count, down to the two spaces before the
    // source number.
    EXPECT_EQ(sent(), (Commands{"window vcap handle " + handle + " [" + handle + "]", "put vcap frame at 0 0 640 480",
                                "put vcap source at 0 0 640 480", "set vcap source number to  0", "set vcap video on",
                                "put vcap destination at " + area}));
    // The first round freezes and thaws again; the second stays frozen, so that there is a picture
    // to save.
    for (int round = 0; round < 2; ++round) {
      fw::pressButton(&d, kFreeze);
      const Commands grab = sent();
      ASSERT_EQ(grab.size(), 3u);
      EXPECT_EQ(grab[0], "freeze vcap");
      // The board saves to a file whose name the test cannot foresee, so only the ten characters
      // of the command's start, the extension and the area are compared.
      EXPECT_EQ(grab[1].substr(0, 10), "save vcap ");
      EXPECT_NE(grab[1].find(".BMP at " + area), std::string::npos) << grab[1];
      EXPECT_EQ(grab[2], "set vcap video off");
      EXPECT_EQ(fw::controlText(&d, kFreeze), "&Thaw");
      EXPECT_TRUE(fw::isControlEnabled(&d, kSave));
      // The board is asked for the pane's own area, so the picture has exactly the pane's size.
      EXPECT_EQ(pane.pictureSize(), (PictureSize{pane.width(), pane.height()}));
      EXPECT_TRUE(leftovers().empty());
      if (round == 0) {
        fw::pressButton(&d, kFreeze);
        EXPECT_EQ(sent(), (Commands{"unfreeze vcap", "set vcap video on"}));
        EXPECT_EQ(fw::controlText(&d, kFreeze), "&Freeze");
        EXPECT_FALSE(fw::isControlEnabled(&d, kSave));
        EXPECT_EQ(pane.picture(), nullptr);
      }
    }
    fw::pressButton(&d, kSave);
    EXPECT_TRUE(sent().empty());  // frozen already
  });
  {
    // The block ends the window's life before the commands are read, so that everything it sends
    // while closing is included.
    VideoBoardCaptureDialog window(nullptr, QSize(640, 480), target(), 4, QSize(300, 375), board.get(), true);
    ASSERT_TRUE(window.accepted());
    EXPECT_TRUE(responder.messages().empty());
  }
  // The closed window thaws the board and turns its video off.
  EXPECT_EQ(sent(), (Commands{"unfreeze vcap", "set vcap video off"}));
  EXPECT_FALSE(board->frozen());
  // PNG loses nothing, so the colour below can be compared exactly; it would differ if red and
  // blue were swapped on the way.
  const QImage stored(QString::fromStdString(dir.file("photos/BOARD.PNG")));
  ASSERT_FALSE(stored.isNull());
  EXPECT_EQ(stored.pixelColor(stored.width() / 2, stored.height() / 2), QColor(200, 40, 10));
}

TEST_F(BoardCaptureTest, BoardErrorsAreShownAndLeaveNothingToSave) {
  auto board = makeBoard(2);
  // The second preset's 1200 is sent before a freeze, and 700 after it. The third, 5000, is too
  // large on purpose.
  board->setIrisSettings({1100, 1200, 5000}, 700);
  // This error is looked up by the whole command, the next by its beginning, because a save
  // command goes on with a changing file name.
  script->errors["freeze vcap"] = 261;
  script->errorsByStart["save vcap "] = 270;
  fw::ScriptedResponder responder;
  responder.drive([&](fw::Dialog& d) {
    PhotoPane& pane = *dynamic_cast<CaptureDialog&>(d).pane();
    // Drops the commands of opening, so that the next comparison starts at the freeze.
    sent();
    // A refused freeze: the picture stays live.
    fw::pressButton(&d, kFreeze);
    // The 700 must follow even though the freeze was refused, or the board would keep the preset's
    // iris.
    EXPECT_EQ(sent(), (Commands{"set vcap IRIS 1200", "freeze vcap", "set vcap IRIS 700"}));
    EXPECT_FALSE(board->frozen());
    EXPECT_EQ(fw::controlText(&d, kFreeze), "&Freeze");
    EXPECT_FALSE(fw::isControlEnabled(&d, kSave));

    // The third preset, then a freeze whose frame the board cannot save.
    fw::pressButton(&d, VideoBoardCaptureDialog::kFirstPreset + 2);
    // Only the freeze error goes; the save error stays, so the board freezes but delivers no
    // picture.
    script->errors.clear();
    fw::pressButton(&d, kFreeze);
    EXPECT_TRUE(board->frozen());
    // The preset's 5000 is limited to 4096 on its way to the board.
    EXPECT_EQ(sent().front(), "set vcap IRIS 4096");
    EXPECT_FALSE(fw::isControlEnabled(&d, kSave));
    EXPECT_EQ(pane.picture(), nullptr);

    // A board that saves no file.
    fw::pressButton(&d, kFreeze);
    // The press above thawed the board, which was frozen without a picture. From here saving
    // reports no error but writes no file, so the window has to notice the missing file itself.
    script->errorsByStart.clear();
    script->writeFrames = false;
    fw::pressButton(&d, kFreeze);
    EXPECT_FALSE(fw::isControlEnabled(&d, kSave));
    EXPECT_TRUE(leftovers().empty());
    fw::pressButton(&d, kCancel);
  });
  VideoBoardCaptureDialog window(nullptr, QSize(640, 480), target(), 4, QSize(300, 375), board.get(), true);
  EXPECT_FALSE(window.accepted());
  // The chosen preset is remembered although the window was cancelled.
  EXPECT_EQ(VideoBoardCaptureDialog::rememberedPreset(), VideoBoardCaptureDialog::kFirstPreset + 2);
  const auto messages = responder.messages();
  // One message for each failure in turn: the refused freeze, the failed save and the missing
  // file. The last has no board error behind it and is recognised by its messageId.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].headerId, 25045);
  EXPECT_EQ(messages[0].message, "Board error 261");
  EXPECT_EQ(messages[0].helpId, 10074);
  EXPECT_EQ(messages[1].message, "Board error 270");
  EXPECT_EQ(messages[1].helpId, 10074);
  EXPECT_EQ(messages[2].messageId, 25338);
  EXPECT_FALSE(std::filesystem::exists(dir.file("photos/BOARD.PNG")));
}

TEST_F(BoardCaptureTest, AStretchingBoardTakesItsAspectFromTheSettings) {
  // The rows cover a format matched despite small letters and a suffix (pal-b counts as PAL), the
  // NTSC default without a driver file, a usable entry that wins over the default, and two
  // unusable ones. "wide" and "-2" give the default 1.25 but stay as they were; only a missing
  // entry is written.
  struct Case {
    const char* driverFormat;  // the driver's VideoFormat, null for no file
    const char* stored;        // the program's aspect entry, null for none
    double aspect;
    const char* key;
    const char* after;         // the entry afterwards
  } cases[] = {
      {"pal-b", nullptr, 1.25, "PAL", "1.25"},
      {nullptr, nullptr, 1.0, "NTSC", "1.0"},
      {"NTSC", "1.1", 1.1, "NTSC", "1.1"},
      {"PAL", "wide", 1.25, "PAL", "wide"},
      {"PAL", "-2", 1.25, "PAL", "-2"},
  };
  for (const Case& c : cases) {
    // All rows share one fixture, so settings, commands and the read position start afresh;
    // clearing the commands without `seen` would break sent().
    settings.clear();
    script->commands.clear();
    seen = 0;
    const std::string ini = CaptureSettings::current().configurationFolder + "/pcvideo.ini";
    // The file of the row before would otherwise supply a format to the row that expects none.
    std::filesystem::remove(ini);
    if (c.driverFormat) ByteBuilder().raw("[PCVIDEO]\r\nVideoFormat=" + std::string(c.driverFormat) + "\r\n").writeTo(ini);
    if (c.stored) settings[std::string("Hauppauge Aspect/") + c.key] = c.stored;
    auto board = makeBoard(1);
    std::string frame;
    fw::ScriptedResponder responder;
    responder.drive([&](fw::Dialog& d) {
      const PhotoPane& pane = *dynamic_cast<CaptureDialog&>(d).pane();
      // The stretched width is cut to a whole number: a pane 301 wide at 1.25 gives 376.25, sent
      // as 376. The height is not stretched.
      frame = "put vcap frame at 0 0 " + std::to_string(static_cast<int>(pane.width() * c.aspect)) + " " +
              std::to_string(pane.height());
      fw::pressButton(&d, kCancel);
    });
    VideoBoardCaptureDialog window(nullptr, QSize(640, 480), target(), 4, QSize(300, 375), board.get(), true);
    const Commands& all = script->commands;
    EXPECT_NE(std::find(all.begin(), all.end(), frame), all.end()) << c.key << " " << c.aspect;
    EXPECT_EQ(settings[std::string("Hauppauge Aspect/") + c.key], c.after);
  }
}

TEST_F(BoardCaptureTest, WithoutAReadyBoardTheWindowNeverOpens) {
  // The second board differs from a working one of type 0 only in its device name, which contains
  // a space. No steps are queued, since no dialog may appear in either case.
  for (bool none : {true, false}) {
    auto board = makeBoard(0, "vcap two");
    fw::ScriptedResponder responder;
    VideoBoardCaptureDialog window(nullptr, QSize(640, 480), target(), 4, QSize(300, 375),
                                   none ? nullptr : board.get(), true);
    EXPECT_FALSE(window.accepted());
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(script->commands.empty());
  }
}

TEST(GrabbedFrameTest, AFileCutShortIsNoFrame) {
  const std::string whole = solidBmp(5, 3, 1, 2, 3);  // rows of 15 bytes padded to 16
  ASSERT_EQ(whole.size(), 54u + 3 * 16);
  std::string topDown = whole;
  // Bytes 22 to 25 hold the height, lowest byte first. FD FF FF FF is -3, which marks a bitmap of
  // three rows stored from the top down.
  topDown[22] = static_cast<char>(-3), topDown[23] = topDown[24] = topDown[25] = static_cast<char>(0xFF);
  std::string notBitmap = whole;
  notBitmap[0] = 'X';
  // The whole file has 102 bytes. Extra bytes at the end do no harm, one byte less does; 60 bytes
  // leave only 6 of the 48 row bytes, and 30 end inside the headers.
  const struct {
    std::string bytes;
    bool whole;
  } cases[] = {{whole, true}, {whole + "extra", true}, {whole.substr(0, whole.size() - 1), false},
               {topDown, true}, {topDown.substr(0, 60), false}, {notBitmap, false}, {whole.substr(0, 30), false}};
  for (const auto& c : cases) EXPECT_EQ(holdsWholeBitmap(c.bytes), c.whole) << c.bytes.size();
}

}  // namespace
