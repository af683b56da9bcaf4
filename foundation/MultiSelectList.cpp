/*
 * Walks a list box from row 0 up and returns the row number and text of each selected item; an id
 * that yields no list gives an empty result.
 */
#include "foundation/MultiSelectList.h"

#include <algorithm>

#include <QListWidget>

#include "platform/framework/QtText.h"

namespace multiselect {

std::vector<std::pair<int, zString>> selectedItems(fw::Dialog& dialog, int id) {
  std::vector<std::pair<int, zString>> out;
  auto* list = dialog.controlAs<QListWidget>(id);
  if (!list) return out;
  for (int row = 0; row < list->count(); ++row)
    if (list->item(row)->isSelected()) out.emplace_back(row, fw::fromQt(list->item(row)->text()));
  return out;
}

}  // namespace multiselect
