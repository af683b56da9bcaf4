// The capture window for scanners: it scans once as it opens; Acquire scans
// again. The scanner object belongs to the main window and outlives it.
#pragma once

#include "windows/capture/CaptureDialog.h"

class Twain;

class TwainPhotoPane : public PhotoPane {
 public:
  // An empty source name scans from the default source.
  TwainPhotoPane(QWidget* parent, QSize displaySize, int compressionType, float aspect, Twain& twain,
                 zString sourceName);
  // One scan; true when it brought a new picture. A failed scan keeps the
  // picture there is, and tells the user when the scanner gave a reason.
  bool scan();

 private:
  Twain& twain_;
  zString sourceName_;
};

class TwainCaptureDialog : public CaptureDialog {
 public:
  TwainCaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target, int compressionType,
                     QSize targetSize, Twain& twain, const zString& sourceName, bool fit);

 protected:
  PhotoPane* makePane(QWidget* panel, QSize displaySize, int compressionType, float aspect) override;
  void takePicture() override;

 private:
  Twain& twain_;
  zString sourceName_;
  TwainPhotoPane* scanPane_ = nullptr;
};
