/*
 * Asks for a custom width and height, and can load them from or save them to a size file. The
 * edits write into values_, while accepted_ holds the size last confirmed with OK. Only accepted_
 * is returned, so leaving the dialog any other way gives back the size it was opened with. Loading
 * and saving touch values_ alone, and a loaded size still has to pass OK.
 */
#include "design/editor/CustomSizeDialog.h"

#include "foundation/Filename.h"
#include "foundation/Measure.h"
#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

enum ControlId { kOk = 1, kHelp = 9, kWidth = 102, kHeight = 103, kLoad = 104, kSave = 105 };
enum StringId {
  kErrorHeader = ids::str::kErrorHeader,
  kMustUseNewName = 25017,
  kWarningHeader = ids::str::kWarningHeader,
  kMinimumWidth = 25129,
  kMinimumHeight = 25130,
  kFilterName = 25227,
  kSaveTitle = 25228,
  kOverwriteQuestion = 25229,
  kExistsHeader = 25230,
  kLoadTitle = 25231,
  kCannotOpen = 25232,
  kInvalidFile = 25233,
  kCannotWrite = 25366,
};
enum HelpId {
  kDialogHelp = 10063,
  kMinimumHelp = 10050,
  kOverwriteHelp = 10090,
  kNewNameHelp = 10091,
  kOpenHelp = 10092,
  kInvalidHelp = 10093,
};
constexpr int kStyleOk = 32;
constexpr int kStyleYesNoWarning = 52;

// Two decimals of an inch match the design unit of 1/100 inch.
constexpr const char* kInchPicture = "##.##";
constexpr const char* kMetricPicture = "###.#";

zString filter() { return fw::loadString(kFilterName) + " (*.siz)"; }

void rememberFolderOf(const zString& path) { CustomSizeDialog::lastSizeFolder() = Filename(path).folder(false); }

// Inches to design units; the half hundredth makes up for the float form.
int32_t designUnits(float inches) { return static_cast<int32_t>(std::trunc((inches + 0.005) * 100)); }

void showMinimum(int messageId) {
  char number[32];
  std::snprintf(number, sizeof number, "%.2f", shownLength(CustomSizeDialog::kMinimumInches));
  showMessage(kErrorHeader, fillText(fw::loadString(messageId), {zString(number)}), kMinimumHelp, kStyleOk);
}

}  // namespace

CustomSizeDialog::CustomSizeDialog(QWidget* parent, StreamSize size, bool supervisor)
    : fw::Dialog(parent, 3024), supervisor_(supervisor) {
  // Design units to inches: 850 becomes 8.5.
  values_ = {static_cast<float>(size.width * 0.01), static_cast<float>(size.height * 0.01)};
  accepted_ = values_;
  replaceEdit(kWidth, std::make_unique<MeasureEdit>(this, kWidth, &values_.width, kInchPicture, kMetricPicture));
  replaceEdit(kHeight, std::make_unique<MeasureEdit>(this, kHeight, &values_.height, kInchPicture, kMetricPicture));
  setWindowTitle({});
}

// One folder shared by all dialogs of the running program; it starts empty and is not stored here.
zString& CustomSizeDialog::lastSizeFolder() {
  static zString folder;
  return folder;
}

// The result of run() is not needed: accepted_ changes only on OK, so size() is right however the
// dialog ended.
StreamSize CustomSizeDialog::ask() {
  if (QWidget* width = control(kWidth)) width->setFocus();
  run();
  return size();
}

// Example: 1.15 as a float is slightly less than 1.15, and times 100 it would truncate to 114;
// with the added 0.005 it gives 115.
StreamSize CustomSizeDialog::size() const { return {designUnits(accepted_.width), designUnits(accepted_.height)}; }

// Checks before storing, so that an entry the controls refuse never reaches values_.
bool CustomSizeDialog::readEdits() {
  if (!checkControls()) return false;
  storeControls();
  return true;
}

bool CustomSizeDialog::checkMinimum() const {
  if (values_.width < kMinimumInches) {
    showMinimum(kMinimumWidth);
    return false;
  }
  if (values_.height < kMinimumInches) {
    showMinimum(kMinimumHeight);
    return false;
  }
  return true;
}

void CustomSizeDialog::onButton(int id) {
  switch (id) {
    case kOk:
      if (!readEdits()) return;
      if (!checkMinimum()) {
        values_ = accepted_;  // a refused size changes nothing
        return;
      }
      // Must come before endDialog, since ask() reads accepted_ as soon as run() returns.
      accepted_ = values_;
      endDialog(kOk);
      return;
    case kHelp:
      fw::showHelp(kDialogHelp);
      return;
    case kLoad:
      loadSizeFile();
      return;
    case kSave:
      saveSizeFile();
      return;
    default:
      return;
  }
}

// The folder last used for a size file, or the databases folder until one has been chosen.
zString CustomSizeDialog::startFolder() const {
  if (!lastSizeFolder().empty()) return lastSizeFolder();
  Filename data;
  data.toDataFolder(nullptr, Filename::kDatabases);
  return data.folder(false);
}

void CustomSizeDialog::saveSizeFile() {
  zString chosen;
  if (!fw::getSaveFileName(parentWidget(), fw::loadString(kSaveTitle), filter(), startFolder(), chosen) ||
      chosen.empty())
    return;
  // Done before the existence test, so that typing "a" is checked against a.siz, the file that
  // would really be written.
  if (fs::path(chosen).extension().empty()) chosen += ".siz";
  // The folder is remembered even if the save is refused further on.
  rememberFolderOf(chosen);
  std::error_code ec;
  // The form with an error code does not throw; if the file cannot be examined it answers false
  // and the save goes on as for a new name.
  if (fs::exists(fs::path(chosen), ec)) {
    // Only a supervisor may replace an existing file, and only after answering yes; others have to
    // choose a new name.
    if (!supervisor_) {
      showMessage(kExistsHeader, fw::loadString(kMustUseNewName), kNewNameHelp, kStyleOk);
      return;
    }
    if (showMessage(kWarningHeader, fw::loadString(kOverwriteQuestion), kOverwriteHelp, kStyleYesNoWarning) != IDYES)
      return;
  }
  // What the edits show is saved, even below the minimum: OK refuses it later.
  if (!readEdits()) return;
  if (!sizefile::toFile(chosen, values_))
    showMessage(kErrorHeader, fw::loadString(kCannotWrite), 0, kStyleOk);
}

void CustomSizeDialog::loadSizeFile() {
  zString chosen;
  if (!fw::getOpenFileName(this, fw::loadString(kLoadTitle), filter(), startFolder(), chosen) || chosen.empty())
    return;
  rememberFolderOf(chosen);
  switch (sizefile::fromFile(chosen, values_)) {
    case sizefile::Read::kCannotOpen:
      showMessage(kErrorHeader, fw::loadString(kCannotOpen), kOpenHelp, kStyleOk);
      break;
    case sizefile::Read::kInvalid:
      showMessage(kErrorHeader, fw::loadString(kInvalidFile), kInvalidHelp, kStyleOk);
      break;
    case sizefile::Read::kLoaded:
      break;
  }
  // Runs for each outcome, so the edits show what values_ holds after the attempt.
  showControls();
}

// The supervisor question is asked anew at each call, and an empty function counts as no. The
// answer is true even after a cancel, when `size` has only made the trip through inches and back.
// `parent` is kept as a plain pointer and must outlive the returned function.
Card::CustomSizeDialog customSizeAsker(QWidget* parent, std::function<bool()> supervisor) {
  return [parent, supervisor = std::move(supervisor)](StreamSize& size) {
    CustomSizeDialog dialog(parent, size, supervisor && supervisor());
    size = dialog.ask();
    return true;
  };
}
