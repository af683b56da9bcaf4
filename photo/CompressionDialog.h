// The Change Photograph Compression Method dialog (3022): shows the number of
// photo files and the current type, and lets the user choose the new one.
#pragma once

#include "platform/framework/Dialog.h"

class CompressionDialog : public fw::Dialog {
 public:
  static constexpr int kTemplate = 3022;
  static constexpr int kCurrentName = 101;
  static constexpr int kNewMethod = 102;
  static constexpr int kFileCount = 103;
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
