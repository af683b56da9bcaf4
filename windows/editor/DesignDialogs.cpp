/*
 * Runs the two small dialogs of a design window and wraps the choosing and loading of template
 * files. Each dialog binds its controls to members in its constructor; choose() and ask() then run
 * it and turn a result other than 1 into 0 or an empty string. The two free functions report
 * through their return value and, for loading, through message boxes as well.
 */
#include "windows/editor/DesignDialogs.h"

#include "foundation/Filename.h"
#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommonDialogs.h"
#include "resources/Ids.h"

#include <QAbstractButton>

#include <cctype>

using namespace ids::ctl::SaveDesignChanges;

SaveDesignChangesDialog::SaveDesignChangesDialog(QWidget* parent, bool databaseHasRecords)
    : fw::Dialog(parent, ids::dlg::kSaveDesignChanges), hasRecords_(databaseHasRecords) {
  // The order of the ids gives choice_ its meaning: choose() adds it to kOverwrite, so the three
  // ids must be consecutive in this order. Position 2, for example, has to give kAddNew.
  bindRadio({kOverwrite, kDiscard, kAddNew}, &choice_);
  bindCheck(kSetCurrent, &setCurrent_);
  for (int id : {kOverwrite, kDiscard, kAddNew})
    if (auto* radio = controlAs<QAbstractButton>(id))
      connect(radio, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) choiceChanged();
      });
}

void SaveDesignChangesDialog::choiceChanged() {
  auto* add = controlAs<QAbstractButton>(kAddNew);
  auto* check = controlAs<QAbstractButton>(kSetCurrent);
  if (!add || !check) return;
  if (add->isChecked()) {
    check->setEnabled(hasRecords_);
  } else {
    // Cleared as well as disabled, so that a tick made under add-new does not survive a switch to
    // overwrite or discard.
    check->setChecked(false);
    check->setEnabled(false);
  }
}

int SaveDesignChangesDialog::choose() {
  if (run() != 1) return 0;
  return kOverwrite + choice_;
}

void SaveDesignChangesDialog::onButton(int id) {
  if (id == kHelp) {
    fw::showHelp(ids::help::kSavingDesign);
    return;
  }
  fw::Dialog::onButton(id);
}

TemplateNameDialog::TemplateNameDialog(QWidget* parent, const zString& initialName)
    : fw::Dialog(parent, ids::dlg::kTemplateName), name_(initialName) {
  if (fw::FormattedEdit* edit = bindText(ids::ctl::TemplateName::kName, &name_)) {
    auto enableOk = [this, edit] {
      if (QWidget* ok = control(1)) ok->setEnabled(!edit->text().trimmed().isEmpty());
    };
    connect(edit, &QLineEdit::textChanged, this, enableOk);
    edit->setEntry(initialName);
    // Setting an empty initial name changes no text and so may send no signal; this call gives OK
    // its first state.
    enableOk();
    addCheck([edit] { return !edit->text().trimmed().isEmpty(); });
  }
}

zString TemplateNameDialog::ask() {
  if (run() != 1) return {};
  return name_;
}

bool chooseTemplateFile(QWidget* parent, const zString& folder, zString& path) {
  zString start = folder;
  if (start.empty()) {
    Filename databases;
    databases.toDatabaseFolder();
    start = databases.folder();
  }
  ResourceStringCache::Scope scope;
  return fw::getOpenFileName(parent, ResourceStringCache::text(ids::str::kSelectTemplateTitle),
                             ResourceStringCache::text(ids::str::kTemplateFilter), start, path) &&
         !path.empty();
}

namespace {
constexpr int kPictureNotFoundHelp = 10000;
}  // namespace

std::unique_ptr<Card> openDesignFile(const zString& path) {
  Card::FileProblems problems;
  std::unique_ptr<Card> card = Card::loadDesignFile(path, &problems);
  if (problems.unreadable) {
    zString upper = path;
    // std::toupper is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    showMessage(ids::str::kErrorReadingFile, upper, 0, MessageStyle::kQuestionOk);
  }
  for (const zString& name : problems.missingPictures)
    showMessage(ids::str::kBitmapNotFound, name, kPictureNotFoundHelp, MessageStyle::kQuestionOk);
  // The messages do not change the result: a card with missing pictures is still handed over.
  return card;
}
