// The integrity check of the photo store: photo files shared by several records are
// moved to a backup folder, the records lose their reference, and a report
// beside the descriptor tells what was done.
#include "database/BadgeTable.h"
#include "database/PhotoStore.h"
#include "foundation/LocalTimeText.h"
#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "foundation/ProgressBox.h"
#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

using ids::str::kNoticeHeader, ids::str::kWarningHeader, ids::str::kCheckingNames, ids::str::kFoundDuplicates,
    ids::str::kFilesMoved, ids::str::kMovedFile, ids::str::kReportHeader, ids::str::kDuplicateName,
    ids::str::kClearedReference, ids::str::kNoErrors, ids::str::kAskCheck, ids::str::kReportEnd,
    ids::str::kSearching, ids::str::kMoveFailed, ids::str::kSomeNotMoved;
constexpr int32_t kStyleMessage = 32;
constexpr int32_t kStyleQuestion = 36;
constexpr int32_t kStyleNotice = 64;
constexpr int32_t kStyleWaitBox = 79;

zString fill(int32_t id, std::initializer_list<zString> values) { return fillText(fw::loadString(id), values); }

// The photo folder's backup: its name with the two characters after the one
// that follows its last '.' made "bk" (".~~~" becomes ".~bk").
fs::path backupFolder(const fs::path& photos) {
  std::string path = photos.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < path.size())
    return path.substr(0, dot + 2) + "bk";
  // No suffix to change: the backup sits beside the folder.
  return path + ".~bk";
}

// Copies the file to a temporary name beside the target, renames the copy into
// place once it is whole, and only then removes the source: a failed copy
// (a full disk) leaves the photo where it was.
bool moveToBackup(const fs::path& source, const fs::path& target) {
  constexpr unsigned kPhotoMode = 0644;
  std::string bytes;
  if (win::readWholeFile(source.string(), bytes) != win::FileRead::kRead) return false;
  if (!win::replaceFile(target.string(), bytes, kPhotoMode)) return false;
  std::error_code ec;
  return fs::remove(source, ec);
}

struct Duplicate {
  int64_t key;
  zString photo;
};

}  // namespace

int PhotoStore::checkIntegrity() {
  if (!descriptor_.options().integrityCheckDue) return 1;
  const std::string report = fs::path(descriptor_.ownFile()).replace_extension(".chk").string();
  const std::time_t started = std::time(nullptr);
  const zString keyName = descriptor_.specialColumns()[0].name;
  dbConnection& connection = table_.connection();
  dbRecord& record = table_.record();
  const std::string join = table_.joinCondition({});
  const int64_t count = connection.countRecords(descriptor_.location().table, keyName, &join);
  if (count == 0) {
    descriptor_.setIntegrityCheckDue(false);
    descriptor_.save({}, true);
    return 1;
  }
  if (showMessage(kWarningHeader, fw::loadString(kAskCheck), 0, kStyleQuestion) != IDYES) return 1;

  // Names: every reference becomes the plain upper-case file name.
  table_.clearRecord();
  if (table_.firstRecord()) {
    const zString checking = fw::loadString(kCheckingNames);
    auto box = std::make_unique<ProgressBox>(nullptr, checking.c_str(), "");
    std::vector<Duplicate> references;
    int64_t done = 0;
    do {
      ++done;
      const zString stored = record.photo();
      if (stored.empty()) continue;
      Filename name(photoBaseName(stored));
      name.setExtension(photoFileExtension());
      zString upperName = name.nameExt();
      std::transform(upperName.begin(), upperName.end(), upperName.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      if (upperName != stored) references.push_back({table_.recordKey(), upperName});
      box->setPercent(static_cast<int>(std::min<int64_t>(100, done * 100 / std::max<int64_t>(count, 1))));
    } while (table_.nextRecord());
    // Written after the walk, so that the updates cannot disturb the cursor.
    for (const Duplicate& r : references) {
      if (table_.keyIsBigInteger()) record.setKeyInteger(r.key);
      else record.setKeyDouble(static_cast<double>(r.key));
      record.setPhoto(r.photo);
      table_.setPhotoFile();
    }
  }

  // Duplicates. Names are quoted: unquoted they fail on mixed case and
  // blanks, and a failed search would read as "no errors".
  const std::string column = connection.quoteIdentifier(descriptor_.specialColumns()[1].name);
  const std::string quotedTable = connection.quoteIdentifier(descriptor_.location().table);
  const std::string condition = column + " IN (SELECT " + column + " FROM " + quotedTable + " WHERE " + column +
                                " IS NOT NULL AND " + column + " <> '' GROUP BY " + column +
                                " HAVING COUNT(*) > 1)";
  std::vector<Duplicate> duplicates;
  {
    const zString header = fw::loadString(kWarningHeader);
    const zString searching = fw::loadString(kSearching);
    MessageDialog wait(nullptr, header.c_str(), searching.c_str(), 0, kStyleWaitBox);
    table_.clearRecord();
    // In key order, so that the report reads the same on every driver.
    const std::string byKey = connection.quoteIdentifier(keyName);
    if (connection.select(descriptor_.location().table, table_.columnList(), byKey, &condition)) {
      // Moves read each row by its key, as browsing does.
      for (bool row = connection.fetchFirst() && table_.afterFetch(); row;
           row = connection.fetchNext() && table_.afterFetch()) {
        if (!record.rowDeleted()) duplicates.push_back({table_.recordKey(), record.photo()});
        table_.clearRecord();
      }
    }
  }

  if (!duplicates.empty()) {
    const zString found = fill(kFoundDuplicates, {std::to_string(duplicates.size())});
    auto box = std::make_unique<ProgressBox>(nullptr, found.c_str(), "");
    zString reportText;
    const auto write = [&](const zString& text) { reportText += text; };
    bool allMoved = true;
    write(fill(kReportHeader, {lastRanOnText(started)}));
    const fs::path photos = descriptor_.photoFolder().folder(false).empty() ? fs::path() : fs::path(std::string(descriptor_.photoFolder().folder(false)));
    const fs::path backup = backupFolder(photos);
    std::size_t done = 0;
    for (const Duplicate& d : duplicates) {
      const zString base = Filename(photoBaseName(d.photo)).name();
      write(fill(kDuplicateName, {base, std::to_string(static_cast<uint32_t>(d.key))}));
      std::error_code ec;
      fs::create_directories(backup, ec);
      // Every file of that name in the photo folder and its holder folders,
      // the folder's own files first, then each sub-folder by name.
      std::vector<fs::path> files;
      if (!base.empty() && base.find_first_of("*?") == zString::npos && !photos.empty()) {
        Filename search;
        search.setFolder(photos.string());
        search.setNameExt(base + ".*");
        for (int more = search.findFirstDeep(); more == 0; more = search.findNextDeep())
          files.emplace_back(std::string(search.fullPath()));
      }
      for (const fs::path& source : files) {
        const fs::path targetFolder = backup / fs::relative(source.parent_path(), photos, ec);
        fs::create_directories(targetFolder, ec);
        const fs::path target = (targetFolder / source.filename()).lexically_normal();
        const bool moved = moveToBackup(source, target);
        allMoved = allMoved && moved;
        write(fill(moved ? kMovedFile : kMoveFailed, {source.string(), target.string()}));
      }
      if (table_.keyIsBigInteger()) record.setKeyInteger(d.key);
      else record.setKeyDouble(static_cast<double>(d.key));
      record.setPhoto({});
      table_.setPhotoFile();
      write(fill(kClearedReference, {std::to_string(static_cast<uint32_t>(d.key))}));
      table_.clearRecord();
      box->setPercent(static_cast<int>(++done * 100 / duplicates.size()));
    }
    write(fill(kReportEnd, {lastRanOnText(std::time(nullptr))}));
    write(std::string(54, '=') + "\n");
    constexpr unsigned kReportMode = 0644;
    win::replaceFile(report, reportText, kReportMode);
    box.reset();
    showMessage(kWarningHeader, fill(allMoved ? kFilesMoved : kSomeNotMoved, {report}), 0, kStyleMessage);
  } else {
    showMessage(kNoticeHeader, fw::loadString(kNoErrors), 0, kStyleNotice);
  }
  table_.selectAll();
  descriptor_.setIntegrityCheckDue(false);
  descriptor_.save({}, true);
  return 1;
}
