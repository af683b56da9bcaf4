// The selection criteria dialog: builds the rows of the run's criteria and
// turns them into the condition of the selection.
#pragma once

#include "database/Criteria.h"
#include "foundation/DateEdit.h"
#include "platform/framework/Dialog.h"
#include "resources/Ids.h"

#include <memory>
#include <vector>

class BadgeDescriptor;
struct FieldDefinition;

class SelectionCriteriaDialog : public fw::Dialog {
 public:
  static constexpr int kTemplateId = ids::dlg::kSelectionCriteria;

  // Works on a copy of the run's criteria.
  SelectionCriteriaDialog(QWidget* parent, const BadgeDescriptor& descriptor);

  // Runs modally; true when it ended with OK or Ignore.
  bool runModal() { return run() == 1; }

  // The condition of the rows and the toggles (empty after Ignore); with
  // `commit`, the rows become the run's criteria. False, with the text
  // empty, when a value cannot be a literal of its field.
  bool buildWhere(zString& out, bool commit);

  void onButton(int id) override;
  void showControls() override;

  const CritState& state() const { return state_; }

 private:
  struct FieldItem {
    zString text;
    int32_t fieldClass = 0;
    int32_t numeric = 0;
    int32_t kind = 0;
    int32_t sqlType = 0;
    const FieldDefinition* field = nullptr;  // user fields only
    std::shared_ptr<DateTimeFormatter> formatter;  // date, time and timestamp fields
  };

  void fillFieldList();
  void selectField(int item);
  void add();
  void takeBackLastRow();
  void storeToggles();
  void enableControls();
  bool toggle(int id) const;
  void setToggle(int id, bool down);
  zString describe(const CritRow& row) const;
  CriteriaTable table() const;
  ConditionResult condition() const;

  const BadgeDescriptor& descriptor_;
  CritState state_;
  std::vector<FieldItem> items_;
  bool ignored_ = false;
};
