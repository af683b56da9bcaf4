// The Fast Find dialog: all records, the changed or unchanged ones, one
// design's records, or the records whose chosen field holds a search text.
#pragma once

#include "database/Criteria.h"
#include "foundation/DateEdit.h"
#include "platform/framework/Dialog.h"
#include "resources/Ids.h"

#include <memory>
#include <vector>

class BadgeDescriptor;

// The field and search text of the last search; they last for the run.
struct FastFindMemory {
  int32_t field = 0;
  zString searchText;
};
FastFindMemory& fastFindMemory();

class FastFindDialog : public fw::Dialog {
 public:
  static constexpr int kTemplateId = ids::dlg::kFastFind;

  FastFindDialog(QWidget* parent, const BadgeDescriptor& descriptor);

  // Runs modally; true when it ended with OK.
  bool runModal() { return run() == 1; }

  // The condition of the chosen option (empty selects all). False, with
  // the text empty, when the search text cannot be a literal of its field.
  bool buildWhere(zString& out) const;
  FastFindChoice choice() const;

  void onButton(int id) override;

 private:
  void selectField(int field);
  void enableForOption();
  FastFindChoice::Option option() const;
  ConditionResult condition() const;

  const BadgeDescriptor& descriptor_;
  // Per user field: the editor of a date, time or timestamp field.
  std::vector<std::unique_ptr<DateTimeFormatter>> formatters_;
  bool fourColumns_ = false;
};
