// The picture pane of the capture windows: shows the captured picture
// stretched over the pane and a crop frame of fixed aspect that the user
// moves and sizes with the mouse; saves the part under the frame as a photo
// file.
#pragma once

#include "design/cRect.h"
#include "foundation/Filename.h"
#include "photo/DibImage.h"

#include <QImage>
#include <QWidget>

#include <memory>

class PhotoPane : public QWidget {
 public:
  // Smallest side of the crop frame, in pane pixels.
  static constexpr int kMinimumSide = 50;
  // Compression type 5: the target's extension decides the file type.
  static constexpr int kTypeByExtension = 5;

  // `aspect` is the target's width / height.
  PhotoPane(QWidget* parent, QSize displaySize, int compressionType, float aspect);
  ~PhotoPane() override;

  // Takes a new picture (null: none) and repaints.
  void setPicture(std::unique_ptr<DibImage> picture);
  const DibImage* picture() const { return picture_.get(); }
  PictureSize pictureSize() const;

  // The frame at 95 % of the largest frame of the aspect, centred.
  void resetCropFrame();
  const cRect& cropFrame() const { return frame_; }
  bool dragging() const { return dragging_; }

  // Writes the picture under the crop frame as `target`; 0 when saved, 1
  // when not (`cancelled` set when the user declined the overwrite). Unless the
  // user declined, the pane's picture is then the cropped one.
  int saveCroppedPhoto(Filename& target, bool& cancelled);
  // Crops the picture to `crop` (picture pixels, right and bottom
  // excluded) and writes it as `target` in the pane's compression type; the
  // extension of the target follows the type. An existing file is replaced
  // only once the new one is complete.
  int savePhoto(DibImage& picture, Filename& target, const cRect& crop, bool& cancelled);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void beginDrag(QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void endDrag();
  void dragFrame(int px, int py);
  void showCursorFor(QPoint at);
  bool frameInside() const;

  std::unique_ptr<DibImage> picture_;
  QImage shown_;  // the picture as drawn
  int compressionType_;
  double aspect_;
  cRect frame_;
  cRect frameAtStart_;
  int grabbed_ = kHitOutside;
  int lastX_ = 0, lastY_ = 0;
  bool buttonDown_ = false;
  bool dragging_ = false;
};
