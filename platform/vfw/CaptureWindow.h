// Video capture over GStreamer, in the shape the capture windows expect of
// a Video for Windows capture window: drivers are the video sources the
// device monitor lists (V4L2 cameras, by their display names), the live
// picture runs v4l2src ! videoconvert ! appsink, keeping only the latest
// frame, and a grab writes the current frame as a 24-bit BMP file.
//
// Use: CaptureWindow window(pane); window.driverConnect(drivers[i]);
// window.setPreview(true); ... window.grabFrame(); window.saveDib(path).
// A connect that fails keeps GStreamer's text in errorText().
#pragma once

#include "platform/framework/zString.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace vfw {

// Drivers beyond this many are not offered.
constexpr int kMaxDrivers = 10;

struct Driver {
  zString description;     // the source's display name (not unique)
  std::string devicePath;  // what tells two sources apart
  int testPattern = -1;    // GStreamer's videotestsrc with this pattern; -1 for a camera
};

// The connectable video sources, at most kMaxDrivers, cameras first.
std::vector<Driver> listDrivers();
// Offers GStreamer's test source as the last `count` drivers, each with
// its own picture: the colour bars, then snow, black, white, ... (test
// settings; the environment variable MARQ_VIDEO_TEST_SOURCE=1 offers one).
void offerTestSources(int count);
// The index of the driver with `devicePath`, else of the first one named
// `description`, else -1.
int findDriver(const std::vector<Driver>& drivers, const std::string& devicePath, const zString& description);

struct VideoFormat {
  int width = 0, height = 0;
  int rateNumerator = 0, rateDenominator = 1;  // 0: the source's rate
  zString label() const;  // "640 x 480, 30 fps"
  bool operator==(const VideoFormat&) const = default;
};

class CaptureWindow : public QWidget {
 public:
  explicit CaptureWindow(QWidget* parent);
  ~CaptureWindow() override;

  // Starts the driver's live picture; false (and errorText()) when it
  // does not run.
  bool driverConnect(const Driver& driver);
  void driverDisconnect();
  bool connected() const { return pipeline_ != nullptr; }
  const zString& errorText() const { return error_; }

  // The size of the frames the source delivers (0 x 0 before the first).
  QSize imageSize() const;
  // The sizes and rates the source offers; the format dialog lists them.
  std::vector<VideoFormat> formats() const;
  bool hasFormatDialog() const { return connected() && formats().size() > 1; }
  VideoFormat format() const { return format_; }
  // Restarts the source with `format`.
  bool setFormat(const VideoFormat& format);
  // Lets the user choose a format and restarts with it; false when the
  // user kept the one there is. A scripted responder answers it (kind
  // "format") with the chosen label.
  bool formatDialog();

  // Drawing of the live picture on or off; the source keeps running so
  // that a grab has a current frame.
  void setPreview(bool on);
  void setPreviewRate(int milliseconds);

  // Takes the source's latest frame as the still frame; false when there
  // is none.
  bool grabFrame();
  // Writes the still frame as a 24-bit BMP through the safe writer.
  bool saveDib(const std::string& nativePath);

  // Puts another writer in place of the BMP writer (null restores it).
  using FrameWriter = std::function<bool(const QImage& frame, const std::string& nativePath)>;
  static void setFrameWriter(FrameWriter writer);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool start(const VideoFormat& format);
  void stop();
  bool pullFrame(int waitMilliseconds);
  void readFormats();

  Driver driver_;
  GstElement* pipeline_ = nullptr;
  GstElement* sink_ = nullptr;
  std::vector<VideoFormat> formats_;
  VideoFormat format_;
  QImage frame_;   // the latest frame
  QImage still_;   // the grabbed frame
  QTimer timer_;
  bool preview_ = false;
  zString error_;
};

}  // namespace vfw
