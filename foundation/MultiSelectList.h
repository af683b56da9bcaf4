// The store operation of the multiple-selection list box: on OK the text of
// the k-th selected item, in index order, goes to element k of the bound
// array (a StringArray, or anything indexed that grows on access).
#pragma once

#include <vector>

#include "platform/framework/Dialog.h"

namespace multiselect {
// Indexes (ascending) and texts of the selected items of list `id`.
std::vector<std::pair<int, zString>> selectedItems(fw::Dialog& dialog, int id);
}  // namespace multiselect

template <class Array>
class MultiSelectListBinding : public fw::BoundControl {
 public:
  MultiSelectListBinding(fw::Dialog& dialog, int id, Array& array) : dialog_(dialog), id_(id), array_(array) {}
  void storeValue() override {
    std::size_t k = 0;
    for (const auto& item : multiselect::selectedItems(dialog_, id_)) array_[k++] = item.second;
  }
  QWidget* widget() override { return dialog_.control(id_); }

 private:
  fw::Dialog& dialog_;
  int id_;
  Array& array_;
};

template <class Array>
void bindMultiSelectList(fw::Dialog& dialog, int id, Array& array) {
  dialog.addBound(std::make_unique<MultiSelectListBinding<Array>>(dialog, id, array));
}
