/*
 * Keeps two lists, old_ for the fields still left out and new_ for those the rebuilt table will
 * get, while used_ tracks the record space taken. Moving, adding or deleting an entry changes the
 * vectors and used_ first; refresh then refills both list boxes and enables the buttons to match.
 * A list row doubles as a vector index, so a change needs a refresh before a selection is read
 * again. applyRestructure turns new_ into field definitions and passes them to Restructure once
 * the user has agreed.
 */
#include "windows/setup/ReviseFieldsDialog.h"

#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"
#include "windows/setup/AddFieldDialog.h"
#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "platform/odbc/Odbc.h"
#include "resources/Ids.h"

#include <QListWidget>

#include <algorithm>

namespace {

using ids::str::kErrorHeader, ids::str::kWarningHeader, ids::str::kDuplicateAlias;
using namespace ids::ctl::ReviseFields;
// Longest text column the record buffer holds.
constexpr int32_t kMaxTextLength = 254;

}  // namespace

// Starts with all fields in old_ and an empty new_. sizes_ has to be set before the body runs,
// because space() measures entries with it.
ReviseFieldsDialog::ReviseFieldsDialog(QWidget* parent, const BadgeDescriptor& descriptor, BadgeTable& table,
                                       dbConnection& connection)
    : fw::Dialog(parent, ids::dlg::kReviseFields),
      descriptor_(descriptor),
      table_(table),
      connection_(connection),
      sizes_(FieldColumnSizes::of(connection)) {
  const int32_t recordSize = table_.computeRecordSize();
  limit_ = table_.limits().maxRowSize;
  used_ = recordSize;
  for (const FieldDefinition& f : descriptor_.fields().fields) {
    old_.push_back(FieldSpecText::build(f));
    // Taking out each old field leaves in used_ only what the record needs besides them; from then
    // on used_ is that base plus the space of the entries in new_. A record of 400 whose fields
    // take 340 starts at 60, and with a limit of 2000 leaves 1940.
    used_ -= space(old_.back());
  }
  bindCheck(kSetChanged, &setChanged_);
  refresh(0, 0);
}

int32_t ReviseFieldsDialog::userFieldLimit() const {
  const int32_t limit = table_.limits().userFieldLimit;
  return limit > 0 ? limit : static_cast<int32_t>(descriptor_.fields().count() + 1000);
}

// Looks in the open database's descriptor, not in old_, so the answer stays the same after the
// field has moved over. A newly added field that reuses an old name also counts as old here.
bool ReviseFieldsDialog::isOldField(const FieldSpecText& entry) const {
  const zString name = entry.name();
  return std::any_of(descriptor_.fields().fields.begin(), descriptor_.fields().fields.end(),
                     [&name](const FieldDefinition& f) { return f.name == name; });
}

// Special columns share the table with the fields, so their names are taken whichever list is
// passed in.
bool ReviseFieldsDialog::nameInUse(const zString& name, const std::vector<FieldSpecText>& list) const {
  auto same = [&name](const zString& other) { return odbcSameName(name, other); };
  if (std::any_of(list.begin(), list.end(), [&same](const FieldSpecText& e) { return same(e.name()); })) return true;
  return std::any_of(descriptor_.specialColumns().begin(), descriptor_.specialColumns().end(),
                     [&same](const SpecialColumn& c) { return same(c.name); });
}

bool ReviseFieldsDialog::aliasInUse(const zString& alias) const {
  // Fields without an alias don't clash with each other.
  if (alias.empty()) return false;
  return std::any_of(new_.begin(), new_.end(), [&alias](const FieldSpecText& e) { return odbcSameName(alias, e.alias()); });
}

int ReviseFieldsDialog::selected(int listId) const {
  auto* list = controlAs<QListWidget>(listId);
  return list ? list->currentRow() : -1;
}

// Checks name and space before touching either list, so a refusal changes nothing. A name clash is
// refused silently even with `tell`; it arises when a field of that name was added while the old
// one was still in old_.
bool ReviseFieldsDialog::moveOver(std::size_t index, bool tell) {
  const FieldSpecText entry = old_[index];
  if (nameInUse(entry.name(), new_)) return false;
  if (remainingSpace() < space(entry)) {
    if (tell)
      showMessage(kErrorHeader, fw::loadString(ids::str::kNoRoomToAddField), ids::help::kRecordTooLong, MessageStyle::kQuestionOk);
    return false;
  }
  new_.push_back(entry);
  used_ += space(entry);
  old_.erase(old_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

bool ReviseFieldsDialog::moveBack(std::size_t index, bool tell) {
  const FieldSpecText entry = new_[index];
  if (!isOldField(entry)) {
    if (tell)
      showMessage(kErrorHeader, fw::loadString(ids::str::kNotFromOldList), ids::help::kMovingFieldsBack, MessageStyle::kQuestionOk);
    return false;
  }
  const zString name = entry.name();
  // The old field of this name never left old_, so this entry is an added one; taking it back
  // would list the name twice.
  if (std::any_of(old_.begin(), old_.end(), [&name](const FieldSpecText& e) { return e.name() == name; })) return false;
  used_ -= space(entry);
  // Goes to the end, not to its former place. The order of old_ doesn't reach the rebuild, which
  // takes its fields from new_.
  old_.push_back(entry);
  new_.erase(new_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

void ReviseFieldsDialog::move() {
  const int row = selected(kOldList);
  if (row < 0 || row >= static_cast<int>(old_.size())) return;
  if (moveOver(static_cast<std::size_t>(row), true)) refresh(row, selected(kNewList));
}

void ReviseFieldsDialog::moveAll() {
  bool someDidNotFit = false;
  std::size_t i = 0;
  while (i < old_.size() && static_cast<int32_t>(new_.size()) < userFieldLimit()) {
    // `i` advances only past entries that stay, since a moved one is erased and the next slides
    // into its place. With A, B, C and B too long, A goes at 0, B is passed, and C goes at 1.
    if (nameInUse(old_[i].name(), new_)) {
      ++i;
    } else if (remainingSpace() < space(old_[i])) {
      someDidNotFit = true;
      ++i;
    } else {
      // Both refusals of moveOver have been ruled out above, so this call always shortens old_. A
      // further refusal added there must be tested here too, or the loop would not end.
      moveOver(i, false);
    }
  }
  refresh(static_cast<int>(old_.size()) - 1, selected(kNewList));
  // Reaching the limit is worth telling only when fields were left behind by it.
  if (!old_.empty() && static_cast<int32_t>(new_.size()) >= userFieldLimit())
    showMessage(kWarningHeader, fw::loadString(ids::str::kNewListFilled), ids::help::kNewFieldListFull, MessageStyle::kWarningOk);
  if (someDidNotFit) showMessage(kWarningHeader, fw::loadString(ids::str::kNotAllOldFieldsFitted), 0, MessageStyle::kWarningOk);
}

void ReviseFieldsDialog::addField() {
  AddFieldDialog::Limits limits;
  limits.maxNameLength = table_.limits().maxColumnNameLength;
  // Only a first bound for the dialog: 100 left gives 100, 1000 left gives 254. The finished entry
  // is measured again below, which also covers the other types.
  limits.maxTextLength = std::min(kMaxTextLength, remainingSpace());
  limits.dateLength = sizes_.date;
  limits.timeLength = sizes_.time;
  limits.timestampLength = sizes_.timestamp;
  AddFieldDialog ask(this, limits);
  if (!ask.ask()) return;
  const FieldSpecText entry = FieldSpecText::build(ask.definition());
  // The checks run in turn and the first that fails gives the one message; the entry is then
  // dropped and new_ stays as it was. Only new_ and the special columns are searched, so the name
  // of a field still in old_ is accepted.
  if (nameInUse(entry.name(), new_)) {
    showMessage(kErrorHeader, fw::loadString(ids::str::kFieldNameTaken), ids::help::kDuplicateAlias, MessageStyle::kQuestionOk);
  } else if (aliasInUse(entry.alias())) {
    showMessage(kErrorHeader, fw::loadString(kDuplicateAlias), ids::help::kDuplicateAlias, MessageStyle::kQuestionOk);
  } else if (space(entry) > remainingSpace()) {
    showMessage(kErrorHeader, fw::loadString(ids::str::kNoRoomToAddField), ids::help::kRecordTooLong, MessageStyle::kQuestionOk);
  } else {
    new_.push_back(entry);
    used_ += space(entry);
  }
  refresh(selected(kOldList), selected(kNewList) < 0 ? 0 : selected(kNewList));
}

void ReviseFieldsDialog::deleteField() {
  const int row = selected(kNewList);
  if (row < 0 || row >= static_cast<int>(new_.size())) return;
  // An old field returns to old_ and can be moved over again, while an added one is gone. moveBack
  // gives the space back itself when it succeeds, so the branch below does so only when it
  // refused.
  if (!moveBack(static_cast<std::size_t>(row), false)) {
    used_ -= space(new_[static_cast<std::size_t>(row)]);
    new_.erase(new_.begin() + row);
  }
  refresh(selected(kOldList), row);
}

// The row arguments are read by the callers before the lists are cleared here, which would lose
// the selection.
void ReviseFieldsDialog::refresh(int oldSelection, int newSelection) {
  auto fill = [this](int id, const std::vector<FieldSpecText>& entries, int row) {
    auto* list = controlAs<QListWidget>(id);
    if (!list) return;
    // Clearing and refilling would otherwise send selection signals for a half-filled list.
    QSignalBlocker quiet(list);
    list->clear();
    for (const FieldSpecText& e : entries) list->addItem(fw::toQt(e.text()));
    // With no entries the upper bound of the clamp below would be -1, under its lower bound, which
    // std::clamp doesn't allow.
    if (entries.empty()) return;
    // The entry at the same place, or the one before it when it was the last.
    list->setCurrentRow(std::clamp(row, 0, static_cast<int>(entries.size()) - 1));
  };
  fill(kOldList, old_, oldSelection);
  fill(kNewList, new_, newSelection);
  fw::setControlText(this, kRemaining, std::to_string(remainingSpace()));

  const bool newEmpty = new_.empty();
  // Compares by count, so the order of the fields plays no part. A number of special columns other
  // than 4 permits a rebuild even with an unchanged list.
  const bool sameAsBefore = old_.empty() && static_cast<int32_t>(new_.size()) == descriptor_.fields().count() &&
                            descriptor_.specialColumnCount() == 4;
  const bool full = static_cast<int32_t>(new_.size()) >= userFieldLimit();
  for (int id : {kMoveBack, kDeleteField}) control(id)->setEnabled(!newEmpty);
  control(1)->setEnabled(!newEmpty && !sameAsBefore);
  // move and addField don't test the field limit themselves; disabling their buttons here is what
  // holds it.
  control(kAddField)->setEnabled(!full && used_ < limit_);
  for (int id : {kMove, kAll}) control(id)->setEnabled(!old_.empty() && !full);
}

void ReviseFieldsDialog::onButton(int id) {
  switch (id) {
    case kMove: move(); return;
    case kMoveBack: {
      const int row = selected(kNewList);
      if (row >= 0 && row < static_cast<int>(new_.size()) && moveBack(static_cast<std::size_t>(row), true))
        refresh(selected(kOldList), row);
      return;
    }
    case kAll: moveAll(); return;
    case kAddField: addField(); return;
    case kDeleteField: deleteField(); return;
    case kHelpButton: HelpLink{ids::help::kRevisingFields}; return;
    default: fw::Dialog::onButton(id); return;
  }
}

int ReviseFieldsDialog::applyRestructure(const Restructure::Hooks& hooks) {
  // Cleared first, so that stopping at a question doesn't leave the outcome of an earlier run in
  // result().
  result_ = {};
  if (!old_.empty() &&
      showMessage(kWarningHeader, fw::loadString(ids::str::kOldFieldsLeftOut), ids::help::kDroppingOldFields,
                  MessageStyle::kQuestionYesNo) != IDYES)
    return 1;
  // The old table is locked from the copy to the swap: a workstation that
  // still has the database open cannot save meanwhile, so the user gets to
  // close it there first, or to stop here with nothing changed.
  if (showMessage(kWarningHeader, fw::loadString(ids::str::kCloseElsewhere), 0, MessageStyle::kWarningOkCancel) != IDOK) return 1;
  std::vector<FieldDefinition> fields;
  // The order of new_ becomes the field order of the new table.
  for (const FieldSpecText& entry : new_) fields.push_back(entry.definition(sizes_));
  Restructure restructure(descriptor_, table_, connection_, fields, setChanged_ != 0);
  result_ = restructure.run(hooks);
  if (result_.rebuilt) return 0;
  // Tested before the step message, since a run that sets `told` has an explanation that replaces
  // it.
  if (result_.told != 0) {
    showMessage(kErrorHeader, fw::loadString(result_.told), 0, MessageStyle::kWarningOk);
    return 1;
  }
  // Says which step failed and how far the copy came; the database is as
  // it was.
  zString text = fillText(fw::loadString(ids::str::kRestructureFailed),
                          {fw::loadString(restructureStepText(result_.failedAt)), std::to_string(result_.copied),
                           std::to_string(result_.records), std::to_string(result_.failed)});
  if (!result_.reason.empty()) text += "\n\n" + result_.reason;
  showMessage(kErrorHeader, text, 0, MessageStyle::kWarningOk);
  return 1;
}
