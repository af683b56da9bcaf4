/*
 * Scans one image through SANE and hands it back as a packed 24-bit DIB in memory. SANE is started
 * on first use and ended by the destructor. The device is the one set by SetSource, else the kept
 * default, else the first one listed; names are Windows-1252 here and UTF-8 towards SANE.
 * ScanImage opens the device, asks for colour, starts, checks the frame's layout, reads to the end
 * and converts. Failures return 0 and leave their code in error_.
 */
#include "platform/twain/Twain.h"

#include "platform/codepage/Cp1252.h"
#include "platform/win/Ini.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr const char* kSection = "TWAIN";
constexpr const char* kKey = "DefaultSource";

// What a failing SANE call means to the capture windows. A cancelled scan
// has no code: the user ended it.
int32_t errorFor(SANE_Status status) {
  switch (status) {
    case SANE_STATUS_CANCELLED: return Twain::kNoDetail;
    case SANE_STATUS_NO_MEM: return Twain::kLowMemory;
    case SANE_STATUS_DEVICE_BUSY:
    case SANE_STATUS_ACCESS_DENIED: return Twain::kSourceBusy;
    case SANE_STATUS_UNSUPPORTED: return Twain::kTransferUnsupported;
    case SANE_STATUS_INVAL: return Twain::kValueOutOfRange;
    default: return Twain::kUnknownFailure;  // jammed, no documents, cover open, I/O error
  }
}

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Shifting gives little-endian bytes on any host: 40 in four bytes becomes 28 00 00 00 in hex.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An open device, closed on every way out.
class Device {
 public:
  explicit Device(SANE_Handle handle) : handle_(handle) {}
  ~Device() {
    // SANE wants a cancel after every started scan, even one read to its end; with no scan running
    // it does nothing.
    sane_cancel(handle_);
    sane_close(handle_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  SANE_Handle handle() const { return handle_; }

  // The option number of `name`, or -1.
  SANE_Int find(const char* name) const {
    // Option 0 holds the number of options, so the search starts at 1; a null descriptor marks the
    // end of the list. Options may lack a name, hence the check before comparing.
    for (SANE_Int i = 1;; ++i) {
      const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle_, i);
      if (!option) return -1;
      if (option->name && std::strcmp(option->name, name) == 0) return i;
    }
  }

  // Colour scans where the device offers them.
  void askForColour() {
    // A best effort: when colour is missing or refused the scan goes on in the device's current
    // mode, and ScanImage works from the parameters it then reports.
    const SANE_Int mode = find(SANE_NAME_SCAN_MODE);
    if (mode < 0) return;
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle_, mode);
    // The constraint is a union, so string_list may be read only after its type has been checked.
    if (option->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(option->cap) ||
        option->constraint_type != SANE_CONSTRAINT_STRING_LIST) {
      return;
    }
    for (const SANE_String_Const* value = option->constraint.string_list; *value; ++value) {
      if (std::strcmp(*value, SANE_VALUE_SCAN_MODE_COLOR) == 0) {
        // At least 6 bytes hold "Color" and its terminator; the option's own size is used when
        // larger, since a backend may access that many bytes.
        std::vector<char> text(static_cast<std::size_t>(std::max<SANE_Int>(option->size, 6)), '\0');
        std::strcpy(text.data(), SANE_VALUE_SCAN_MODE_COLOR);
        sane_control_option(handle_, mode, SANE_ACTION_SET_VALUE, text.data(), nullptr);
        return;
      }
    }
  }

  // The resolution in dots per inch, 0 when the device does not tell.
  double resolution() const {
    const SANE_Int number = find(SANE_NAME_SCAN_RESOLUTION);
    if (number < 0) return 0;
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle_, number);
    if (option->size < static_cast<SANE_Int>(sizeof(SANE_Word))) return 0;
    SANE_Word value = 0;
    if (sane_control_option(handle_, number, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) return 0;
    // SANE_Fixed keeps 16 fractional bits: 300 dpi arrives as 19660800 and is divided by 65536.
    if (option->type == SANE_TYPE_FIXED) return SANE_UNFIX(value);
    if (option->type == SANE_TYPE_INT) return value;
    return 0;
  }

 private:
  SANE_Handle handle_;
};

// One sample of a pixel as 8 bits.
uint8_t sample(const uint8_t* row, int index, int depth) {
  if (depth == 8) return row[index];
  if (depth == 16) {
    uint16_t value;
    std::memcpy(&value, row + 2 * index, 2);  // samples come in host byte order
    // The high byte is kept, so 0xABCD becomes 0xAB.
    return static_cast<uint8_t>(value >> 8);
  }
  // Line art: a set bit is black.
  return (row[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
}

std::vector<uint8_t> packedDib(const std::vector<uint8_t>& data, const SANE_Parameters& p, int rows, double dpi) {
  const bool colour = p.format == SANE_FRAME_RGB;
  const uint32_t width = static_cast<uint32_t>(p.pixels_per_line);
  // DIB rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and get a stride of
  // 16.
  const uint32_t stride = (width * 3 + 3) & ~3u;
  std::vector<uint8_t> dib;
  dib.reserve(40 + static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows));
  // An inch is 0.0254 m, so 300 dpi gives 11811; an unknown resolution of 0 stays 0.
  const auto pelsPerMeter = static_cast<uint32_t>(std::lround(dpi / 0.0254));
  putLe(dib, 40, 4);
  putLe(dib, width, 4);
  putLe(dib, static_cast<uint32_t>(rows), 4);  // positive: bottom-up rows
  putLe(dib, 1, 2);
  putLe(dib, 24, 2);
  putLe(dib, 0, 4);  // BI_RGB
  putLe(dib, stride * static_cast<uint32_t>(rows), 4);
  putLe(dib, pelsPerMeter, 4);
  putLe(dib, pelsPerMeter, 4);
  putLe(dib, 0, 4);
  putLe(dib, 0, 4);
  // SANE delivers the top row first and the DIB wants the bottom row first, so rows are taken from
  // the end. Each starts at a multiple of bytes_per_line, which may exceed what the pixels need.
  for (int y = rows - 1; y >= 0; --y) {
    const uint8_t* row = data.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(p.bytes_per_line);
    for (uint32_t x = 0; x < width; ++x) {
      const int i = static_cast<int>(x);
      if (colour) {
        // SANE orders samples red, green, blue; a DIB stores blue first.
        dib.push_back(sample(row, 3 * i + 2, p.depth));
        dib.push_back(sample(row, 3 * i + 1, p.depth));
        dib.push_back(sample(row, 3 * i, p.depth));
      } else {
        const uint8_t grey = sample(row, i, p.depth);
        dib.insert(dib.end(), 3, grey);
      }
    }
    dib.insert(dib.end(), stride - width * 3, 0);
  }
  return dib;
}

bool deliverable(const SANE_Parameters& p) {
  // A line count of -1 means the length is not known in advance and is accepted; only 0 is
  // refused. The row length checks below keep sample() within its row: 10 pixels of line art need
  // (10 + 7) / 8 = 2 bytes.
  if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || p.lines == 0) return false;
  if (p.format == SANE_FRAME_RGB) {
    return (p.depth == 8 || p.depth == 16) && p.bytes_per_line >= p.pixels_per_line * 3 * p.depth / 8;
  }
  if (p.format == SANE_FRAME_GRAY) {
    return (p.depth == 1 || p.depth == 8 || p.depth == 16) &&
           p.bytes_per_line >= (p.pixels_per_line * p.depth + 7) / 8;
  }
  return false;  // three-pass frames
}

}  // namespace

Twain::Twain() = default;

Twain::~Twain() {
  if (initialised_) sane_exit();
}

int Twain::fail(int32_t code) {
  error_ = code;
  return 0;
}

bool Twain::ensureInitialised() {
  if (!initialised_) {
    SANE_Int version = 0;
    // A failed start leaves the flag false, so the next call tries again.
    initialised_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
  }
  return initialised_;
}

std::vector<Twain::SourceInfo> Twain::listSources() {
  std::vector<SourceInfo> sources;
  const SANE_Device** devices = nullptr;
  // SANE must already be started, as both callers here ensure. SANE_FALSE includes network
  // devices. The list belongs to SANE and ends with a null pointer, so its texts are copied out.
  if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices) return sources;
  for (const SANE_Device** device = devices; *device; ++device) {
    const auto text = [](const char* s) { return cp1252::fromUtf8(s ? s : ""); };
    sources.push_back({text((*device)->name),
                       text((*device)->vendor) + " " + text((*device)->model) + " " + text((*device)->type)});
  }
  return sources;
}

zString Twain::defaultSource() const {
  // With an ini path set, the file alone decides and memoryDefault_ is not consulted.
  if (iniPath_.empty()) return memoryDefault_;
  return win::getPrivateProfileString(kSection, kKey, "", iniPath_);
}

zString Twain::currentSource() const { return source_.empty() ? defaultSource() : source_; }

int Twain::SelectSource(OwnerWindow) {
  error_ = kNoDetail;
  if (!ensureInitialised()) return fail(kNoSourceManager);
  const std::vector<SourceInfo> sources = listSources();
  if (sources.empty()) return fail(kNoSource);
  // Stays -1 when the kept default is not among the devices now present.
  int current = -1;
  const zString kept = defaultSource();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].name == kept) current = static_cast<int>(i);
  }
  const int chosen = chooser_ ? chooser_(sources, current) : -1;
  // A cancelled choice returns 0 with error_ still kNoDetail, which sets it apart from a failure.
  if (chosen < 0 || chosen >= static_cast<int>(sources.size())) return 0;  // cancelled
  memoryDefault_ = sources[static_cast<std::size_t>(chosen)].name;
  if (!iniPath_.empty()) win::writePrivateProfileString(kSection, kKey, memoryDefault_.c_str(), iniPath_);
  return 1;
}

int Twain::SetSource(OwnerWindow, const char* name) {
  // A null or empty name drops the explicit choice, and currentSource falls back to the default.
  // The name is not checked until ScanImage opens it.
  source_ = name ? name : "";
  return 1;
}

int Twain::ScanImage(OwnerWindow, std::vector<uint8_t>& dib, int) {
  error_ = kNoDetail;
  if (!ensureInitialised()) return fail(kNoSourceManager);
  zString name = currentSource();
  if (name.empty()) {
    const auto sources = listSources();
    if (sources.empty()) return fail(kNoSource);
    name = sources.front().name;
  }
  SANE_Handle handle = nullptr;
  const std::string deviceName = cp1252::toUtf8(name);
  SANE_Status status = sane_open(deviceName.c_str(), &handle);
  if (status != SANE_STATUS_GOOD) {
    // An unknown name is a source that is not there.
    return fail(status == SANE_STATUS_INVAL ? kNoSource : errorFor(status));
  }
  try {
    // From here the guard closes the handle on each return, and before the bad_alloc handler runs.
    Device device(handle);
    device.askForColour();
    status = sane_start(handle);
    if (status != SANE_STATUS_GOOD) return fail(errorFor(status));
    SANE_Parameters parameters{};
    // Asked after sane_start because SANE's parameters are only estimates before it.
    status = sane_get_parameters(handle, &parameters);
    if (status != SANE_STATUS_GOOD) return fail(errorFor(status));
    if (!deliverable(parameters)) return fail(kNoRgb24);

    std::vector<uint8_t> data;
    // The line count serves only to reserve memory; the real number of rows comes from the bytes
    // received.
    if (parameters.lines > 0) {
      data.reserve(static_cast<std::size_t>(parameters.bytes_per_line) * static_cast<std::size_t>(parameters.lines));
    }
    std::vector<uint8_t> chunk(64 * 1024);
    for (;;) {
      SANE_Int length = 0;
      status = sane_read(handle, chunk.data(), static_cast<SANE_Int>(chunk.size()), &length);
      if (status == SANE_STATUS_EOF) break;
      // A scan that breaks off is dropped whole; the caller's dib is not touched before the final
      // assignment.
      if (status != SANE_STATUS_GOOD) return fail(errorFor(status));
      data.insert(data.end(), chunk.begin(), chunk.begin() + length);
    }
    // Integer division drops an incomplete last row: 2500 bytes at 1000 per line give 2 rows.
    const int rows = static_cast<int>(data.size() / static_cast<std::size_t>(parameters.bytes_per_line));
    if (rows == 0) return fail(kUnknownFailure);
    dib = packedDib(data, parameters, rows, device.resolution());
    return 1;
  } catch (const std::bad_alloc&) {
    return fail(kLowMemory);
  }
}
