/*
 * Splits path texts into drive, folder, name and extension, joins them again, and applies the
 * data-folder rule, random names and folder searches to those parts. Most setters check the folder
 * length before they assign, so a refused text leaves the parts as they were. Both searches write
 * each hit into the object's own parts, which also held the pattern; the pattern is therefore
 * copied before the first hit. The flat search walks one listing, the deep search a stack of
 * listings, and both take listings made when a folder is entered. The folder setting is shared by
 * all objects of the process.
 */
#include "foundation/Filename.h"

#include "platform/win/FileSystem.h"
#include "platform/win/ShellFolders.h"

#include <optional>
#include <random>

DEFINE_STORABLE(Filename)

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The first character is not checked to be a letter: any text with ':' in second place counts as
// having a drive.
bool hasDrive(std::string_view text) { return text.size() >= 2 && text[1] == ':'; }

// The separator a text already uses: '\' for a Windows path (one with a
// drive or with '\' only), else '/'.
char separatorFor(std::string_view text) {
  // One '/' anywhere decides, even after a drive: "C:/a" gives '/', "C:" gives '\', and a bare
  // "data" gives '/'.
  if (text.find('/') != std::string_view::npos) return '/';
  return hasDrive(text) || text.find('\\') != std::string_view::npos ? '\\' : '/';
}

zString cut(std::string_view text, std::size_t limit) { return zString(text.substr(0, limit)); }

// The setting NewFolderLocations, read once per process. Missing, it is on:
// the program folder is not writable here, so the data folders are the
// default.
std::optional<bool>& folderSetting() {
  // An empty optional means "not read yet", which is distinct from a setting read as off; the
  // reference lets forgetFolderSetting return it to that state.
  static std::optional<bool> setting;
  return setting;
}

bool newFolderLocations() {
  if (!folderSetting()) {
    const std::optional<uint32_t> value = win::queryRegistryDword("Vellacard", "NewFolderLocations");
    // A value that is present turns the setting on only when it is 1.
    folderSetting() = value ? *value == 1 : true;
  }
  return *folderSetting();
}

bool isPlainFile(const win::FolderEntry& entry) {
  return entry.attributes.regular && !entry.attributes.readOnly && !entry.attributes.hidden;
}

std::mt19937& nameGenerator() {
  // Seeded once: names made within the same second must differ.
  static std::mt19937 generator(std::random_device{}());
  return generator;
}

}  // namespace

struct Filename::FlatSearch {
  std::vector<win::FolderEntry> entries;
  std::size_t next = 0;
  zString pattern;
};

struct Filename::DeepFrame {
  zString folder;  // drive + folder, ending in a separator (or empty)
  std::vector<win::FolderEntry> entries;
  // Both passes over the entries use this index, so it goes back to 0 when the sub-folder pass
  // begins.
  std::size_t next = 0;
  bool descending = false;  // this folder's files are done; sub-folders now
};

Filename::Filename() { newFolderLocations(); }

Filename::Filename(std::string_view path) { setPath(path); }

// The search members start empty, so findNext on a copy answers 1 until findFirst is called on it.
Filename::Filename(const Filename& other)
    : zStorable(other),
      drive_(other.drive_),
      folder_(other.folder_),
      name_(other.name_),
      extension_(other.extension_) {}

// A search under way in the target keeps its own listing and pattern.
Filename& Filename::operator=(const Filename& other) {
  if (this != &other) {
    drive_ = other.drive_;
    folder_ = other.folder_;
    name_ = other.name_;
    extension_ = other.extension_;
  }
  return *this;
}

// Defined here because the unique_ptr needs the complete FlatSearch to delete it; the header only
// declares that type.
Filename::~Filename() = default;

void Filename::forgetFolderSetting() { folderSetting().reset(); }

void Filename::persist(ObjectStream& stream) {
  zStorable::persist(stream);
  if (stream.isWriting()) {
    stream.writeString(drive_);
    stream.writeString(folder_);
    stream.writeString(name_);
    stream.writeString(extension_);
    return;
  }
  // Read into locals first, so that a failed or damaged read leaves the object's parts unchanged.
  zString drive, folder, name, extension;
  stream.readString(drive);
  stream.readString(folder);
  stream.readString(name);
  stream.readString(extension);
  if (!stream.good()) return;
  // No stored path holds parts this long: the file is damaged.
  if (drive.size() > kMaxDrive || folder.size() > kMaxFolder || name.size() > kMaxName ||
      extension.size() > kMaxName) {
    stream.setError(ObjectStream::kIoError);
    return;
  }
  drive_ = std::move(drive);
  folder_ = std::move(folder);
  name_ = std::move(name);
  extension_ = std::move(extension);
}

// "C:\data\card.idc" gives "C:", "\data\", "card" and ".idc"; without a separator, as in
// "card.idc", the folder becomes empty.
bool Filename::setPath(std::string_view path) {
  std::string_view rest = path;
  std::string_view drive;
  if (hasDrive(rest)) {
    drive = rest.substr(0, 2);
    rest.remove_prefix(2);
  }
  std::string_view folder;
  if (const auto last = rest.find_last_of("\\/"); last != std::string_view::npos) {
    folder = rest.substr(0, last + 1);
    rest.remove_prefix(last + 1);
  }
  if (folder.size() > kMaxFolder) return false;
  drive_ = drive;
  folder_ = folder;
  setNameExt(rest);
  return true;
}

bool Filename::setFolder(std::string_view text) {
  std::string_view rest = text;
  const bool withDrive = hasDrive(rest);
  zString drive(rest.substr(0, withDrive ? 2 : 0));
  if (withDrive) rest.remove_prefix(2);
  zString folder(rest);
  // The whole text is tested, drive included: "C:" ends in ':' and so gets the folder "\". An
  // empty text clears drive and folder.
  if (!text.empty() && !isSeparator(text.back())) folder += separatorFor(text);
  if (folder.size() > kMaxFolder) return false;
  drive_ = std::move(drive);
  folder_ = std::move(folder);
  return true;
}

bool Filename::setFolderKeepDrive(std::string_view text) {
  if (text.empty()) return true;
  if (hasDrive(text)) return setFolder(text);
  // setFolder clears the drive when the text names none, so it is saved here and put back after
  // success.
  const zString drive = drive_;
  if (!setFolder(text)) return false;
  drive_ = drive;
  return true;
}

bool Filename::appendFolder(std::string_view subFolder, bool ensureSeparator) {
  zString folder = folder_ + zString(subFolder);
  // The drive takes part in the choice: "C:" with the folder "data" gives "data\", while without a
  // drive it would be "data/".
  if (ensureSeparator && !folder.empty() && !isSeparator(folder.back())) folder += separatorFor(drive_ + folder);
  if (folder.size() > kMaxFolder) return false;
  folder_ = std::move(folder);
  return true;
}

// The extension keeps its dot: "a.tar.gz" gives "a.tar" and ".gz", and ".profile" gives an empty
// name with the extension ".profile".
void Filename::setNameExt(std::string_view nameExt) {
  const auto dot = nameExt.rfind('.');
  if (dot == std::string_view::npos) {
    name_ = cut(nameExt, kMaxName);
    extension_.clear();
  } else {
    name_ = cut(nameExt.substr(0, dot), kMaxName);
    extension_ = cut(nameExt.substr(dot), kMaxName);
  }
}

void Filename::setName(std::string_view name, bool cutAtDot) {
  if (cutAtDot) name = name.substr(0, name.find('.'));
  name_ = cut(name, kMaxName);
}

void Filename::setExtension(std::string_view extension) {
  if (extension.empty()) {
    extension_.clear();
  } else if (extension.front() == '.') {
    extension_ = cut(extension, kMaxName);
  } else {
    extension_ = cut("." + zString(extension), kMaxName);
  }
}

zString Filename::folder(bool withSeparator) const {
  zString folder = drive_ + folder_;
  // The root keeps its separator: without it the text would name the
  // current folder.
  if (!withSeparator && folder_.size() > 1 && isSeparator(folder.back())) folder.pop_back();
  return folder;
}

zString Filename::nameExt() const {
  if (!extension_.empty() && extension_.front() != '.') return name_ + '.' + extension_;
  return name_ + extension_;
}

zString Filename::fullPath() const {
  zString path = drive_ + folder_;
  // appendFolder without its flag can leave a folder with no separator at its end. An empty folder
  // gets none, since that would turn a bare name into a path from the root.
  if (!folder_.empty() && !isSeparator(folder_.back())) path += separatorFor(path);
  return path + nameExt();
}

// The joined text is split afresh, so the parts may differ from the arguments: a name "sub\card"
// moves "sub\" into the folder.
bool Filename::makePath(std::string_view drive, std::string_view folder, std::string_view name,
                        std::string_view extension) {
  zString path = zString(drive) + zString(folder);
  if (!folder.empty() && !isSeparator(folder.back())) path += separatorFor(path);
  path += name;
  if (!extension.empty() && extension.front() != '.') path += '.';
  path += extension;
  return setPath(path);
}

void Filename::defaultToCurrentFolder() {
  if (drive_.empty() && folder_.empty()) setFolder(win::currentFolder());
}

bool Filename::locateExisting() {
  // When nothing is found the parts stay as they were.
  const std::optional<std::string> native = win::findExistingPath(fullPath());
  return native && setPath(win::programPath(*native));
}

bool Filename::toDataFolder(const char* extension, int kind) {
  const bool on = newFolderLocations();
  // With the setting off, the kind plays no part and the program folder is taken.
  if (!on) {
    setFolder(win::programFolder());
  } else if (kind == kProgramData || kind == kDatabases) {
    const std::optional<zString> base =
        kind == kProgramData ? win::commonAppDataFolder() : win::commonDocumentsFolder();
    if (base && setFolder(*base) &&
        appendFolder(kind == kProgramData ? "Badging" : "Badge Databases", true)) {
      win::createFolders(folder());
    }
  }
  if (extension) setExtension(extension);
  return on;
}

bool Filename::toDatabaseFolder() {
  // Set first as the fallback: when the common documents folder cannot be had, toDataFolder leaves
  // the folder as it finds it.
  setFolder(win::programFolder());
  return toDataFolder(nullptr, kDatabases);
}

void Filename::makeUniqueName() {
  std::uniform_int_distribution<int> letter(0, 25);
  do {
    zString name(8, 'A');
    for (char& c : name) c = static_cast<char>('A' + letter(nameGenerator()));
    // The candidate must be in the object before the test, because fullPath builds the path from
    // name_.
    name_ = name;
  } while (win::findExistingPath(fullPath()));
}

void Filename::takeFoundFile(const zString& folder, const zString& nameExt) {
  setFolder(folder);
  setNameExt(nameExt);
}

int Filename::findFirst(uint64_t* size) {
  flat_.reset();
  auto entries = win::listFolder(folder());
  if (!entries) return 1;
  // The pattern is taken from the name and extension here, before nextFlat overwrites them with
  // the first hit.
  flat_ = std::make_unique<FlatSearch>(FlatSearch{std::move(*entries), 0, nameExt()});
  return nextFlat(size);
}

int Filename::findNext(uint64_t* size) { return nextFlat(size); }

int Filename::nextFlat(uint64_t* size) {
  if (!flat_) return 1;
  while (flat_->next < flat_->entries.size()) {
    const win::FolderEntry& entry = flat_->entries[flat_->next++];
    // Folders count as hits here, and hidden entries too, unlike in the deep search.
    if (entry.attributes.readOnly || !(entry.attributes.regular || entry.attributes.folder)) continue;
    if (!win::matchesPattern(entry.name, flat_->pattern)) continue;
    setNameExt(entry.name);
    if (size) *size = entry.attributes.size;
    return 0;
  }
  // Dropping the listing makes further findNext calls answer 1; the name and extension stay those
  // of the last hit.
  flat_.reset();
  return 1;
}

int Filename::findFirstDeep(uint64_t* size) {
  deep_.clear();
  // Pattern and start folder are kept apart because each hit replaces all four parts.
  pattern_ = nameExt();
  startFolder_ = folder();
  auto entries = win::listFolder(startFolder_);
  if (!entries) return 1;
  deep_.push_back(DeepFrame{startFolder_, std::move(*entries)});
  return nextDeep(size);
}

int Filename::findNextDeep(uint64_t* size) { return nextDeep(size); }

// The stack lets the search stop at a hit and resume on the next call. With file x and sub-folder
// b holding y, the first call returns x from the start frame; the second finishes its files,
// pushes b and returns y; the third pops both frames and answers 1.
int Filename::nextDeep(uint64_t* size) {
  while (!deep_.empty()) {
    // Valid only until the stack changes, so it is fetched anew on each round.
    DeepFrame& frame = deep_.back();
    if (!frame.descending) {
      while (frame.next < frame.entries.size()) {
        const win::FolderEntry& entry = frame.entries[frame.next++];
        if (isPlainFile(entry) && win::matchesPattern(entry.name, pattern_)) {
          if (size) *size = entry.attributes.size;
          takeFoundFile(frame.folder, entry.name);
          return 0;
        }
      }
      frame.descending = true;
      frame.next = 0;
    }
    // Held outside the stack while the loop still uses frame, since a push may move the frames.
    std::optional<DeepFrame> child;
    while (!child && frame.next < frame.entries.size()) {
      const win::FolderEntry& entry = frame.entries[frame.next++];
      if (!entry.attributes.folder || entry.symbolicLink) continue;
      zString sub = frame.folder + entry.name + separatorFor(frame.folder);
      // Skipping folders that are too long here means setFolder cannot refuse the folder of a
      // later hit.
      if (sub.size() > kMaxFolder) continue;
      // A sub-folder that cannot be listed is passed over and the search goes on with the next.
      if (auto entries = win::listFolder(sub)) child = DeepFrame{std::move(sub), std::move(*entries)};
    }
    if (child) {
      deep_.push_back(std::move(*child));
    } else {
      deep_.pop_back();
    }
  }
  // The folder returns to the start, but the name and extension stay those of the last hit, not
  // the pattern.
  setFolder(startFolder_);
  return 1;
}

// Counting runs the object's own search: it replaces a search of the same kind under way and
// leaves the last hit's name and extension, so the pattern must be set again before another count.
int Filename::countFiles(bool deep, uint64_t* totalSize) {
  if (totalSize) *totalSize = 0;
  int count = 0;
  uint64_t size = 0;
  for (int r = deep ? findFirstDeep(&size) : findFirst(&size); r == 0;
       r = deep ? findNextDeep(&size) : findNext(&size)) {
    ++count;
    if (totalSize) *totalSize += size;
  }
  return count;
}

// Works on its own listing, so the object's parts and searches stay untouched. Read-only and
// hidden files are kept, as isPlainFile turns them down.
void Filename::deleteMatching(const char* pattern) {
  const zString folderText = folder();
  const auto entries = win::listFolder(folderText);
  if (!entries) return;
  for (const win::FolderEntry& entry : *entries)
    if (isPlainFile(entry) && win::matchesPattern(entry.name, pattern ? pattern : "*.*"))
      win::deleteFile(folderText + entry.name);
}

bool Filename::makeTempName() {
  const std::optional<zString> folder = win::privateTempFolder();
  return folder && setPath(win::tempFileName(*folder, "QM", 1));
}
