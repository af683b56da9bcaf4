/*
 * Runs the modal form that asks for one database field and turns its controls into values a caller
 * can read. The constructor binds the text controls to strings and connects signals, so that
 * choosing a type or format at once rewrites the length, fill and counter controls. The length and
 * the decimals last typed are remembered apart from the edit they share, and come back when the
 * type or format returns. On OK the controls are checked, stored in the bound strings and parsed
 * by validate into the numbers that the accessors and definition hand out, so those are read after
 * ask has answered true.
 */
#include "windows/setup/AddFieldDialog.h"

#include "windows/setup/FieldSpecText.h"
#include "foundation/KeywordEdit.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>

namespace {

namespace ctl = ids::ctl::AddField;

constexpr int kReservedWordCount = 324;
constexpr uint32_t kDefaultTextLength = 40;

// Shows what is wrong with the entry under the cursor; the caller puts the
// cursor there.
void tellIncorrectData(const zString& text) {
  showMessage(ids::str::kIncorrectData, text.empty() ? fw::loadString(ids::str::kIncorrectFieldAtCursor) : text,
              ids::help::kIncorrectData, MessageStyle::kQuestionOk);
}

// Empty text, text without a leading number and negative values all give 0, which the callers take
// as nothing entered: "12" gives 12, "-3" gives 0.
uint32_t parseCount(const zString& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return value > 0 ? static_cast<uint32_t>(value) : 0;
}

}  // namespace

AddFieldDialog::AddFieldDialog(QWidget* parent, const Limits& limits)
    : fw::Dialog(parent, ids::dlg::kAddField), limits_(limits) {
  // The maximum is raised to at least 1 before the cast, since a negative one would turn into a
  // huge unsigned number. A maximum of 25 starts the length at 25, one of 255 at 40.
  rememberedLength_ = std::min<uint32_t>(kDefaultTextLength, static_cast<uint32_t>(std::max(limits_.maxTextLength, 1)));
  lengthText_ = std::to_string(rememberedLength_);
  startText_ = "1";
  incrementText_ = "1";
  fixedText_ = "0";

  // The mask spells out the first character by itself, so the count covers the rest: a limit of 64
  // gives 63.
  const int nameTail = std::max(limits_.maxNameLength - 1, 0);
  new KeywordEdit(this, ctl::kName, &name_, "[a-zA-Z][a-zA-Z0-9_](" + std::to_string(nameTail) + ")",
                  ids::str::kFirstReservedWord, kReservedWordCount, 0,
                  [](const char* text) { tellIncorrectData(text ? text : ""); },
                  fw::loadString(ids::str::kReservedFieldName).c_str());
  bindText(ctl::kAlias, &alias_, "[! ]X(29)");
  bindText(ctl::kLength, &lengthText_, "###");
  bindText(ctl::kStart, &startText_, "9(10)");
  bindText(ctl::kIncrement, &incrementText_, "9(10)");
  bindText(ctl::kFixed, &fixedText_, "##");
  bindText(ctl::kFill, &fill_, "X");
  // The position of a button in this list is the type number stored, so the order must stay that
  // of the text, numeric and counter types.
  bindRadio({ctl::kAlphanumeric, ctl::kNumeric, ctl::kCounter}, &typeIndex_);

  if (auto* formats = controlAs<QComboBox>(ctl::kFormat)) {
    // applyFormat compares the row number with the format values, so the rows must stay in this
    // order.
    for (int id : {ids::str::kFormatGeneral, ids::str::kFormatDate, ids::str::kFormatTime, ids::str::kFormatDateTime})
      formats->addItem(fw::toQt(fw::loadString(id)));
    formats->setCurrentIndex(0);
    // Connected after the box is filled, so that adding the rows does not call applyFormat.
    connect(formats, &QComboBox::currentIndexChanged, this, [this] { applyFormat(); });
  }
  for (int id : {ctl::kAlphanumeric, ctl::kNumeric, ctl::kCounter})
    if (auto* radio = controlAs<QAbstractButton>(id))
      connect(radio, &QAbstractButton::toggled, this, [this, id](bool on) {
        // A change of type toggles two buttons, and only the one going on counts. The type is the
        // distance from the first id, which needs the three ids to follow one another.
        if (on) typeChosen(id - ctl::kAlphanumeric);
      });
  // textEdited is sent for typing but not for setText, so setEditValue can rewrite an edit without
  // calling these handlers again.
  if (auto* edit = controlAs<QLineEdit>(ctl::kLength))
    connect(edit, &QLineEdit::textEdited, this, [this] { lengthEdited(); });
  if (auto* edit = controlAs<QLineEdit>(ctl::kFixed))
    connect(edit, &QLineEdit::textEdited, this, [this] { fixedLengthEdited(); });

  if (auto* radio = controlAs<QAbstractButton>(ctl::kAlphanumeric)) radio->setChecked(true);
  // A button that is already on sends no signal when checked, so the text state is set up by a
  // direct call too.
  typeChosen(FieldDefinition::kText);
  if (QWidget* name = control(ctl::kName)) name->setFocus();
}

bool AddFieldDialog::ask() {
  accepted_ = run() == 1;
  return accepted_;
}

void AddFieldDialog::enable(std::initializer_list<int> ids, bool on) {
  for (int id : ids)
    if (QWidget* w = control(id)) w->setEnabled(on);
}

// Reads what the control shows now; the bound string lags behind until storeControls runs.
uint32_t AddFieldDialog::editValue(int id) const { return parseCount(fw::controlText(const_cast<AddFieldDialog*>(this), id)); }

void AddFieldDialog::setEditValue(int id, uint32_t value) {
  if (auto* edit = controlAs<QLineEdit>(id)) edit->setText(QString::number(value));
}

// Brings all controls into the state of one type. The length edit holds characters for text,
// decimal places for a number, and a disabled 0 for a counter. typeIndex_ is set first because
// applyFormat depends on it.
void AddFieldDialog::typeChosen(int type) {
  typeIndex_ = type;
  const bool numeric = type == FieldDefinition::kNumeric;
  const bool counter = type == FieldDefinition::kCounter;
  enable({ctl::kStart, ctl::kStartLabel, ctl::kIncrement, ctl::kIncrementLabel}, counter);
  if (type == FieldDefinition::kText) {
    fw::setControlText(this, ctl::kLengthLabel, fw::loadString(ids::str::kFieldLength));
    enable({ctl::kLengthLabel}, true);
    applyFormat();
    if (auto* fill = controlAs<QLineEdit>(ctl::kFill)) fill->clear();
    enable({ctl::kFill, ctl::kFillLabel, ctl::kFixed, ctl::kFixedLabel}, false);
    enable({ctl::kFormat, ctl::kFormatLabel}, true);
    return;
  }
  if (numeric) {
    fw::setControlText(this, ctl::kLengthLabel, fw::loadString(ids::str::kDecimalPlaces));
    enable({ctl::kLengthLabel, ctl::kLength}, true);
    setEditValue(ctl::kLength, rememberedDecimals_);
  } else {
    setEditValue(ctl::kLength, 0);
    enable({ctl::kLengthLabel, ctl::kLength}, false);
  }
  enable({ctl::kFixed, ctl::kFixedLabel}, true);
  // A fill character has a use only from a fixed length of 2 up.
  enable({ctl::kFill, ctl::kFillLabel}, editValue(ctl::kFixed) > 1);
  // The applyFormat call this may cause returns at once, because typeIndex_ is no longer text; the
  // decimals just set stay.
  if (auto* formats = controlAs<QComboBox>(ctl::kFormat)) formats->setCurrentIndex(0);
  enable({ctl::kFormat, ctl::kFormatLabel}, false);
}

// Date, time and timestamp columns have the driver's length; only a plain
// text field takes the length typed in.
void AddFieldDialog::applyFormat() {
  if (typeIndex_ != FieldDefinition::kText) return;
  auto* formats = controlAs<QComboBox>(ctl::kFormat);
  const int format = formats ? formats->currentIndex() : 0;
  switch (format) {
    case FieldDefinition::kDate: setEditValue(ctl::kLength, static_cast<uint32_t>(limits_.dateLength)); break;
    case FieldDefinition::kTime: setEditValue(ctl::kLength, static_cast<uint32_t>(limits_.timeLength)); break;
    case FieldDefinition::kTimestamp:
      setEditValue(ctl::kLength, static_cast<uint32_t>(limits_.timestampLength));
      break;
    // A plain length of 25 is still remembered after a visit to the date format, and shows again
    // here.
    default: setEditValue(ctl::kLength, rememberedLength_);
  }
  // A row of -1, nothing selected, counts as the plain format.
  enable({ctl::kLength}, format <= 0);
}

void AddFieldDialog::lengthEdited() {
  auto* edit = controlAs<QLineEdit>(ctl::kLength);
  if (!edit) return;
  if (typeIndex_ == FieldDefinition::kNumeric) {
    rememberedDecimals_ = editValue(ctl::kLength);
    return;
  }
  auto* formats = controlAs<QComboBox>(ctl::kFormat);
  if (typeIndex_ != FieldDefinition::kText || (formats && formats->currentIndex() > 0)) return;
  // A cleared edit is the user about to type a new length, not a length of 0.
  if (edit->text().trimmed().isEmpty()) return;
  uint32_t length = editValue(ctl::kLength);
  const auto maximum = static_cast<uint32_t>(std::max(limits_.maxTextLength, 1));
  // With a maximum of 255, typing 300 beeps and leaves 255, and typing 0 leaves 1. The corrected
  // value is the one remembered.
  if (length > maximum || length == 0) {
    QApplication::beep();
    length = length == 0 ? 1 : maximum;
    setEditValue(ctl::kLength, length);
  }
  rememberedLength_ = length;
}

void AddFieldDialog::fixedLengthEdited() { enable({ctl::kFill, ctl::kFillLabel}, editValue(ctl::kFixed) > 1); }

// Keeps the dialog open (with the cursor on the entry to mend) while the
// field cannot be accepted as entered.
bool AddFieldDialog::validate() {
  // These strings are filled by storeControls, which has to run first. The numbers are set even
  // when the field is then refused, and are parsed again at the next OK.
  lengthOrDecimals_ = parseCount(lengthText_);
  counterStart_ = parseCount(startText_);
  increment_ = parseCount(incrementText_);
  fixedLength_ = parseCount(fixedText_);
  // One character needs no padding, so 1 is kept as 0, no fixed length.
  if (fixedLength_ == 1) fixedLength_ = 0;
  auto* formats = controlAs<QComboBox>(ctl::kFormat);
  formatIndex_ = typeIndex_ == FieldDefinition::kText && formats ? std::max(formats->currentIndex(), 0) : 0;
  if (typeIndex_ == FieldDefinition::kCounter) lengthOrDecimals_ = 0;

  // A delimiter of the field-spec line or of merge texts in the alias would
  // make both read back another field.
  if (!FieldSpecText::isAcceptableAlias(alias_)) {
    tellIncorrectData({});
    if (QWidget* w = control(ctl::kAlias)) w->setFocus();
    return false;
  }
  if (typeIndex_ != FieldDefinition::kText) {
    // fillCharacter would answer a space for an empty entry, so the user is asked to name the fill
    // instead.
    if (fixedLength_ > 0 && fill_.empty()) {
      if (QWidget* w = control(ctl::kFill)) w->setFocus();
      QApplication::beep();
      return false;
    }
    // Checked even without a fixed length, because definition passes the fill character on in
    // either case.
    if (!fill_.empty() && !FieldSpecText::isAcceptableFill(fill_[0])) {
      tellIncorrectData({});
      if (QWidget* w = control(ctl::kFill)) w->setFocus();
      return false;
    }
  }
  // An empty increment is parsed as 0 as well, so it brings up the same question; only a yes lets
  // it through.
  if (typeIndex_ == FieldDefinition::kCounter && increment_ == 0) {
    QApplication::beep();
    if (showMessage(ids::str::kWarningHeader, fw::loadString(ids::str::kZeroIncrementQuestion),
                    ids::help::kCounterIncrement, MessageStyle::kQuestionYesNo) != IDYES) {
      if (QWidget* w = control(ctl::kIncrement)) w->setFocus();
      return false;
    }
  }
  return true;
}

void AddFieldDialog::onButton(int id) {
  switch (id) {
    case 1:
      if (!checkControls()) return;
      storeControls();
      if (validate()) endDialog(1);
      return;
    case 9: HelpLink{ids::help::kDefiningField}; return;
    default: fw::Dialog::onButton(id);
  }
}

FieldDefinition AddFieldDialog::definition() const {
  FieldDefinition field;
  field.name = name_;
  field.alias = alias_;
  field.type = typeIndex_;
  field.kind = formatIndex_;
  // Characters for text, decimal places for a number, 0 for a counter.
  field.length = lengthOrDecimals_;
  field.counterValue = counterStart_;
  field.counterIncrement = increment_;
  // Only numbers are padded: a text field keeps neither setting.
  if (typeIndex_ != FieldDefinition::kText) {
    field.fixedLength = fixedLength_;
    field.fillCharacter = static_cast<uint8_t>(fillCharacter());
  }
  field.trueLabel = trueLabel_;
  field.falseLabel = falseLabel_;
  return field;
}
