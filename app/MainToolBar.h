// The main tool bar: buttons chosen by a 25-bit mask from a fixed table,
// in groups separated by 3-pixel gaps.
#pragma once

#include <functional>

#include "platform/framework/ToolBar.h"

class MainToolBar : public fw::ToolBar {
 public:
  static constexpr int kMainMask = 31856639;
  struct Button {
    int bit, command, bitmap;
  };
  // Bit i of the mask stands for the i-th entry.
  static const Button kButtons[25];

  MainToolBar(QWidget* parent, int mask, std::function<void(int)> onCommand);
  int mask() const { return mask_; }
  // 1 when the id is in the table and its bit is set.
  bool hasButton(int command) const;
  void enableButton(int command, bool enabled);
  void checkButton(int command, bool checked);

 private:
  int mask_;
};
