/*
 * Runs one GStreamer pipeline for each capture window and copies its newest frame into a QImage
 * that the window paints, grabs and saves. driverConnect stores the driver, start builds the
 * pipeline and waits for a first picture, and readFormats then asks the running source what it
 * offers. From there a timer pulls frames without waiting, and grabFrame freezes the latest one
 * for saveDib. pipeline_ doubles as the connected flag, so a start that fails after setting it
 * goes through stop. The frame writer and the number of test sources are shared by the whole
 * process.
 */
#include "platform/vfw/CaptureWindow.h"

#include "platform/codepage/Cp1252.h"
#include "platform/framework/Responder.h"
#include "platform/win/FileSystem.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QApplication>
#include <QBuffer>
#include <QInputDialog>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vfw {
namespace {

constexpr int kConnectWaitMs = 5000;   // a camera may take a moment to deliver
constexpr int kGrabWaitMs = 3000;
// 66 ms between pulls gives about 15 pictures a second.
constexpr int kDefaultPreviewMs = 66;
constexpr int kWindowWidth = 160, kWindowHeight = 120;
// Sizes offered when a source accepts a range of sizes.
constexpr std::pair<int, int> kCommonSizes[] = {{160, 120}, {320, 240}, {640, 480},
                                                {800, 600}, {1280, 720}, {1920, 1080}};

// Read once, when the program's statics are set up; a later offerTestSources replaces the value.
// Text other than exactly "1" counts as 0.
int testSourcesOffered = [] {
  const char* value = std::getenv("MARQ_VIDEO_TEST_SOURCE");
  return value && std::strcmp(value, "1") == 0 ? 1 : 0;
}();

// A static inside the function exists from its first use on, whatever the order in which other
// statics are set up. An empty function in it makes saveDib fall back on writeBmp.
CaptureWindow::FrameWriter& frameWriter() {
  static CaptureWindow::FrameWriter writer;
  return writer;
}

// GStreamer is initialised on the first call and the answer is kept, so a failed start is not
// tried again in this run.
bool ensureGstreamer() {
  static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
  return ready;
}

zString fromGst(const char* utf8) { return utf8 ? cp1252::fromUtf8(utf8) : zString(); }

// The text of the first error the pipeline posted, if any.
zString pipelineError(GstElement* pipeline) {
  // The bus comes with a reference of its own, released below. The pop does not wait, and it
  // discards the messages that stand before the first error.
  GstBus* bus = gst_element_get_bus(pipeline);
  zString text;
  if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    if (error) text = fromGst(error->message);
    g_clear_error(&error);
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  return text;
}

// Reads a caps field that is one integer or a list of them. A range gives an empty result, which
// sends addFormats to its table of common sizes.
std::vector<int> intValues(const GValue* value) {
  std::vector<int> out;
  if (!value) return out;
  if (G_VALUE_HOLDS_INT(value)) {
    out.push_back(g_value_get_int(value));
  } else if (GST_VALUE_HOLDS_LIST(value)) {
    for (guint i = 0; i < gst_value_list_get_size(value); ++i) {
      const GValue* item = gst_value_list_get_value(value, i);
      if (G_VALUE_HOLDS_INT(item)) out.push_back(g_value_get_int(item));
    }
  }
  return out;
}

// Tests one number against a field of any of the three shapes: a range of 16 to 1280 accepts 640,
// and a list or single integer must contain it. A missing field accepts nothing.
bool inRange(const GValue* value, int n) {
  if (!value) return false;
  if (GST_VALUE_HOLDS_INT_RANGE(value))
    return n >= gst_value_get_int_range_min(value) && n <= gst_value_get_int_range_max(value);
  const std::vector<int> values = intValues(value);
  return std::find(values.begin(), values.end(), n) != values.end();
}

// The fixed rates of a caps field; none for a range (the source chooses).
std::vector<std::pair<int, int>> rates(const GValue* value) {
  std::vector<std::pair<int, int>> out;
  if (!value) return out;
  if (GST_VALUE_HOLDS_FRACTION(value)) {
    out.emplace_back(gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value));
  } else if (GST_VALUE_HOLDS_LIST(value)) {
    for (guint i = 0; i < gst_value_list_get_size(value); ++i) {
      const GValue* item = gst_value_list_get_value(value, i);
      if (GST_VALUE_HOLDS_FRACTION(item))
        out.emplace_back(gst_value_get_fraction_numerator(item), gst_value_get_fraction_denominator(item));
    }
  }
  return out;
}

// Turns one caps structure into formats, sizes times rates. A fixed 640 x 480 with the rates 30/1
// and 15/1 adds two formats; a width and height range that covers all the common sizes, with a
// rate range, adds six, each with rate 0/1.
void addFormats(const GstStructure* s, std::vector<VideoFormat>& out) {
  const GValue* width = gst_structure_get_value(s, "width");
  const GValue* height = gst_structure_get_value(s, "height");
  std::vector<std::pair<int, int>> sizes;
  const std::vector<int> widths = intValues(width), heights = intValues(height);
  // A single fixed size is taken as it is, so that 352 x 288 is offered although it is not a
  // common size.
  if (widths.size() == 1 && heights.size() == 1) {
    sizes.emplace_back(widths[0], heights[0]);
  } else {
    for (const auto& [w, h] : kCommonSizes)
      if (inRange(width, w) && inRange(height, h)) sizes.emplace_back(w, h);
  }
  std::vector<std::pair<int, int>> fixedRates = rates(gst_structure_get_value(s, "framerate"));
  // 0/1 stands for the source's own rate: start then leaves the rate out of the caps and label
  // leaves out the fps part.
  if (fixedRates.empty()) fixedRates.emplace_back(0, 1);
  for (const auto& [w, h] : sizes) {
    for (const auto& [n, d] : fixedRates) {
      // A denominator of 0 must not get into the list, as label divides by it.
      if (n < 0 || d <= 0) continue;
      const VideoFormat format{w, h, n, d};
      // Sources often repeat a size for several pixel layouts; since the layout is not part of a
      // VideoFormat, the repeats would show as equal lines in the dialog.
      if (std::find(out.begin(), out.end(), format) == out.end()) out.push_back(format);
    }
  }
}

bool writeBmp(const QImage& frame, const std::string& nativePath) {
  // The bitmap is encoded in memory first, so a failed encoding leaves the target file untouched.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Qt writes images of more than 8 bits as 24-bit bitmaps.
  if (!frame.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP")) return false;
  return win::replaceFile(nativePath, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

// Counts outside the range are pulled to its ends: -1 becomes 0 and 12 becomes 10.
void offerTestSources(int count) { testSourcesOffered = std::clamp(count, 0, kMaxDrivers); }

std::vector<Driver> listDrivers() {
  std::vector<Driver> drivers;
  if (!ensureGstreamer()) return drivers;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  // If the monitor does not start, the cameras are left out but the test sources below are still
  // offered.
  if (gst_device_monitor_start(monitor)) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* item = devices; item; item = item->next) {
      auto* device = GST_DEVICE(item->data);
      // The properties are a copy owned here. path and api point into it, so the driver must have
      // its own copy of the path before the structure is freed.
      GstStructure* properties = gst_device_get_properties(device);
      const char* path = properties ? gst_structure_get_string(properties, "device.path") : nullptr;
      const char* api = properties ? gst_structure_get_string(properties, "device.api") : nullptr;
      // The live picture runs on v4l2src, so only its devices are drivers.
      if (path && api && std::strcmp(api, "v4l2") == 0 && drivers.size() < kMaxDrivers) {
        gchar* name = gst_device_get_display_name(device);
        drivers.push_back({fromGst(name), path, -1});
        g_free(name);
      }
      if (properties) gst_structure_free(properties);
    }
    // Frees the list and drops the reference held on each device.
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  for (int i = 0; i < testSourcesOffered && drivers.size() < kMaxDrivers; ++i) {
    // The first test source has no number, the next are " 2", " 3" and so on. The path made here
    // just tells them apart for findDriver; start goes by testPattern.
    const std::string number = i == 0 ? std::string() : " " + std::to_string(i + 1);
    drivers.push_back({"Video Test Source" + number, "videotestsrc" + number, i});
  }
  return drivers;
}

// The path is tried first because two equal cameras share a description. The description then
// helps when a camera has come back under another path.
int findDriver(const std::vector<Driver>& drivers, const std::string& devicePath, const zString& description) {
  const auto at = [&](auto match) {
    const auto it = std::find_if(drivers.begin(), drivers.end(), match);
    return it == drivers.end() ? -1 : static_cast<int>(it - drivers.begin());
  };
  if (!devicePath.empty()) {
    if (const int i = at([&](const Driver& d) { return d.devicePath == devicePath; }); i >= 0) return i;
  }
  // Without this, an empty description would match the first driver that has no name.
  if (description.empty()) return -1;
  return at([&](const Driver& d) { return d.description == description; });
}

zString VideoFormat::label() const {
  zString text = std::to_string(width) + " x " + std::to_string(height);
  if (rateNumerator > 0) {
    // %g drops trailing zeros: 30/1 gives "30" and 30000/1001 gives "29.97".
    const double rate = static_cast<double>(rateNumerator) / rateDenominator;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, ", %g fps", rate);
    text += buffer;
  }
  return text;
}

void CaptureWindow::setFrameWriter(FrameWriter writer) { frameWriter() = std::move(writer); }

// The timer gets its interval here but does not run until start has had a first picture.
CaptureWindow::CaptureWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VFW Capture Window"));
  setGeometry(0, 0, kWindowWidth, kWindowHeight);
  timer_.setInterval(kDefaultPreviewMs);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // The pull stands first in the condition so that frame_ stays current while the preview is
    // off.
    if (pullFrame(0) && preview_) update();
  });
  show();
}

CaptureWindow::~CaptureWindow() { stop(); }

// driver_ must be set before start, which builds the source from it. The empty format asks for no
// size or rate, so the source picks its own; the formats can be read only once the pipeline
// exists.
bool CaptureWindow::driverConnect(const Driver& driver) {
  driverDisconnect();
  driver_ = driver;
  format_ = {};
  if (!start(format_)) return false;
  readFormats();
  return true;
}

// still_ is kept, so a picture grabbed earlier can be saved after the disconnect.
void CaptureWindow::driverDisconnect() {
  stop();
  formats_.clear();
  frame_ = QImage();
}

// Expects that no pipeline is held, since pipeline_ is overwritten without a release; the callers
// run stop first. On failure the window is left disconnected with the reason in error_.
bool CaptureWindow::start(const VideoFormat& format) {
  error_.clear();
  if (!ensureGstreamer()) {
    error_ = "GStreamer cannot be started.";
    return false;
  }
  const bool test = driver_.testPattern >= 0;
  GstElement* source = gst_element_factory_make(test ? "videotestsrc" : "v4l2src", nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  // Until a bin takes them the elements belong to this method, so those that were made are
  // released one by one.
  if (!source || !filter || !convert || !sink) {
    for (GstElement* e : {source, filter, convert, sink})
      if (e) gst_object_unref(e);
    error_ = "A GStreamer element for video capture is not installed.";
    return false;
  }
  if (test)
    g_object_set(source, "is-live", TRUE, "pattern", driver_.testPattern, nullptr);
  else
    g_object_set(source, "device", driver_.devicePath.c_str(), nullptr);

  // Fields that are left out stay open for negotiation. Only the fields the format really sets
  // narrow what the source may deliver.
  GstCaps* wanted = gst_caps_new_empty_simple("video/x-raw");
  if (format.width > 0) gst_caps_set_simple(wanted, "width", G_TYPE_INT, format.width, "height", G_TYPE_INT, format.height, nullptr);
  if (format.rateNumerator > 0)
    gst_caps_set_simple(wanted, "framerate", GST_TYPE_FRACTION, format.rateNumerator, format.rateDenominator, nullptr);
  g_object_set(filter, "caps", wanted, nullptr);
  gst_caps_unref(wanted);

  // BGRx is the byte order of QImage::Format_RGB32 on a little-endian machine, so pullFrame can
  // use the bytes without converting them.
  GstCaps* frames = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr);
  // Only the latest frame is kept; older ones are dropped, never queued.
  g_object_set(sink, "caps", frames, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, nullptr);
  gst_caps_unref(frames);

  pipeline_ = gst_pipeline_new(nullptr);
  // The bin now owns the four elements and releases them with the pipeline. sink_ is therefore a
  // borrowed pointer and lives no longer than pipeline_.
  gst_bin_add_many(GST_BIN(pipeline_), source, filter, convert, sink, nullptr);
  sink_ = sink;
  if (!gst_element_link_many(source, filter, convert, sink, nullptr)) {
    error_ = "The video source cannot deliver pictures.";
    stop();
    return false;
  }
  gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  // The change to PLAYING may still be going on when set_state returns. Just a plain failure ends
  // the attempt here; a source that is merely slow gets a second wait of 5 s for its first
  // picture, about 10 s in all.
  const GstStateChangeReturn state = gst_element_get_state(pipeline_, nullptr, nullptr, kConnectWaitMs * GST_MSECOND);
  if (state == GST_STATE_CHANGE_FAILURE || !pullFrame(kConnectWaitMs)) {
    // The error must be read before stop, which releases the pipeline and its bus.
    error_ = pipelineError(pipeline_);
    if (error_.empty()) error_ = "The video source delivered no picture.";
    stop();
    return false;
  }
  format_ = format;
  timer_.start();
  return true;
}

// May be called when nothing runs. Elements must be in the NULL state before their last reference
// goes. frame_ and formats_ are left alone, so the last picture stays visible while setFormat
// restarts the source.
void CaptureWindow::stop() {
  timer_.stop();
  if (!pipeline_) return;
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  gst_object_unref(pipeline_);
  pipeline_ = nullptr;
  sink_ = nullptr;
}

// Needs a live pipeline: a camera source knows the formats of its device while the device is open.
// The source's own pad is asked, ahead of the capsfilter, so the answer is not limited to the
// format in use.
void CaptureWindow::readFormats() {
  formats_.clear();
  GstIterator* sources = gst_bin_iterate_sources(GST_BIN(pipeline_));
  GValue item = G_VALUE_INIT;
  if (gst_iterator_next(sources, &item) == GST_ITERATOR_OK) {
    auto* source = GST_ELEMENT(g_value_get_object(&item));
    if (GstPad* pad = gst_element_get_static_pad(source, "src")) {
      if (GstCaps* caps = gst_pad_query_caps(pad, nullptr)) {
        for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
          const GstStructure* s = gst_caps_get_structure(caps, i);
          // Compressed kinds such as image/jpeg are passed over, because start asks for raw video
          // alone.
          if (gst_structure_has_name(s, "video/x-raw")) addFormats(s, formats_);
        }
        gst_caps_unref(caps);
      }
      gst_object_unref(pad);
    }
    g_value_unset(&item);
  }
  gst_iterator_free(sources);
}

// A wait of 0 returns at once. When no whole frame arrives the answer is false and frame_ keeps
// the previous picture.
bool CaptureWindow::pullFrame(int waitMilliseconds) {
  if (!sink_) return false;
  GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink_), static_cast<GstClockTime>(waitMilliseconds) * GST_MSECOND);
  if (!sample) return false;
  bool copied = false;
  // The caps and the buffer are borrowed from the sample and end with the unref below.
  const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
  int width = 0, height = 0;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  // Mapping is the last condition, so a failed check before it leaves nothing to unmap.
  if (s && gst_structure_get_int(s, "width", &width) && gst_structure_get_int(s, "height", &height) && width > 0 &&
      height > 0 && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    const qsizetype stride = qsizetype{width} * 4;  // BGRx rows need no padding
    // A buffer too short for its stated size would be read past its end: 640 x 480 needs 2560 *
    // 480 = 1228800 bytes.
    if (map.size >= static_cast<gsize>(stride * height)) {
      // The sample's memory goes back to GStreamer: the frame is a copy.
      frame_ = QImage(map.data, width, height, stride, QImage::Format_RGB32).copy();
      copied = true;
    }
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return copied;
}

QSize CaptureWindow::imageSize() const { return frame_.size(); }

std::vector<VideoFormat> CaptureWindow::formats() const { return formats_; }

// The reference may point into formats_, as it does from formatDialog; this works because stop
// does not clear that list. If the old format cannot be resumed either, the window ends up
// disconnected.
bool CaptureWindow::setFormat(const VideoFormat& format) {
  if (!connected()) return false;
  const VideoFormat before = format_;
  stop();
  if (start(format)) return true;
  // The restart clears error_, so the reason for the refusal is put aside and restored afterwards.
  const zString failure = error_;
  // The format was refused: the source goes on as it was.
  start(before);
  error_ = failure;
  return false;
}

bool CaptureWindow::formatDialog() {
  if (formats_.empty()) return false;
  // The entry to preselect is found by the size of the real frame, as format_ is 0 x 0 after a
  // plain connect.
  int current = 0;
  for (std::size_t i = 0; i < formats_.size(); ++i)
    if (formats_[i].width == frame_.width() && formats_[i].height == frame_.height()) current = static_cast<int>(i);
  int chosen = -1;
  if (fw::ScriptedResponder* responder = fw::ScriptedResponder::active()) {
    zString labels;
    for (const VideoFormat& f : formats_) labels += (labels.empty() ? "" : "\n") + f.label();
    // No answer, or one that equals no label, leaves chosen at -1 and counts as a cancel.
    const auto answer = responder->respondCommon("format", "Video Format", labels);
    for (std::size_t i = 0; answer && i < formats_.size(); ++i)
      if (formats_[i].label() == *answer) chosen = static_cast<int>(i);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QStringList items;
    for (const VideoFormat& f : formats_) items << QString::fromStdString(cp1252::toUtf8(f.label()));
    bool ok = false;
    const QString answer = QInputDialog::getItem(window(), QStringLiteral("Video Format"), QStringLiteral("Size and rate:"),
                                                 items, current, false, &ok);
    if (ok) chosen = static_cast<int>(items.indexOf(answer));
  }
  if (chosen < 0) return false;
  return setFormat(formats_[static_cast<std::size_t>(chosen)]);
}

void CaptureWindow::setPreview(bool on) {
  preview_ = on;
  update();
}

// An interval of 0 would fire on every pass of the event loop.
void CaptureWindow::setPreviewRate(int milliseconds) { timer_.setInterval(std::max(1, milliseconds)); }

// The old still is dropped first, so a failed grab leaves nothing to save. If no new frame is
// ready, the one from the last timer tick serves; the 3 s wait applies when there has been no
// frame yet.
bool CaptureWindow::grabFrame() {
  still_ = QImage();
  if (!connected()) return false;
  if (!pullFrame(0) && frame_.isNull()) pullFrame(kGrabWaitMs);
  // Both images share their pixels, but pullFrame puts a new image into frame_ instead of drawing
  // into the old one, so the still does not change.
  still_ = frame_;
  return !still_.isNull();
}

bool CaptureWindow::saveDib(const std::string& nativePath) {
  if (still_.isNull()) return false;
  const FrameWriter& writer = frameWriter();
  return writer ? writer(still_, nativePath) : writeBmp(still_, nativePath);
}

// The picture is stretched to the whole window, whatever its proportions.
void CaptureWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (preview_ && !frame_.isNull())
    painter.drawImage(rect(), frame_);
  else
    painter.fillRect(rect(), Qt::black);
}

}  // namespace vfw
