// Asked when a counter's value no longer fits the counter's fixed width.
#pragma once

#include "platform/framework/Dialog.h"
#include "resources/Ids.h"

class CounterRollOverDialog : public fw::Dialog {
 public:
  static constexpr int kTemplateId = ids::dlg::kCounterRollOver;
  enum Choice : int { kResetToOne = 0, kWiden = 1, kFloating = 2, kIgnore = 3 };

  CounterRollOverDialog(QWidget* parent, const zString& message);

  // Runs modally and answers the choice (Reset when nothing else ended it).
  Choice ask();

  void onButton(int id) override;

 private:
  int choice_ = kResetToOne;
};
