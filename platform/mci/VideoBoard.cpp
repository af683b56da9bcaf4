/*
 * Turns each board operation into an MCI command string whose wording depends on the board type,
 * and hands it to the controller. Commands pass through send(), except the window command, and
 * each leaves its answer, error code and error text in shared fields until the next one.
 * Operations that a board type does not have return 0 without sending and leave those fields
 * untouched. toggleFreeze() and stop() build the freeze sequence from the single commands and keep
 * the frozen flag.
 */
#include "platform/mci/VideoBoard.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace mci {
namespace {
constexpr std::size_t kAnswerLength = 127;  // the answer buffer holds 128 characters

// The cast keeps bytes above 127 acceptable: as a signed char they would be negative and be
// refused as control characters.
bool usableDeviceName(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 127 || c == '"' || c == '\'';
  });
}

// Gives position and size, not two corners: left 10, top 20, right 110, bottom 70 becomes " 10 20
// 100 50". The leading blank lets callers append it straight after "at".
std::string rectText(const Rect& r) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, " %d %d %d %d", r.left, r.top, r.width(), r.height());
  return buffer;
}
}  // namespace

VideoBoard::VideoBoard(std::unique_ptr<Controller> controller, std::string deviceName, int boardType, int subMode,
                       int settleMilliseconds)
    : controller_(std::move(controller)),
      device_(std::move(deviceName)),
      type_(boardType),
      subMode_(subMode),
      settleMs_(std::max(0, settleMilliseconds)) {
  // Decided once. send() and attachWindow() test it before they touch controller_, so a null
  // controller is never called.
  ready_ = controller_ && usableDeviceName(device_) && type_ >= 0 && type_ <= 3;
}

VideoBoard::~VideoBoard() = default;

uint32_t VideoBoard::refuse(std::string text) {
  answer_.clear();
  error_ = kRefused;
  errorText_ = std::move(text);
  return error_;
}

uint32_t VideoBoard::send(const std::string& command) {
  if (!ready_) return refuse("The video board is not ready.");
  answer_.clear();
  error_ = controller_->sendString(command, answer_);
  if (answer_.size() > kAnswerLength) answer_.resize(kAnswerLength);
  errorText_ = error_ ? controller_->errorString(error_) : std::string();
  return error_;
}

uint32_t VideoBoard::attachWindow(WindowHandle window) {
  if (!ready_) return refuse("The video board is not ready.");
  answer_.clear();
  error_ = controller_->sendWindowString("window " + device_ + " handle " + std::to_string(window.id), window, answer_);
  errorText_ = error_ ? controller_->errorString(error_) : std::string();
  return error_;
}

uint32_t VideoBoard::putSource(const Rect& r) {
  return send(r.empty() ? "put " + device_ + " source" : "put " + device_ + " source at" + rectText(r));
}

uint32_t VideoBoard::putFrame(const Rect& r) {
  return send(r.empty() ? "put " + device_ + " frame" : "put " + device_ + " frame at" + rectText(r));
}

uint32_t VideoBoard::putDestination(const Rect& r) { return send("put " + device_ + " destination at" + rectText(r)); }

// Type 1 is switched off by giving the picture a destination of no size. Switching it on sends
// nothing; putDestination() gives it an area again.
uint32_t VideoBoard::setVideo(bool on) {
  if (type_ == 1) return on ? 0 : send("put " + device_ + " destination at 0 0 0 0 ");
  return send("set " + device_ + " video " + (on ? "on" : "off"));
}

// A negative input means no choice and is skipped, as is a type-2 board.
uint32_t VideoBoard::selectInput(int input) {
  if (input < 0) return 0;
  const std::string n = " " + std::to_string(input);
  switch (type_) {
    case 0: return send("set " + device_ + " source number to " + n);
    case 1: return send("setvideo " + device_ + " source to " + n);
    case 3: return send("set " + device_ + " source to " + n);
    default: return 0;
  }
}

int VideoBoard::currentInput() {
  if (type_ != 3 || send("status " + device_ + " video source") != 0) return -1;
  int input = -1;
  return std::sscanf(answer_.c_str(), "%d", &input) == 1 ? input : -1;
}

// An answer that does not start with a number reads as type 0, not as none.
std::optional<int> VideoBoard::readFlashType() {
  if (type_ != 2 || send("status " + device_ + " FLASHTYPE") != 0) return std::nullopt;
  return std::atoi(answer_.c_str());
}

uint32_t VideoBoard::setFlashType(int type) {
  return type_ == 2 ? send("set " + device_ + " FLASHTYPE " + std::to_string(type)) : 0;
}

uint32_t VideoBoard::setIris(int value) {
  if (type_ != 2 || !irisControl_) return 0;
  // Only the upper end is limited: 5000 is sent as 4096.
  return send("set " + device_ + " IRIS " + std::to_string(std::min(value, kLargestIris)));
}

// Sends the bare command and leaves frozen_ alone; toggleFreeze() keeps the flag in step.
uint32_t VideoBoard::freeze() { return send("freeze " + device_); }
uint32_t VideoBoard::unfreeze() { return send("unfreeze " + device_); }

uint32_t VideoBoard::saveFrame(const std::string& nativePath, const Rect& r) {
  // A quote would end the name early and let the rest read as options.
  if (nativePath.find('"') != std::string::npos) return refuse("The file name holds a double quote: " + nativePath);
  const bool blank = nativePath.find_first_of(" \t") != std::string::npos;
  const std::string path = blank ? "\"" + nativePath + "\"" : nativePath;
  return send("save " + device_ + " " + path + " at" + rectText(r));
}

void VideoBoard::settle() {
  if (settleMs_ <= 0) return;
  // The window keeps answering while the iris settles.
  QEventLoop loop;
  QTimer::singleShot(settleMs_, &loop, &QEventLoop::quit);
  // User input stays queued until the loop ends, so a second click cannot re-enter toggleFreeze()
  // before frozen_ is updated.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool VideoBoard::toggleFreeze() {
  const bool before = frozen_;
  if (!frozen_) {
    if (irisControl_) {
      setIris(irisValue_);
      settle();
    }
    if (freeze() == 0) frozen_ = true;
  } else {
    if (unfreeze() == 0) frozen_ = false;
  }
  if (irisControl_) {
    // Keeps the error of the freeze for the caller to show.
    const uint32_t error = error_;
    const std::string text = errorText_;
    // Sent after a thaw as well as after a freeze, and also when either failed.
    setIris(afterFreezeIris_);
    if (error) {
      error_ = error;
      errorText_ = text;
    }
  }
  return before;
}

bool VideoBoard::stop(bool flash, bool keepLive) {
  if (frozen_) return frozen_;
  std::optional<int> flashType;
  if (type_ == 2 && flash) {
    // The old type is read before the flash is switched off, so that it can be put back after the
    // freeze. If it cannot be read, the flash is left as it is.
    flashType = readFlashType();
    if (flashType) setFlashType(0);
  }
  if (!keepLive || type_ == 2) toggleFreeze();
  if (flashType) setFlashType(*flashType);
  return frozen_;
}

void VideoBoard::unfreezeIfFrozen() {
  if (frozen_) toggleFreeze();
}

}  // namespace mci
