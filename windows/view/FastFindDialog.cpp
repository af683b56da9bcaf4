/*
 * Lets the user pick which records to show and turns the pick into a condition. The constructor
 * fills the lists and restores the last search from `fastFindMemory()`, one object shared by the
 * whole run; choosing a field then fits the entry control to it. `choice()` gathers the controls
 * into plain values and `condition()` hands them to `fastFindCondition`. OK closes the dialog only
 * when that condition was built without a fault, and `buildWhere` builds it anew from the
 * controls, so the dialog object must still exist then.
 */
#include "windows/view/FastFindDialog.h"
#include "windows/view/ConditionFault.h"

#include "database/BadgeDescriptor.h"
#include "platform/framework/QtText.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QComboBox>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace ids::ctl::FastFind;
constexpr int kHelp = 9;

}  // namespace

FastFindMemory& fastFindMemory() {
  static FastFindMemory memory;
  return memory;
}

FastFindDialog::FastFindDialog(QWidget* parent, const BadgeDescriptor& descriptor)
    : fw::Dialog(parent, kTemplateId), descriptor_(descriptor) {
  // With three special columns or fewer this stays false, and the options for changed, unchanged
  // and one design's records are disabled below.
  fourColumns_ = descriptor_.specialColumnCount() >= 4;
  if (auto* designs = controlAs<QComboBox>(kTemplateList)) {
    for (uint32_t j = 0; j < descriptor_.designNames().count(); ++j) {
      // Nameless designs are skipped, so a list index is not a design number. The number is put
      // into the text instead: design 3 is listed as " 3 - " and its name, and `choice()` reads it
      // back from there.
      const zString& name = descriptor_.designNames().at(j);
      if (name.empty()) continue;
      char number[16];
      std::snprintf(number, sizeof number, "%2d - ", static_cast<int>(j));
      designs->addItem(fw::toQt(number + name));
    }
    designs->setCurrentIndex(0);
  }

  FastFindMemory& memory = fastFindMemory();
  const int32_t fields = descriptor_.fields().count();
  auto* fieldList = controlAs<QComboBox>(kFieldList);
  for (int32_t i = 0; i < fields; ++i) {
    const FieldDefinition& field = descriptor_.fields().fields[static_cast<std::size_t>(i)];
    if (fieldList) fieldList->addItem(fw::toQt(descriptor_.fields().displayName(i)));
    const bool dated = field.type == FieldDefinition::kText && field.kind >= FieldDefinition::kDate &&
                       field.kind <= FieldDefinition::kTimestamp;
    // Stays null for a field that is no date, time or timestamp, but is pushed all the same, so
    // that `formatters_` and the field list share one index.
    std::unique_ptr<DateTimeFormatter> formatter;
    if (dated) {
      const int baseYear = static_cast<int>(descriptor_.options().century);
      const bool seconds = descriptor_.options().showSeconds != 0;
      if (field.kind == FieldDefinition::kDate)
        formatter = std::make_unique<DateEdit>(baseYear, DateTimeFormatter::kEmptyAllowed);
      else if (field.kind == FieldDefinition::kTime)
        formatter = std::make_unique<TimeEdit>(seconds, DateTimeFormatter::kEmptyAllowed);
      else
        formatter = std::make_unique<DateTimeEdit>(baseYear, seconds, DateTimeFormatter::kEmptyAllowed);
    }
    formatters_.push_back(std::move(formatter));
  }
  // The memory outlives the dialog and may stem from a longer field list: a remembered 12 with 10
  // fields falls back to 0.
  if (memory.field < 0 || memory.field >= fields) memory.field = 0;

  // The edit shows the remembered text and keeps it on OK.
  bindText(kSearchEdit, &memory.searchText);
  if (fieldList) {
    // Set before the signal is connected, so that restoring the field does not run `selectField` a
    // first time.
    fieldList->setCurrentIndex(memory.field);
    connect(fieldList, &QComboBox::currentIndexChanged, this, [this](int field) { selectField(field); });
  }
  // Prepared for the remembered field without forgetting the remembered text.
  const zString remembered = memory.searchText;
  selectField(memory.field);
  memory.searchText = remembered;
  fw::setControlText(this, kSearchEdit, remembered);

  if (!fourColumns_) {
    for (int id : {kSelectChanged, kSelectUnchanged, kByTemplate})
      if (QWidget* w = control(id)) w->setEnabled(false);
  }
  for (int id : {kAnyInAlarm, kNoneInAlarm})
    if (QWidget* w = control(id)) w->setEnabled(false);
  for (int id : {kSelectAll, kSearch, kSelectChanged, kByTemplate, kSelectUnchanged}) {
    if (auto* radio = controlAs<QRadioButton>(id))
      connect(radio, &QRadioButton::toggled, this, [this](bool on) {
        // When a switch turns one button off and another on, only the second signal updates the
        // controls.
        if (on) enableForOption();
      });
  }
  fw::setChecked(this, kSearch, true);
  // `toggled` fires only on a change, so the call is needed here in case the Search button was
  // checked already.
  enableForOption();
  if (auto* edit = controlAs<fw::FormattedEdit>(kSearchEdit)) edit->selectAll();
}

void FastFindDialog::selectField(int field) {
  if (field < 0 || field >= descriptor_.fields().count()) return;
  FastFindMemory& memory = fastFindMemory();
  memory.field = field;  // kept at once, also when the dialog is cancelled
  const FieldDefinition& definition = descriptor_.fields().fields[static_cast<std::size_t>(field)];
  auto* edit = controlAs<fw::FormattedEdit>(kSearchEdit);
  auto* logical = controlAs<QComboBox>(kLogicalValue);
  if (!edit || !logical) return;
  // A date, time or timestamp brings the picture of its formatter; other text is held to its
  // length, so a length of 20 gives "X(20)".
  if (const auto& formatter = formatters_[static_cast<std::size_t>(field)])
    edit->setPicture(formatter->picture());
  else if (definition.type == FieldDefinition::kText && definition.length > 0)
    edit->setPicture("X(" + std::to_string(definition.length) + ")");
  else
    edit->setPicture({});  // numbers are checked as numbers on OK
  // A number holds no more than its format "-###############" with its
  // decimals; other fields are bounded by their pictures.
  constexpr int kNumberWidth = 16;
  // A length of 2 allows 16 + 1 + 2 = 19 characters; a length of 20 is cut to 15 and allows 32.
  edit->setMaxLength(definition.type == FieldDefinition::kText
                         ? 32767
                         : kNumberWidth + (definition.length > 0 ? 1 + static_cast<int>(std::min<uint32_t>(definition.length, 15)) : 0));
  if (definition.type != FieldDefinition::kText) return;
  if (definition.kind == FieldDefinition::kLogical) {
    logical->clear();
    // The false label comes first because `choice()` takes index 1 as true.
    logical->addItem(fw::toQt(definition.falseLabel));
    logical->addItem(fw::toQt(definition.trueLabel));
    logical->setCurrentIndex(0);
    edit->hide();
    logical->show();
    logical->setFocus();
    memory.searchText = "T";
    edit->setEntry("T");
  } else {
    logical->hide();
    memory.searchText.clear();
    edit->setEntry({});
    edit->show();
    edit->setFocus();
  }
}

// Search is also the answer when none of the other buttons is checked or present.
FastFindChoice::Option FastFindDialog::option() const {
  const auto checked = [this](int id) {
    auto* radio = controlAs<QRadioButton>(id);
    return radio && radio->isChecked();
  };
  if (checked(kSelectAll)) return FastFindChoice::kSelectAll;
  if (checked(kSelectChanged)) return FastFindChoice::kSelectChanged;
  if (checked(kSelectUnchanged)) return FastFindChoice::kSelectUnchanged;
  if (checked(kByTemplate)) return FastFindChoice::kByTemplate;
  return FastFindChoice::kSearch;
}

void FastFindDialog::enableForOption() {
  const FastFindChoice::Option chosen = option();
  const bool search = chosen == FastFindChoice::kSearch;
  const bool byTemplate = chosen == FastFindChoice::kByTemplate && fourColumns_;
  for (int id : {kFieldList, kFieldLabel, kSearchEdit, kSearchLabel, kLogicalValue})
    if (QWidget* w = control(id)) w->setEnabled(search);
  for (int id : {kTemplateList, kTemplateLabel})
    if (QWidget* w = control(id)) w->setEnabled(byTemplate);
  // `isHidden` is true only for a widget hidden explicitly, so the test also works in the
  // constructor, before the dialog is on screen. While a logical field is chosen the editor is
  // hidden and gets no focus.
  if (search)
    if (QWidget* edit = control(kSearchEdit); edit && !edit->isHidden()) edit->setFocus();
}

FastFindChoice FastFindDialog::choice() const {
  FastFindChoice choice;
  choice.option = option();
  choice.field = fastFindMemory().field;
  if (auto* edit = controlAs<fw::FormattedEdit>(kSearchEdit)) choice.searchText = edit->entry();
  if (auto* logical = controlAs<QComboBox>(kLogicalValue)) choice.logicalTrue = logical->currentIndex() == 1;
  // The design number begins the chosen item ("%2d - name").
  if (auto* designs = controlAs<QComboBox>(kTemplateList))
    choice.design = static_cast<int16_t>(std::atoi(fw::fromQt(designs->currentText()).c_str()));
  return choice;
}

ConditionResult FastFindDialog::condition() const {
  // The century and seconds options are the ones the formatters were built with, so an entry is
  // converted under the same settings it was typed with.
  return fastFindCondition(descriptor_, choice(), entryToStoredForm(static_cast<int>(descriptor_.options().century), descriptor_.options().showSeconds != 0));
}

bool FastFindDialog::buildWhere(zString& out) const {
  const ConditionResult condition = this->condition();
  out = condition.text;
  return condition.ok();
}

void FastFindDialog::onButton(int id) {
  if (id == kHelp) {
    HelpLink{ids::help::kFastFind};
    return;
  }
  if (id != 1) {
    fw::Dialog::onButton(id);
    return;
  }
  if (!checkControls()) return;
  // A search text that cannot be a literal of its field is told now, while
  // it can still be mended.
  if (const ConditionResult refused = condition(); !refused.ok()) {
    reportConditionFault(refused);
    if (QWidget* edit = control(kSearchEdit)) edit->setFocus();
    return;
  }
  // Comes after both checks, so a refused entry is not stored as the bound search text.
  storeControls();
  endDialog(1);
}
