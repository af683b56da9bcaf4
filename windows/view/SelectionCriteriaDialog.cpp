/*
 * Builds a list of at most `kRows` criteria and turns it into a selection condition. The rows work
 * as a stack: `add()` appends the field, operator and value now in the controls, and
 * `takeBackLastRow()` moves the last row back into them. Editing happens in `state_`, a copy of
 * the run's criteria that only a committing `buildWhere` writes back. Ticks live in the check
 * boxes until `storeToggles()` copies them to the rows, so it must run before `table()` or
 * `condition()` is used.
 */
#include "windows/view/SelectionCriteriaDialog.h"
#include "windows/view/ConditionFault.h"

#include "database/BadgeDescriptor.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <string>

namespace {

// A row's toggles and description follow those of the row above.
using namespace ids::ctl::SelectionCriteria;

using ids::str::kErrorHeader, ids::str::kNoMatchCondition, ids::str::kMismatchedParentheses;
constexpr int kHelp = 9;

// The controls of row n have the ids base + n, with n from 0 to kRows - 1.
constexpr uint32_t kRows = CriteriaTable::kRows;

}  // namespace

SelectionCriteriaDialog::SelectionCriteriaDialog(QWidget* parent, const BadgeDescriptor& descriptor)
    : fw::Dialog(parent, kTemplateId), descriptor_(descriptor) {
  state_.copyFrom(runCriteria());
  // Must come first, as `describe` and `selectField` look fields up in `items_`.
  fillFieldList();
  if (auto* fields = controlAs<QComboBox>(kFieldList))
    connect(fields, &QComboBox::currentIndexChanged, this, [this](int item) { selectField(item); });
  if (auto* caseCheck = controlAs<QCheckBox>(kCaseSensitive)) {
    caseCheck->setChecked(runCriteria().caseSensitive != 0);
    // The flag belongs to the run: it changes at once, also when cancelled.
    connect(caseCheck, &QCheckBox::toggled, this, [](bool on) { runCriteria().caseSensitive = on ? 1 : 0; });
  }
  for (uint32_t n = 0; n < state_.count; ++n) {
    const CritRow& row = state_.rows[n];
    fw::setControlText(this, kDescription + static_cast<int>(n), describe(row));
    setToggle(kOpenToggle + static_cast<int>(n), row.openParenthesis != 0);
    setToggle(kCloseToggle + static_cast<int>(n), row.closeParenthesis != 0);
    setToggle(kNotToggle + static_cast<int>(n), row.negated != 0);
    // This toggle joins a row to the one below, so the last possible row has none.
    if (n + 1 < kRows) setToggle(kOrToggle + static_cast<int>(n), row.orNext != 0);
  }
  if (state_.count > 0) {
    const CritRow& last = state_.rows[state_.count - 1];
    // Selecting the field runs `selectField` through the signal, but not when the index stays the
    // same, hence the direct call. The operator is set last because `selectField` refills that
    // list and puts it back to 0.
    fw::selectRows(this, kFieldList, {static_cast<int>(last.fieldItem)});
    selectField(static_cast<int>(last.fieldItem));
    fw::selectRows(this, kOperatorList, {static_cast<int>(last.operatorIndex)});
  } else {
    selectField(0);
  }
  enableControls();
}

// An item's index is what a row stores as `fieldItem` and what `criteriaFieldClass` takes: user
// fields first, then special columns. With 10 user fields the key column is item 10. Another order
// here would make the rows already stored point at other fields.
void SelectionCriteriaDialog::fillFieldList() {
  auto* list = controlAs<QComboBox>(kFieldList);
  const int32_t userFields = descriptor_.fields().count();
  for (int32_t i = 0; i < userFields; ++i) {
    const FieldDefinition& field = descriptor_.fields().fields[static_cast<std::size_t>(i)];
    FieldItem item;
    item.text = descriptor_.fields().displayName(i);
    item.numeric = field.type != FieldDefinition::kText ? field.type : 0;
    item.kind = field.kind;
    item.sqlType = field.sqlType;
    // Points into the descriptor's own field list, which must stay in place while the dialog
    // lives.
    item.field = &field;
    if (field.type == FieldDefinition::kText) {
      const int baseYear = static_cast<int>(descriptor_.options().century);
      const bool seconds = descriptor_.options().showSeconds != 0;
      // These editors are built without `kEmptyAllowed`, unlike those of Fast Find; `add()`
      // demands a value for such fields.
      if (field.kind == FieldDefinition::kDate)
        item.formatter = std::make_shared<DateEdit>(baseYear, 0);
      else if (field.kind == FieldDefinition::kTime)
        item.formatter = std::make_shared<TimeEdit>(seconds, 0);
      else if (field.kind == FieldDefinition::kTimestamp)
        item.formatter = std::make_shared<DateTimeEdit>(baseYear, seconds, 0);
    }
    items_.push_back(item);
  }
  // A count outside 0 to 4 is cut to that range, so 6 lists the first four.
  const int32_t specials = std::clamp<int32_t>(descriptor_.specialColumnCount(), 0, 4);
  for (int32_t i = 0; i < specials; ++i) {
    const SpecialColumn& column = descriptor_.specialColumns()[static_cast<std::size_t>(i)];
    FieldItem item;
    // The key is listed under its label, the others under their names.
    item.text = i == 0 ? column.label : column.name;
    item.numeric = column.numeric;
    item.sqlType = column.sqlType;
    items_.push_back(item);
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    items_[i].fieldClass = criteriaFieldClass(descriptor_, static_cast<uint32_t>(i));
    if (list) list->addItem(fw::toQt(items_[i].text));
  }
}

// Fits the operator list and the value control to a field and drops the old value, so code that
// restores a row must set value and operator afterwards. The index -1, which a combo box reports
// when nothing is chosen, is ignored.
void SelectionCriteriaDialog::selectField(int item) {
  if (item < 0 || item >= static_cast<int>(items_.size())) return;
  const FieldItem& field = items_[static_cast<std::size_t>(item)];
  if (auto* operators = controlAs<QComboBox>(kOperatorList)) {
    operators->clear();
    // A row stores the operator's position in this list, and that position has a meaning only
    // together with the field class.
    for (const CriteriaOperator& op : criteriaOperators(field.fieldClass))
      operators->addItem(fw::toQt(fw::loadString(op.nameId)));
    operators->setCurrentIndex(0);
  }
  auto* edit = controlAs<fw::FormattedEdit>(kValueEdit);
  auto* logical = controlAs<QComboBox>(kLogicalValue);
  if (edit) {
    // A text value holds no more than its field; dates, times and
    // timestamps are typed in the regional form.
    const bool plainText = field.fieldClass == kText && field.field && field.field->length > 0;
    // A text field of length 20 gets "X(20)". Special columns have no `field` and get an empty
    // picture, as do numbers.
    if (field.formatter)
      edit->setPicture(field.formatter->picture());
    else
      edit->setPicture(plainText ? "X(" + std::to_string(field.field->length) + ")" : zString());
  }
  fw::setControlText(this, kValueEdit, "");
  // A `kDefined` field takes no value, so there is nothing to type.
  if (edit) edit->setEnabled(field.fieldClass != kDefined);
  if (field.fieldClass == kLogical && field.field && logical && edit) {
    edit->hide();
    logical->clear();
    logical->addItem(fw::toQt(field.field->falseLabel));
    logical->addItem(fw::toQt(field.field->trueLabel));
    logical->setCurrentIndex(0);
    logical->show();
  } else if (edit) {
    if (logical) logical->hide();
    edit->show();
    edit->setFocus();
  }
}

bool SelectionCriteriaDialog::toggle(int id) const {
  auto* box = controlAs<QCheckBox>(id);
  return box && box->isChecked();
}

void SelectionCriteriaDialog::setToggle(int id, bool down) {
  if (auto* box = controlAs<QCheckBox>(id)) box->setChecked(down);
}

zString SelectionCriteriaDialog::describe(const CritRow& row) const {
  const int32_t fieldClass = criteriaFieldClass(descriptor_, row.fieldItem);
  const auto operators = criteriaOperators(fieldClass);
  zString text = row.fieldName;
  // An operator index beyond the list of this class is left out of the text instead of being read
  // past the end.
  if (row.operatorIndex < operators.size()) text += " " + fw::loadString(operators[row.operatorIndex].nameId);
  if (fieldClass == kDefined) return text;
  // A date or time is kept in its stored form and shown in the long text.
  DateTimeFormatter* formatter = row.fieldItem < items_.size() ? items_[row.fieldItem].formatter.get() : nullptr;
  return text + " " + (formatter ? formatter->storageToLongText(row.value) : row.value);
}

// Each refusal returns before anything is written, so `state_` changes only once the value has
// passed its checks.
void SelectionCriteriaDialog::add() {
  if (state_.count >= kRows) return;
  auto* fields = controlAs<QComboBox>(kFieldList);
  const int item = fields ? fields->currentIndex() : -1;
  if (item < 0 || item >= static_cast<int>(items_.size())) return;
  const FieldItem& field = items_[static_cast<std::size_t>(item)];
  zString value;
  if (field.fieldClass == kLogical) {
    // The value is the label on show, not a T or F; `takeBackLastRow()` finds the list item again
    // by this text.
    value = fw::controlText(this, kLogicalValue);
  } else if (field.formatter) {
    // The editor must accept the entry; the row keeps the stored form, which
    // reads back the same whatever the regional date form.
    auto* edit = controlAs<fw::FormattedEdit>(kValueEdit);
    const zString entry = edit ? edit->entry() : zString();
    int start = 0, end = 0;
    if (edit && !field.formatter->validate(entry, start, end)) {
      // `validate` hands back the range to select, with `end` exclusive: 3 and 5 mark two
      // characters from position 3.
      edit->setSelection(start, end - start);
      edit->setFocus();
      return;
    }
    value = field.formatter->toStorage(entry);
  } else if (field.fieldClass != kDefined) {
    value = fw::controlText(this, kValueEdit);
  }
  if (field.fieldClass != kDefined && value.empty()) {
    showMessage(kErrorHeader, fw::loadString(kNoMatchCondition), ids::help::kAddingCriterion, MessageStyle::kWarningOk);
    if (QWidget* edit = control(kValueEdit)) edit->setFocus();
    return;
  }
  const uint32_t n = state_.count;
  CritRow& row = state_.rows[n];
  row.fieldName = field.text;
  row.fieldItem = static_cast<uint32_t>(item);
  row.numeric = field.numeric;
  row.kind = field.kind;
  row.sqlType = field.sqlType;
  auto* operators = controlAs<QComboBox>(kOperatorList);
  // `currentIndex()` is -1 when nothing is chosen; the cast alone would turn that into a huge
  // index, so it is raised to 0 first.
  row.operatorIndex = static_cast<uint32_t>(std::max(0, operators ? operators->currentIndex() : 0));
  row.value = value;
  row.openParenthesis = row.closeParenthesis = row.negated = 0;
  // Taking back a row leaves its ticks standing, so these three boxes are cleared for the new row.
  setToggle(kOpenToggle + static_cast<int>(n), false);
  setToggle(kCloseToggle + static_cast<int>(n), false);
  setToggle(kNotToggle + static_cast<int>(n), false);
  fw::setControlText(this, kDescription + static_cast<int>(n), describe(row));
  // Must precede `enableControls()`, which then enables the new row's toggles and, from two rows
  // on, the Or toggle above it.
  ++state_.count;
  enableControls();
}

// Reverses `add()`: field first, then value, then operator, since `selectField` empties the value
// and resets the operator. The row is given up only by lowering the count, so its data can be read
// until then.
void SelectionCriteriaDialog::takeBackLastRow() {
  if (state_.count == 0) return;
  const uint32_t n = state_.count - 1;
  const CritRow& row = state_.rows[n];
  fw::selectRows(this, kFieldList, {static_cast<int>(row.fieldItem)});
  selectField(static_cast<int>(row.fieldItem));
  if (criteriaFieldClass(descriptor_, row.fieldItem) == kLogical) {
    if (auto* logical = controlAs<QComboBox>(kLogicalValue)) {
      for (int i = 0; i < logical->count(); ++i) {
        // The first label that begins with the stored text wins; without a match the list stays as
        // `selectField` left it.
        if (logical->itemText(i).startsWith(fw::toQt(row.value))) {
          logical->setCurrentIndex(i);
          break;
        }
      }
    }
  } else if (row.fieldItem < items_.size() && items_[row.fieldItem].formatter) {
    // Turns the stored form into the one for editing, the way back from `toStorage` in `add()`.
    fw::setControlText(this, kValueEdit, items_[row.fieldItem].formatter->storageToDisplay(row.value));
  } else {
    fw::setControlText(this, kValueEdit, row.value);
  }
  fw::selectRows(this, kOperatorList, {static_cast<int>(row.operatorIndex)});
  fw::setControlText(this, kDescription + static_cast<int>(n), "");
  --state_.count;
  enableControls();
}

void SelectionCriteriaDialog::enableControls() {
  for (uint32_t n = 0; n < kRows; ++n) {
    const bool used = n < state_.count;
    for (int base : {kOpenToggle, kCloseToggle, kNotToggle})
      if (QWidget* w = control(base + static_cast<int>(n))) w->setEnabled(used);
    // An Or toggle needs a row below its own: with 3 rows, those of rows 0 and 1 are enabled.
    if (QWidget* w = control(kOrToggle + static_cast<int>(n))) w->setEnabled(n + 1 < state_.count);
  }
  // OK needs at least one row; Ignore remains for ending the dialog without any.
  if (QWidget* w = control(1)) w->setEnabled(state_.count > 0);
  if (QWidget* w = control(kAdd)) w->setEnabled(state_.count < kRows);
  if (QWidget* w = control(kDelete)) w->setEnabled(state_.count > 0);
}

void SelectionCriteriaDialog::storeToggles() {
  for (uint32_t n = 0; n < state_.count; ++n) {
    CritRow& row = state_.rows[n];
    row.openParenthesis = toggle(kOpenToggle + static_cast<int>(n)) ? 1 : 0;
    row.closeParenthesis = toggle(kCloseToggle + static_cast<int>(n)) ? 1 : 0;
    row.negated = toggle(kNotToggle + static_cast<int>(n)) ? 1 : 0;
    // The range test comes first, so no toggle is looked up for the last possible row and its flag
    // is 0.
    row.orNext = n + 1 < kRows && toggle(kOrToggle + static_cast<int>(n)) ? 1 : 0;
  }
}

CriteriaTable SelectionCriteriaDialog::table() const {
  CriteriaTable table;
  state_.copyInto(table);
  // The case flag is read from the run, where its check box writes it, not from the copy.
  table.caseSensitive = runCriteria().caseSensitive;
  return table;
}

ConditionResult SelectionCriteriaDialog::condition() const {
  return buildCondition(descriptor_, table());
}

void SelectionCriteriaDialog::showControls() {
  // The rows and toggles are shown by the dialog itself; no bound values.
}

void SelectionCriteriaDialog::onButton(int id) {
  switch (id) {
    case kAdd: add(); return;
    case kDelete: takeBackLastRow(); return;
    // Rows go from the last to the first, which blanks each description and leaves the controls
    // holding what was in the first row.
    case kClear:
      while (state_.count > 0) takeBackLastRow();
      // Rows added later start as AND, not with the ticks of the rows gone.
      for (uint32_t n = 0; n + 1 < kRows; ++n) setToggle(kOrToggle + static_cast<int>(n), false);
      return;
    // Ends the dialog like OK but skips the parenthesis and value checks, as `buildWhere` empties
    // the text once `ignored_` is set.
    case kIgnore:
      storeToggles();
      ignored_ = true;
      endDialog(1);
      return;
    case 1: {
      // Both checks below read `state_`, so the ticks must be in it first.
      storeToggles();
      const CriteriaTable rows = table();
      if (!parenthesesMatch(rows)) {
        showMessage(kErrorHeader, fw::loadString(kMismatchedParentheses), ids::help::kCriteriaParentheses, MessageStyle::kQuestionOk);
        return;
      }
      // A value that cannot be a literal of its field is told now, while
      // the rows can still be mended.
      if (const ConditionResult refused = condition(); !refused.ok()) {
        reportConditionFault(refused);
        return;
      }
      endDialog(1);
      return;
    }
    case kHelp: HelpLink{ids::help::kSelectionCriteria}; return;
    default: fw::Dialog::onButton(id);
  }
}

// Reads the check boxes again, so the dialog must still exist when this is called.
bool SelectionCriteriaDialog::buildWhere(zString& out, bool commit) {
  storeToggles();
  const ConditionResult condition = this->condition();
  out = condition.text;
  if (commit) {
    // Saved around the copy, so that committing the rows cannot undo what the check box has
    // already set.
    const int32_t caseSensitive = runCriteria().caseSensitive;
    state_.copyInto(runCriteria());
    runCriteria().caseSensitive = caseSensitive;
  }
  // Comes after the commit: Ignore empties the condition, yet committed rows are there when the
  // dialog is next opened.
  if (ignored_) out.clear();
  return condition.ok();
}
