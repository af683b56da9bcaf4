/*
 * Lays out and runs a window that captures a photo: a column of four buttons at the right, an
 * optional strip at the bottom, and a picture pane centred in the rest. A derived class calls
 * build and, if that succeeds, start; it supplies makePane and takePicture, and can use
 * afterPicture and enableButtons around a capture. display_ is the size of the picture area: it
 * begins as the screen size, is fitted to the room available and follows each new picture.
 * accepted_ carries the outcome of saving to the end of the dialog.
 */
#include "windows/capture/CaptureDialog.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {
using ids::str::kErrorHeader, ids::str::kNoPictureArea, ids::str::kCannotMakeFolder, ids::str::kCannotSave,
    ids::str::kCancelCaption, ids::str::kSaveCaption, ids::str::kHelpCaption;
constexpr int kMinimumColumn = 60;
// This margin and the next count two sides together: 15 and 6 pixels at each edge.
constexpr int kFitMargin = 30;
constexpr int kPanelMargin = 12;

QSize screenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize(640, 480);
}

void tellError(QWidget* parent, int messageId, const zString& filling = {}) {
  ResourceStringCache::Scope scope;
  zString message = ResourceStringCache::text(messageId);
  if (!filling.empty()) message = fillText(message, {filling});
  MessageDialog box(parent, ResourceStringCache::text(kErrorHeader), message.c_str(), 0, MessageStyle::kQuestionOk);
}
}  // namespace

CaptureDialog::CaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target, int compressionType,
                             QSize targetSize, bool fit)
    : fw::Dialog(parent, 0),
      target_(target),
      compressionType_(compressionType),
      targetSize_(targetSize),
      fit_(fit),
      display_(screenSize()) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(layoutSize);
}

CaptureDialog::~CaptureDialog() = default;

namespace {

// The picture of a column button: Cancel, Save and Help have their own;
// the action button's depends on what the window captures from.
int buttonBitmap(int id, int actionCaptionId) {
  switch (id) {
    case CaptureDialog::kCancel: return 100;
    case CaptureDialog::kSave: return 106;
    case CaptureDialog::kHelp: return 103;
    default: break;
  }
  switch (actionCaptionId) {
    case ids::str::kFreezeButton: return 104;
    case ids::str::kBitmapButton: return 3143;
    default: return 109;  // a scanner or a camera
  }
}

}  // namespace

bool CaptureDialog::build(int captionId, int actionCaptionId, const std::vector<int>& measuredCaptions,
                          int stripHeight) {
  // The height is a divisor for the aspect below. No control has been created yet at this point,
  // so after false the caller must not go on to start.
  if (targetSize_.width() < 1 || targetSize_.height() < 1) {
    tellError(parentWidget(), kNoPictureArea);
    return false;
  }
  int widest = kMinimumColumn;
  const QFontMetrics metrics(font());
  // The & marks the shortcut letter and is not drawn, so it must not add to the width.
  for (int id : measuredCaptions)
    widest = std::max(widest, metrics.horizontalAdvance(fw::toQt(fw::loadString(id)).remove('&')));
  columnWidth_ = widest + 8;
  setWindowTitle(fw::toQt(fw::loadString(captionId)));
  setAutoFillBackground(true);

  // The 10 is a gap of 5 on each side of the buttons. With a layout of 640 by 480 and captions no
  // wider than 60, the buttons are 68 wide from x = 567, and 112 high at 4, 124, 244 and 364.
  const int columnLeft = width() - (columnWidth_ + 10);
  const int quarter = height() / 4;
  const std::pair<int, int> buttons[] = {
      {kCancel, kCancelCaption}, {kAction, actionCaptionId}, {kSave, kSaveCaption}, {kHelp, kHelpCaption}};
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    const auto [id, caption] = buttons[i];
    auto* button = new QPushButton(fw::toQt(fw::loadString(caption)), this);
    if (const QPixmap picture = fw::bitmap(buttonBitmap(id, actionCaptionId)); !picture.isNull())
      button->setIcon(QIcon(picture));
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    button->setGeometry(columnLeft + 5, static_cast<int>(i) * quarter + 4, columnWidth_, quarter - 8);
    // id is a structured binding, which a C++17 lambda cannot capture by its plain name, hence the
    // copy.
    connect(button, &QPushButton::clicked, this, [this, id = id] { onButton(id); });
    buttons_.push_back(button);
  }
  control(kSave)->setEnabled(false);

  const int strip = std::clamp(stripHeight, 0, height());
  if (strip > 0) {
    strip_ = new QWidget(this);
    strip_->setGeometry(0, height() - strip, columnLeft, strip);
  }
  // The order matters from here: fitDisplayArea needs centre_, makePane is given the fitted
  // display_, and placePane needs both panel and pane.
  centre_ = QSize(columnLeft, height() - strip);
  centreArea_ = new QWidget(this);
  centreArea_->setGeometry(0, 0, centre_.width(), centre_.height());
  fitDisplayArea();
  panel_ = new QFrame(centreArea_);
  panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pane_ = makePane(panel_, display_, compressionType_,
                   static_cast<float>(targetSize_.width()) / static_cast<float>(targetSize_.height()));
  placePane();

  const QSize screen = screenSize();
  move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
  return true;
}

void CaptureDialog::fitDisplayArea() {
  const QSize area(centre_.width() - kFitMargin, centre_.height() - kFitMargin);
  if (area.width() < 1 || area.height() < 1 || display_.width() < 1 || display_.height() < 1) return;
  // A picture that is too large is shrunk; a smaller one is enlarged only if fit_ is set. The side
  // that runs out first decides: in an area of 500 by 450, 1920 by 1080 becomes 500 by 281, and
  // with fit_ 240 by 320 becomes 337 by 450.
  if (fit_ || area.width() < display_.width() || area.height() < display_.height()) {
    const double aspect = static_cast<double>(display_.width()) / display_.height();
    if (static_cast<double>(area.width()) / area.height() > aspect)
      display_ = QSize(static_cast<int>(area.height() * aspect), area.height());
    else
      display_ = QSize(area.width(), static_cast<int>(area.width() / aspect));
  }
}

void CaptureDialog::placePane() {
  const QSize panelSize = display_ + QSize(kPanelMargin, kPanelMargin);
  panel_->setGeometry((centre_.width() - panelSize.width()) / 2, (centre_.height() - panelSize.height()) / 2,
                      panelSize.width(), panelSize.height());
  pane_->setGeometry(kPanelMargin / 2, kPanelMargin / 2, display_.width(), display_.height());
}

void CaptureDialog::adaptToPicture(PictureSize size) {
  if (size.width == 0 || size.height == 0 || QSize(size.width, size.height) == display_) return;
  // Starts again from the picture's own size, so that a large picture after a small one is not
  // held to the earlier area.
  display_ = QSize(size.width, size.height);
  fitDisplayArea();
  placePane();
}

void CaptureDialog::afterPicture() {
  adaptToPicture(pane_->pictureSize());
  pane_->resetCropFrame();
  pane_->update();
}

void CaptureDialog::enableButtons(bool enabled) {
  for (QPushButton* button : buttons_) button->setEnabled(enabled);
  // Overrides the loop for Save, which must stay off while there is no picture to store.
  if (enabled) control(kSave)->setEnabled(pane_->picture() != nullptr);
}

void CaptureDialog::start() {
  show();
  activateWindow();
  takePicture();
  run();
}

bool CaptureDialog::save() {
  const zString folder = target_.folder(false);
  const auto attributes = win::fileAttributes(folder);
  // An empty folder is not checked. A name that exists but is no folder is treated as missing, and
  // the error is told only if creating it fails.
  if (!folder.empty() && !(attributes && attributes->folder) && !win::createFolders(folder)) {
    tellError(this, kCannotMakeFolder, folder);
    accepted_ = false;
    return accepted_;
  }
  bool declined = false;
  const int answer = pane_->saveCroppedPhoto(target_, declined);
  // A declined save gets no message, yet a nonzero answer still leaves accepted_ false.
  if (answer != 0 && !declined) tellError(this, kCannotSave);
  accepted_ = answer == 0;
  return accepted_;
}

void CaptureDialog::onButton(int id) {
  switch (id) {
    case kCancel:
      accepted_ = false;
      endDialog(kCancel);
      break;
    case kHelp:
      HelpLink{helpContext()};
      break;
    case kSave:
      save();
      // The window closes whether or not the photo was saved; without a saved photo it ends like
      // Cancel.
      endDialog(accepted_ ? 1 : kCancel);
      break;
    case kAction:
      takePicture();
      break;
    default:
      fw::Dialog::onButton(id);
  }
}
