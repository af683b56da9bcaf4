/*
 * Lets the user type a badge's width and height, or carry them through .siz files, and answers the
 * result in design units, hundredths of an inch. It keeps two pairs in inches: the edits are bound
 * to the working pair, and the accepted pair is the one answered. OK reads the edits, checks the
 * minimum and only then copies working to accepted, while Load and Save touch the working pair
 * alone. Until an OK succeeds, the answer is the size given at the start.
 */
#include "windows/editor/CustomSizeDialog.h"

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
using namespace ids::ctl::CustomBadgeSize;

namespace {


// A hundredth of an inch is one design unit, so the two decimals of the inch form can express each
// size in design units.
constexpr const char* kInchPicture = "##.##";
constexpr const char* kMetricPicture = "###.#";

zString filter() { return fw::loadString(ids::str::kCustomSizeFilter) + " (*.siz)"; }

void rememberFolderOf(const zString& path) { CustomSizeDialog::lastSizeFolder() = Filename(path).folder(false); }

// Inches to design units; the half hundredth makes up for the float form.
int32_t designUnits(float inches) { return static_cast<int32_t>(std::trunc((inches + 0.005) * 100)); }

void showMinimum(int messageId) {
  char number[32];
  std::snprintf(number, sizeof number, "%.2f", shownLength(CustomSizeDialog::kMinimumInches));
  showMessage(ids::str::kErrorHeader, fillText(fw::loadString(messageId), {zString(number)}),
              ids::help::kCustomSizeLimits, MessageStyle::kQuestionOk);
}

}  // namespace

CustomSizeDialog::CustomSizeDialog(QWidget* parent, StreamSize size, bool supervisor)
    : fw::Dialog(parent, ids::dlg::kCustomBadgeSize), supervisor_(supervisor) {
  // The float form may fall just short: 29 units become 0.29f, a little under 0.29, which times
  // 100 would cut to 28. designUnits() adds 0.005 first, reaches about 29.5 and cuts to 29.
  values_ = {static_cast<float>(size.width * 0.01), static_cast<float>(size.height * 0.01)};
  // The given size is accepted without the minimum check, so it comes back unchanged when no new
  // one is confirmed.
  accepted_ = values_;
  // The edits get the addresses of the fields in values_: readEdits() fills the pair through them,
  // and a loaded pair is assigned to values_ before the edits are shown again.
  replaceEdit(kWidth, std::make_unique<MeasureEdit>(this, kWidth, &values_.width, kInchPicture, kMetricPicture));
  replaceEdit(kHeight, std::make_unique<MeasureEdit>(this, kHeight, &values_.height, kInchPicture, kMetricPicture));
  const zString unit = fw::loadString(metricUnits() ? ids::str::kUnitMillimetres : ids::str::kUnitInches);
  for (int label : {kWidthUnit, kHeightUnit}) fw::setControlText(this, label, unit);
}

zString& CustomSizeDialog::lastSizeFolder() {
  static zString folder;
  return folder;
}

StreamSize CustomSizeDialog::ask() {
  if (QWidget* width = control(kWidth)) width->setFocus();
  run();
  return size();
}

StreamSize CustomSizeDialog::size() const { return {designUnits(accepted_.width), designUnits(accepted_.height)}; }

// Nothing is stored until the check passes, so a refused text leaves values_ as it was.
bool CustomSizeDialog::readEdits() {
  if (!checkControls()) return false;
  storeControls();
  return true;
}

// The comparison is in inches whatever unit is shown: 0.25 passes, 0.24 does not. Width is tested
// first, so two short sides give one message, about the width.
bool CustomSizeDialog::checkMinimum() const {
  if (values_.width < kMinimumInches) {
    showMinimum(ids::str::kCustomWidthTooSmall);
    return false;
  }
  if (values_.height < kMinimumInches) {
    showMinimum(ids::str::kCustomHeightTooSmall);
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
      accepted_ = values_;
      endDialog(kOk);
      return;
    case kHelp:
      fw::showHelp(ids::help::kCustomBadgeSize);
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

zString CustomSizeDialog::startFolder() const {
  if (!lastSizeFolder().empty()) return lastSizeFolder();
  Filename data;
  data.toDataFolder(nullptr, Filename::kDatabases);
  return data.folder(false);
}

void CustomSizeDialog::saveSizeFile() {
  zString chosen;
  if (!fw::getSaveFileName(parentWidget(), fw::loadString(ids::str::kSaveCustomSizeTitle), filter(), startFolder(),
                           chosen) ||
      chosen.empty())
    return;
  // This comes before the existence check: a typed "visitor" must be looked up as "visitor.siz",
  // the file that would be written.
  if (fs::path(chosen).extension().empty()) chosen += ".siz";
  // The folder is remembered even when the save is refused or given up further down.
  rememberFolderOf(chosen);
  std::error_code ec;
  if (fs::exists(fs::path(chosen), ec)) {
    // Only a supervisor is asked about replacing a file; for others an existing name ends the
    // save.
    if (!supervisor_) {
      showMessage(ids::str::kCustomSizeExists, fw::loadString(ids::str::kMustUseNewName),
                  ids::help::kCustomSizeNameInUse, MessageStyle::kQuestionOk);
      return;
    }
    if (showMessage(ids::str::kWarningHeader, fw::loadString(ids::str::kOverwriteCustomSize),
                    ids::help::kOverwritingCustomSize, MessageStyle::kWarningYesNo) != IDYES)
      return;
  }
  // What the edits show is saved, even below the minimum: OK refuses it later.
  if (!readEdits()) return;
  if (!sizefile::toFile(chosen, values_))
    showMessage(ids::str::kErrorHeader, fw::loadString(ids::str::kCannotSave), 0, MessageStyle::kQuestionOk);
}

void CustomSizeDialog::loadSizeFile() {
  zString chosen;
  if (!fw::getOpenFileName(this, fw::loadString(ids::str::kSelectCustomSizeTitle), filter(), startFolder(), chosen) ||
      chosen.empty())
    return;
  rememberFolderOf(chosen);
  // The file is read into a copy, so values_ changes only on a loaded size that both edits can
  // show.
  CustomCardSize read = values_;
  sizefile::Read result = sizefile::fromFile(chosen, read);
  // A size the edits cannot show would show cut to another one.
  const auto fits = [this](int id, float inches) {
    const auto* edit = controlAs<MeasureEdit>(id);
    return !edit || edit->canShow(inches);
  };
  if (result == sizefile::Read::kLoaded && !(fits(kWidth, read.width) && fits(kHeight, read.height)))
    result = sizefile::Read::kInvalid;
  switch (result) {
    case sizefile::Read::kCannotOpen:
      showMessage(ids::str::kErrorHeader, fw::loadString(ids::str::kCannotOpenCustomSize),
                  ids::help::kOpeningCustomSize, MessageStyle::kQuestionOk);
      break;
    case sizefile::Read::kInvalid:
      showMessage(ids::str::kErrorHeader, fw::loadString(ids::str::kInvalidCustomSize),
                  ids::help::kInvalidCustomSizeFile, MessageStyle::kQuestionOk);
      break;
    case sizefile::Read::kOtherVersion:  // ignored without a word
      break;
    case sizefile::Read::kLoaded:
      values_ = read;
      break;
  }
  showControls();
}

// The answer is true whichever way the dialog ends, since it has a size in any case. An empty
// supervisor function counts as no.
Card::CustomSizeDialog customSizeAsker(QWidget* parent, std::function<bool()> supervisor) {
  return [parent, supervisor = std::move(supervisor)](StreamSize& size) {
    CustomSizeDialog dialog(parent, size, supervisor && supervisor());
    size = dialog.ask();
    return true;
  };
}
