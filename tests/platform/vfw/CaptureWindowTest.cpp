// The video capture layer on GStreamer's test source: the live picture, its
// formats, the grabbed frame as a BMP file (read here byte by byte), and a
// camera that cannot be opened.
#include "platform/framework/Responder.h"
#include "platform/vfw/CaptureWindow.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

uint32_t le(const std::string& bytes, std::size_t at, int size) {
  uint32_t value = 0;
  // Goes from the highest byte down, so 40 01 00 00 gives 0x140, which is 320. The cast keeps a
  // byte of 0x80 or more from being sign-extended where char is signed.
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

class CaptureWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { vfw::offerTestSources(2); }
  // The offer is not tied to the fixture object, so it is withdrawn here for the tests that
  // follow.
  void TearDown() override { vfw::offerTestSources(0); }
  vfw::Driver testSource() {
    const auto drivers = vfw::listDrivers();
    EXPECT_GE(drivers.size(), 2u);
    // The first of the two test sources, counted from the end because the machine's own cameras
    // may stand before them. With fewer than two entries the index wraps round and at() throws.
    return drivers.at(drivers.size() - 2);
  }
  TempDir dir;
};

TEST_F(CaptureWindowTest, TheTestSourcesComeLastAndTellApart) {
  const auto drivers = vfw::listDrivers();
  ASSERT_GE(drivers.size(), 2u);
  ASSERT_LE(drivers.size(), static_cast<std::size_t>(vfw::kMaxDrivers));
  EXPECT_EQ(drivers[drivers.size() - 2].description, "Video Test Source");
  EXPECT_EQ(drivers.back().description, "Video Test Source 2");
  EXPECT_NE(drivers[drivers.size() - 2].devicePath, drivers.back().devicePath);
}

TEST(FindDriverTest, ThePathFirstThenTheDescription) {
  const std::vector<vfw::Driver> drivers = {
      {"USB Camera", "/dev/video0", -1}, {"USB Camera", "/dev/video2", -1}, {"Desk Camera", "/dev/video4", -1}};
  struct Case {
    std::string path;
    zString description;
    int index;
  } cases[] = {
      {"/dev/video2", "USB Camera", 1},   // same names: the path decides
      {"/dev/video9", "Desk Camera", 2},  // the camera moved: its name still finds it
      {"", "USB Camera", 0},
      {"/dev/video9", "Gone", -1},
      {"", "", -1},
  };
  // A description shared by two drivers gives the first of them when the path decides nothing; an
  // empty path with an empty description matches none.
  for (const Case& c : cases) EXPECT_EQ(vfw::findDriver(drivers, c.path, c.description), c.index) << c.path;
}

TEST_F(CaptureWindowTest, AGrabIsWrittenAsA24BitBitmapOfTheCurrentFrame) {
  vfw::CaptureWindow window(nullptr);
  ASSERT_TRUE(window.driverConnect(testSource())) << window.errorText();
  EXPECT_TRUE(window.connected());
  EXPECT_EQ(window.imageSize(), QSize(320, 240));
  ASSERT_TRUE(window.grabFrame());
  const std::string path = dir.file("frame.bmp");
  ASSERT_TRUE(window.saveDib(path));

  const std::string bmp = readFileBytes(path);
  // 54 bytes are the 14 of the file header and the 40 of the info header, the part the fields
  // below are read from.
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(le(bmp, 2, 4), bmp.size());
  const uint32_t offset = le(bmp, 10, 4);
  EXPECT_EQ(le(bmp, 14, 4), 40u);   // BITMAPINFOHEADER
  EXPECT_EQ(le(bmp, 18, 4), 320u);
  EXPECT_EQ(le(bmp, 22, 4), 240u);  // bottom-up rows
  EXPECT_EQ(le(bmp, 28, 2), 24u);
  EXPECT_EQ(le(bmp, 30, 4), 0u);    // no compression
  // A row takes 320 * 3 = 960 bytes, a multiple of four already, so no padding enters the size.
  ASSERT_EQ(bmp.size(), offset + 320u * 3 * 240);
  // The top row's first bar is light grey, its second yellow (B, G, R).
  const std::size_t top = offset + 239u * 320 * 3;
  const auto at = [&](int x, int channel) { return static_cast<unsigned char>(bmp[top + x * 3u + channel]); };
  // Seven bars across 320 pixels are about 45 wide each, so x = 20 falls in the first and x = 60
  // in the second. The wide limits allow for colour conversion.
  EXPECT_GT(at(20, 0), 150);
  EXPECT_GT(at(20, 2), 150);
  EXPECT_LT(at(60, 0), 40);
  EXPECT_GT(at(60, 1), 150);
  EXPECT_GT(at(60, 2), 150);
}

TEST_F(CaptureWindowTest, TheFormatDialogRestartsTheSourceWithTheChosenSize) {
  vfw::CaptureWindow window(nullptr);
  ASSERT_TRUE(window.driverConnect(testSource())) << window.errorText();
  EXPECT_TRUE(window.hasFormatDialog());
  const vfw::VideoFormat large{640, 480, 0, 1};
  const auto formats = window.formats();
  ASSERT_NE(std::find(formats.begin(), formats.end(), large), formats.end());

  fw::ScriptedResponder responder;
  responder.choose(large.label());
  EXPECT_TRUE(window.formatDialog());
  ASSERT_EQ(responder.asked().size(), 1u);
  EXPECT_EQ(responder.asked()[0].kind, "format");
  EXPECT_EQ(window.imageSize(), QSize(640, 480));
  // Cancel keeps the format there is.
  responder.choose(std::nullopt);
  EXPECT_FALSE(window.formatDialog());
  EXPECT_EQ(window.imageSize(), QSize(640, 480));
}

TEST_F(CaptureWindowTest, ACameraThatCannotBeOpenedSaysWhy) {
  vfw::CaptureWindow window(nullptr);
  // A path in the test's own empty folder, so opening fails on a machine with cameras as well.
  EXPECT_FALSE(window.driverConnect({"Gone Camera", dir.file("video7"), -1}));
  EXPECT_FALSE(window.connected());
  // GStreamer's own text, naming the device.
  EXPECT_NE(window.errorText().find(dir.file("video7")), zString::npos) << window.errorText();
  EXPECT_FALSE(window.grabFrame());
  // Without a frame nothing may be written, not even an empty file.
  EXPECT_FALSE(window.saveDib(dir.file("none.bmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.bmp")));
}

}  // namespace
