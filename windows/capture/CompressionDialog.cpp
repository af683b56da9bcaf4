/*
 * Lets the user pick a compression type and converts the photos stored in the present one.
 * changePhotoCompression gathers the files first, since the dialog shows their count, then turns
 * the chosen list position into a type, asks for confirmation and hands the files to the codec.
 * The position leaves the dialog through storeControls, so it is read after run() has returned.
 */
#include "windows/capture/CompressionDialog.h"

#include "foundation/MessageDialog.h"
#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"
#include "windows/capture/PictureMessages.h"

#include <QComboBox>

#include <string>

namespace {

// The names of the compression types follow each other in type order.
constexpr int kTypeNames = ids::str::kUncompressed;
// Order matters: the index is the position that changePhotoCompression turns into a type.
constexpr int kMethodNames[] = {ids::str::kUncompressed, ids::str::kRleCompression, ids::str::kJpegCompression,
                                ids::str::kPngCompression};

}  // namespace

CompressionDialog::CompressionDialog(unsigned long fileCount, int currentType)
    : fw::Dialog(nullptr, kTemplate), fileCount_(fileCount), currentType_(currentType) {}

void CompressionDialog::showControls() {
  fw::Dialog::showControls();
  fw::setControlText(this, kFileCount, std::to_string(fileCount_));
  fw::setControlText(this, kCurrentName, fw::loadString(kTypeNames + currentType_));
  if (auto* methods = controlAs<QComboBox>(kNewMethod)) {
    methods->clear();
    for (int id : kMethodNames) methods->addItem(fw::toQt(fw::loadString(id)));
    methods->setCurrentIndex(0);
  }
}

void CompressionDialog::storeControls() {
  fw::Dialog::storeControls();
  if (auto* methods = controlAs<QComboBox>(kNewMethod)) position_ = methods->currentIndex();
}

void CompressionDialog::onButton(int id) {
  if (id == kHelpButton) {
    fw::showHelp(ids::help::kCompressionMethod);  // the dialog stays open
    return;
  }
  fw::Dialog::onButton(id);
}

// newType is written as soon as the dialog is accepted, even when the user then declines the
// warning.
int changePhotoCompression(PhotoCodec& codec, const std::string& photoFolder, int currentType, int& newType,
                           const PhotoCodec::StatusText& statusText) {
  const std::vector<std::string> files = PhotoCodec::photosOfType(photoFolder, currentType);
  CompressionDialog dialog(files.size(), currentType);
  if (dialog.run() != 1) return 1;
  const int position = dialog.chosenPosition();
  // Positions 0 to 2 serve directly as type numbers; position 3 is translated.
  newType = position == 3 ? PhotoCodec::kPng : position;
  // Without files there is nothing to back up or convert, so the new type is taken without the
  // warning.
  if (files.empty()) return 0;
  if (newType == currentType) return 1;
  if (showMessage(ids::str::kWarningHeader, fw::loadString(ids::str::kBackUpFirst), ids::help::kChangingCompression,
                  MessageStyle::kQuestionYesNo) != IDYES)
    return 1;
  const int converted = codec.convertPhotos(files, currentType, newType, statusText);
  tellPhotoProblem(codec.problem());
  return converted;
}
