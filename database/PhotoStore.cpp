// The photo store of the open database: where a record's photo files live,
// how they are counted and removed, the photo folder and its holders, and the
// integrity check, which moves photo files shared by several records to a
// backup folder, clears the records' reference and writes a report beside
// the descriptor.
#include "database/BadgeTable.h"
#include "database/PhotoStore.h"
#include "foundation/LocalTimeText.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using ids::str::kMovedFile, ids::str::kReportHeader, ids::str::kDuplicateName, ids::str::kClearedReference,
    ids::str::kReportEnd, ids::str::kMoveFailed;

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

zString upper(zString text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// A file named base.* (or base alone), compared without case.
bool namedLike(const std::string& file, const std::string& base) {
  if (file.size() < base.size() || !win::equalsIgnoringCase(file.substr(0, base.size()), base)) return false;
  return file.size() == base.size() || file[base.size()] == '.';
}

void deletePlainFiles(const fs::path& folder, const std::string& base) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
    if (namedLike(entry.path().filename().string(), base)) fs::remove(entry.path(), ec);
  }
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

struct Duplicate {
  int64_t key;
  zString photo;
};

}  // namespace

zString photoKeyFolder(const Filename& folder, int key) {
  Filename place = folder;
  if (key > 0) place.appendFolder(std::to_string(key), true);
  return place.folder();
}

zString PhotoStore::photoBaseName(const zString& stored) {
  const std::size_t slash = stored.find_last_of("/\\");
  zString base = slash == zString::npos ? stored : stored.substr(slash + 1);
  if (base == "." || base == "..") base.clear();
  return base;
}

zString PhotoStore::photoFileExtension() const {
  static const char* const extensions[] = {".PCX", ".PC_", ".JPG", ".FIF", ".PNG"};
  const int32_t type = descriptor_.options().compressionType;
  return type >= 0 && type < 5 ? extensions[type] : ".PCX";
}

zString PhotoStore::photoFilePath() const {
  const zString stored = table_.record().photo();
  Filename path;
  const bool hasFolder = stored.find_first_of("/\\") != zString::npos;
  if (descriptor_.options().longPhotoNames && hasFolder) {
    path.setPath(stored);
  } else {
    path = descriptor_.photoFolder();
    path.setNameExt(photoBaseName(stored));
  }
  path.setExtension(photoFileExtension());
  return path.fullPath();
}

int64_t PhotoStore::countPhotoName(const zString& name) {
  zString base = upper(Filename(photoBaseName(name)).name());
  zString literal;
  for (const char c : base) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  const std::string condition = "UCASE(" + connection_.quoteIdentifier(descriptor_.specialColumns()[1].name) + ") like '" + literal + ".%'";
  return connection_.countRecords(descriptor_.location().table, descriptor_.specialColumns()[0].name, &condition);
}

void PhotoStore::deletePhotoFiles(const zString& name) {
  // Only the record's own files: a value naming another folder or a
  // wildcard must not reach other files.
  zString base = photoBaseName(name);
  base = base.substr(0, base.find('.'));
  if (base.empty() || base.find_first_of("*?") != zString::npos) return;
  const std::string folder = descriptor_.photoFolder().fullPath();
  if (folder.empty()) return;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  deletePlainFiles(folder, base);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (!entry.is_symlink(ec) && entry.is_directory(ec)) deletePlainFiles(entry.path(), base);
}

void PhotoStore::emptyFolders() {
  const Filename& photoFolder = descriptor_.photoFolder();
  Filename folder = photoFolder;
  folder.deleteMatching("*");
  for (const PhotoName* holder : descriptor_.photoNames().holders()) {
    if (holder->key <= 0) continue;
    Filename sub = photoFolder;
    sub.appendFolder(std::to_string(holder->key), true);
    sub.deleteMatching("*");
  }
}

bool PhotoStore::makePhotoFolder() {
  Filename& photoFolder = descriptor_.photoFolder_;
  const std::string current = photoFolder.fullPath();
  if (isFolder(current)) return false;
  const fs::path descriptor(descriptor_.ownFile());
  Filename place;
  std::string base;
  // Server databases (PostgreSQL) name a database, not a file: only an
  // existing folder counts.
  if (connection_.dataSourceFolder(descriptor_.location().dataSource, place) == 1) base = place.folder(false);
  if (!isFolder(base)) {
    base = descriptor.parent_path().string();
    if (!isFolder(base)) return false;
  }
  const std::string candidate = (fs::path(base) / (descriptor.stem().string() + descriptor_.photoPathSuffix())).string() + "/";
  bool changed = false;
  if (!win::equalsIgnoringCase(candidate, current)) {
    photoFolder = Filename();
    photoFolder.setPath(candidate);
    changed = true;
  }
  std::error_code ec;
  fs::create_directories(candidate, ec);
  return changed;
}

bool PhotoStore::integrityCheckWanted(DescriptorProblem* why) {
  if (!descriptor_.options().integrityCheckDue) return false;
  const std::string join = table_.joinCondition({});
  if (connection_.countRecords(descriptor_.location().table, descriptor_.specialColumns()[0].name, &join) != 0)
    return true;
  descriptor_.setIntegrityCheckDue(false);
  descriptor_.save({}, true, why);
  return false;
}

PhotoStore::IntegrityResult PhotoStore::checkIntegrity(const IntegrityProgress& progress, DescriptorProblem* why) {
  using Outcome = IntegrityResult::Outcome;
  if (!descriptor_.options().integrityCheckDue) return {};
  const auto began = [&](IntegrityStage stage, std::size_t count = 0) {
    if (progress.began) progress.began(stage, count);
  };
  const auto percent = [&](int value) {
    if (progress.percent) progress.percent(value);
  };
  const auto ended = [&] {
    if (progress.ended) progress.ended();
  };
  const std::string report = fs::path(descriptor_.ownFile()).replace_extension(".chk").string();
  const std::time_t started = std::time(nullptr);
  const zString keyName = descriptor_.specialColumns()[0].name;
  dbConnection& connection = connection_;
  const dbRecord& record = table_.record();
  const std::string join = table_.joinCondition({});
  const int64_t count = connection.countRecords(descriptor_.location().table, keyName, &join);

  // Names: every reference becomes the plain upper-case file name.
  table_.clearRecord();
  if (table_.firstRecord()) {
    began(IntegrityStage::kCheckingNames);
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
      percent(static_cast<int>(std::min<int64_t>(100, done * 100 / std::max<int64_t>(count, 1))));
    } while (table_.nextRecord());
    // Written after the walk, so that the updates cannot disturb the cursor.
    for (const Duplicate& r : references) {
      table_.setRecordKey(r.key);
      table_.setRecordPhoto(r.photo);
      table_.setPhotoFile();
    }
    ended();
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
    began(IntegrityStage::kSearching);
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
    ended();
  }

  IntegrityResult result{Outcome::kNoErrors, {}};
  if (!duplicates.empty()) {
    began(IntegrityStage::kMovingShared, duplicates.size());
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
      table_.setRecordKey(d.key);
      table_.setRecordPhoto({});
      table_.setPhotoFile();
      write(fill(kClearedReference, {std::to_string(static_cast<uint32_t>(d.key))}));
      table_.clearRecord();
      percent(static_cast<int>(++done * 100 / duplicates.size()));
    }
    write(fill(kReportEnd, {lastRanOnText(std::time(nullptr))}));
    write(std::string(54, '=') + "\n");
    constexpr unsigned kReportMode = 0644;
    win::replaceFile(report, reportText, kReportMode);
    ended();
    result = {allMoved ? Outcome::kFilesMoved : Outcome::kSomeNotMoved, report};
  }
  table_.selectAll();
  descriptor_.setIntegrityCheckDue(false);
  descriptor_.save({}, true, why);
  return result;
}

int32_t PhotoStore::purgePhotoKeys(DescriptorProblem* why) {
  PhotoNamesList& photoNames = descriptor_.photoNames_;
  const auto& designs = descriptor_.designs();
  std::vector<int32_t> unused;
  for (int32_t key = photoNames.firstKey(); key != -1; key = photoNames.nextKey()) {
    if (key == 0) continue;
    bool used = false;
    for (std::size_t i = 0; i < designs.size() && !used; ++i) {
      const zString* name = descriptor_.designName(static_cast<int32_t>(i));
      used = name && !name->empty() && designs[i] && designs[i]->usesPhotoKey(static_cast<uint32_t>(key));
    }
    if (!used) unused.push_back(key);
  }
  // Without a photo folder the sub-folder names would point into the
  // working folder.
  const std::string folder = descriptor_.photoFolder().fullPath();
  for (const int32_t key : unused) {
    photoNames.remove(key);
    if (folder.empty() || key < 0) continue;
    const fs::path sub = fs::path(folder) / std::to_string(key);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(sub, ec))) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(sub, ec))
      if (entry.is_regular_file(ec) && !entry.is_symlink(ec)) fs::remove(entry.path(), ec);
    fs::remove(sub, ec);
  }
  if (!unused.empty()) descriptor_.save({}, true, why);
  return static_cast<int32_t>(unused.size());
}
