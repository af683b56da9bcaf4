// The capture window that takes a photo from an existing picture file (BMP,
// DIB, PCX, JPEG, PNG): it asks for the first file as it opens; Bitmap asks
// for another.
#pragma once

#include "windows/capture/CaptureDialog.h"

#include <memory>

// The file dialog's filters of the picture files a bitmap may be read from.
zString bitmapFileFilters();
// Reads a BMP, DIB, PCX, JPEG or PNG file by its extension; none for another
// extension or a file that cannot be read.
std::unique_ptr<DibImage> readPictureFile(const zString& path);

class BitmapFilePhotoPane : public PhotoPane {
 public:
  using PhotoPane::PhotoPane;
  // Asks for a picture file and shows it; false when nothing changed
  // (Cancel, or a name of no file).
  bool chooseFile();
  // Reads the file by its extension; the pane is left without a picture
  // when the file has no picture extension or cannot be read.
  void loadFile(const zString& path);
  // The folder of the last picture file chosen in this run.
  static zString& rememberedFolder();
};

class BitmapFileCaptureDialog : public CaptureDialog {
 public:
  BitmapFileCaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target, int compressionType,
                          QSize targetSize, bool fit);

 protected:
  PhotoPane* makePane(QWidget* panel, QSize displaySize, int compressionType, float aspect) override;
  void takePicture() override;
  int helpContext() const override { return ids::help::kCapturingFromFile; }

 private:
  BitmapFilePhotoPane* filePane_ = nullptr;
};
