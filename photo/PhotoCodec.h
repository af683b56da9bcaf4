// Photo files in every compression type: loading into a DibImage, packing
// temporary picture files into the coded types, saving a photo in a type and
// converting every photo of a database to another type.
#pragma once

#include "foundation/MessageDialog.h"
#include "photo/DibImage.h"
#include "platform/framework/display/Display.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Why the codec could not load or save a photo; the windows tell the user.
struct PhotoProblem {
  enum Reason {
    kNone,
    kPictureRefused,  // a picture file's reader refused it: `picture` says why
    kJpegUnreadable,  // the JPEG decoder refused the file: `picture` says why
    kJpegUnwritable,  // the JPEG coder or its output failed: `detail` says how
  };
  Reason reason = kNone;
  PictureRefusal picture;
  std::string detail;

  // The box that tells the user: its first text (a string id), second text,
  // help id and style; no box (header 0) for none or a damaged picture file.
  struct Message {
    int headerId = 0;
    std::string text;
    int helpId = 0;
    MessageStyle style = MessageStyle::kPlainOk;
  };
  Message message() const;
};

class PhotoCodec {
 public:
  enum Type { kUncompressed = 0, kRle = 1, kJpeg = 2, kFractal = 3, kPng = 4 };
  enum Method { kSplayMethod = 1, kJpegMethod = 2 };
  // The extension of each type, ".PCX", ".PC_", ".JPG", ".FIF", ".PNG".
  static const char* extension(int type);

  explicit PhotoCodec(bool showProgress);

  // The process-wide show-progress flag.
  static bool showProgress();
  static void setShowProgress(bool show);

  // Why the last load, save or conversion failed, where a file was refused
  // or a JPEG file not made; kNone otherwise.
  const PhotoProblem& problem() const { return problem_; }

  // Loads the photo file into a new picture; answers 0 when a picture was
  // made, 1 otherwise (out stays empty). Progress shows only for a window
  // display or none.
  int loadPhoto(const std::string& photoFile, int type, std::unique_ptr<DibImage>& out,
                const zDisplay* display = nullptr);

  // The pixels loadPhoto would load for the uncompressed, JPEG and PNG
  // types, read quietly (no progress, no message) and on any thread; empty
  // when that is not possible, so that loadPhoto reads the file and says why.
  static DibBlock readQuietly(const std::string& photoFile, int type);

  // Method 1 codes the temporary file with the SplayCoder into the target
  // with the temporary file's extension ending in '_'; method 2 compresses a
  // temporary 24-bit BMP into the target with ".JPG". The temporary file is
  // deleted. Answers 0 when done, 1 when not.
  int compressFile(const std::string& tempFile, const std::string& target, int method);

  // Saves the picture as `targetBase` (folder and base name, no extension)
  // in the type; answers 0 when done, 1 when not.
  int savePhoto(DibImage& picture, const std::string& targetBase, int type);

  // Shows a text in the caller's status bar.
  using StatusText = std::function<void(const zString& text)>;
  // The photo files of the type in the folder and its holders' sub-folders
  // (uncompressed ones also as ".BMP" and ".DIB"), in the order they convert.
  static std::vector<std::string> photosOfType(const std::string& photoFolder, int type);
  // Converts the files from type `from` to type `to` under a progress box;
  // answers 0 when every one converted, 1 at the first that did not (that
  // file and the ones after it stay as they were). While the progress box is
  // not yet on screen, `statusText` is told which photo is being converted.
  int convertPhotos(const std::vector<std::string>& files, int from, int to, const StatusText& statusText = {});

  // Converts one photo file (of type `from`) to type `to` beside it; answers
  // 0 when done (the old file is gone), 1 when not.
  int convertFile(const std::string& photoFile, int from, int to);

  // JPEG decompression into a new picture; answers 0 or 1 (problem() says
  // why).
  int decompressJpeg(const std::string& path, std::unique_ptr<DibImage>& out);

 private:
  int compressInto(const std::string& tempFile, const std::string& target, int method);
  int compressJpeg(const std::string& bmpFile, const std::string& target);
  int compressPicture(const DibImage& picture, const std::string& target);
  // A picture file loaded by name; a refusal becomes the problem.
  std::unique_ptr<DibImage> loadPictureFile(const std::string& path, int type);

  PhotoProblem problem_;
};

// The photo files of a type in the folder and its sub-folders, extension
// compared without case, in search order.
std::vector<std::string> findPhotoFiles(const std::string& folder, const std::string& extension);

// JPEG coding of a 24-bit picture (top row first as red, green, blue) with
// the library's defaults; answers false with the library's message in `error`.
bool writeJpegFile(const DibBlock& picture, std::FILE* target, std::string& error, bool showProgress = false);
