// Scans through SANE's test backend, enabled by a private configuration
// folder, compared with what scanimage gives for the same configuration.
#include "platform/twain/Twain.h"

#include "platform/win/Ini.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SaneTestBackend.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads four bytes, lowest first: 28 00 00 00 gives 40. The top byte is cast before its shift, as
// a value of 128 or more shifted by 24 would not fit a signed int. Neither this nor le16 checks
// the length, so callers must do it first.
uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

struct Pnm {
  int width = 0, height = 0, maxValue = 0;
  bool colour = false;
  // Raw sample bytes, top row first, channels interleaved and no padding between rows, which is
  // what the index in at() counts on.
  std::string samples;
  // One sample scaled to 8 bits (16-bit PNM samples are big-endian).
  int at(int x, int y, int channel) const {
    const int channels = colour ? 3 : 1;
    const std::size_t index = (static_cast<std::size_t>(y) * width + x) * channels + channel;
    // Only the high byte is taken, so 0x1234 reads as 0x12; the low byte has no counterpart in the
    // 8-bit bitmap this is compared with.
    if (maxValue > 255) return static_cast<unsigned char>(samples[2 * index]);
    return static_cast<unsigned char>(samples[index]);
  }
};

Pnm readPnm(const std::string& bytes) {
  Pnm pnm;
  std::istringstream in(bytes);
  std::string magic;
  in >> magic;
  pnm.colour = magic == "P6";
  int* fields[] = {&pnm.width, &pnm.height, &pnm.maxValue};
  for (int* field : fields) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> *field;
  }
  in.get();  // the one blank after the header
  // Reading a number stops right behind its last digit, so without the get() above the samples
  // would start one byte early.
  pnm.samples = bytes.substr(static_cast<std::size_t>(in.tellg()));
  return pnm;
}


class TwainTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keepSaneTestBackendLoaded();
  }
  void SetUp() override {
    configure({});
    // Set before the tests use Twain or scanimage, so that both read the files written here. The
    // final 1 overwrites the folder of the preceding test.
    setenv("SANE_CONFIG_DIR", dir.path().c_str(), 1);
  }
  // The system's test.conf with some lines replaced.
  void configure(const std::vector<std::pair<std::string, std::string>>& changes, bool enabled = true) {
    // Without the backend's name in dll.conf SANE has no device to offer, which gives the tests a
    // machine without scanners.
    std::ofstream(dir.file("dll.conf")) << (enabled ? "test\n" : "");
    std::ifstream in("/etc/sane.d/test.conf");
    std::ofstream out(dir.file("test.conf"));
    std::string line;
    while (std::getline(in, line)) {
      for (const auto& [key, value] : changes) {
        // The blank is part of the prefix, so a key does not match a longer one that begins alike.
        // Only lines already present are replaced: a key that has no line of its own in the
        // system's file changes nothing.
        if (line.rfind(key + " ", 0) == 0) line = key + " " + value;
      }
      out << line << "\n";
    }
  }
  std::string scanimage(const std::string& device, const std::string& mode) {
    const std::string output = dir.file("scanimage.pnm");
    const std::string command =
        "timeout -s KILL 30 scanimage -d " + device + " --mode " + mode + " --format=pnm > " + output;
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; ++attempt) status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return readFileBytes(output);
  }

  TempDir dir;
  // Needs dir to be built already, so it must stay declared after it. Being new for each test, the
  // file holds no source chosen by another.
  std::string ini = dir.file("vellacard.INI");
};

TEST_F(TwainTest, ScannedPictureEqualsScanimagePixelForPixel) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> conf;
    const char* device;
  } cases[] = {
      {"colour pattern, 8 bits", {{"test-picture", "\"Color pattern\""}}, "test:0"},
      {"colour pattern, 16 bits", {{"test-picture", "\"Color pattern\""}, {"depth", "16"}}, "test:1"},
      {"grid, odd width", {{"test-picture", "\"Grid\""}, {"br_x", "33.0"}, {"resolution", "75.0"}}, "test:0"},
  };
  for (const auto& c : cases) {
    configure(c.conf);
    const Pnm expected = readPnm(scanimage(c.device, "Color"));
    ASSERT_GT(expected.width, 0) << c.what;
    const std::string dibFile = dir.file("scan.dib");
    // The picture comes back through a file because memory changed in the child is not seen here.
    const int scanned = runInChild([&] {
      Twain twain;
      twain.setSettingsFile(ini);
      std::vector<uint8_t> bytes;
      // The 100 keeps a failure whose error code is 0 apart from success.
      if (twain.SetSource(0, c.device) != 1 || twain.ScanImage(0, bytes, 1) != 1) return 100 + twain.errorCode();
      std::ofstream(dibFile, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
      return 0;
    });
    ASSERT_EQ(scanned, 0) << c.what;
    const std::string dibBytes = readFileBytes(dibFile);
    const std::vector<uint8_t> dib(dibBytes.begin(), dibBytes.end());
    ASSERT_GE(dib.size(), 40u);
    EXPECT_EQ(le32(dib, 0), 40u);
    const auto width = static_cast<int>(le32(dib, 4)), height = static_cast<int>(le32(dib, 8));
    EXPECT_EQ(width, expected.width) << c.what;
    EXPECT_EQ(height, expected.height) << c.what;
    EXPECT_EQ(le16(dib, 12), 1);
    EXPECT_EQ(le16(dib, 14), 24);
    EXPECT_EQ(le32(dib, 16), 0u);
    // Rows are filled up to a multiple of four bytes: a width of 97 needs 291 bytes and takes 292.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    EXPECT_EQ(le32(dib, 20), stride * height);
    ASSERT_EQ(dib.size(), 40 + stride * height) << c.what;
    // Counted rather than expected pixel by pixel, so that a shifted picture gives one message and
    // not thousands.
    int differences = 0;
    for (int y = 0; y < height; ++y) {
      // Rows are stored bottom-up: with a height of 3, picture row 0 is stored row 2.
      const std::size_t row = 40 + stride * static_cast<std::size_t>(height - 1 - y);
      for (int x = 0; x < width; ++x) {
        const uint8_t* bgr = &dib[row + 3 * static_cast<std::size_t>(x)];
        if (bgr[2] != expected.at(x, y, 0) || bgr[1] != expected.at(x, y, 1) || bgr[0] != expected.at(x, y, 2)) {
          ++differences;
        }
      }
      for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < stride; ++pad) EXPECT_EQ(dib[row + pad], 0);
    }
    EXPECT_EQ(differences, 0) << c.what;
  }
}

TEST_F(TwainTest, SelectSourceListsDevicesAndKeepsTheChoice) {
  std::vector<zString> offered;
  // Neither -1 nor an index, so a chooser that is not called is noticed.
  int currentShown = -2;
  {
    // This object is gone before the next is made, so the choice can only reach the second one
    // through the settings file.
    Twain twain;
    twain.setSettingsFile(ini);
    twain.setChooser([&](const std::vector<Twain::SourceInfo>& sources, int current) {
      for (const auto& s : sources) offered.push_back(s.name);
      currentShown = current;
      return 1;
    });
    ASSERT_EQ(twain.SelectSource(0), 1);
  }
  EXPECT_EQ(offered, (std::vector<zString>{"test:0", "test:1"}));
  EXPECT_EQ(currentShown, -1);
  EXPECT_EQ(win::getPrivateProfileString("TWAIN", "DefaultSource", "", ini), "test:1");

  Twain twain;
  twain.setSettingsFile(ini);
  EXPECT_EQ(twain.currentSource(), "test:1");
  twain.setChooser([&](const std::vector<Twain::SourceInfo>&, int current) {
    currentShown = current;
    return -1;  // Cancel
  });
  // A cancelled choice answers 0 just as a missing source does; kNoDetail tells the two apart, and
  // the stored default stays.
  EXPECT_EQ(twain.SelectSource(0), 0);
  EXPECT_EQ(twain.errorCode(), Twain::kNoDetail);
  EXPECT_EQ(currentShown, 1);
  EXPECT_EQ(twain.defaultSource(), "test:1");
  // A named source holds for the next scans; "" returns to the default.
  twain.SetSource(0, "test:0");
  EXPECT_EQ(twain.currentSource(), "test:0");
  twain.SetSource(0, "");
  EXPECT_EQ(twain.currentSource(), "test:1");
}

// A scan that the backend makes fail: the error code, or -1 when the scan
// succeeded or left a picture.
int scanFailureInChild() {
  return runInChild([] {
    Twain twain;
    std::vector<uint8_t> dib;
    const int answer = twain.ScanImage(0, dib, 1);
    // 255 is -1 in the eight bits of an exit status. A failed scan that still left bytes in dib
    // also counts as wrong here.
    return answer == 0 && dib.empty() ? twain.errorCode() : 255;
  });
}

TEST_F(TwainTest, FailuresCarryTheCodesTheCaptureWindowsShow) {
  struct Case {
    const char* readStatus;
    int32_t code;
  } cases[] = {
      {"\"SANE_STATUS_DEVICE_BUSY\"", Twain::kSourceBusy},
      {"\"SANE_STATUS_NO_MEM\"", Twain::kLowMemory},
      {"\"SANE_STATUS_JAMMED\"", Twain::kUnknownFailure},
      {"\"SANE_STATUS_IO_ERROR\"", Twain::kUnknownFailure},
      {"\"SANE_STATUS_CANCELLED\"", Twain::kNoDetail},
  };
  for (const auto& c : cases) {
    // A small picture, so that the backend's reader thread is done before
    // the scan is cancelled.
    configure({{"read-status-code", c.readStatus}, {"br_x", "5.0"}, {"br_y", "5.0"}});
    EXPECT_EQ(scanFailureInChild(), c.code) << c.readStatus;
  }

  configure({});
  {
    Twain twain;
    std::vector<uint8_t> dib;
    twain.SetSource(0, "test:9");
    EXPECT_EQ(twain.ScanImage(0, dib, 1), 0);
    EXPECT_EQ(twain.errorCode(), Twain::kNoSource);
  }
  // An empty source name returns to the first device.
  EXPECT_EQ(runInChild([] {
              Twain twain;
              std::vector<uint8_t> dib;
              twain.SetSource(0, "");
              return twain.ScanImage(0, dib, 1) == 1 ? twain.errorCode() : 255;
            }),
            Twain::kNoDetail);

  // With no backend enabled both scanning and selecting end at kNoSource, and no chooser is
  // needed.
  configure({}, false);
  Twain twain;
  std::vector<uint8_t> dib;
  EXPECT_EQ(twain.ScanImage(0, dib, 1), 0);
  EXPECT_EQ(twain.errorCode(), Twain::kNoSource);
  EXPECT_EQ(twain.SelectSource(0), 0);
  EXPECT_EQ(twain.errorCode(), Twain::kNoSource);
}

}  // namespace
