// The camera window on GStreamer's test source: a still frame cropped and
// stored, Capture and Live switching, grabs that fail, and the remembered
// source.
#include "windows/capture/VfwCaptureDialog.h"
#include "platform/framework/Responder.h"
#include "tests/windows/capture/PaneMouse.h"
#include "tests/windows/capture/VideoCaptureFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPushButton>

#include <filesystem>

namespace {

// Each test queues its steps with the responder and then constructs a camera window, whose
// constructor runs the dialog and these steps before it returns. The fixture offers two GStreamer
// test sources, so the pictures are known and no camera is needed. One button alternates between
// taking a still frame and going back to live, and its caption tells which comes next. Values
// needed later are copied out of the callback, and what was stored is checked once the dialog is
// over.
constexpr int kCapture = CaptureDialog::kAction, kSave = CaptureDialog::kSave, kCancel = CaptureDialog::kCancel;

class CameraCaptureTest : public VideoCaptureFixture {
 protected:
  void SetUp() override {
    VideoCaptureFixture::SetUp();
    // The sources are offered before any window opens, and the setting below picks which one it
    // connects.
    vfw::offerTestSources(2);
    settings["Status/VFW Device"] = "videotestsrc";
  }
  void TearDown() override {
    // The offered sources and the frame writer are not part of the fixture object, so they are
    // reset here, even after a failed test, to keep them out of later tests.
    vfw::offerTestSources(0);
    vfw::CaptureWindow::setFrameWriter(nullptr);
    VideoCaptureFixture::TearDown();
  }
  static zString caption(fw::Dialog& d, int id) { return fw::controlText(&d, id); }
};

TEST_F(CameraCaptureTest, AStillFrameIsCroppedAndStored) {
  fw::ScriptedResponder responder;
  // Set in the callback while the pane still holds the picture.
  PictureSize grabbed;
  responder.drive([&](fw::Dialog& d) {
    EXPECT_EQ(caption(d, kCapture), "&Capture");
    EXPECT_FALSE(fw::isControlEnabled(&d, kSave));
    fw::pressButton(&d, kCapture);
    EXPECT_EQ(caption(d, kCapture), "&Live");
    EXPECT_TRUE(fw::isControlEnabled(&d, kSave));
    grabbed = dynamic_cast<CaptureDialog&>(d).pane()->pictureSize();
    fw::pressButton(&d, kSave);
  });
  VfwCaptureDialog window(nullptr, QSize(640, 480), target("CAM.PNG"), 4, QSize(300, 375), true);
  ASSERT_TRUE(window.accepted());
  EXPECT_TRUE(responder.messages().empty());
  EXPECT_EQ(grabbed, (PictureSize{320, 240}));
  EXPECT_TRUE(leftovers().empty());

  // 95 % of the picture's height at 300 : 375, from the middle of the bars.
  const QImage stored(QString::fromStdString(dir.file("photos/CAM.PNG")));
  ASSERT_FALSE(stored.isNull());
  // 95 % of 240 rows is 228, and 228 x 300 / 375 is 182.4 columns. The tolerance allows for a crop
  // frame placed in whole pixels of the pane.
  EXPECT_NEAR(stored.height(), 228, 3);
  EXPECT_NEAR(stored.width(), 182, 3);
  // The frame's left edge lies near x = 69 of the 320 x 240 bars, seven
  // bars wide: cyan, green and magenta follow one another.
  struct Bar {
    // A bar is 320 / 7, about 45.7, pixels wide. With the left edge at 69, x = 46 is column 115 of
    // the frame, near the middle of the cyan bar (91 to 137); 91 and 136 meet the next two in the
    // same way.
    int x;
    bool red, green, blue;
  } bars[] = {{46, false, true, true}, {91, false, true, false}, {136, true, false, true}};
  for (const Bar& bar : bars) {
    // Row 20 is in the upper part of the test picture, where the plain bars are. Testing each
    // channel against 128 tells the colours apart without depending on their exact brightness.
    const QColor c = stored.pixelColor(bar.x, 20);
    EXPECT_EQ(c.red() > 128, bar.red) << bar.x;
    EXPECT_EQ(c.green() > 128, bar.green) << bar.x;
    EXPECT_EQ(c.blue() > 128, bar.blue) << bar.x;
  }
}

TEST_F(CameraCaptureTest, CaptureLiveCaptureTakesANewFrameAndRecentresTheCrop) {
  fw::ScriptedResponder responder;
  responder.drive([&](fw::Dialog& d) {
    auto& window = dynamic_cast<CaptureDialog&>(d);
    fw::pressButton(&d, kCapture);
    const DibImage* first = window.pane()->picture();
    ASSERT_NE(first, nullptr);
    // A copy, so it still holds the starting position after the drag has moved the pane's frame.
    const cRect centred = window.pane()->cropFrame();
    const QPoint middle((centred.left + centred.right) / 2, (centred.top + centred.bottom) / 2);
    // Dragging from the middle moves the frame; without this step the later comparison could not
    // tell recentring from never having moved.
    drag(*window.pane(), middle, middle + QPoint(-10, -5));
    EXPECT_NE(window.pane()->cropFrame().left, centred.left);

    fw::pressButton(&d, kCapture);  // Live
    EXPECT_EQ(caption(d, kCapture), "&Capture");
    EXPECT_FALSE(fw::isControlEnabled(&d, kSave));
    fw::pressButton(&d, kCapture);
    EXPECT_TRUE(fw::isControlEnabled(&d, kSave));
    ASSERT_NE(window.pane()->picture(), nullptr);
    // The new still frame does not take over the dragged position: the crop is back where the
    // first capture put it.
    EXPECT_EQ(window.pane()->cropFrame().left, centred.left);
    EXPECT_EQ(window.pane()->cropFrame().top, centred.top);
    fw::pressButton(&d, kCancel);
  });
  VfwCaptureDialog window(nullptr, QSize(640, 480), target("CAM.PNG"), 4, QSize(300, 375), true);
  EXPECT_FALSE(window.accepted());
  EXPECT_FALSE(std::filesystem::exists(dir.file("photos/CAM.PNG")));
  EXPECT_TRUE(leftovers().empty());
}

// A grab that brings no frame changes nothing: an earlier still frame stays
// to be saved, and without one the pane says that the capture failed.
TEST_F(CameraCaptureTest, AFailedGrabKeepsTheEarlierStillFrame) {
  // The first writer reports failure itself. The second reports success but leaves an incomplete
  // file, so the failure can be found only by looking at the file.
  struct Case {
    const char* what;
    vfw::CaptureWindow::FrameWriter writer;
  } cases[] = {
      {"no file", [](const QImage&, const std::string&) { return false; }},
      {"a truncated file",
       [](const QImage& frame, const std::string& path) {
         // The headers promise the whole frame; half of the first row follows.
         ByteBuilder b;
         // For a 320 x 240 frame the size given is 54 + 230400 = 230454 bytes. A row of 960 bytes
         // needs no padding.
         b.raw("BM").u32(54 + 3u * frame.width() * frame.height()).u32(0).u32(54);
         b.u32(40).i32(frame.width()).i32(frame.height()).i16(1).i16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
         // For that width this is 480 bytes, half of one row.
         b.zeros(static_cast<std::size_t>(frame.width()) * 3 / 2);
         b.writeTo(path);
         return true;
       }},
  };
  for (const Case& c : cases) {
    // Run once with a still frame to fall back on and once with none.
    for (bool earlierFrame : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (earlierFrame ? ", after a still frame" : ", first grab"));
      fw::ScriptedResponder responder;
      bool checked = false;
      responder.drive([&](fw::Dialog& d) {
        auto& window = dynamic_cast<CaptureDialog&>(d);
        // Stays null on a first grab, so the comparison after the failed grab serves both runs:
        // the same picture as before, or still none.
        const DibImage* earlier = nullptr;
        cRect crop{};
        if (earlierFrame) {
          fw::pressButton(&d, kCapture);
          earlier = window.pane()->picture();
          crop = window.pane()->cropFrame();
          fw::pressButton(&d, kCapture);  // Live
        }
        // Replaced only for this one grab: the earlier still frame needs the normal writer.
        vfw::CaptureWindow::setFrameWriter(c.writer);
        fw::pressButton(&d, kCapture);
        vfw::CaptureWindow::setFrameWriter(nullptr);
        // Even a failed grab leaves the live picture, so the next press of the button goes back to
        // it.
        EXPECT_EQ(caption(d, kCapture), "&Live");
        EXPECT_EQ(window.pane()->picture(), earlier);
        EXPECT_EQ(fw::isControlEnabled(&d, kSave), earlierFrame);
        // A wait cursor left behind by the failed grab would show here.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (earlierFrame) EXPECT_EQ(window.pane()->cropFrame().left, crop.left);
        // Shows that the callback ran to this point; otherwise its expectations could be skipped
        // unnoticed.
        checked = true;
        fw::pressButton(&d, earlierFrame ? kSave : kCancel);  // the earlier frame is stored
      });
      VfwCaptureDialog window(nullptr, QSize(640, 480), target("CAM.PNG"), 4, QSize(300, 375), true);
      EXPECT_TRUE(checked);
      EXPECT_EQ(window.accepted(), earlierFrame);
      EXPECT_TRUE(responder.messages().empty()) << "no box: the pane shows what there is";
      EXPECT_EQ(std::filesystem::exists(dir.file("photos/CAM.PNG")), earlierFrame);
      // All runs share one folder, and the photo stored with an earlier frame would make the
      // following run, which expects none, fail.
      std::filesystem::remove(dir.file("photos/CAM.PNG"));
      EXPECT_TRUE(leftovers().empty());
    }
  }
}

// Without any video source the pane says so in place of a black picture.
TEST_F(CameraCaptureTest, WithoutACameraThePaneSaysWhy) {
  vfw::offerTestSources(0);
  // Withdrawing the test sources does not hide a real camera, with which this case cannot be
  // produced.
  if (!vfw::listDrivers().empty()) GTEST_SKIP() << "this machine has a camera";
  fw::ScriptedResponder responder;
  // These values fail the checks below if the callback never sets them: no pixels, and a list
  // still enabled.
  int darkPixels = -1, pixels = 0;
  bool listEnabled = true;
  responder.drive([&](fw::Dialog& d) {
    QWidget& pane = *dynamic_cast<CaptureDialog&>(d).pane();
    // Draws the pane into an image, so its look can be judged without a screen shot.
    const QImage shown = pane.grab().toImage();
    pixels = shown.width() * shown.height();
    darkPixels = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (qGray(shown.pixel(x, y)) < 64) ++darkPixels;
    listEnabled = fw::isControlEnabled(&d, VfwCaptureDialog::kDriverList);
    // Pressing Capture without a source must not make anything available to save.
    fw::pressButton(&d, kCapture);
    EXPECT_FALSE(fw::isControlEnabled(&d, kSave));
    fw::pressButton(&d, kCancel);
  });
  VfwCaptureDialog window(nullptr, QSize(640, 480), target("CAM.PNG"), 4, QSize(300, 375), true);
  ASSERT_GT(pixels, 0);
  EXPECT_LT(darkPixels, pixels / 10) << "a pane of text, not a black picture";
  EXPECT_FALSE(listEnabled) << "an empty list cannot be opened";
  EXPECT_TRUE(responder.messages().empty());
  EXPECT_FALSE(window.accepted());
}

TEST_F(CameraCaptureTest, AnUnknownSourceConnectsTheFirstAndAChoiceIsRememberedAtOnce) {
  // Removes the device set by SetUp as well, leaving only a driver name that matches no source.
  settings.clear();
  settings["Status/VFW Driver"] = "Camera Not Installed";
  const auto drivers = vfw::listDrivers();
  // With two sources or more the last row differs from the first, so the selection below is a real
  // change.
  ASSERT_GE(drivers.size(), 2u);
  fw::ScriptedResponder responder;
  responder.drive([&](fw::Dialog& d) {
    auto& window = dynamic_cast<VfwCaptureDialog&>(d);
    EXPECT_EQ(window.driverIndex(), 0);
    EXPECT_EQ(fw::controlText(&d, VfwCaptureDialog::kDriverList), drivers[0].description);
    // The unknown name is still the only entry, so connecting the first source did not overwrite
    // the user's choice.
    EXPECT_EQ(settings.size(), 1u);  // nothing written by opening
    const int last = static_cast<int>(drivers.size()) - 1;
    // Choosing a row stores name and device at once; the Cancel that follows does not take them
    // back.
    fw::selectRows(&d, VfwCaptureDialog::kDriverList, {last});
    EXPECT_EQ(window.driverIndex(), last);
    EXPECT_EQ(settings["Status/VFW Driver"], drivers.back().description);
    EXPECT_EQ(settings["Status/VFW Device"], drivers.back().devicePath);
    fw::pressButton(&d, kCancel);
  });
  VfwCaptureDialog window(nullptr, QSize(640, 480), target("CAM.PNG"), 4, QSize(300, 375), true);
  EXPECT_FALSE(window.accepted());
  // Real cameras may be listed too, but the second test source has to come last.
  EXPECT_EQ(settings["Status/VFW Driver"], "Video Test Source 2");
}

}  // namespace
