// What a grab of a camera or a video board needs around it: a temporary
// BMP file in the user's private folder, always removed, and the wait cursor,
// always restored, and the message of a grab that failed.
#pragma once

#include "foundation/Filename.h"
#include "photo/DibImage.h"

#include <memory>

class QWidget;

#include <string>
#include <string_view>

class TempFrameFile {
 public:
  // Eight random capitals with the extension ".BMP"; made() is false when
  // the user has no private temporary folder.
  TempFrameFile();
  ~TempFrameFile();
  TempFrameFile(const TempFrameFile&) = delete;
  TempFrameFile& operator=(const TempFrameFile&) = delete;

  bool made() const { return made_; }
  std::string nativePath() const;
  // Reads the grabbed frame; none when the file is missing, cannot be read
  // or ends before the pixels its headers promise (a grab cut short).
  std::unique_ptr<DibImage> readFrame() const;

 private:
  Filename name_;
  bool made_ = false;
};

// Whether the bytes of a BMP file hold every pixel row that its headers
// declare.
bool holdsWholeBitmap(std::string_view bytes);

// Tells the user that a grab brought no frame: "Photo capture failed.  No
// intermediate file created."
void tellCaptureFailed(QWidget* parent);

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
