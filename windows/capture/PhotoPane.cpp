/*
 * Shows a picture stretched over the pane with a crop frame of fixed aspect, and saves the part
 * inside the frame. The frame is kept in pane coordinates: the mouse events move or resize it
 * through beginDrag, dragFrame and endDrag, and saveCroppedPhoto scales it to picture pixels.
 * savePhoto then settles the file kind, asks before overwriting, crops and writes. setPicture
 * leaves the frame alone, so a fresh frame needs a call of resetCropFrame.
 */
#include "windows/capture/PhotoPane.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "photo/PhotoCodec.h"
#include "photo/PhotoFile.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"
#include "windows/capture/PictureMessages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {
// Shared by the cursor and the start of a drag, so that the cursor shown matches what a press
// would grab.
constexpr int kHitTolerance = 2;
using ids::str::kWarningHeader, ids::str::kOverwriteImage;

int toInt(double value) { return static_cast<int>(value); }

zString lower(zString text) {
  // tolower is undefined for negative values, which a plain char above 127 may be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool fileExists(const zString& programPath) { return win::fileAttributes(programPath).has_value(); }

// The file kind a target is written as, and the extension it then has.
struct SaveKind {
  int type;        // a compression type, or kTypeByExtension
  int bmpBits = 0;  // for a bitmap: 8 or 24
  bool grey = false;
  const char* extension = nullptr;  // null keeps the target's
};

// A given compression type decides alone; otherwise the extension does, in any case of letters. So
// "A.PCX" becomes an uncompressed photo with that type's extension, ".fpr" a grey 8-bit bitmap
// under its own name, and an unlisted extension a 24-bit bitmap that keeps it.
SaveKind saveKindFor(int compressionType, const zString& extension) {
  if (compressionType != PhotoPane::kTypeByExtension)
    return {compressionType, 0, false, PhotoCodec::extension(compressionType)};
  const zString ext = lower(extension);
  if (ext == ".bmp") return {PhotoPane::kTypeByExtension, 8, false, nullptr};
  if (ext == ".fpr") return {PhotoPane::kTypeByExtension, 8, true, nullptr};
  if (ext == ".jpg") return {PhotoCodec::kJpeg, 0, false, PhotoCodec::extension(PhotoCodec::kJpeg)};
  if (ext == ".png") return {PhotoCodec::kPng, 0, false, PhotoCodec::extension(PhotoCodec::kPng)};
  if (ext == ".pcx" || ext == ".fif")
    return {PhotoCodec::kUncompressed, 0, false, PhotoCodec::extension(PhotoCodec::kUncompressed)};
  return {PhotoPane::kTypeByExtension, 24, false, nullptr};
}
}  // namespace

PhotoPane::PhotoPane(QWidget* parent, QSize displaySize, int compressionType, float aspect)
    : QWidget(parent), compressionType_(compressionType), aspect_(aspect) {
  // The size must be set before resetCropFrame, which derives the frame from it.
  resize(displaySize);
  // Without tracking, moves arrive only while a button is down and the cursor could not follow the
  // frame.
  setMouseTracking(true);
  resetCropFrame();
}

PhotoPane::~PhotoPane() = default;

// A picture without area is dropped, so a non-null picture_ has at least one pixel. Null clears
// the pane.
void PhotoPane::setPicture(std::unique_ptr<DibImage> picture) {
  picture_ = std::move(picture);
  shown_ = QImage();
  if (picture_ && !picture_->isNull() && picture_->width() > 0 && picture_->height() > 0) {
    // The QImage only borrows this vector's memory; copy() gives shown_ its own pixels before the
    // vector goes.
    const std::vector<uint32_t> pixels = picture_->toArgb32();
    shown_ = QImage(reinterpret_cast<const uchar*>(pixels.data()), picture_->width(), picture_->height(),
                    picture_->width() * 4, QImage::Format_ARGB32)
                 .copy();
  } else {
    picture_.reset();
  }
  update();
}

PictureSize PhotoPane::pictureSize() const { return picture_ ? picture_->size() : PictureSize{}; }

// Takes the largest frame of the aspect that fits, shrinks it to 95 per cent and centres it. For a
// 400 by 300 pane and aspect 0.75, 1.33 exceeds 0.75, so the height limits: 225 by 300, then 213
// by 285, with left 93 and top 7.
void PhotoPane::resetCropFrame() {
  const int w = width(), h = height();
  int frameWidth = 0, frameHeight = 0;
  if (h > 0 && static_cast<double>(w) / h > aspect_) {
    frameHeight = h;
    frameWidth = toInt(h * aspect_);
  } else {
    frameWidth = w;
    frameHeight = aspect_ > 0 ? toInt(w / aspect_) : h;
  }
  frameWidth = toInt(frameWidth * 0.95);
  frameHeight = toInt(frameHeight * 0.95);
  frame_.left = (w - frameWidth) / 2;
  frame_.top = (h - frameHeight) / 2;
  frame_.right = frame_.left + frameWidth;
  frame_.bottom = frame_.top + frameHeight;
  update();
}

bool PhotoPane::frameInside() const {
  // The far limits are inclusive because right and bottom are left + width and top + height, so a
  // frame filling the pane counts as inside.
  const auto in = [this](int x, int y) { return x >= 0 && x <= width() && y >= 0 && y <= height(); };
  return in(frame_.left, frame_.top) && in(frame_.right, frame_.bottom);
}

void PhotoPane::beginDrag(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  if (buttonDown_) return;
  // Set even when no drag starts, so that a second button pressed meanwhile cannot begin one.
  buttonDown_ = true;
  grabbed_ = frame_.hitTest({at.x(), at.y()}, kHitTolerance);
  if (grabbed_ == kHitOutside || button != Qt::LeftButton || (modifiers & Qt::ControlModifier)) return;
  // Qt keeps sending the moves to the pane while the button is held.
  frameAtStart_ = frame_;
  dragging_ = true;
  lastX_ = at.x();
  lastY_ = at.y();
}

void PhotoPane::endDrag() {
  dragging_ = false;
  buttonDown_ = false;
}

// Applies one mouse move to the grabbed part. Resizing moves the dragged edge, derives the other
// side from the aspect and centres it on the frame as it was at the start of the drag; the whole
// step is undone if the result leaves the pane. Moving keeps the size and stops at the border.
void PhotoPane::dragFrame(int px, int py) {
  const cRect before = frame_;
  // At the minimum in either direction, an edge or corner accepts only moves that enlarge the
  // frame.
  const bool small = frame_.width() <= kMinimumSide || frame_.height() <= kMinimumSide;
  const int width0 = frameAtStart_.width(), height0 = frameAtStart_.height();
  int& left = frame_.left;
  int& top = frame_.top;
  int& right = frame_.right;
  int& bottom = frame_.bottom;
  const auto bounded = [&] {
    // The whole frame goes back, not just the edge outside, since cutting one edge would break the
    // aspect.
    if (!frameInside()) frame_ = before;
  };
  // Reads top and bottom by reference, so the dragged edge must have moved before the call.
  const auto widthForHeight = [&] { return std::max(kMinimumSide, toInt((bottom - top) * aspect_)); };
  const auto heightForWidth = [&] { return std::max(kMinimumSide, toInt((right - left) / aspect_)); };
  const auto centreAcross = [&](int newWidth) {
    // With a starting left of 100 and width of 200, a new width of 150 gives 125 to 275: the
    // centre stays at 200.
    left = frameAtStart_.left + (width0 - newWidth) / 2;
    right = left + newWidth;
  };
  const auto centreDown = [&](int newHeight) {
    top = frameAtStart_.top + (height0 - newHeight) / 2;
    bottom = top + newHeight;
  };
  // A corner drag follows the vertical movement alone. At aspect 1, a frame from 100 to 300 whose
  // top is pulled to 90 gets height 210 and is centred again as 95 to 305.
  const auto aboutCentre = [&] {
    const int newWidth = widthForHeight();
    const int newHeight = toInt(newWidth / aspect_);
    centreAcross(newWidth);
    centreDown(newHeight);
  };

  switch (grabbed_) {
    case kHitTopEdge: {
      if (py >= lastY_ && small) return;
      top = std::min(top + py - lastY_, bottom - kMinimumSide);
      const int newWidth = widthForHeight();
      // The height is worked out again from the truncated width. At aspect 0.75, a height of 199
      // gives width 149 and then height 198, unless the minimum steps in.
      top = bottom - toInt(newWidth / aspect_);
      centreAcross(newWidth);
      bounded();
      // Stores the edge, not the pointer, so an edge that was held back catches up on the next
      // move.
      lastY_ = top;
      lastX_ = px;
      break;
    }
    case kHitBottomEdge: {
      if (py <= lastY_ && small) return;
      bottom = std::max(bottom + py - lastY_, top + kMinimumSide);
      const int newWidth = widthForHeight();
      bottom = top + toInt(newWidth / aspect_);
      centreAcross(newWidth);
      bounded();
      lastY_ = bottom;
      lastX_ = px;
      break;
    }
    case kHitRightEdge: {
      if (px <= lastX_ && small) return;
      right = std::max(right + px - lastX_, left + kMinimumSide);
      const int newHeight = heightForWidth();
      right = left + toInt(newHeight * aspect_);
      centreDown(newHeight);
      bounded();
      lastX_ = right;
      lastY_ = py;
      break;
    }
    case kHitLeftEdge: {
      if (px >= lastX_ && small) return;
      left = std::min(left + px - lastX_, right - kMinimumSide);
      const int newHeight = heightForWidth();
      left = right - toInt(newHeight * aspect_);
      centreDown(newHeight);
      bounded();
      lastX_ = left;
      lastY_ = py;
      break;
    }
    case kHitTopRight:
    case kHitTopLeft:
      if (py >= lastY_ && small) return;
      top = std::min(top + py - lastY_, bottom - kMinimumSide);
      aboutCentre();
      bounded();
      lastY_ = top;
      lastX_ = px;
      break;
    case kHitBottomRight:
    case kHitBottomLeft:
      if (py <= lastY_ && small) return;
      bottom = std::max(bottom + py - lastY_, top + kMinimumSide);
      aboutCentre();
      bounded();
      lastY_ = bottom;
      lastX_ = px;
      break;
    case kHitInside: {
      const int dx = px - lastX_, dy = py - lastY_;
      left += dx, right += dx, top += dy, bottom += dy;
      if (right > width()) {
        const int excess = right - width();
        // Both edges shift by the same amount: with a pane 400 wide, a right edge at 410 moves
        // both back by 10.
        left -= excess, right -= excess;
      } else if (left < 0) {
        // right must change before left is cleared: -5 to 95 becomes 0 to 100.
        right -= left, left = 0;
      }
      if (bottom > height()) {
        const int excess = bottom - height();
        top -= excess, bottom -= excess;
      } else if (top < 0) {
        bottom -= top, top = 0;
      }
      lastX_ = px;
      lastY_ = py;
      break;
    }
    default:
      return;
  }
  update();
}

void PhotoPane::showCursorFor(QPoint at) {
  switch (frame_.hitTest({at.x(), at.y()}, kHitTolerance)) {
    case kHitTopEdge:
    case kHitBottomEdge:
      setCursor(Qt::SizeVerCursor);
      break;
    case kHitRightEdge:
    case kHitLeftEdge:
      setCursor(Qt::SizeHorCursor);
      break;
    case kHitTopLeft:
    case kHitBottomRight:
      setCursor(Qt::SizeFDiagCursor);
      break;
    case kHitTopRight:
    case kHitBottomLeft:
      setCursor(Qt::SizeBDiagCursor);
      break;
    case kHitInside:
      setCursor(Qt::SizeAllCursor);
      break;
    default:
      unsetCursor();
  }
}

void PhotoPane::mousePressEvent(QMouseEvent* event) {
  beginDrag(event->position().toPoint(), event->button(), event->modifiers());
}

void PhotoPane::mouseReleaseEvent(QMouseEvent*) { endDrag(); }

void PhotoPane::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (!dragging_) {
    showCursorFor(at);
    return;
  }
  // A frame without a picture stays put, though the press was accepted.
  if (picture_) dragFrame(at.x(), at.y());
}

void PhotoPane::paintEvent(QPaintEvent*) {
  if (shown_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(rect(), shown_);
  // The frame inverts what lies under it, so that it shows on any picture.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setPen(QPen(Qt::white, 2));
  const QRect box(frame_.left, frame_.top, frame_.width(), frame_.height());
  painter.drawRect(box);
  const QPoint mid = box.center();
  constexpr int kMark = 6;
  // Short marks cross the middle of each side, reaching 6 pixels to either side of the edge.
  painter.drawLine(mid.x(), box.top() - kMark, mid.x(), box.top() + kMark);
  painter.drawLine(mid.x(), box.bottom() - kMark, mid.x(), box.bottom() + kMark);
  painter.drawLine(box.left() - kMark, mid.y(), box.left() + kMark, mid.y());
  painter.drawLine(box.right() - kMark, mid.y(), box.right() + kMark, mid.y());
}

// Answers 0 when saved and 1 otherwise; `cancelled` tells a refused overwrite from a failure.
int PhotoPane::saveCroppedPhoto(Filename& target, bool& cancelled) {
  cancelled = false;
  const PictureSize size = pictureSize();
  if (!picture_ || width() == 0 || height() == 0 || size.width == 0 || size.height == 0) {
    setPicture(nullptr);
    return 1;
  }
  // Each direction has its own scale: the pane need not have the picture's
  // aspect. The rectangle stays inside the picture.
  const double scaleX = static_cast<double>(size.width) / width();
  const double scaleY = static_cast<double>(size.height) / height();
  // In a pane 400 wide, a picture of 1200 has scale 3, so x = 93 becomes 279.
  const auto inX = [&](int x) { return std::clamp(toInt(x * scaleX), 0, size.width); };
  const auto inY = [&](int y) { return std::clamp(toInt(y * scaleY), 0, size.height); };
  const cRect crop(inX(frame_.left), inY(frame_.top), inX(frame_.right), inY(frame_.bottom));
  // The picture is cropped where it is (the window ends after a save): a
  // copy of a large scan would cost as much as the crop.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int answer = savePhoto(*picture_, target, crop, cancelled);
  QApplication::restoreOverrideCursor();
  return answer;
}

// The extension is settled before the existence check, so the question concerns the file that will
// really be written. The target keeps the new extension even when the user declines.
int PhotoPane::savePhoto(DibImage& picture, Filename& target, const cRect& crop, bool& cancelled) {
  cancelled = false;
  const SaveKind kind = saveKindFor(compressionType_, target.extension());
  if (kind.extension) target.setExtension(kind.extension);
  const zString path = target.fullPath();
  if (fileExists(path)) {
    ResourceStringCache::Scope scope;
    MessageDialog ask(this, ResourceStringCache::text(kWarningHeader), ResourceStringCache::text(kOverwriteImage),
                      ids::help::kReplacingPhoto, MessageStyle::kQuestionYesNo);
    if (ask.result() != IDYES) {
      cancelled = true;
      return 1;
    }
  }
  // Cropping changes the picture itself, so it waits until the user has agreed to the overwrite.
  if (picture.cropTo(crop.left, crop.top, crop.right, crop.bottom) != 0) return 1;

  // The savers write a new file beside the target (never through a link)
  // and put it in place only when complete, so that a failed save keeps the
  // old photo.
  const zString base = target.folder() + target.name();
  // Stays 1 for a type that no branch below writes, such as kFractal.
  int answer = 1;
  if (kind.type == kTypeByExtension) {
    if (kind.grey) {
      picture.greyWash(100);
      picture.stretchContrast();
    }
    // saveBmp reports success as 1, which is turned into this method's 0.
    answer = picture.saveBmp(path, kind.bmpBits, kind.grey) == 1 ? 0 : 1;
  } else if (kind.type != PhotoCodec::kFractal) {
    PhotoCodec codec(true);
    // The codec gets the path without an extension, unlike saveBmp, and its answer is passed on as
    // it is.
    answer = codec.savePhoto(picture, base, kind.type);
    tellPhotoProblem(codec.problem());
  }
  return answer;
}
