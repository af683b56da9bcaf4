/*
 * Asks for the path of a database to open or to create, starting both dialogs in the database
 * folder, and prepares dbData for a new file without writing one here.
 */
#include "app/DatabaseFiles.h"

#include "database/dbData.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
using ids::str::kErrorHeader, ids::str::kWarningHeader, ids::str::kDatabaseFilter, ids::str::kOpenTitle,
    ids::str::kOverwrite, ids::str::kSaveNewTitle, ids::str::kFirstLetter;

// The database folder, made the current folder.
zString databaseFolder() {
  Filename folder;
  folder.toDatabaseFolder();
  std::error_code ec;
  // Changes the folder of the whole process, so relative paths follow it. A failure is ignored and
  // the folder is still returned.
  fs::current_path(std::string(folder.folder()), ec);
  return folder.folder();
}
}  // namespace

bool chooseDatabaseToOpen(zString& path) {
  path.clear();
  return fw::getOpenFileName(nullptr, fw::loadString(kOpenTitle), fw::loadString(kDatabaseFilter), databaseFolder(),
                             path);
}

bool chooseNewDatabaseFile(dbData& db) {
  const zString folder = databaseFolder();
  Filename chosen;
  for (;;) {
    zString path;
    if (!fw::getSaveFileName(nullptr, fw::loadString(kSaveNewTitle), fw::loadString(kDatabaseFilter), folder, path))
      return false;
    chosen = Filename(path);
    // A name like "1staff" is refused and the dialog returns. The cast is needed because isalpha
    // is undefined for negative char values.
    if (chosen.name().empty() || !std::isalpha(static_cast<unsigned char>(chosen.name()[0]))) {
      showMessage(kErrorHeader, fw::loadString(kFirstLetter), ids::help::kDatabaseNames, MessageStyle::kWarningOk);
      continue;
    }
    break;
  }
  // Comes before the exists test, so that the final name is tested: "Staff" becomes "Staff.idc",
  // while "Staff.txt" stays.
  if (chosen.extension().empty()) chosen.setExtension(".idc");
  std::error_code ec;
  const std::string file = chosen.fullPath();
  if (fs::exists(file, ec)) {
    // Yes is remembered, not carried out: the safe writer replaces the old
    // file only once the new database is made.
    if (showMessage(kWarningHeader, fw::loadString(kOverwrite), ids::help::kOverwriteDatabase, MessageStyle::kQuestionYesNo) != IDYES)
      return false;
  }
  db.startNewFile(file);
  return true;
}
