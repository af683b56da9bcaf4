/*
 * Scans a picture into the crop pane of the capture window. The dialog's constructor builds the
 * window and calls start() only when that worked; makePane must have set scanPane_ before
 * takePicture uses it. The pane replaces its picture last, so a scan that brings nothing usable
 * leaves the earlier one in place.
 */
#include "windows/capture/TwainCaptureDialog.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/twain/Twain.h"
#include "resources/Ids.h"

#include <QApplication>

namespace {
using ids::str::kErrorHeader, ids::str::kTwainCaptureCaption, ids::str::kAcquireButton, ids::str::kCancelCaption,
    ids::str::kHelpCaption, ids::str::kSaveCaption;
constexpr int kFirstTwainMessage = Twain::kFirstMessage;
}  // namespace

TwainPhotoPane::TwainPhotoPane(QWidget* parent, QSize displaySize, int compressionType, float aspect, Twain& twain,
                               zString sourceName)
    : PhotoPane(parent, displaySize, compressionType, aspect), twain_(twain), sourceName_(std::move(sourceName)) {}

bool TwainPhotoPane::scan() {
  // Qt stacks override cursors, so this one needs exactly one restore; it comes before the message
  // box and the returns.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool named = !sourceName_.empty();
  if (named) twain_.SetSource(0, sourceName_.c_str());
  std::vector<uint8_t> dib;
  const int scanned = twain_.ScanImage(0, dib, 1);
  // The default source is in force between scans.
  if (named) twain_.SetSource(0, "");
  QApplication::restoreOverrideCursor();
  if (!scanned) {
    // The code is an offset into the message strings: code 3 shows string kFirstTwainMessage + 3.
    const int code = twain_.errorCode();
    if (code != Twain::kNoDetail) {
      ResourceStringCache::Scope scope;
      MessageDialog box(window(), ResourceStringCache::text(kErrorHeader),
                        ResourceStringCache::text(kFirstTwainMessage + code), 0, MessageStyle::kQuestionOk);
      return false;
    }
  }
  // Also reached by a failed scan without detail, so the bytes decide here.
  if (dib.empty()) return false;
  auto picture = std::make_unique<DibImage>(DibBlock(std::move(dib)));
  if (picture->isNull()) return false;
  setPicture(std::move(picture));
  return true;
}

TwainCaptureDialog::TwainCaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target,
                                       int compressionType, QSize targetSize, Twain& twain,
                                       const zString& sourceName, bool fit)
    : CaptureDialog(parent, layoutSize, target, compressionType, targetSize, fit),
      twain_(twain),
      sourceName_(sourceName) {
  if (!build(kTwainCaptureCaption, kAcquireButton, {kCancelCaption, kAcquireButton, kHelpCaption, kSaveCaption})) return;
  start();
}

PhotoPane* TwainCaptureDialog::makePane(QWidget* panel, QSize displaySize, int compressionType, float aspect) {
  scanPane_ = new TwainPhotoPane(panel, displaySize, compressionType, aspect, twain_, sourceName_);
  return scanPane_;
}

void TwainCaptureDialog::takePicture() {
  // The buttons come back on whether or not the scan brought a picture.
  enableButtons(false);
  if (scanPane_->scan()) afterPicture();
  enableButtons(true);
}
