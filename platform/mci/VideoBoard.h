// Video overlay boards, driven by MCI command strings. The system makes no
// board controller of its own: a site that has a board supplies a
// Controller that carries the command strings to it; VideoBoard turns each
// operation of the capture window into those strings.
//
// Use: VideoBoard board(std::move(controller), "vcap", type); when
// board.ready(), the capture window attaches its window, freezes, saves the
// frame and thaws through it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mci {

// A window the board shows its live video in.
struct WindowHandle {
  uint64_t id = 0;
};

// Carries command strings to a board (mciSendString and
// mciGetErrorString). Answers the error code, 0 when the command was done;
// `answer` receives the device's answer text.
class Controller {
 public:
  virtual ~Controller() = default;
  virtual uint32_t sendString(std::string_view command, std::string& answer) = 0;
  // The window command: the text names the window by its number, and the
  // window itself comes along for the overlay.
  virtual uint32_t sendWindowString(std::string_view command, WindowHandle window, std::string& answer) = 0;
  virtual std::string errorString(uint32_t code) = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

class VideoBoard {
 public:
  // Error code of a command refused before it was sent.
  static constexpr uint32_t kRefused = 0xFFFFFFFF;
  static constexpr int kLargestIris = 4096;

  // The device name goes into every command, so it is checked here once: a
  // name that is empty or holds a blank, a quote or a control character
  // leaves the board not ready.
  VideoBoard(std::unique_ptr<Controller> controller, std::string deviceName, int boardType, int subMode = 0,
             int settleMilliseconds = 0);
  virtual ~VideoBoard();
  VideoBoard(const VideoBoard&) = delete;
  VideoBoard& operator=(const VideoBoard&) = delete;

  bool ready() const { return ready_; }
  int boardType() const { return type_; }
  int subMode() const { return subMode_; }
  bool frozen() const { return frozen_; }

  void setIrisControl(bool on) { irisControl_ = on; }
  bool irisControl() const { return irisControl_; }
  void setIrisValue(int value) { irisValue_ = value; }
  int irisValue() const { return irisValue_; }
  // The site's iris settings: three presets the capture window offers and
  // the iris after a freeze.
  void setIrisSettings(const std::array<int, 3>& presets, int afterFreeze) {
    presets_ = presets;
    afterFreezeIris_ = afterFreeze;
  }
  int irisPreset(int index) const { return index >= 0 && index < 3 ? presets_[static_cast<std::size_t>(index)] : 0; }

  const std::string& lastAnswer() const { return answer_; }
  uint32_t lastError() const { return error_; }
  const std::string& lastErrorText() const { return errorText_; }

  uint32_t attachWindow(WindowHandle window);
  uint32_t putSource(const Rect& r);
  uint32_t putFrame(const Rect& r);
  uint32_t putDestination(const Rect& r);
  uint32_t setVideo(bool on);
  uint32_t selectInput(int input);
  // The board's current input, or -1 (other boards, or an error).
  int currentInput();
  // The flash type; none when the board has none or could not tell.
  std::optional<int> readFlashType();
  uint32_t setFlashType(int type);
  uint32_t setIris(int value);
  uint32_t freeze();
  uint32_t unfreeze();
  // Writes the frame under `r` to `nativePath`; a path holding a blank is
  // quoted, one holding a double quote is refused.
  uint32_t saveFrame(const std::string& nativePath, const Rect& r);

  // Freezes a live picture (setting the iris first and letting it settle)
  // or thaws a frozen one. The frozen flag changes only when the board did
  // it. Answers the flag as it was before.
  bool toggleFreeze();
  // Freezes a live picture; a type-2 board with `flash` has its flash off
  // for that moment, and always freezes. Answers the frozen flag.
  bool stop(bool flash, bool keepLive);
  void unfreezeIfFrozen();

 private:
  uint32_t send(const std::string& command);
  uint32_t refuse(std::string text);
  void settle();

  std::unique_ptr<Controller> controller_;
  std::string device_;
  bool ready_ = false;
  int type_;
  int subMode_;
  int settleMs_;
  bool frozen_ = false;
  bool irisControl_ = false;
  int irisValue_ = 0;
  int afterFreezeIris_ = 0;
  std::array<int, 3> presets_{};
  std::string answer_;
  uint32_t error_ = 0;
  std::string errorText_;
};

}  // namespace mci
