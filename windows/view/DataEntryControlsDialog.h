// The data entry control settings: per user field, whether a new record
// takes the field's value from the record shown (Auto Fill In) and whether
// the field is read-only for users below supervisory level (Field Lock).
// Built at run time with ten rows of check boxes over the fields and a
// scroll bar when there are more.
#pragma once

#include "platform/framework/Dialog.h"

#include <array>
#include <cstdint>
#include <vector>

class QScrollBar;
class BadgeDescriptor;

class DataEntryControlsDialog : public fw::Dialog {
 public:
  static constexpr int kDialogId = 140;  // no template: the rows are made here
  static constexpr int kVisibleRows = 10;
  // The column buttons and the first check box of each column (one more per row).
  static constexpr int kAutoFillInButton = 300, kFieldLockButton = 350;
  static constexpr int kAutoFillInBox = 500, kFieldLockBox = 600;
  enum Column : int { kAutoFillIn = 0, kFieldLock = 1 };

  DataEntryControlsDialog(QWidget* parent, BadgeDescriptor& descriptor);

  // Runs modally; true when it ended with OK.
  bool runModal() { return run() == 1; }
  // The dialog's flags become the fields' definitions.
  void apply();

  void onButton(int id) override;

  std::size_t firstVisible() const { return offset_; }
  QScrollBar* scrollBar() const { return scroll_; }

 private:
  // The three steps of a column button, in the order they come.
  enum Step : int { kClearAll = 0, kSetAll = 1, kReset = 2 };

  bool isCounter(std::size_t field) const;
  void load(Column column);
  void layOut();
  void showRows();
  void storeRows();
  void scrollTo(int offset);
  void stepColumn(Column column);

  BadgeDescriptor& descriptor_;
  std::array<std::vector<int32_t>, 2> flags_;
  std::array<Step, 2> steps_{kClearAll, kClearAll};
  std::size_t rows_ = 0;
  std::size_t offset_ = 0;
  QScrollBar* scroll_ = nullptr;
};
