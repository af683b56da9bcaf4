// The sort order dialog: an order number (none, 1, 2, ...) and a
// descending box for every field of the badge table, user fields and
// special columns alike, built at run time with one row per field.
#pragma once

#include "platform/framework/Dialog.h"

#include <cstdint>
#include <vector>

class QScrollBar;
class BadgeDescriptor;
class BadgeTable;

// The order numbers of the dialog's items. Choosing an order number moves
// the others so that the numbers in use stay 1, 2, 3, ... without gaps.
class SortOrderModel {
 public:
  // `fieldNumbers`: the items in shown order; `offered`: the highest order
  // number that can be chosen.
  SortOrderModel(std::vector<int32_t> fieldNumbers, int32_t offered);

  // Order numbers from sort entries; an entry naming no item is ignored.
  void load(const std::vector<int32_t>& entries);
  void choose(std::size_t item, int32_t order);
  // Fields in field-number order get 1 .. offered; no descending keys.
  void reset();
  void clear();
  // Writes positions 1 .. item count of the sort entries, up to the
  // highest order number offered.
  void apply(std::vector<int32_t>& entries) const;

  std::size_t size() const { return fieldNumbers_.size(); }
  int32_t offered() const { return offered_; }
  int32_t fieldNumber(std::size_t item) const { return fieldNumbers_[item]; }
  int32_t order(std::size_t item) const { return orders_[item]; }
  bool descending(std::size_t item) const { return descending_[item]; }
  void setDescending(std::size_t item, bool on) { descending_[item] = on; }

 private:
  std::vector<int32_t> fieldNumbers_;
  std::vector<int32_t> orders_;
  std::vector<bool> descending_;
  int32_t offered_;
};

class SortOrderDialog : public fw::Dialog {
 public:
  static constexpr int kDialogId = 166;  // no template: the rows are made here
  static constexpr int kVisibleRows = 10;
  static constexpr int kOrderList = 300, kReverse = 400, kReset = 500, kClear = 501;

  SortOrderDialog(QWidget* parent, BadgeDescriptor& descriptor, const BadgeTable& table);

  // Runs modally; true when it ended with OK.
  bool runModal() { return run() == 1; }
  // The order numbers become the database's sort entries.
  void applySortKeys();

  void onButton(int id) override;

  const SortOrderModel& model() const { return model_; }
  std::size_t firstVisible() const { return offset_; }
  QScrollBar* scrollBar() const { return scroll_; }

 private:
  void layOut(const std::vector<zString>& labels);
  void showRows();
  void storeRows();
  void scrollTo(int offset);

  BadgeDescriptor& descriptor_;
  std::vector<zString> labels_;  // made with the model
  SortOrderModel model_;
  std::size_t rows_ = 0;
  std::size_t offset_ = 0;
  QScrollBar* scroll_ = nullptr;
  bool ready_ = false;
};
