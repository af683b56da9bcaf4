// The capture window for cameras: the live picture of the chosen video
// source, Capture grabs a still frame to crop and save, Live returns to the
// moving picture. A strip at the bottom chooses the source and its format.
//
// Use, as for the scanner window:
//   VfwCaptureDialog window(parent, QSize(640, 480), target, compressionType, photoArea, fit);
//   if (window.accepted()) ... window.target() holds the photo.
// The chosen source is remembered in the program's settings
// (CaptureSettings).
#pragma once

#include "windows/capture/CaptureDialog.h"
#include "platform/vfw/CaptureWindow.h"

#include <vector>

class QComboBox;

class VfwPhotoPane : public PhotoPane {
 public:
  VfwPhotoPane(QWidget* parent, QSize displaySize, int compressionType, float aspect);

  bool connectDriver(const vfw::Driver& driver);
  bool connected() const { return window_->connected(); }
  vfw::CaptureWindow& captureWindow() { return *window_; }
  // The still frame's size while frozen, else the video's.
  PictureSize currentPictureSize() const;
  void setFrozen(bool frozen) { frozen_ = frozen; }
  bool frozen() const { return frozen_; }
  // Grabs the current frame into a temporary BMP file and reads it back;
  // the pane's picture is replaced only when that worked. The file never
  // remains.
  bool grab();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  vfw::CaptureWindow* window_;
  bool frozen_ = false;
};

class VfwCaptureDialog : public CaptureDialog {
 public:
  static constexpr int kDriverList = 502;
  static constexpr int kFormat = 503;

  VfwCaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target, int compressionType,
                   QSize targetSize, bool fit);

  void onButton(int id) override;
  int driverIndex() const { return driverIndex_; }

 protected:
  PhotoPane* makePane(QWidget* panel, QSize displaySize, int compressionType, float aspect) override;
  void takePicture() override;

 private:
  void buildStrip();
  void connectDriver();
  void chooseDriver(int index);
  void chooseFormat();
  void enableFormat();

  VfwPhotoPane* videoPane_ = nullptr;
  std::vector<vfw::Driver> drivers_;
  int driverIndex_ = 0;
  QComboBox* driverList_ = nullptr;
  bool frozen_ = false;
};
