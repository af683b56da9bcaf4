/*
 * Lets the user edit two flags per field on working copies, which reach the descriptor only
 * through apply(). The constructor loads the copies, places the controls and shows the first rows.
 * No more than ten rows of check boxes exist, so scrolling and the column buttons first store the
 * boxes into the copies, then change the offset or the flags, and then show the rows again.
 * storeRows() therefore has to run before anything moves offset_ or refills the boxes.
 */
#include "windows/view/DataEntryControlsDialog.h"

#include "database/BadgeDescriptor.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kHelp = 9;
using ids::str::kDataEntryControlsCaption, ids::str::kFieldNamesHeading, ids::str::kAutoFillInHeading,
    ids::str::kFieldLockHeading, ids::str::kOkCaption, ids::str::kCancelCaption, ids::str::kHelpCaption;
// What a column button reads at each step of its cycle.
constexpr int kStepTexts[] = {ids::str::kClearAll, ids::str::kSetAll, ids::str::kResetCaption};

// The row is added to these bases, so ten rows take 500 to 509 and 600 to 609. The number of
// visible rows must stay small enough for the two ranges not to meet.
constexpr int kBoxIds[] = {DataEntryControlsDialog::kAutoFillInBox, DataEntryControlsDialog::kFieldLockBox};
constexpr int kButtonIds[] = {DataEntryControlsDialog::kAutoFillInButton, DataEntryControlsDialog::kFieldLockButton};

// The flag of `field` that `column` shows, as constant as `field`.
template <class Definition>
auto& definitionFlag(Definition& field, DataEntryControlsDialog::Column column) {
  // Both branches give a reference, so load() can read and apply() can write through the same
  // choice of member.
  return column == DataEntryControlsDialog::kAutoFillIn ? field.autoFillIn : field.fieldLock;
}

}  // namespace

DataEntryControlsDialog::DataEntryControlsDialog(QWidget* parent, BadgeDescriptor& descriptor)
    : fw::Dialog(parent, kDialogId), descriptor_(descriptor) {
  setWindowTitle(fw::toQt(fw::loadString(kDataEntryControlsCaption)));
  const auto count = static_cast<std::size_t>(descriptor_.fields().count());
  // The copies get their size before load() runs, because load() goes by that size and not by the
  // field count.
  for (auto& column : flags_) column.assign(count, 0);
  load(kAutoFillIn);
  load(kFieldLock);
  // Four fields give four rows, and twenty-five give ten with a scroll bar.
  rows_ = std::min<std::size_t>(count, kVisibleRows);
  layOut();
  showRows();
  if (QWidget* ok = control(1)) ok->setFocus();
}

bool DataEntryControlsDialog::isCounter(std::size_t field) const {
  return descriptor_.fields().fields[field].type == FieldDefinition::kCounter;
}

// A counter field always fills itself in and is never typed into.
void DataEntryControlsDialog::load(Column column) {
  // Also serves the Reset step, so it has to overwrite every entry of the column.
  for (std::size_t i = 0; i < flags_[column].size(); ++i)
    flags_[column][i] = isCounter(i) ? 1 : definitionFlag(descriptor_.fields().fields[i], column);
}

void DataEntryControlsDialog::layOut() {
  const QFontMetrics metrics(font());
  auto width = [&metrics](const zString& text) { return metrics.horizontalAdvance(fw::toQt(text)); };
  auto stringWidth = [&width](int id) { return width(fw::loadString(id)); };

  int labelColumn = 160;
  for (int32_t i = 0; i < descriptor_.fields().count(); ++i)
    labelColumn = std::max(labelColumn, width(descriptor_.fields().displayName(i) + ": ") + 12);
  int boxColumn = 60;
  for (int id : {kAutoFillInHeading, kFieldLockHeading, kStepTexts[0], kStepTexts[1], kStepTexts[2]})
    boxColumn = std::max(boxColumn, stringWidth(id) + 12);
  int buttonWidth = 60;
  for (int id : {kOkCaption, kCancelCaption, kHelpCaption}) buttonWidth = std::max(buttonWidth, stringWidth(id) + 6);
  // A font 20 pixels high gives rows of 30; one of 17 or less gives the minimum of 18.
  const int rowHeight = metrics.height() > 17 ? metrics.height() * 3 / 2 : 18;
  const bool scrolls = flags_[kAutoFillIn].size() > kVisibleRows;
  // The widest of three needs wins: the columns, the bottom buttons and the caption. With the
  // smallest widths and no scroll bar, the columns take 160 + 120 + 20 = 300 and the buttons 6 *
  // 60 * 9 / 8 = 405.
  const int dialogWidth = std::max({labelColumn + 2 * boxColumn + 20 + (scrolls ? 30 : 0), 6 * buttonWidth * 9 / 8,
                                    stringWidth(kDataEntryControlsCaption) + 6});
  const int rowsTop = 6 + rowHeight;
  const int rowsHeight = static_cast<int>(rows_) * rowHeight;
  setFixedSize(dialogWidth, rowsHeight + 88);

  auto heading = [&](int stringId, int x, int w, Qt::Alignment align) {
    auto* label = new QLabel(fw::toQt(fw::loadString(stringId)), this);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setGeometry(x, 6, w, rowHeight - 2);
  };
  heading(kFieldNamesHeading, 4, labelColumn - 8, Qt::AlignRight);
  heading(kAutoFillInHeading, labelColumn, boxColumn, Qt::AlignHCenter);
  heading(kFieldLockHeading, labelColumn + boxColumn, boxColumn, Qt::AlignHCenter);

  for (std::size_t row = 0; row < rows_; ++row) {
    const int y = rowsTop + static_cast<int>(row) * rowHeight;
    auto* label = new QLabel(this);
    // showRows() finds the label again by this name, so both places must build it alike.
    label->setObjectName(QStringLiteral("label%1").arg(row));
    // A field name that holds markup characters is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(4, y, labelColumn - 8, rowHeight - 2);
    for (int column = 0; column < 2; ++column) {
      auto* box = new QCheckBox(this);
      // The name is the control's number, by which showRows() and storeRows() address the box.
      box->setObjectName(QString::number(kBoxIds[column] + static_cast<int>(row)));
      box->setGeometry(labelColumn + column * boxColumn + (boxColumn - 16) / 2, y, 20, rowHeight - 2);
    }
  }
  if (scrolls) {
    scroll_ = new QScrollBar(Qt::Vertical, this);
    // The range ends where the last field fills the last row: 25 fields give 0 to 15, and offset
    // 15 shows fields 15 to 24.
    scroll_->setRange(0, static_cast<int>(flags_[kAutoFillIn].size() - rows_));
    scroll_->setPageStep(kVisibleRows);
    scroll_->setSingleStep(1);
    scroll_->setGeometry(labelColumn + 2 * boxColumn + 8, rowsTop, 16, rowsHeight);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int offset) { scrollTo(offset); });
  }

  auto button = [this](int id, int stringId, const QRect& place) {
    auto* b = new QPushButton(fw::toQt(fw::loadString(stringId)), this);
    b->setObjectName(QString::number(id));
    // Keeps a focused button from becoming the default one, a role that stays with OK.
    b->setAutoDefault(false);
    b->setDefault(id == 1);
    b->setGeometry(place);
    connect(b, &QPushButton::clicked, this, [this, id] { onButton(id); });
  };
  const int columnButtonsY = rowsTop + rowsHeight + 4;
  for (int column = 0; column < 2; ++column)
    button(kButtonIds[column], kStepTexts[kClearAll],
           QRect(labelColumn + column * boxColumn + 2, columnButtonsY, boxColumn - 4, 22));
  const int buttonY = columnButtonsY + 30;
  // Three buttons leave four equal gaps: a width of 405 with buttons of 60 gives 225 / 4 = 56. The
  // lower bound keeps neighbours apart when the room is tight.
  const int gap = std::max(2, (dialogWidth - 3 * buttonWidth) / 4);
  int x = gap;
  for (const auto& [id, stringId] :
       {std::pair{1, kOkCaption}, std::pair{2, kCancelCaption}, std::pair{kHelp, kHelpCaption}}) {
    button(id, stringId, QRect(x, buttonY, buttonWidth, 24));
    x += buttonWidth + gap;
  }
}

void DataEntryControlsDialog::showRows() {
  for (std::size_t row = 0; row < rows_; ++row) {
    // Stays below the field count, because offset_ is never larger than the count less the rows
    // shown.
    const std::size_t field = offset_ + row;
    if (auto* label = findChild<QLabel*>(QStringLiteral("label%1").arg(row)))
      label->setText(fw::toQt(descriptor_.fields().displayName(static_cast<int32_t>(field)) + ": "));
    for (int column = 0; column < 2; ++column) {
      if (auto* box = controlAs<QCheckBox>(kBoxIds[column] + static_cast<int>(row))) {
        box->setChecked(flags_[column][field] != 0);
        // A counter's box is shown ticked but cannot be changed, so storeRows() reads the same 1
        // back.
        box->setEnabled(!isCounter(field));
      }
    }
  }
}

// Takes over just the rows on screen, starting at offset_. Flags of fields scrolled out of view
// are already in the copies.
void DataEntryControlsDialog::storeRows() {
  for (std::size_t row = 0; row < rows_; ++row)
    for (int column = 0; column < 2; ++column)
      flags_[column][offset_ + row] = fw::isChecked(this, kBoxIds[column] + static_cast<int>(row)) ? 1 : 0;
}

void DataEntryControlsDialog::scrollTo(int offset) {
  // Must precede the new offset, or the ticks of the old rows would be written to the fields of
  // the new ones.
  storeRows();
  offset_ = static_cast<std::size_t>(std::clamp<int>(offset, 0, static_cast<int>(flags_[kAutoFillIn].size() - rows_)));
  showRows();
}

// Clear All, Set All, Reset, then Clear All again. The boxes are stored
// first at every step, so that ticks of the other column on the rows shown
// survive the rows being shown again.
void DataEntryControlsDialog::stepColumn(Column column) {
  storeRows();
  std::vector<int32_t>& flags = flags_[column];
  switch (steps_[column]) {
    case kClearAll:
      // Counters keep their 1 here, in line with load().
      for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = isCounter(i) ? 1 : 0;
      steps_[column] = kSetAll;
      break;
    case kSetAll:
      // Needs no test for counters, whose flag is 1 in any case.
      std::fill(flags.begin(), flags.end(), 1);
      steps_[column] = kReset;
      break;
    case kReset:
      // Goes back to the descriptor's own flags, which the dialog leaves untouched until apply().
      load(column);
      steps_[column] = kClearAll;
      break;
  }
  showRows();
  // The caption names the step that the next click will take: once Clear All has run, the button
  // reads Set All.
  fw::setControlText(this, kButtonIds[column], fw::loadString(kStepTexts[steps_[column]]));
}

void DataEntryControlsDialog::onButton(int id) {
  switch (id) {
    case 1:
      // Without this, ticks made since the last scroll or column step would be lost.
      storeRows();
      endDialog(1);
      return;
    case kAutoFillInButton: stepColumn(kAutoFillIn); return;
    case kFieldLockButton: stepColumn(kFieldLock); return;
    case kHelp: HelpLink{ids::help::kDataEntryControls}; return;
    default: fw::Dialog::onButton(id);
  }
}

void DataEntryControlsDialog::apply() {
  // Works on a full copy and hands it back in one call, so the other settings of the fields are
  // kept. The loop runs over the count taken at construction, so the descriptor must not have lost
  // fields since then.
  dbStruct fields = descriptor_.fields();
  for (std::size_t i = 0; i < flags_[kAutoFillIn].size(); ++i)
    for (Column column : {kAutoFillIn, kFieldLock}) definitionFlag(fields.fields[i], column) = flags_[column][i];
  descriptor_.setFields(fields);
}
