/*
 * Puts file choosers and messages around the reading and writing of layout files, which the
 * layoutfile functions do. A path passed in skips the chooser in both directions; without one, the
 * chooser starts in a folder string shared by loading and saving, which each choice updates.
 * Loading passes its result through tellWhyNotLoaded before returning it, while saving answers
 * just whether the file was written.
 */
#include "windows/print/LayoutFileDialogs.h"

#include "foundation/Filename.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

namespace layoutdialogs {

namespace {

using ids::str::kSaveLayoutTitle, ids::str::kLoadLayoutTitle, ids::str::kLayoutFilter, ids::str::kLayoutExists,
    ids::str::kMustUseNewName, ids::str::kWarningHeader, ids::str::kOverwriteLayout, ids::str::kErrorHeader,
    ids::str::kCannotOpenLayout, ids::str::kInvalidLayoutHeader, ids::str::kInvalidLayoutText;
using layoutfile::Read, layoutfile::Save;

// Until a file has been chosen in this run the remembered folder is empty, and the database folder
// stands in for it.
zString startFolder() {
  if (!rememberedFolder().empty()) return rememberedFolder();
  Filename databases;
  databases.toDataFolder(nullptr, Filename::kDatabases);
  return databases.folder(false);
}

// Runs after a completed choice only, so a cancelled chooser leaves the last folder as it was.
void rememberFolderOf(const zString& path) { rememberedFolder() = Filename(path).folder(false); }

}  // namespace

zString& rememberedFolder() {
  static zString folder;
  return folder;
}

void tellWhyNotLoaded(Read result) {
  switch (result) {
    case Read::kCannotOpen:
      showMessage(kErrorHeader, fw::loadString(kCannotOpenLayout), ids::help::kOpeningLayout, MessageStyle::kQuestionOk);
      break;
    case Read::kInvalid:
    case Read::kDamaged:
      showMessage(kInvalidLayoutHeader, fw::loadString(kInvalidLayoutText), ids::help::kInvalidLayoutFile, MessageStyle::kQuestionOk);
      break;
    case Read::kLoaded:
    case Read::kNoFile:
      break;
  }
}

Read load(QWidget* parent, const std::optional<std::string>& path, PrintLayout& layout, int32_t printerOrientation) {
  zString chosen;
  if (path) {
    chosen = *path;
  } else {
    if (!fw::getOpenFileName(parent, fw::loadString(kLoadLayoutTitle), fw::loadString(kLayoutFilter), startFolder(),
                             chosen))
      return Read::kNoFile;
    rememberFolderOf(chosen);
  }
  const Read result = layoutfile::fromFile(chosen, layout, printerOrientation);
  tellWhyNotLoaded(result);
  return result;
}

bool save(QWidget* parent, const std::optional<std::string>& path, const PrintLayout& layout, bool supervisor) {
  // A path from the caller replaces an existing file without asking and leaves the remembered
  // folder alone.
  if (path) return layoutfile::toFile(*path, layout);
  zString chosen;
  if (!fw::getSaveFileName(parent, fw::loadString(kSaveLayoutTitle), fw::loadString(kLayoutFilter), startFolder(),
                           chosen) ||
      chosen.empty())
    return false;
  rememberFolderOf(chosen);
  // The first attempt has no leave to overwrite, so an existing file comes back as kExists. Only a
  // yes to the question below leads to the second attempt, which has it.
  Save saved = layoutfile::save(chosen, layout, false);
  if (saved == Save::kExists) {
    if (!supervisor) {
      showMessage(kLayoutExists, fw::loadString(kMustUseNewName), ids::help::kLayoutNameInUse, MessageStyle::kQuestionOk);
      return false;
    }
    if (showMessage(kWarningHeader, fw::loadString(kOverwriteLayout), ids::help::kOverwritingLayout,
                    MessageStyle::kWarningYesNo) != IDYES)
      return false;
    saved = layoutfile::save(chosen, layout, true);
  }
  return saved == Save::kWritten;
}

}  // namespace layoutdialogs
