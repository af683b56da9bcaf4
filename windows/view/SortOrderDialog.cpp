/*
 * Lets the user give fields a place in the sort order and a direction. `SortOrderModel` keeps an
 * order number for each item, 0 when it takes no part, and `SortOrderDialog` shows `rows_` of the
 * items from `offset_` on. A chosen order goes to the model first and the rows are redrawn from
 * it, because one choice can renumber others. The descriptor is unchanged until `applySortKeys()`.
 * A key is stored as field + 1 when ascending and ~field when descending, so field 2 is 3 or -3,
 * and 0 is an empty place.
 */
#include "windows/view/SortOrderDialog.h"

#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <numeric>

namespace {

constexpr int kHelp = 9;
using ids::str::kSortOrderCaption;
constexpr int kDriverDefaultLimit = 16;  // when the driver does not say

// The field shown at each row of the data entry; field order when the
// stored order is not a permutation of the fields.
std::vector<int32_t> displayOrder(const BadgeDescriptor& descriptor) {
  const int32_t n = descriptor.fields().count();
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  std::vector<bool> seen(static_cast<std::size_t>(n), false);
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t shown = descriptor.fields().fields[static_cast<std::size_t>(i)].displayOrder;
    // The values 2, 0, 1 show field 2 in row 0. The values 2, 0, 2 name a field twice and leave
    // field 1 out, so 0, 1, 2 is used instead.
    if (shown >= static_cast<uint32_t>(n) || seen[shown]) {
      std::iota(order.begin(), order.end(), 0);
      return order;
    }
    seen[shown] = true;
    order[static_cast<std::size_t>(i)] = static_cast<int32_t>(shown);
  }
  return order;
}

}  // namespace

// ------------------------------------------------------------------ model

SortOrderModel::SortOrderModel(std::vector<int32_t> fieldNumbers, int32_t offered)
    : fieldNumbers_(std::move(fieldNumbers)),
      orders_(fieldNumbers_.size(), 0),
      descending_(fieldNumbers_.size(), false),
      offered_(offered) {}

// Index k holds the key for order k + 1. A field named twice within the offered orders keeps the
// later place, as the second assignment overwrites the first.
void SortOrderModel::load(const std::vector<int32_t>& entries) {
  clear();
  const std::size_t positions = std::min(entries.size(), size());
  for (std::size_t k = 0; k < positions; ++k) {
    const int32_t entry = entries[k];
    if (entry == 0) continue;
    const int32_t order = static_cast<int32_t>(k + 1);
    if (order > offered_) continue;  // no list item can show it
    // Undoes the coding: 3 is field 2 ascending, and -3 is ~(-3) = 2 descending.
    const int32_t field = entry > 0 ? entry - 1 : ~entry;
    const auto found = std::ranges::find(fieldNumbers_, field);
    if (found == fieldNumbers_.end()) continue;  // names no field of the table
    const auto item = static_cast<std::size_t>(found - fieldNumbers_.begin());
    orders_[item] = order;
    descending_[item] = entry < 0;
  }
}

// Works like moving an entry in a list: the others between the old and the new place shift by one.
// With A, B, C at 1, 2, 3, setting C to 1 gives A 2 and B 3; setting A to none instead gives B 1
// and C 2.
void SortOrderModel::choose(std::size_t item, int32_t chosen) {
  if (item >= size()) return;
  chosen = std::clamp(chosen, 0, offered_);
  const int32_t old = orders_[item];
  if (old == chosen) return;
  orders_[item] = chosen;
  // "None" sorts after every order number.
  const int32_t n = offered_ + 1;
  // Ranking none behind all numbers lets one rule serve three cases: a field joining pushes up
  // those from its place on, one leaving pulls down those behind it, and one moving shifts those
  // between.
  const int32_t from = old == 0 ? n + 1 : old;
  const int32_t to = chosen == 0 ? n + 1 : chosen;
  int32_t highestOther = 0;
  for (std::size_t i = 0; i < size(); ++i) {
    if (i == item) continue;
    int32_t& e = orders_[i];
    if (e != 0 && e >= std::min(from, to) && e <= std::max(from, to)) {
      // With 3 orders offered and all taken, a field joining at 1 pushes 3 to 4, which equals `n`,
      // so that item drops out.
      if (from < to) {
        --e;
      } else if (++e >= n) {
        e = 0;  // pushed past the last order number: out of the order
      }
    }
    highestOther = std::max(highestOther, e);
  }
  // Leaves no gap behind the others: if they hold 1 to 3, choosing 5 gives 4.
  if (chosen != 0) orders_[item] = std::min(chosen, highestOther + 1);
}

// Goes by field number, not by row: with 20 fields and 16 orders offered, fields 0 to 15 get 1 to
// 16 and the rest none.
void SortOrderModel::reset() {
  for (std::size_t i = 0; i < size(); ++i) {
    const int32_t field = fieldNumbers_[i];
    orders_[i] = field < offered_ ? field + 1 : 0;
    descending_[i] = false;
  }
}

void SortOrderModel::clear() {
  std::ranges::fill(orders_, 0);
  descending_.assign(size(), false);
}

// The way back from `load()`. A list shorter than the number of items is lengthened with zeros; a
// longer one is not cut.
void SortOrderModel::apply(std::vector<int32_t>& entries) const {
  if (entries.size() < size()) entries.resize(size(), 0);
  // Positions past the order numbers offered are not shown, so the dialog
  // cannot have changed them: they keep their stored keys.
  const std::size_t shown = std::min(size(), static_cast<std::size_t>(std::max(offered_, 0)));
  for (std::size_t k = 1; k <= shown; ++k) {
    int32_t entry = 0;
    // A place that no item holds is written as 0, which `load()` skips.
    for (std::size_t i = 0; i < size(); ++i) {
      if (orders_[i] != static_cast<int32_t>(k)) continue;
      entry = descending_[i] ? ~fieldNumbers_[i] : fieldNumbers_[i] + 1;
      break;
    }
    entries[k - 1] = entry;
  }
}

// ----------------------------------------------------------------- dialog

namespace {

// `labels` grows in step with the items, so one index serves both. Special columns are numbered
// after the user fields: with 10 of those, the first special column is field 10.
SortOrderModel makeModel(const BadgeDescriptor& descriptor, const BadgeTable& table, std::vector<zString>& labels) {
  std::vector<int32_t> items;
  for (const int32_t field : displayOrder(descriptor)) {
    items.push_back(field);
    labels.push_back(descriptor.fields().displayName(field) + ": ");
  }
  const int32_t userFields = descriptor.fields().count();
  const int32_t specials = std::clamp<int32_t>(descriptor.specialColumnCount(), 0, 4);
  for (int32_t s = 0; s < specials; ++s) {
    items.push_back(userFields + s);
    labels.push_back(descriptor.specialColumns()[static_cast<std::size_t>(s)].name + ": ");
  }
  const int32_t limit = table.limits().maxOrderByColumns > 0 ? table.limits().maxOrderByColumns : kDriverDefaultLimit;
  // Taken before `items` is moved from. With a limit of 16, 30 items offer 16 orders and 8 items
  // offer 8.
  const auto offered = std::min<int32_t>(static_cast<int32_t>(items.size()), limit);
  return SortOrderModel(std::move(items), offered);
}

}  // namespace

// `makeModel` fills `labels_` while `model_` is being initialised, so `labels_` must be declared
// before `model_`.
SortOrderDialog::SortOrderDialog(QWidget* parent, BadgeDescriptor& descriptor, const BadgeTable& table)
    : fw::Dialog(parent, kDialogId), descriptor_(descriptor), model_(makeModel(descriptor, table, labels_)) {
  setWindowTitle(fw::toQt(fw::loadString(kSortOrderCaption)));
  model_.load(descriptor_.fields().sortEntries);
  rows_ = std::min<std::size_t>(model_.size(), kVisibleRows);
  layOut(labels_);
  showRows();
  // Until this point the row handlers ignore their signals, so building and filling the controls
  // leaves the model alone.
  ready_ = true;
  if (QWidget* ok = control(1)) ok->setFocus();
}

void SortOrderDialog::layOut(const std::vector<zString>& labels) {
  const QFontMetrics metrics(font());
  auto width = [&metrics](const zString& text) { return metrics.horizontalAdvance(fw::toQt(text)); };
  int labelColumn = 160;
  for (const zString& label : labels) labelColumn = std::max(labelColumn, width(label) + 12);
  labelColumn = std::max(labelColumn, width(fw::loadString(kSortOrderCaption)));
  struct ButtonText {
    int id;
    int stringId;
  };
  const ButtonText buttons[] = {{1, ids::str::kOkCaption},
                                {2, ids::str::kCancelCaption},
                                {kReset, ids::str::kResetCaption},
                                {kClear, ids::str::kClearCaption},
                                {kHelp, ids::str::kHelpCaption}};
  int buttonWidth = 60;
  for (int id : {ids::str::kOkCaption, ids::str::kCancelCaption, ids::str::kHelpCaption, ids::str::kResetCaption})
    buttonWidth = std::max(buttonWidth, width(fw::loadString(id)) + 12);
  // A font height of 20 gives rows of 30 pixels; heights up to 17 give 18.
  const int rowHeight = metrics.height() > 17 ? metrics.height() * 3 / 2 : 18;
  const bool scrolls = model_.size() > kVisibleRows;
  // Fits a row or the five buttons with an eighth of their width to spare, whichever is wider: at
  // the minimum widths 160 + 120 = 280 against 5 * 60 * 9 / 8 = 337.
  const int dialogWidth = std::max(labelColumn + (scrolls ? 150 : 120), 5 * buttonWidth * 9 / 8);
  const int rowsHeight = static_cast<int>(rows_) * rowHeight;
  setFixedSize(dialogWidth, rowsHeight + 49);

  // The list index equals the order number, with "-" at 0 for none, so indexes and orders are
  // exchanged with the model unconverted.
  const QStringList orderItems = [this] {
    QStringList items{QStringLiteral("-")};
    for (int32_t k = 1; k <= model_.offered(); ++k) items << QString::number(k);
    return items;
  }();
  for (std::size_t row = 0; row < rows_; ++row) {
    const int y = 6 + static_cast<int>(row) * rowHeight;
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("label%1").arg(row));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(4, y, labelColumn - 8, rowHeight - 2);
    auto* orders = new QComboBox(this);
    orders->setObjectName(QString::number(kOrderList + static_cast<int>(row)));
    orders->addItems(orderItems);
    orders->setGeometry(labelColumn, y, 56, rowHeight - 2);
    // `offset_` is read when the signal arrives, so row 2 after scrolling by 5 means item 7.
    connect(orders, &QComboBox::currentIndexChanged, this, [this, row](int chosen) {
      if (!ready_ || chosen < 0) return;
      model_.choose(offset_ + row, chosen);
      showRows();
    });
    auto* reverse = new QCheckBox(QStringLiteral("Rev"), this);
    reverse->setObjectName(QString::number(kReverse + static_cast<int>(row)));
    reverse->setGeometry(labelColumn + 60, y, 52, rowHeight - 2);
    connect(reverse, &QCheckBox::toggled, this, [this, row](bool on) {
      if (ready_) model_.setDescending(offset_ + row, on);
    });
  }
  if (scrolls) {
    scroll_ = new QScrollBar(Qt::Vertical, this);
    // With 20 items in 12 rows the offset runs from 0 to 8, so the last row never passes the last
    // item.
    scroll_->setRange(0, static_cast<int>(model_.size() - rows_));
    scroll_->setPageStep(kVisibleRows);
    scroll_->setSingleStep(1);
    scroll_->setGeometry(labelColumn + 116, 6, 16, rowsHeight);
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int offset) { scrollTo(offset); });
  }
  const int buttonY = rowsHeight + 14;
  // Five buttons have six gaps: a width of 337 with buttons of 60 gives (337 - 300) / 6 = 6.
  const int gap = std::max(2, (dialogWidth - 5 * buttonWidth) / 6);
  int x = gap;
  for (const ButtonText& b : buttons) {
    auto* button = new QPushButton(fw::toQt(fw::loadString(b.stringId)), this);
    button->setObjectName(QString::number(b.id));
    // An auto-default button takes the Enter key while it has the focus; with this off, OK remains
    // the default.
    button->setAutoDefault(false);
    button->setDefault(b.id == 1);
    button->setGeometry(x, buttonY, buttonWidth, 24);
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] { onButton(id); });
    x += buttonWidth + gap;
  }
}

// Setting a control can fire its signal, and `ready_` is off meanwhile so that this is not taken
// for a choice by the user. The former value is put back, not true, because the constructor calls
// this before the dialog is ready.
void SortOrderDialog::showRows() {
  const bool wasReady = ready_;
  ready_ = false;
  for (std::size_t row = 0; row < rows_; ++row) {
    const std::size_t item = offset_ + row;
    if (auto* label = findChild<QLabel*>(QStringLiteral("label%1").arg(row)))
      label->setText(fw::toQt(labels_[item]));
    if (auto* orders = controlAs<QComboBox>(kOrderList + static_cast<int>(row))) {
      const QSignalBlocker quiet(orders);
      orders->setCurrentIndex(model_.order(item));
    }
    if (auto* reverse = controlAs<QCheckBox>(kReverse + static_cast<int>(row))) reverse->setChecked(model_.descending(item));
  }
  ready_ = wasReady;
}

// Gathers only the directions; an order reaches the model as soon as it is chosen.
void SortOrderDialog::storeRows() {
  for (std::size_t row = 0; row < rows_; ++row)
    model_.setDescending(offset_ + row, fw::isChecked(this, kReverse + static_cast<int>(row)));
}

void SortOrderDialog::scrollTo(int offset) {
  // Must come before `offset_` changes, since the ticks belong to the items shown until now.
  storeRows();
  offset_ = static_cast<std::size_t>(std::clamp<int>(offset, 0, static_cast<int>(model_.size() - rows_)));
  showRows();
}

void SortOrderDialog::onButton(int id) {
  switch (id) {
    case 1:
      storeRows();
      endDialog(1);
      return;
    // Reset and Clear change the model only; the stored keys stay as they are.
    case kReset:
      model_.reset();
      showRows();
      return;
    case kClear:
      model_.clear();
      showRows();
      return;
    case kHelp: HelpLink{ids::help::kSortOrder}; return;
    default: fw::Dialog::onButton(id);
  }
}

// OK merely ends the dialog, so the new order takes effect only when this is called afterwards.
// The keys are changed in a copy of the field list, which then replaces the descriptor's list as a
// whole.
void SortOrderDialog::applySortKeys() {
  dbStruct fields = descriptor_.fields();
  model_.apply(fields.sortEntries);
  descriptor_.setFields(fields);
}
