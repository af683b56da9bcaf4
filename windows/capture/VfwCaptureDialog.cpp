/*
 * Shows a camera's live picture, grabs a still frame on the action button and goes live again on
 * the next press. While live, a vfw capture window covers the pane; when frozen it is hidden and
 * the pane paints the still picture, or a text saying why there is none. Dialog and pane each hold
 * a frozen flag: onButton flips the dialog's, and takePicture then brings the pane's into line.
 * The chosen source is kept in the settings and looked up again when the window opens.
 */
#include "windows/capture/VfwCaptureDialog.h"

#include "foundation/MessageDialog.h"
#include "windows/capture/CaptureSettings.h"
#include "windows/capture/FrameFile.h"
#include "foundation/ResourceString.h"
#include "platform/codepage/Cp1252.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>

namespace {
using ids::str::kErrorHeader, ids::str::kVfwCaptureCaption, ids::str::kCaptureButton, ids::str::kLiveButton,
    ids::str::kFormatButton, ids::str::kCancelCaption, ids::str::kHelpCaption, ids::str::kSaveCaption;
constexpr int kStripHeight = 30;
constexpr int kPreviewRate = 66;  // milliseconds between pictures shown
// The keys of section [Status]: the source's description, and its device
// path, which tells apart two sources of the same name.
constexpr std::string_view kDriverKey = "VFW Driver";
constexpr std::string_view kDeviceKey = "VFW Device";

constexpr std::string_view kStatus = "Status";

zString readSetting(std::string_view key) { return CaptureSettings::current().get(kStatus, key); }
void writeSetting(std::string_view key, const zString& value) { CaptureSettings::current().put(kStatus, key, value); }

}  // namespace

// The capture window is a child of the pane, so Qt deletes it together with the pane.
VfwPhotoPane::VfwPhotoPane(QWidget* parent, QSize displaySize, int compressionType, float aspect)
    : PhotoPane(parent, displaySize, compressionType, aspect), window_(new vfw::CaptureWindow(this)) {
  window_->setPreviewRate(kPreviewRate);
  window_->hide();  // until a source runs: the pane says why there is none
}

// A source changed while a still frame is shown is connected but stays hidden behind that frame.
// When connecting fails the window is hidden, and the repaint shows the reason.
bool VfwPhotoPane::connectDriver(const vfw::Driver& driver) {
  const bool done = window_->driverConnect(driver);
  if (done) {
    window_->resize(size());
    window_->setPreview(true);
  }
  window_->setVisible(done && !frozen_);
  update();
  return done;
}

// Frozen without a picture falls through to the video's size; with no source either, the result is
// a default PictureSize.
PictureSize VfwPhotoPane::currentPictureSize() const {
  if (frozen_ && picture()) return pictureSize();
  if (window_->connected()) return {window_->imageSize().width(), window_->imageSize().height()};
  return {};
}

bool VfwPhotoPane::grab() {
  TempFrameFile file;
  // Each step needs the one before it, and the chain stops at the first that fails.
  if (!file.made() || !window_->grabFrame() || !window_->saveDib(file.nativePath())) return false;
  // The pane keeps its picture until the new one has been read whole.
  std::unique_ptr<DibImage> picture = file.readFrame();
  if (!picture) return false;
  setPicture(std::move(picture));
  return true;
}

void VfwPhotoPane::paintEvent(QPaintEvent* event) {
  if (frozen_ && picture()) {
    PhotoPane::paintEvent(event);
    return;
  }
  if (window_->connected() && !frozen_) return;  // the capture window shows the picture
  // An empty pane says why: no source runs, or the grab brought no frame.
  zString why = window_->errorText();
  // Connected at this point means frozen without a picture, since the live case has returned
  // above.
  if (window_->connected())
    why = fw::loadString(ids::str::kCaptureFailed);
  else if (why.empty())
    why = fw::loadString(ids::str::kNoCamera);
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromStdString(cp1252::toUtf8(why)));
}

void VfwPhotoPane::resizeEvent(QResizeEvent*) { window_->resize(size()); }

VfwCaptureDialog::VfwCaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target, int compressionType,
                                   QSize targetSize, bool fit)
    : CaptureDialog(parent, layoutSize, target, compressionType, targetSize, fit) {
  if (!build(kVfwCaptureCaption, kCaptureButton, {kCancelCaption, kCaptureButton, kHelpCaption, kSaveCaption}, kStripHeight))
    return;
  drivers_ = vfw::listDrivers();
  // A negative result of findDriver becomes 0, the first source. With no sources at all the index
  // is 0 too, which is why connectDriver compares it with the list's size.
  driverIndex_ = std::max(0, vfw::findDriver(drivers_, readSetting(kDeviceKey), readSetting(kDriverKey)));
  buildStrip();
  connectDriver();
  start();
}

PhotoPane* VfwCaptureDialog::makePane(QWidget* panel, QSize displaySize, int compressionType, float aspect) {
  videoPane_ = new VfwPhotoPane(panel, displaySize, compressionType, aspect);
  return videoPane_;
}

void VfwCaptureDialog::buildStrip() {
  QWidget* area = strip();
  const int half = area->width() / 2;
  driverList_ = new QComboBox(area);
  driverList_->setObjectName(QString::number(kDriverList));
  for (const vfw::Driver& driver : drivers_)
    driverList_->addItem(QString::fromStdString(cp1252::toUtf8(driver.description)));
  driverList_->setCurrentIndex(drivers_.empty() ? -1 : driverIndex_);
  driverList_->setEnabled(!drivers_.empty());
  // The list is centred in the left half and the button in the right. On a strip 600 wide, half is
  // 300, the list is min(230, 292) = 230 wide at x 35, and the button stands at 300 + 95 = 395.
  const int listWidth = std::min(230, half - 8);
  driverList_->setGeometry((half - listWidth) / 2, (area->height() - 24) / 2, listWidth, 24);
  // Connected after setCurrentIndex above, so filling the list does not count as a choice. The -1
  // of an empty list and the source already in use are ignored.
  connect(driverList_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index != driverIndex_) chooseDriver(index);
  });
  auto* format = new QPushButton(fw::toQt(fw::loadString(kFormatButton)), area);
  format->setObjectName(QString::number(kFormat));
  format->setAutoDefault(false);
  format->setGeometry(half + (half - 110) / 2, (area->height() - 24) / 2, 110, 24);
  connect(format, &QPushButton::clicked, this, [this] { onButton(kFormat); });
}

void VfwCaptureDialog::connectDriver() {
  if (driverIndex_ < static_cast<int>(drivers_.size())) {
    // A camera may take a few seconds to deliver its first picture.
    WaitCursor wait;
    videoPane_->connectDriver(drivers_[static_cast<std::size_t>(driverIndex_)]);
  }
  enableFormat();
}

// Depends on the connected source, so it has to run again after each connection attempt.
void VfwCaptureDialog::enableFormat() {
  control(kFormat)->setEnabled(videoPane_->captureWindow().hasFormatDialog());
}

// The choice is stored before connecting, so a source that fails to connect is still the one
// remembered.
void VfwCaptureDialog::chooseDriver(int index) {
  driverIndex_ = index;
  const vfw::Driver& driver = drivers_[static_cast<std::size_t>(index)];
  writeSetting(kDriverKey, driver.description);
  writeSetting(kDeviceKey, driver.devicePath);
  connectDriver();
  adaptToPicture(videoPane_->currentPictureSize());
}

void VfwCaptureDialog::chooseFormat() {
  vfw::CaptureWindow& window = videoPane_->captureWindow();
  // A false result without an error text passes silently.
  if (!window.formatDialog() && !window.errorText().empty()) {
    ResourceStringCache::Scope scope;
    MessageDialog box(this, ResourceStringCache::text(kErrorHeader), window.errorText().c_str(), 0, MessageStyle::kWarningOk);
  }
  // The format may have changed the picture's size, so the pane is adapted first and the capture
  // window then takes the pane's size.
  adaptToPicture(videoPane_->currentPictureSize());
  window.resize(videoPane_->size());
}

// Expects frozen_ to hold the state to enter, not the one to leave; a first call with frozen_
// still false goes live. Save is off during the change, and this method turns it on again only on
// the frozen path.
void VfwCaptureDialog::takePicture() {
  control(kSave)->setEnabled(false);
  auto* action = static_cast<QPushButton*>(control(kAction));
  vfw::CaptureWindow& window = videoPane_->captureWindow();
  if (frozen_) {
    action->setText(fw::toQt(fw::loadString(kLiveButton)));
    setFit(true);
    setDisplaySize({0, 0});
    window.setPreview(false);
    window.hide();
    bool grabbed = false;
    {
      WaitCursor wait;
      grabbed = videoPane_->connected() && videoPane_->grab();
    }
    // Set even when the grab failed: the pane then paints the earlier still frame, or the failure
    // text if it has none.
    videoPane_->setFrozen(true);
    if (grabbed)
      afterPicture();
    else if (videoPane_->picture())  // a grab that brought nothing keeps the earlier still frame
      adaptToPicture(videoPane_->pictureSize());
    // Asks for a picture, not for a successful grab, so an earlier still frame can be saved.
    control(kSave)->setEnabled(videoPane_->picture() != nullptr);
    videoPane_->update();
    return;
  }
  action->setText(fw::toQt(fw::loadString(kCaptureButton)));
  videoPane_->setFrozen(false);
  window.setPreview(true);
  window.setVisible(videoPane_->connected());
  setFit(false);
  adaptToPicture(videoPane_->currentPictureSize());
  // The pane's resizeEvent sizes the capture window only when the pane's size changes; this covers
  // the case where it stays the same.
  window.resize(videoPane_->size());
  videoPane_->update();
}

void VfwCaptureDialog::onButton(int id) {
  // The camera window looks at the command's id alone.
  switch (id) {
    case kAction:
      // Flipped before the call, because takePicture reads the flag as the state wanted.
      frozen_ = !frozen_;
      takePicture();
      break;
    case kFormat:
      chooseFormat();
      break;
    default:
      CaptureDialog::onButton(id);
  }
}
