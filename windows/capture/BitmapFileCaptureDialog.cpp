/*
 * Takes a photo from a picture file. The dialog's constructor builds the window and starts it at
 * once; takePicture has the pane ask for a file, and the pane reads it with readPictureFile and
 * shows the result. The folder last chosen is held in a static shared by all panes, so a later
 * window asks from where the previous one left off.
 */
#include "windows/capture/BitmapFileCaptureDialog.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "photo/PhotoCodec.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"
#include "windows/capture/PictureMessages.h"

#include <cctype>

namespace {
using ids::str::kBitmapCaptureCaption, ids::str::kBitmapButton, ids::str::kSelectBitmapTitle, ids::str::kNoSuchBitmap,
    ids::str::kSelectExistingBitmap, ids::str::kCancelCaption, ids::str::kHelpCaption, ids::str::kSaveCaption;

zString upper(zString text) {
  // toupper is defined for the values of unsigned char, so a negative char must be cast first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

zString& BitmapFilePhotoPane::rememberedFolder() {
  static zString folder;
  return folder;
}

zString bitmapFileFilters() {
  struct Filter {
    int textId;
    const char* patterns;
  };
  using namespace ids::str;
  // These patterns and the extensions tested in readPictureFile must agree, or a file could be
  // offered that is never read.
  static const Filter kFilters[] = {{kBitmapFiles, "*.bmp *.dib *.pcx *.jpg *.png"},
                                    {kBmpFiles, "*.bmp"},
                                    {kDibFiles, "*.dib"},
                                    {kPcxFiles, "*.pcx"},
                                    {kJpgFiles, "*.jpg"},
                                    {kPngFiles, "*.png"}};
  zString text;
  for (const Filter& f : kFilters) {
    if (!text.empty()) text += ";;";
    text += fw::loadString(f.textId) + " (" + f.patterns + ")";
  }
  return text;
}

std::unique_ptr<DibImage> readPictureFile(const zString& path) {
  // The extension alone decides: a folder named like "OLD.PCX" says nothing
  // about the files in it.
  const zString extension = upper(Filename(path).extension());
  std::unique_ptr<DibImage> picture;
  PictureRefusal refusal;
  PhotoCodec codec(true);
  if (extension == ".BMP" || extension == ".DIB") {
    picture = std::make_unique<DibImage>(path, DibImage::kBmp, &refusal);
  } else if (extension == ".PCX") {
    picture = std::make_unique<DibImage>(path, DibImage::kPcx, &refusal);
  } else if (extension == ".JPG") {
    codec.loadPhoto(path, PhotoCodec::kJpeg, picture);
  } else if (extension == ".PNG") {
    codec.loadPhoto(path, PhotoCodec::kPng, picture);
  }
  tellPictureRefusal(refusal);
  tellPhotoProblem(codec.problem());
  // The bitmap branches leave an object even when reading fails, so a null image is turned into no
  // pointer and callers need a single test.
  if (picture && picture->isNull()) picture.reset();
  return picture;
}

void BitmapFilePhotoPane::loadFile(const zString& path) { setPicture(readPictureFile(path)); }

bool BitmapFilePhotoPane::chooseFile() {
  ResourceStringCache::Scope scope;
  zString chosen;
  const zString& folder = rememberedFolder();
  if (!fw::getOpenFileName(window(), ResourceStringCache::text(kSelectBitmapTitle), bitmapFileFilters(),
                           folder.empty() ? zString() : win::nativePath(folder), chosen))
    return false;
  if (!win::fileAttributes(chosen)) {
    MessageDialog box(window(), ResourceStringCache::text(kNoSuchBitmap), ResourceStringCache::text(kSelectExistingBitmap),
                      ids::help::kChoosingBitmapFile, MessageStyle::kQuestionOk);
    return false;
  }
  // Set before the file is read, so the folder is remembered even if the picture cannot be used.
  // The answer is true in that case too: the pane has changed, though it may now be empty.
  rememberedFolder() = Filename(chosen).folder(false);
  loadFile(chosen);
  return true;
}

BitmapFileCaptureDialog::BitmapFileCaptureDialog(QWidget* parent, QSize layoutSize, const Filename& target,
                                                 int compressionType, QSize targetSize, bool fit)
    : CaptureDialog(parent, layoutSize, target, compressionType, targetSize, fit) {
  // makePane and takePicture are virtual and must be reached from this constructor, since the
  // overrides are not yet in force in the base one. If build refuses, there is no pane, so start
  // must not run.
  if (!build(kBitmapCaptureCaption, kBitmapButton, {kCancelCaption, kBitmapButton, kHelpCaption, kSaveCaption})) return;
  start();
}

PhotoPane* BitmapFileCaptureDialog::makePane(QWidget* panel, QSize displaySize, int compressionType, float aspect) {
  filePane_ = new BitmapFilePhotoPane(panel, displaySize, compressionType, aspect);
  return filePane_;
}

void BitmapFileCaptureDialog::takePicture() {
  // Keeps the buttons from being pressed while the file is chosen. The call at the end runs after
  // Cancel too.
  enableButtons(false);
  if (filePane_->chooseFile()) afterPicture();
  enableButtons(true);
}
