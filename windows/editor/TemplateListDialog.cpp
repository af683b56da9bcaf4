#include "windows/editor/TemplateListDialog.h"

#include "database/dbData.h"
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

constexpr int kTemplateColumn = 2;

int ask(QWidget* parent, int header, int message, MessageStyle style) {
  ResourceStringCache::Scope scope;
  MessageDialog box(parent, ResourceStringCache::text(header), ResourceStringCache::text(message), 0, style);
  return box.result();
}

// How many records use design n: -1 when the count failed.
int64_t recordsUsingDesign(dbData& database, int32_t design) {
  if (database.descriptor().specialColumnCount() <= kTemplateColumn) return -1;
  const std::string column = dbConnection::quoteIdentifier(database.descriptor().specialColumns()[kTemplateColumn].name);
  const std::string condition =
      database.table().joinCondition(database.table().rewriteSpecialNames(column + " = " + std::to_string(design)));
  return database.connection().countRecords(database.descriptor().location().table, database.descriptor().specialColumns()[0].name, &condition);
}

}  // namespace

std::vector<std::pair<int32_t, zString>> designLines(const dbData& database) {
  std::vector<std::pair<int32_t, zString>> lines;
  for (uint32_t n = 0; n < database.descriptor().designNames().count(); ++n) {
    const zString& name = database.descriptor().designNames().at(n);
    if (name.empty()) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%2d - ", static_cast<int>(n));
    lines.emplace_back(static_cast<int32_t>(n), number + name);
  }
  return lines;
}

int32_t designNumberOfLine(const zString& line) { return std::atoi(line.c_str()); }

// ---- Revise Template List ------------------------------------------------------------------

TemplateListDialog::TemplateListDialog(QWidget* parent, dbData& database, TemplateListServices services)
    : fw::Dialog(parent, ids::dlg::kTemplateList), database_(database), services_(std::move(services)) {
  list_ = controlAs<QListWidget>(ids::ctl::TemplateList::kDesigns);
  fill();
}

void TemplateListDialog::fill() {
  if (!list_) return;
  list_->clear();
  for (const auto& [number, line] : designLines(database_)) list_->addItem(fw::toQt(line));
  if (list_->count() > 0) list_->setCurrentRow(0);
}

int32_t TemplateListDialog::selectedDesign() const {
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
      editDesign(true, database_.descriptor().firstFreeDesign());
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
  const int row = list_ ? list_->currentRow() : -1;
  // The window asks for the file and the name, and stores the design and
  // the database itself when the user saves.
  const bool saved = TemplateAssignWindow(services_.surroundings, database_, true, design).saved() != 0;
  if (!saved) return;
  if (services_.designStored) services_.designStored(design, import);
  fill();
  if (list_ && row >= 0 && row < list_->count()) list_->setCurrentRow(row);
}

void TemplateListDialog::deleteDesign() {
  const int32_t n = selectedDesign();
  if (n < 0) return;
  if (n == database_.descriptor().options().dossierDesign) {
    ask(this, ids::str::kWarningHeader, ids::str::kDossierDesignKept, MessageStyle::kWarningOk);
    return;
  }
  const zString* name = database_.descriptor().designName(n);
  if (!name || name->empty()) return;
  // A count that fails cannot show the design unused.
  if (recordsUsingDesign(database_, n) != 0) {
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
    removed.emplace_back(n, *database_.descriptor().designName(n));
    database_.descriptor().setDesignName({}, n);
  }
  // A descriptor that could not be written (the save said why) still holds
  // the designs, and so does the list.
  if (!removed.empty() && !saveDescriptor(database_.descriptor()))
    for (const auto& [n, name] : removed) database_.descriptor().setDesignName(name, n);
  fill();
}

void TemplateListDialog::purge() {
  // Only a Yes removes designs: a box closed without an answer keeps them.
  if (ask(this, ids::str::kWarningHeader, ids::str::kPurgeQuestion, MessageStyle::kQuestionYesNo) != IDYES) return;
  // The box shows the wait cursor on the main window while it lives.
  std::unique_ptr<ProgressBox> progress = openProgressBox(ids::str::kPurgeProgress);
  const auto count = static_cast<int32_t>(database_.descriptor().designNames().count());
  std::vector<int32_t> unused;
  // Design 0 is every badge's default and is never purged.
  for (int32_t n = 1; n < count; ++n) {
    if (n != database_.descriptor().options().dossierDesign) {
      const zString* name = database_.descriptor().designName(n);
      if (name && !name->empty() && recordsUsingDesign(database_, n) == 0) unused.push_back(n);
    }
    progress->setPercent(n * 100 / count);
  }
  removeDesigns(unused);
}

// ---- Select Dossier Template ----------------------------------------------------------------

DossierTemplateDialog::DossierTemplateDialog(QWidget* parent, const dbData& database)
    : fw::Dialog(parent, ids::dlg::kDossierTemplate), chosen_(database.descriptor().options().dossierDesign) {
  list_ = controlAs<QComboBox>(ids::ctl::DossierTemplate::kDesigns);
  if (!list_) return;
  int selected = -1;
  for (const auto& [number, line] : designLines(database)) {
    if (number == database.descriptor().options().dossierDesign) selected = list_->count();
    list_->addItem(fw::toQt(line));
  }
  list_->setCurrentIndex(selected);
  // Every change of the list's line is the user's choice.
  connect(list_, &QComboBox::currentIndexChanged, this, [this] { follow(); });
}

void DossierTemplateDialog::follow() {
  if (list_ && list_->currentIndex() >= 0) chosen_ = designNumberOfLine(fw::fromQt(list_->currentText()));
}

bool DossierTemplateDialog::choose() { return run() == 1; }

void DossierTemplateDialog::onButton(int id) {
  if (id == 9) {
    fw::showHelp(ids::help::kDossierTemplate);
    return;
  }
  fw::Dialog::onButton(id);
}
