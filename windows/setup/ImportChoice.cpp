/*
 * Prepares, fills and reads the controls that name an import file. The free functions take any
 * dialog with these control ids: prepareImportChoice comes first, browseImportFile serves Browse,
 * and importChoiceOf reads the result. ImportChoiceDialog ties them together and hands settings
 * over only after OK.
 */
#include "windows/setup/ImportChoice.h"

#include "foundation/Filename.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <filesystem>

namespace {

// The wizard's last page and the dialog share the controls' ids.
namespace ctl = ids::ctl::WizardFinish;
// The functions below use the wizard's ids on both dialogs, so the build stops if the two sets
// differ.
static_assert(ctl::kImportFile == ids::ctl::ImportChoice::kImportFile &&
              ctl::kImportBrowse == ids::ctl::ImportChoice::kImportBrowse &&
              ctl::kDelimiter == ids::ctl::ImportChoice::kDelimiter &&
              ctl::kTitleLine == ids::ctl::ImportChoice::kTitleLine);

}  // namespace

void prepareImportChoice(fw::Dialog& dialog) {
  auto* delimiter = dialog.controlAs<QLineEdit>(ctl::kDelimiter);
  delimiter->setMaxLength(1);
  delimiter->setText(",");
}

void browseImportFile(fw::Dialog& dialog, const zString& startFolder) {
  auto* file = dialog.controlAs<QLineEdit>(ctl::kImportFile);
  zString path = fw::fromQt(file->text());
  // Browsing starts beside the file already named, or in startFolder when the control is empty.
  const zString folder = path.empty() ? startFolder : Filename(path).folder();
  if (fw::getOpenFileName(&dialog, fw::loadString(ids::str::kWizardImportTitle),
                          fw::loadString(ids::str::kWizardImportFilter), folder, path))
    file->setText(fw::toQt(path));
}

ImportSettings importChoiceOf(fw::Dialog& dialog) {
  ImportSettings settings;
  const std::string file = fw::fromQt(dialog.controlAs<QLineEdit>(ctl::kImportFile)->text().trimmed());
  std::error_code error;
  // If the absolute path cannot be formed, the error code prevents a throw and the file name stays
  // empty.
  if (!file.empty()) settings.file = std::filesystem::absolute(file, error).string();
  const QString delimiter = dialog.controlAs<QLineEdit>(ctl::kDelimiter)->text();
  // Only one ASCII character is taken, such as ';' (0x3B); an empty control or 'é' (0xE9) leaves
  // the default ','.
  if (delimiter.size() == 1 && delimiter.front().unicode() < 0x80)
    settings.delimiter = static_cast<char>(delimiter.front().unicode());
  settings.skipFirstLine = fw::isChecked(&dialog, ctl::kTitleLine);
  return settings;
}

ImportChoiceDialog::ImportChoiceDialog(QWidget* parent, const zString& startFolder)
    : fw::Dialog(parent, ids::dlg::kImportChoice), startFolder_(startFolder) {
  prepareImportChoice(*this);
}

bool ImportChoiceDialog::ask(ImportSettings& settings) {
  if (run() != 1) return false;  // OK
  // This replaces the settings as a whole, so the caller's field list becomes an empty one.
  settings = importChoiceOf(*this);
  return true;
}

void ImportChoiceDialog::onButton(int id) {
  if (id == ctl::kImportBrowse)
    browseImportFile(*this, startFolder_);
  else
    fw::Dialog::onButton(id);
}
