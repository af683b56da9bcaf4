/*
 * Shows the live video of an overlay board in the pane, freezes it to grab a picture for cropping
 * and thaws it again. Dialog and pane share one board pointer, which may be null; the constructor
 * shows and runs the window only when the board is there and ready. The board's own frozen()
 * state, not a flag kept here, decides whether the action button freezes or thaws. The window is
 * shown before openVideo hands the pane's native window to the board, and placeVideo does nothing
 * until openVideo has run.
 */
#include "windows/capture/VideoBoardCaptureDialog.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "windows/capture/CaptureSettings.h"
#include "windows/capture/FrameFile.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"
#include "platform/win/Ini.h"
#include "resources/Ids.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>

namespace {
using ids::str::kErrorHeader, ids::str::kVideoCaptureCaption, ids::str::kFreezeButton, ids::str::kThawButton,
    ids::str::kCancelCaption, ids::str::kHelpCaption, ids::str::kSaveCaption;
using ids::help::kVideoBoardError;
constexpr int kPresetStrip = 80;
// Values of boardType(): type 2 gets the preset buttons, type 1 has its frame width scaled by the
// aspect in placeVideo.
constexpr int kIrisBoard = 2;
constexpr int kStretchedBoard = 1;
const QColor kOverlayColour(255, 0, 255);

void tell(QWidget* parent, const char* message, int help) {
  ResourceStringCache::Scope scope;
  MessageDialog box(parent, ResourceStringCache::text(kErrorHeader), message, help, MessageStyle::kWarningOk);
}

mci::Rect clientRect(const QWidget& w) { return {0, 0, w.width(), w.height()}; }

// A positive aspect from the program's settings, or none.
bool positiveNumber(const zString& text, double& value) {
  char* end = nullptr;
  // An end pointer that has not moved means no number was found. Text after the number is
  // accepted: "1.25x" gives 1.25, while "0", "-1" and "abc" are refused.
  value = std::strtod(text.c_str(), &end);
  return end != text.c_str() && value > 0;
}
}  // namespace

VideoOverlayPane::VideoOverlayPane(QWidget* parent, QSize displaySize, int compressionType, float aspect,
                                   mci::VideoBoard* board)
    : PhotoPane(parent, displaySize, compressionType, aspect), board_(board) {
  // The board draws into the pane's own window.
  setAttribute(Qt::WA_NativeWindow);
}

VideoOverlayPane::~VideoOverlayPane() {
  setPicture(nullptr);
  // A board that this pane never opened is left as it is.
  if (opened_ && board_ && board_->ready()) {
    board_->unfreezeIfFrozen();
    board_->setVideo(false);
  }
}

// Uses the board unchecked, so the caller must have a ready one. opened_ is set first because
// placeVideo at the end returns at once without it.
void VideoOverlayPane::openVideo() {
  opened_ = true;
  board_->attachWindow({static_cast<uint64_t>(winId())});
  if (board_->boardType() == 0 && board_->subMode() == 0) {
    board_->putFrame({0, 0, 640, 480});
    board_->putSource({0, 0, 640, 480});
  }
  // A negative current input becomes input 0.
  board_->selectInput(std::max(0, board_->currentInput()));
  board_->setVideo(true);
  placeVideo();
}

double VideoOverlayPane::boardAspect() const {
  const CaptureSettings& settings = CaptureSettings::current();
  // The driver's own settings file is looked for in the program's
  // configuration folder only.
  zString format = "NTSC";
  if (!settings.configurationFolder.empty()) {
    const std::string file = (std::filesystem::path(settings.configurationFolder) / "pcvideo.ini").string();
    format = win::getPrivateProfileString("PCVIDEO", "VideoFormat", "NTSC", file).substr(0, 255);
  }
  // The cast matters: toupper is undefined for a negative char, which characters above 127 can be.
  for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A search, not a comparison, so "pal-b" counts as PAL too; a format without those letters is
  // treated as NTSC.
  const bool pal = format.find("PAL") != zString::npos;
  const char* key = pal ? "PAL" : "NTSC";
  double aspect = 0;
  const zString stored = settings.get("Hauppauge Aspect", key);
  // For PAL, a stored "1.2" gives 1.2; an empty entry gives 1.25 and is written; "abc" gives 1.25
  // and is left alone.
  if (positiveNumber(stored, aspect)) return aspect;
  // A missing entry is written for the user to change; a text of the
  // user's that is no aspect stays as it is.
  if (stored.empty()) settings.put("Hauppauge Aspect", key, pal ? "1.25" : "1.0");
  return pal ? 1.25 : 1.0;
}

void VideoOverlayPane::placeVideo() {
  if (!opened_ || !board_ || !board_->ready()) return;
  mci::Rect d = clientRect(*this);
  const int type = board_->boardType();
  // These boards get a destination 5 % taller than the pane: 480 rows become 504.
  if (type == 0 && (board_->subMode() == 1 || board_->subMode() == 2)) d.bottom = static_cast<int>(d.bottom * 1.05);
  // Only the frame is widened: a pane 400 wide with aspect 1.25 gives a frame of 500, while the
  // destination stays 400.
  if (type == kStretchedBoard)
    board_->putFrame({d.left, d.top, static_cast<int>(d.right * boardAspect()), d.bottom});
  board_->putDestination(d);
}

bool VideoOverlayPane::grabFrame() {
  TempFrameFile file;
  uint32_t error = mci::VideoBoard::kRefused;
  if (file.made()) {
    // The pointer is hidden while the board saves the frame, and restored before an error box can
    // appear.
    QApplication::setOverrideCursor(Qt::BlankCursor);
    error = board_->saveFrame(file.nativePath(), clientRect(*this));
    QApplication::restoreOverrideCursor();
    if (error) {
      tell(window(), board_->lastErrorText().c_str(), kVideoBoardError);
      return false;
    }
  }
  std::unique_ptr<DibImage> picture = file.readFrame();
  if (!picture) {
    tellCaptureFailed(window());
    return false;
  }
  // The picture is set before the video goes off, so the repaint shows it instead of the overlay
  // colour. The failure returns above leave the video setting untouched.
  setPicture(std::move(picture));
  board_->setVideo(false);
  update();
  return true;
}

void VideoOverlayPane::paintEvent(QPaintEvent* event) {
  if (picture()) {
    PhotoPane::paintEvent(event);
    return;
  }
  QPainter(this).fillRect(rect(), kOverlayColour);
  // A live board of this type is placed again with each repaint, not just on a move or resize.
  if (board_ && board_->boardType() == kStretchedBoard && !board_->frozen()) placeVideo();
}

void VideoOverlayPane::resizeEvent(QResizeEvent*) { placeVideo(); }
void VideoOverlayPane::moveEvent(QMoveEvent*) { placeVideo(); }

// Holds a button id, not an index. It starts at 503, the middle preset, and outlives the window,
// so the next one opens with the last choice.
int& VideoBoardCaptureDialog::rememberedPreset() {
  static int preset = kFirstPreset + 1;
  return preset;
}

VideoBoardCaptureDialog::VideoBoardCaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target,
                                                 int compressionType, QSize targetSize, mci::VideoBoard* board,
                                                 bool fit)
    : CaptureDialog(parent, layoutSize, target, compressionType, targetSize, fit), board_(board) {
  const bool presets = board_ && board_->boardType() == kIrisBoard;
  if (!build(kVideoCaptureCaption, kFreezeButton, {kCancelCaption, kFreezeButton, kHelpCaption, kSaveCaption, kThawButton},
             presets ? kPresetStrip : 0))
    return;
  if (presets) buildPresets();
  if (board_) {
    board_->setIrisControl(true);
    // Done for any board, with or without preset buttons. The id becomes an index: 503 - 502 = 1.
    board_->setIrisValue(board_->irisPreset(rememberedPreset() - kFirstPreset));
  }
  if (!board_ || !board_->ready()) return;
  show();
  activateWindow();
  overlayPane_->openVideo();
  run();
}

PhotoPane* VideoBoardCaptureDialog::makePane(QWidget* panel, QSize displaySize, int compressionType, float aspect) {
  overlayPane_ = new VideoOverlayPane(panel, displaySize, compressionType, aspect, board_);
  return overlayPane_;
}

void VideoBoardCaptureDialog::buildPresets() {
  QWidget* area = strip();
  // On a strip 480 wide each share is 160, so the second button starts at 164 and is 152 wide.
  const int third = area->width() / kPresetCount;
  for (int i = 0; i < kPresetCount; ++i) {
    const int id = kFirstPreset + i;
    auto* button = new QPushButton(area);
    button->setObjectName(QString::number(id));
    button->setCheckable(true);
    // Siblings under the same parent exclude each other, so checking one button releases the last.
    button->setAutoExclusive(true);
    button->setAutoDefault(false);
    const QPixmap picture = fw::bitmap(1880 + i);
    if (picture.isNull())
      button->setText(QString::number(i + 1));
    else
      button->setIcon(QIcon(picture));
    button->setChecked(id == rememberedPreset());
    button->setGeometry(i * third + 4, 4, third - 8, area->height() - 8);
    connect(button, &QPushButton::clicked, this, [this, id] { onButton(id); });
  }
}

// Needs a board; the preset buttons that lead here are built only when there is one.
void VideoBoardCaptureDialog::choosePreset(int id) {
  rememberedPreset() = id;
  board_->setIrisValue(board_->irisPreset(id - kFirstPreset));
}

void VideoBoardCaptureDialog::tellBoardError() { tell(this, board_->lastErrorText().c_str(), kVideoBoardError); }

void VideoBoardCaptureDialog::takePicture() {
  auto* action = static_cast<QPushButton*>(control(kAction));
  enableButtons(false);
  // The state before and after the toggle is compared to learn whether the board obeyed.
  const bool wasFrozen = board_->frozen();
  board_->toggleFreeze();
  enableButtons(true);
  if (board_->frozen() == wasFrozen) {
    // The board did not do it: the window stays as it was.
    control(kSave)->setEnabled(wasFrozen && overlayPane_->picture() != nullptr);
    tellBoardError();
    return;
  }
  if (!wasFrozen) {
    action->setText(fw::toQt(fw::loadString(kThawButton)));
    // If the grab fails the board is still frozen, so the button keeps its Thaw text and the user
    // can go back to live video.
    const bool grabbed = overlayPane_->grabFrame();
    // Without a grabbed frame there is nothing to save.
    control(kSave)->setEnabled(grabbed);
  } else {
    action->setText(fw::toQt(fw::loadString(kFreezeButton)));
    control(kSave)->setEnabled(false);
    // Without a picture the pane paints the overlay colour again for the live video.
    overlayPane_->setPicture(nullptr);
    board_->setVideo(true);
  }
}

void VideoBoardCaptureDialog::saveFrozen() {
  const bool frozenBefore = board_->frozen();
  board_->stop(false, false);
  save();
  // A board that was frozen before saving stays frozen; otherwise the stop made for saving is
  // undone.
  if (!frozenBefore) board_->unfreezeIfFrozen();
}

void VideoBoardCaptureDialog::onButton(int id) {
  switch (id) {
    case kAction:
      takePicture();
      break;
    case kSave:
      saveFrozen();
      // The window ends whatever came of the saving; accepted() decides the result.
      endDialog(accepted() ? 1 : kCancel);
      break;
    case kCancel:
      board_->stop(true, true);
      CaptureDialog::onButton(id);
      break;
    // One case per preset: a larger kPresetCount needs another case here.
    case kFirstPreset:
    case kFirstPreset + 1:
    case kFirstPreset + 2:
      choosePreset(id);
      break;
    default:
      CaptureDialog::onButton(id);
  }
}
