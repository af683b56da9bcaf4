// Scanner capture through SANE's test backend (a private configuration):
// the scan is cropped and stored in every compression type, and the stored
// files are read back by djpeg, pngcheck and the coder's own reader.
#include "photo/PhotoCodec.h"
#include "photo/SplayCoder.h"
#include "windows/capture/TwainCaptureDialog.h"
#include "platform/framework/Responder.h"
#include "platform/twain/Twain.h"
#include "tests/photo/PhotoTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QtApp.h"
#include "tests/support/SaneTestBackend.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

class ScanCaptureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keepSaneTestBackendLoaded();
  }
  // The variable points SANE to the private folder. It is set in this process, and the child
  // processes that do the scanning inherit it.
  void SetUp() override {
    configure({});
    setenv("SANE_CONFIG_DIR", dir.path().c_str(), 1);
  }
  // The system's test.conf with some lines replaced; a small colour scan.
  void configure(std::vector<std::pair<std::string, std::string>> changes) {
    // The defaults go in front so that the caller's changes are applied last and win. A line that
    // was replaced still starts with its key, so a later pair with the same key replaces it again.
    // A key that has no line in test.conf has no effect.
    changes.insert(changes.begin(), {{"resolution", "75.0"}, {"test-picture", "\"Color pattern\""}});
    // Names the test backend alone, so no real scanner is looked for.
    std::ofstream(dir.file("dll.conf")) << "test\n";
    std::ifstream in("/etc/sane.d/test.conf");
    std::ofstream out(dir.file("test.conf"));
    std::string line;
    while (std::getline(in, line)) {
      for (const auto& [key, value] : changes)
        if (line.rfind(key + " ", 0) == 0) line = key + " " + value;
      out << line << "\n";
    }
  }
  Filename target(int type) {
    Filename f;
    f.setPath(dir.file(std::string("photos/SCANNED") + std::to_string(type) + PhotoCodec::extension(type)));
    return f;
  }

  // Must stay ahead of the settings path below, whose initial value is built from it; members are
  // initialised in the order of declaration.
  TempDir dir;
  std::string ini = dir.file("vellacard.INI");
};

// The size of the picture a stored photo holds, as the type's reader sees it.
QSize storedSize(int type, const std::string& path, const std::string& scratch) {
  switch (type) {
    case PhotoCodec::kUncompressed:
      return {DibImage(path, DibImage::kPcx).width(), DibImage(path, DibImage::kPcx).height()};
    case PhotoCodec::kRle: {
      // The coder unpacks into a PCX file at the scratch path, and the size is read from there. A
      // failed decode gives an invalid size, which no expected size matches.
      if (SplayCoder(false).decode(path, scratch) != 0) return {};
      const DibImage decoded(scratch, DibImage::kPcx);
      return {decoded.width(), decoded.height()};
    }
    case PhotoCodec::kJpeg: {
      int status = -1;
      // The output starts with a magic word, the width and the height. P6 marks a colour picture,
      // so a JPEG stored in grey, which djpeg writes as P5, is treated as a failure.
      std::istringstream pnm(commandOutput("djpeg -pnm '" + path + "'", &status));
      std::string magic;
      int width = 0, height = 0;
      pnm >> magic >> width >> height;
      return status == 0 && magic == "P6" ? QSize(width, height) : QSize();
    }
    case PhotoCodec::kPng: {
      int status = -1;
      const std::string report = commandOutput("pngcheck '" + path + "'", &status);
      int width = 0, height = 0;
      const std::size_t open = report.find('(');
      // The size is the first thing in the brackets of the report, as in "(152x190". The test for
      // a missing bracket has to come before its position is used as an offset.
      if (status != 0 || open == std::string::npos ||
          std::sscanf(report.c_str() + open, "(%dx%d", &width, &height) != 2)
        return {};
      return {width, height};
    }
    default:
      return {};
  }
}

TEST_F(ScanCaptureTest, AScanIsCroppedAndStoredInEveryType) {
  for (int type : {PhotoCodec::kUncompressed, PhotoCodec::kRle, PhotoCodec::kJpeg, PhotoCodec::kPng}) {
    const Filename to = target(type);
    const std::string scanSize = dir.file("scan-size");
    // The scan and the window run in a child process, so variables set there do not reach this
    // one. The scan's size comes back through a file and the verdict through the return value, 0
    // for success.
    const int answer = runInChild([&] {
      fw::ScriptedResponder responder;
      responder.drive([&](fw::Dialog& d) {
        const PictureSize size = dynamic_cast<CaptureDialog&>(d).pane()->pictureSize();
        std::ofstream(scanSize) << size.width << " " << size.height;
        fw::pressButton(&d, CaptureDialog::kSave);
      });
      Twain twain;
      twain.setSettingsFile(ini);
      TwainCaptureDialog window(nullptr, QSize(640, 480), to, type, QSize(300, 375), twain, "test:0", true);
      const auto& asked = responder.asked();
      // A save can be accepted and still have brought up a message; both are checked.
      const bool quiet = std::none_of(asked.begin(), asked.end(), [](const fw::AskedItem& a) { return a.kind == "message"; });
      return window.accepted() && quiet ? 0 : 1;
    });
    ASSERT_EQ(answer, 0) << "type " << type;
    int scanWidth = 0, scanHeight = 0;
    std::ifstream(scanSize) >> scanWidth >> scanHeight;
    ASSERT_GT(scanWidth, 100);
    ASSERT_GT(scanHeight, 100);
    const QSize stored = storedSize(type, to.fullPath(), dir.file("decoded.PCX"));
    // The frame at 95 % of the largest 300 : 375 area of the scan.
    const double height = 0.95 * std::min<double>(scanHeight, scanWidth / 0.8);
    EXPECT_NEAR(stored.height(), height, 3) << "type " << type;
    EXPECT_NEAR(stored.width(), height * 0.8, 3) << "type " << type;
  }
}

TEST_F(ScanCaptureTest, AFailedScanTellsWhyAndOffersNoSave) {
  // Writes the configuration again over the one from SetUp, now with a status that makes reading
  // fail. It has to happen before the child starts scanning.
  configure({{"read-status-code", "\"SANE_STATUS_DEVICE_BUSY\""}, {"br_x", "5.0"}, {"br_y", "5.0"}});
  const std::string report = dir.file("report");
  const int answer = runInChild([&] {
    fw::ScriptedResponder responder;
    // The failure message is answered first; the window still opens after it, and its buttons can
    // be looked at.
    responder.press(1).drive([&](fw::Dialog& d) {
      std::ofstream(report) << fw::isControlEnabled(&d, CaptureDialog::kSave) << " "
                            << fw::isControlEnabled(&d, CaptureDialog::kAction);
      fw::pressButton(&d, CaptureDialog::kCancel);
    });
    Twain twain;
    twain.setSettingsFile(ini);
    TwainCaptureDialog window(nullptr, QSize(640, 480), target(4), 4, QSize(300, 375), twain, "", true);
    const auto messages = responder.messages();
    // Exactly one message, and the right one, so a failure reported twice does not pass either.
    const bool told = messages.size() == 1 && messages[0].kind == "message" && messages[0].headerId == 25045 &&
                      messages[0].messageId == 28004;
    return told && !window.accepted() ? 0 : 1;
  });
  EXPECT_EQ(answer, 0);
  std::ifstream in(report);
  // If the handler was not run there is no report to read and both values stay -1, which fails the
  // checks instead of passing for "disabled".
  int saveEnabled = -1, acquireEnabled = -1;
  in >> saveEnabled >> acquireEnabled;
  EXPECT_EQ(saveEnabled, 0);
  // Scanning stays possible after a failure, so the user can try again without reopening the
  // window.
  EXPECT_EQ(acquireEnabled, 1);
}

}  // namespace
