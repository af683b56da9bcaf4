// The Change Photograph Compression Method dialog: shows the number of
// photo files and the current type, and lets the user choose the new one.
#pragma once

#include "photo/PhotoCodec.h"
#include "platform/framework/Dialog.h"
#include "resources/Ids.h"

#include <string>

class CompressionDialog : public fw::Dialog {
 public:
  static constexpr int kTemplate = ids::dlg::kChangeCompression;
  static constexpr int kCurrentName = ids::ctl::ChangeCompression::kCurrentName;
  static constexpr int kNewMethod = ids::ctl::ChangeCompression::kNewMethod;
  static constexpr int kFileCount = ids::ctl::ChangeCompression::kFileCount;
  static constexpr int kHelpButton = 9;

  CompressionDialog(unsigned long fileCount, int currentType);

  // Position chosen in the list: 0 uncompressed, 1 RLE, 2 JPEG, 3 PNG.
  int chosenPosition() const { return position_; }

  void showControls() override;
  void storeControls() override;
  void onButton(int id) override;

 private:
  unsigned long fileCount_;
  int currentType_;
  int position_ = 0;
};

// Change Photograph Compression Method over the photos of the folder and
// its holders' sub-folders: the dialog asks for the new type, a warning asks
// to back up first, then `codec` converts them. Answers 0 when the
// database's type is to become `newType`, 1 when nothing is to change.
int changePhotoCompression(PhotoCodec& codec, const std::string& photoFolder, int currentType, int& newType,
                           const PhotoCodec::StatusText& statusText = {});
