/*
 * Lets the user maintain the named designs of a badge database and pick the one for the dossier
 * display. Both dialogs show the designs as lines of text from one helper, and a selected line
 * leads back to its design through the number it starts with. Deleting and purging first count the
 * records that use a design, then share one routine that empties the names, saves the descriptor
 * and puts the names back when the save fails. The list is filled anew after a design is stored or
 * removed, so it follows the descriptor.
 */
#include "windows/editor/TemplateListDialog.h"

#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"
#include "windows/view/DescriptorMessages.h"
#include "foundation/MessageDialog.h"
#include "foundation/ProgressBox.h"
#include "foundation/ResourceString.h"
#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"
#include "resources/Ids.h"

#include <QComboBox>
#include <QListWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Counted from 0, so a descriptor needs at least three special columns before the records of a
// design can be counted.
constexpr int kTemplateColumn = 2;

int ask(QWidget* parent, int header, int message, MessageStyle style) {
  ResourceStringCache::Scope scope;
  MessageDialog box(parent, ResourceStringCache::text(header), ResourceStringCache::text(message), 0, style);
  return box.result();
}

// How many records use design n: -1 when the count failed.
int64_t recordsUsingDesign(const BadgeDescriptor& descriptor, BadgeTable& table, int32_t design) {
  // Too few columns give the same -1 as a failed count. Callers must compare with exactly 0, since
  // -1 means unknown and a test for "> 0" would treat such a design as unused.
  if (descriptor.specialColumnCount() <= kTemplateColumn) return -1;
  const std::string column = dbConnection::quoteIdentifier(descriptor.specialColumns()[kTemplateColumn].name);
  return table.countRecordsWhere(table.rewriteSpecialNames(column + " = " + std::to_string(design)));
}

}  // namespace

std::vector<std::pair<int32_t, zString>> designLines(const BadgeDescriptor& descriptor) {
  std::vector<std::pair<int32_t, zString>> lines;
  for (uint32_t n = 0; n < descriptor.designNames().count(); ++n) {
    const zString& name = descriptor.designNames().at(n);
    // Numbers without a name get no line, so rows and design numbers can differ: with names at 0,
    // 1 and 4, row 2 is design 4.
    if (name.empty()) continue;
    char number[16];
    // Design 7 named Visitor becomes " 7 - Visitor". The 16 characters hold even the longest int
    // (11 with its sign), the separator and the final null.
    std::snprintf(number, sizeof number, "%2d - ", static_cast<int>(n));
    lines.emplace_back(static_cast<int32_t>(n), number + name);
  }
  return lines;
}

// Relies on the prefix made by designLines: atoi skips the leading blank and stops at the first
// character after the digits, so " 7 - 2nd floor" gives 7.
int32_t designNumberOfLine(const zString& line) { return std::atoi(line.c_str()); }

// ---- Revise Template List ------------------------------------------------------------------

TemplateListDialog::TemplateListDialog(QWidget* parent, BadgeDescriptor& descriptor, BadgeTable& table,
                                       const MergeTexts& merge, TemplateListServices services)
    : fw::Dialog(parent, ids::dlg::kTemplateList),
      descriptor_(descriptor),
      table_(table),
      merge_(merge),
      services_(std::move(services)) {
  list_ = controlAs<QListWidget>(ids::ctl::TemplateList::kDesigns);
  fill();
}

void TemplateListDialog::fill() {
  if (!list_) return;
  list_->clear();
  for (const auto& [number, line] : designLines(descriptor_)) list_->addItem(fw::toQt(line));
  if (list_->count() > 0) list_->setCurrentRow(0);
}

int32_t TemplateListDialog::selectedDesign() const {
  // Design 0 is a real design, so "nothing selected" has to be a negative number.
  if (!list_ || list_->selectedItems().isEmpty()) return -1;
  return designNumberOfLine(fw::fromQt(list_->selectedItems().front()->text()));
}

void TemplateListDialog::onButton(int id) {
  switch (id) {
    case 9:
      fw::showHelp(ids::help::kBadgeDesigns);
      return;
    case ids::ctl::TemplateList::kChange:
      if (const int32_t n = selectedDesign(); n >= 0) editDesign(false, n);
      return;
    case ids::ctl::TemplateList::kImport:
      editDesign(true, descriptor_.firstFreeDesign());
      return;
    case ids::ctl::TemplateList::kDelete:
      deleteDesign();
      return;
    case ids::ctl::TemplateList::kPurge:
      purge();
      return;
    default:
      fw::Dialog::onButton(id);
  }
}

void TemplateListDialog::editDesign(bool import, int32_t design) {
  // Read before fill(), which moves the selection to the first row. The row is restored, not the
  // design, so a design added above it leaves a different line selected.
  const int row = list_ ? list_->currentRow() : -1;
  // The window asks for the file and the name, and stores the design and
  // the database itself when the user saves.
  const bool saved = TemplateAssignWindow(services_.surroundings, descriptor_, table_, merge_, true, design).saved() != 0;
  if (!saved) return;
  if (services_.designStored) services_.designStored(design, import);
  fill();
  if (list_ && row >= 0 && row < list_->count()) list_->setCurrentRow(row);
}

void TemplateListDialog::deleteDesign() {
  const int32_t n = selectedDesign();
  if (n < 0) return;
  // The refusals run from the most specific: the dossier design is kept whether or not records use
  // it, and design 0 gets its own message only when no record uses it.
  if (n == descriptor_.options().dossierDesign) {
    ask(this, ids::str::kWarningHeader, ids::str::kDossierDesignKept, MessageStyle::kWarningOk);
    return;
  }
  const zString* name = descriptor_.designName(n);
  if (!name || name->empty()) return;
  // A count that fails cannot show the design unused.
  if (recordsUsingDesign(descriptor_, table_, n) != 0) {
    ask(this, ids::str::kErrorHeader, ids::str::kDesignInUse, MessageStyle::kWarningOk);
    return;
  }
  if (n == 0) {
    ask(this, ids::str::kErrorHeader, ids::str::kDefaultDesignKept, MessageStyle::kWarningOk);
    return;
  }
  if (ask(this, ids::str::kNoticeHeader, ids::str::kDeleteUnusedDesign, MessageStyle::kQuestionYesNo) != IDYES) return;
  removeDesigns({n});
}

void TemplateListDialog::removeDesigns(const std::vector<int32_t>& designs) {
  std::vector<std::pair<int32_t, zString>> removed;
  for (int32_t n : designs) {
    // The name is copied before it is emptied, so it can be restored after a failed save. Callers
    // pass only designs whose name they have found, which makes the dereference valid.
    removed.emplace_back(n, *descriptor_.designName(n));
    descriptor_.setDesignName({}, n);
  }
  // A descriptor that could not be written (the save said why) still holds
  // the designs, and so does the list.
  if (!removed.empty() && !saveDescriptor(descriptor_))
    for (const auto& [n, name] : removed) descriptor_.setDesignName(name, n);
  fill();
}

void TemplateListDialog::purge() {
  // Only a Yes removes designs: a box closed without an answer keeps them.
  if (ask(this, ids::str::kWarningHeader, ids::str::kPurgeQuestion, MessageStyle::kQuestionYesNo) != IDYES) return;
  // The box shows the wait cursor on the main window while it lives.
  std::unique_ptr<ProgressBox> progress = openProgressBox(ids::str::kPurgeProgress);
  const auto count = static_cast<int32_t>(descriptor_.designNames().count());
  // The numbers are collected first and removed together, so a purge saves the descriptor once and
  // either all the names go or all come back.
  std::vector<int32_t> unused;
  // Design 0 is every badge's default and is never purged.
  for (int32_t n = 1; n < count; ++n) {
    if (n != descriptor_.options().dossierDesign) {
      const zString* name = descriptor_.designName(n);
      if (name && !name->empty() && recordsUsingDesign(descriptor_, table_, n) == 0) unused.push_back(n);
    }
    // With 5 design numbers the box steps through 20, 40, 60 and 80 percent.
    progress->setPercent(n * 100 / count);
  }
  // With nothing unused this saves nothing and only fills the list again.
  removeDesigns(unused);
}

// ---- Select Dossier Template ----------------------------------------------------------------

DossierTemplateDialog::DossierTemplateDialog(QWidget* parent, const BadgeDescriptor& descriptor)
    : fw::Dialog(parent, ids::dlg::kDossierTemplate), chosen_(descriptor.options().dossierDesign) {
  list_ = controlAs<QComboBox>(ids::ctl::DossierTemplate::kDesigns);
  if (!list_) return;
  // Stays -1 when the dossier design has no name and so no line; the box then opens without a
  // selection.
  int selected = -1;
  for (const auto& [number, line] : designLines(descriptor)) {
    if (number == descriptor.options().dossierDesign) selected = list_->count();
    list_->addItem(fw::toQt(line));
  }
  // Set before the signal is connected: the first item added to an empty combo box becomes current
  // by itself, and follow() would take that for a choice and overwrite chosen_.
  list_->setCurrentIndex(selected);
  // Every change of the list's line is the user's choice.
  connect(list_, &QComboBox::currentIndexChanged, this, [this] { follow(); });
}

void DossierTemplateDialog::follow() {
  // An index of -1 leaves the earlier choice standing.
  if (list_ && list_->currentIndex() >= 0) chosen_ = designNumberOfLine(fw::fromQt(list_->currentText()));
}

// chosen_ follows the box even if the dialog is then cancelled, so callers should use
// chosenDesign() only after a true result.
bool DossierTemplateDialog::choose() { return run() == 1; }

void DossierTemplateDialog::onButton(int id) {
  if (id == 9) {
    fw::showHelp(ids::help::kDossierTemplate);
    return;
  }
  fw::Dialog::onButton(id);
}
