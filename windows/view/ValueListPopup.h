// The list popup of the data entry grid: a combo box laid over a value-list
// or logical cell. Tab, Enter and Escape close it with the chosen text.
#pragma once

#include "platform/framework/Dialog.h"
#include "resources/Ids.h"

#include <functional>
#include <vector>

class QComboBox;

class ValueListPopup : public fw::Dialog {
 public:
  static constexpr int kTemplateId = ids::dlg::kValueListPopup;
  static constexpr int kList = ids::ctl::ValueListPopup::kList;

  // Placed over `cell` of `parent`; preselects the first item that begins
  // with `text` (case ignored), else the first item.
  ValueListPopup(QWidget* parent, const QRect& cell, const std::vector<zString>& items, const zString& text);

  zString chosenText() const;
  QComboBox* list() const;

  // Told when a key closed the popup: +1 next row, -1 previous row.
  std::function<void(int step)> closedByKey;

  bool eventFilter(QObject* object, QEvent* event) override;
};
