/*
 * Copies the names, aliases and numeric settings of a dbStruct into the sheet's own lists, lets
 * two pages edit them, and writes them back only in apply(). On either page a combo picks the
 * field: the shown entry is stored, the shown index moves, and the new field's values are loaded.
 * Save stores what is still in the edits, then checks the lists, and ends the dialog only when all
 * of that passes. The pages must exist before they are built, and apply() relies on the fields
 * standing in the order the constructor saw.
 */
#include "windows/setup/FieldSettingsSheet.h"

#include "database/dbStruct.h"
#include "windows/setup/FieldSpecText.h"
#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QPushButton>

#include <charconv>

namespace {

using ids::str::kErrorHeader, ids::str::kWarningHeader, ids::str::kDuplicateAlias, ids::str::kIncorrectData;
using namespace ids::ctl::FieldAliases;
using namespace ids::ctl::FieldNumbers;
constexpr const char* kAliasPicture = "[! ]X(29)";

bool isNumberType(int32_t type) { return type == FieldDefinition::kNumeric || type == FieldDefinition::kCounter; }

// Blanks are dropped before parsing, so " 1 2" gives 12. The whole remainder must be a number that
// fits 32 bits: an empty text, "12x" or 9999999999 gives `otherwise`, which callers set to the
// value the record already holds.
int32_t numberOf(const zString& text, int32_t otherwise) {
  std::string digits;
  for (const char c : text)
    if (c != ' ') digits += c;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() ? value : otherwise;
}

}  // namespace

FieldSettingsSheet::FieldSettingsSheet(QWidget* parent, const dbStruct& fields)
    : fw::PropertySheet(parent, fw::loadString(ids::str::kFieldSettingsCaption)) {
  for (const FieldDefinition& f : fields.fields) {
    names_.push_back(f.name);
    // An alias equal to the name counts as none, so the edit shows it empty and the duplicate
    // check falls back to the name.
    aliases_.push_back(f.alias == f.name ? zString() : f.alias);
    if (!isNumberType(f.type)) continue;
    NumericRecord r;
    r.type = f.type;
    // The name was pushed just above, so the last index in names_ is this field's index in the
    // descriptor. apply() uses it to find the field again.
    r.field = static_cast<int32_t>(names_.size() - 1);
    // For a numeric field the descriptor's length holds the decimals; a counter has none.
    r.decimals = f.type == FieldDefinition::kCounter ? 0 : static_cast<int32_t>(f.length);
    r.counterValue = static_cast<int32_t>(f.counterValue);
    r.increment = static_cast<int32_t>(f.counterIncrement);
    r.fixedLength = static_cast<int32_t>(f.fixedLength);
    if (f.fillCharacter != 0) r.fill = zString(1, static_cast<char>(f.fillCharacter));
    numeric_.push_back(r);
  }
  // The order fixes the page numbers: aliasPage() is page 0 and numericPage() page 1, also for
  // selectPage().
  addPage(new fw::SheetPage(ids::dlg::kFieldAliases));
  addPage(new fw::SheetPage(ids::dlg::kFieldNumbers));
  buildAliasPage();
  buildNumericPage();

  for (const auto& [id, text] :
       {std::pair{fw::kSheetOk, ids::str::kSaveCaption}, std::pair{fw::kSheetCancel, ids::str::kCancelCaption}})
    if (auto* button = controlAs<QPushButton>(id)) button->setText(fw::toQt(fw::loadString(text)));
  // The Help button joins the last row of the sheet's layout; when the layout has another shape,
  // the sheet simply goes without it.
  if (auto* column = qobject_cast<QBoxLayout*>(layout()))
    if (auto* row = column->itemAt(column->count() - 1)->layout()) {
      auto* help = new QPushButton(fw::toQt(fw::loadString(ids::str::kHelpCaption)), this);
      help->setObjectName(QString::number(fw::kSheetHelp));
      // Keeps Enter from taking Help as the default button.
      help->setAutoDefault(false);
      connect(help, &QPushButton::clicked, this, [this] { onButton(fw::kSheetHelp); });
      row->addWidget(help);
    }
  if (QWidget* combo = aliasPage().control(kFieldCombo)) combo->setFocus();
}

void FieldSettingsSheet::buildAliasPage() {
  fw::SheetPage& page = aliasPage();
  auto* combo = page.controlAs<QComboBox>(kFieldCombo);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Fields without a name get no combo item, so item and field index can differ. With the names
    // "A", "" and "B", aliasFields_ becomes {0, 2} and item 1 stands for field 2.
    if (names_[i].empty()) continue;
    aliasFields_.push_back(static_cast<int32_t>(i));
    combo->addItem(fw::toQt(names_[i]));
  }
  if (auto* edit = page.controlAs<fw::FormattedEdit>(kAliasEdit)) edit->setPicture(kAliasPicture);
  // The first item is shown before the combo is connected, so filling the combo does not run
  // chooseAliasField().
  showAlias();
  connect(combo, &QComboBox::currentIndexChanged, this, [this](int item) { chooseAliasField(item); });
  auto* deleteOne = page.controlAs<QPushButton>(kDeleteAlias);
  connect(deleteOne, &QPushButton::clicked, this, [this] {
    // Clears the stored alias, not the edit; showAlias() then reloads the edit from the list,
    // which also drops text typed but not yet stored.
    if (aliasShown_ < static_cast<int>(aliasFields_.size())) aliases_[aliasFields_[aliasShown_]].clear();
    showAlias();
  });
  connect(page.controlAs<QPushButton>(kDeleteAllAliases), &QPushButton::clicked, this,
          [this] { deleteAllAliases(); });
}

void FieldSettingsSheet::showAlias() {
  fw::SheetPage& page = aliasPage();
  // True when no field has a name: there is nothing to show, and the edit stays as it is.
  if (aliasShown_ >= static_cast<int>(aliasFields_.size())) return;
  const int32_t field = aliasFields_[aliasShown_];
  page.controlAs<fw::FormattedEdit>(kAliasEdit)->setEntry(aliases_[field]);
  fw::setControlText(&page, kAliasLabel, fillText(fw::loadString(ids::str::kAliasFor), {names_[field]}));
}

// Takes the edit's text into the alias of the shown field. False, with the list unchanged, when
// the text does not fit the picture; true without storing when there is no field to show.
bool FieldSettingsSheet::storeAlias() {
  auto* edit = aliasPage().controlAs<fw::FormattedEdit>(kAliasEdit);
  if (aliasShown_ >= static_cast<int>(aliasFields_.size())) return true;
  if (!edit->pictureCheck()) return false;
  aliases_[aliasFields_[aliasShown_]] = edit->entry();
  return true;
}

void FieldSettingsSheet::chooseAliasField(int item) {
  // A combo reports -1 when it has no current item.
  if (item < 0) return;
  // Must come before aliasShown_ moves, or the text would go to the newly chosen field.
  storeAlias();
  aliasShown_ = item;
  showAlias();
}

void FieldSettingsSheet::deleteAllAliases() {
  if (showMessage(kWarningHeader, fw::loadString(ids::str::kDeleteAllAliases), 0, MessageStyle::kQuestionYesNo) != IDYES) return;
  for (zString& alias : aliases_) alias.clear();
  // Reloads the edit as well, since its old text would otherwise be stored again at the next field
  // change or at Save.
  showAlias();
}

void FieldSettingsSheet::buildNumericPage() {
  fw::SheetPage& page = numericPage();
  auto* combo = page.controlAs<QComboBox>(kNumericCombo);
  page.controlAs<fw::FormattedEdit>(kDecimals)->setPicture("##");
  page.controlAs<fw::FormattedEdit>(kCounterValue)->setPicture("#(10)");
  page.controlAs<fw::FormattedEdit>(kIncrement)->setPicture("#(10)");
  page.controlAs<fw::FormattedEdit>(kFixedLength)->setPicture("##");
  page.controlAs<fw::FormattedEdit>(kFillCharacter)->setPicture("X");
  // numericShown_ stays -1 here and no signals are connected, so storeNumeric() has nothing to
  // store and Save can still go through for the aliases.
  if (numeric_.empty()) {
    combo->addItem(fw::toQt(fw::loadString(ids::str::kNoNumericFields)));
    for (int id : {kNumericCombo, kDecimals, kCounterValue, kIncrement, kFixedLength, kFillCharacter, kDecimalsLabel,
                   kCounterValueLabel, kIncrementLabel, kFixedLengthLabel, kFillCharacterLabel})
      if (QWidget* w = page.control(id)) w->setEnabled(false);
    return;
  }
  for (const NumericRecord& r : numeric_) combo->addItem(fw::toQt(names_[r.field]));
  numericShown_ = 0;
  showNumeric();
  connect(combo, &QComboBox::currentIndexChanged, this, [this](int item) { chooseNumericField(item); });
  // Every change of the length decides at once whether a fill character is asked for.
  connect(page.controlAs<QLineEdit>(kFixedLength), &QLineEdit::textEdited, this, [this] {
    // showNumeric() sets the flag while it fills the edits, so that its own changes are not taken
    // for typing and written into the record.
    if (showingNumeric_ || numericShown_ < 0) return;
    // An emptied edit does not parse and leaves the last length in force: after deleting the 8 the
    // record still says 8 and the fill character stays enabled.
    numeric_[numericShown_].fixedLength =
        numberOf(fw::controlText(&numericPage(), kFixedLength), numeric_[numericShown_].fixedLength);
    enableFill();
  });
  connect(page.controlAs<QLineEdit>(kFillCharacter), &QLineEdit::textEdited, this, [this] {
    if (!showingNumeric_ && numericShown_ >= 0)
      numeric_[numericShown_].fill = fw::controlText(&numericPage(), kFillCharacter);
  });
}

// A fill character can be entered from a fixed length of 2 up. Needs a shown record, so callers
// make sure numericShown_ is not negative.
void FieldSettingsSheet::enableFill() {
  const bool on = numeric_[numericShown_].fixedLength >= 2;
  for (int id : {kFillCharacter, kFillCharacterLabel})
    if (QWidget* w = numericPage().control(id)) w->setEnabled(on);
}

// Loads the current record into the edits. Decimals can be edited only for a numeric field, value
// and increment only for a counter; the fixed length is open to both.
void FieldSettingsSheet::showNumeric() {
  fw::SheetPage& page = numericPage();
  NumericRecord& r = numeric_[numericShown_];
  const bool counter = r.type == FieldDefinition::kCounter;
  if (counter) r.decimals = 0;
  for (int id : {kDecimals, kDecimalsLabel}) page.control(id)->setEnabled(!counter);
  for (int id : {kCounterValue, kCounterValueLabel, kIncrement, kIncrementLabel}) page.control(id)->setEnabled(counter);
  for (int id : {kFixedLength, kFixedLengthLabel}) page.control(id)->setEnabled(true);
  showingNumeric_ = true;
  page.controlAs<fw::FormattedEdit>(kDecimals)->setEntry(std::to_string(r.decimals));
  page.controlAs<fw::FormattedEdit>(kCounterValue)->setEntry(std::to_string(r.counterValue));
  page.controlAs<fw::FormattedEdit>(kIncrement)->setEntry(std::to_string(r.increment));
  page.controlAs<fw::FormattedEdit>(kFixedLength)->setEntry(std::to_string(r.fixedLength));
  page.controlAs<fw::FormattedEdit>(kFillCharacter)->setEntry(r.fill);
  showingNumeric_ = false;
  // Comes last because it goes by the record's length, which differs from that of the field shown
  // before.
  enableFill();
}

bool FieldSettingsSheet::storeNumeric() {
  if (numericShown_ < 0) return true;
  fw::SheetPage& page = numericPage();
  // All five edits are checked before the first value is stored, so a failure leaves the record
  // whole rather than half updated. The failing edit gets the focus.
  for (int id : {kDecimals, kCounterValue, kIncrement, kFixedLength, kFillCharacter}) {
    auto* edit = page.controlAs<fw::FormattedEdit>(id);
    if (!edit->pictureCheck()) {
      edit->setFocus();
      return false;
    }
  }
  NumericRecord& r = numeric_[numericShown_];
  r.decimals = numberOf(fw::controlText(&page, kDecimals), r.decimals);
  r.counterValue = numberOf(fw::controlText(&page, kCounterValue), r.counterValue);
  r.increment = numberOf(fw::controlText(&page, kIncrement), r.increment);
  r.fixedLength = numberOf(fw::controlText(&page, kFixedLength), r.fixedLength);
  r.fill = fw::controlText(&page, kFillCharacter);
  return true;
}

void FieldSettingsSheet::chooseNumericField(int item) {
  // Choosing the shown field again does nothing, which also keeps the edits as typed.
  if (item < 0 || item == numericShown_) return;
  if (!storeNumeric()) {
    // The combo has already moved when this runs, so a failed store moves it back to the record
    // still shown. Its signals are blocked meanwhile so that the step back is not handled as a new
    // choice.
    QSignalBlocker quiet(numericPage().control(kNumericCombo));
    numericPage().controlAs<QComboBox>(kNumericCombo)->setCurrentIndex(numericShown_);
    return;
  }
  numericShown_ = item;
  showNumeric();
}

// No two fields may show the same name: an alias equal to another field's
// alias, or to the name of a field without one, would make the field
// markers of designs and merge texts name the wrong field.
bool FieldSettingsSheet::checkAliases() {
  // Brings up the field's alias for mending. The combo's change runs chooseAliasField(), which
  // stores the edit once more before it moves on; a field without a combo item is not selected.
  auto select = [this](int32_t field) {
    for (std::size_t item = 0; item < aliasFields_.size(); ++item)
      if (aliasFields_[item] == field) {
        selectPage(0);
        aliasPage().controlAs<QComboBox>(kFieldCombo)->setCurrentIndex(static_cast<int>(item));
        aliasPage().control(kAliasEdit)->setFocus();
      }
  };
  for (std::size_t i = 0; i < aliases_.size(); ++i)
    if (!FieldSpecText::isAcceptableAlias(aliases_[i])) {
      select(static_cast<int32_t>(i));
      showMessage(kErrorHeader, fw::loadString(kIncorrectData), 0, MessageStyle::kWarningOk);
      return false;
    }
  // The name a field goes by: its alias, or its own name without one. With "City" aliased "Town",
  // a second field named "Town" clashes, unless that field has an alias of its own.
  auto shown = [this](std::size_t i) { return aliases_[i].empty() ? names_[i] : aliases_[i]; };
  for (std::size_t first = 0; first < aliases_.size(); ++first)
    for (std::size_t second = first + 1; second < aliases_.size(); ++second) {
      // Two fields with neither name nor alias are no duplicates.
      if (shown(first).empty() || shown(first) != shown(second)) continue;
      showMessage(kErrorHeader, fw::loadString(kDuplicateAlias), 0, MessageStyle::kQuestionOk);
      select(static_cast<int32_t>(second));
      return false;
    }
  return true;
}

// Every numeric and counter field is checked, not only the one shown: the
// first that fails is shown with the edit to mend.
bool FieldSettingsSheet::checkNumericRecords() {
  for (std::size_t i = 0; i < numeric_.size(); ++i) {
    const NumericRecord& r = numeric_[i];
    int failing = 0;
    // With an increment of 0 a counter would stay at the same value.
    if (r.type == FieldDefinition::kCounter && r.increment == 0)
      failing = kIncrement;
    else if (r.fixedLength != 0 && r.fill.empty())
      failing = kFillCharacter;
    if (failing == 0) continue;
    selectPage(1);
    // Runs chooseNumericField(), which first stores the record shown until now. onButton() has
    // already stored it successfully, so the change is not turned back.
    numericPage().controlAs<QComboBox>(kNumericCombo)->setCurrentIndex(static_cast<int>(i));
    numericPage().control(failing)->setFocus();
    QApplication::beep();
    return false;
  }
  return true;
}

void FieldSettingsSheet::onButton(int id) {
  switch (id) {
    case fw::kSheetOk:
      // The edits are stored before the checks, which look only at the lists; otherwise the last
      // entry would go unchecked. Each early return leaves the sheet open.
      if (!storeAlias()) {
        selectPage(0);
        aliasPage().control(kAliasEdit)->setFocus();
        return;
      }
      if (!checkAliases()) return;
      if (!storeNumeric()) {
        selectPage(1);
        return;
      }
      if (!checkNumericRecords()) return;
      endDialog(fw::kSheetOk);
      return;
    case fw::kSheetHelp: HelpLink{ids::help::kFieldSettings}; return;
    default: fw::PropertySheet::onButton(id); return;
  }
}

// Writes the lists back by position. An emptied alias is written as empty, not as the name.
void FieldSettingsSheet::apply(dbStruct& fields) const {
  for (std::size_t i = 0; i < fields.fields.size() && i < aliases_.size(); ++i) fields.fields[i].alias = aliases_[i];
  for (const NumericRecord& r : numeric_) {
    // Skips a record whose field index lies outside the given descriptor.
    if (r.field < 0 || r.field >= fields.count()) continue;
    FieldDefinition& f = fields.fields[static_cast<std::size_t>(r.field)];
    // Decimals go back into the length, the reverse of the constructor; for a counter this writes
    // 0.
    f.length = static_cast<uint32_t>(r.decimals);
    f.counterValue = static_cast<uint32_t>(r.counterValue);
    f.counterIncrement = static_cast<uint32_t>(r.increment);
    f.fixedLength = static_cast<uint32_t>(r.fixedLength);
    // An empty fill becomes a blank, so a field that came with fill character 0 leaves with ' '.
    f.fillCharacter = static_cast<uint8_t>(r.fill.empty() ? ' ' : r.fill[0]);
  }
}
