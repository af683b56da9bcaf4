/*
 * Maps program paths, which are Windows-1252 text with backslashes and free letter case, onto the
 * exact names of a POSIX file system, and replaces files in one step. Calls that take a program
 * path send it through nativePath and resolve, which looks up without case the parts that do not
 * exist as spelt. While a FolderLookupScope lives, those lookups keep folder listings for the
 * thread and reuse them until the folder changes. readWholeFile, replaceFile and ReplacementFile
 * take native paths as they stand. ReplacementFile writes beside the target, which is touched only
 * by the rename in commit.
 */
#include "platform/win/FileSystem.h"

#include "platform/codepage/Cp1252.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <unordered_map>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// Folding goes by Unicode, so accented letters match too. Bytes that are not valid UTF-8 become
// replacement characters, and different broken names can fold alike.
QString folded(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded();
}

std::string joinNative(const std::string& folder, const std::string& name) {
  // An empty folder stands for the current one, so the name stays relative instead of turning into
  // "/name".
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

// lstat sees the link itself, so a dangling link exists here. Any error, such as a refused search
// of the folder, reads as absent.
bool entryExists(const std::string& native) {
  struct stat info {};
  return lstat(native.c_str(), &info) == 0;
}

// Names of a folder, without "." and "..", in byte order.
std::optional<std::vector<std::string>> folderNames(const std::string& native) {
  DIR* dir = opendir(native.empty() ? "." : native.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  // readdir has no fixed order; sorting makes the choice among names that differ in case alone the
  // same each time.
  std::sort(names.begin(), names.end());
  return names;
}

// The folded names of one folder, each standing for the first name in byte
// order that folds to it, as a lookup scope keeps them.
struct FolderIndex {
  // These three tell whether the folder is still the one that was listed, in the same state.
  struct timespec modified {};
  dev_t device = 0;
  ino_t inode = 0;
  QHash<QString, std::string> names;
};

// scopes counts the nested scopes of the thread; folders is keyed by the folder path as spelt,
// with "." for the current one.
struct LookupCache {
  int scopes = 0;
  std::unordered_map<std::string, FolderIndex> folders;
};

LookupCache& lookupCache() {
  // One cache for each thread needs no lock, but a scope opened on one thread does nothing for
  // another.
  thread_local LookupCache cache;
  return cache;
}

// A folder changed this short a time before it was listed may change again
// within the same tick of its modification time; its listing is not kept.
constexpr int64_t kSettleNanoseconds = 2'000'000'000;

int64_t nanoseconds(const struct timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// The name in `folder` that equals `part` without regard to case, the first
// in byte order; through the scope's listing of the folder when one lives.
std::optional<std::string> findWithoutCase(const std::string& folder, const std::string& part) {
  const QString wanted = folded(part);
  LookupCache& cache = lookupCache();
  const std::string key = folder.empty() ? "." : folder;
  struct stat info {};
  // Outside a scope nothing is kept and the stat is not even made. Inside one it comes before the
  // listing, so a change made during the listing shows up as a newer time at the next lookup.
  const bool keep = cache.scopes > 0 && stat(key.c_str(), &info) == 0;
  if (keep) {
    auto it = cache.folders.find(key);
    if (it != cache.folders.end()) {
      const FolderIndex& index = it->second;
      // Device and inode catch another folder put at the same path; the modification time catches
      // names added, removed or renamed.
      if (index.device == info.st_dev && index.inode == info.st_ino &&
          nanoseconds(index.modified) == nanoseconds(info.st_mtim)) {
        auto name = index.names.constFind(wanted);
        // A name that is absent is answered from the listing too, without reading the folder.
        if (name == index.names.constEnd()) return std::nullopt;
        return *name;
      }
      cache.folders.erase(it);
    }
  }
  struct timespec listedAt {};
  // Taken before the listing, so that the folder's age is not overstated by the time the reading
  // takes.
  clock_gettime(CLOCK_REALTIME, &listedAt);
  auto names = folderNames(folder);
  if (!names) return std::nullopt;
  std::optional<std::string> match;
  FolderIndex index;
  for (const std::string& name : *names) {
    const QString key = folded(name);
    // With "README" and "readme" in the folder, "ReadMe" gives "README", since capitals come first
    // in byte order.
    if (!match && key == wanted) match = name;
    if (keep && !index.names.contains(key)) index.names.insert(key, name);
  }
  // A folder changed at 10.0 s and listed at 11.5 s is not kept; listed at 12.5 s it is. A change
  // time in the future gives a negative age and is not kept either.
  if (keep && nanoseconds(listedAt) - nanoseconds(info.st_mtim) > kSettleNanoseconds) {
    index.modified = info.st_mtim;
    index.device = info.st_dev;
    index.inode = info.st_ino;
    cache.folders.insert_or_assign(key, std::move(index));
  }
  return match;
}

// Walks the path folder by folder; a part that does not exist as spelt is
// looked up without case. With `create`, parts that do not exist at all are
// made (mode 0700).
std::optional<std::string> resolve(const std::string& native, bool create) {
  if (native.empty()) return std::nullopt;
  // The usual case of a correctly spelt path costs one lstat, and the path comes back unchanged.
  if (entryExists(native)) return native;
  // With /data/pics/a.bmp on disk, "/data/Pics/A.bmp" grows from "/" to "/data", then
  // "/data/pics", then "/data/pics/a.bmp"; each step searches the folder already found.
  std::string result = native.front() == '/' ? "/" : "";
  std::size_t start = 0;
  while (start <= native.size()) {
    std::size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string part = native.substr(start, end - start);
    start = end + 1;
    // Doubled and trailing slashes give empty parts, which add nothing.
    if (part.empty()) continue;
    std::string candidate = joinNative(result, part);
    if (!entryExists(candidate)) {
      bool found = false;
      // folderNames leaves these two out, so a lookup could not find them.
      if (part != "." && part != "..") {
        if (auto name = findWithoutCase(result, part)) {
          candidate = joinNative(result, *name);
          found = true;
        }
      }
      if (!found) {
        // EEXIST means that someone else made the entry since the check, which serves as well.
        // With create the last part becomes a folder too, and folders made before a failure stay.
        if (!create || (mkdir(candidate.c_str(), 0700) != 0 && errno != EEXIST)) return std::nullopt;
      }
    }
    result = std::move(candidate);
  }
  return result;
}

FileAttributes attributesOf(const struct stat& info) {
  FileAttributes a;
  a.folder = S_ISDIR(info.st_mode);
  a.regular = S_ISREG(info.st_mode);
  // Goes by the owner's write bit alone, not by whether this process may write: 0444 is read-only,
  // 0644 is not.
  a.readOnly = (info.st_mode & S_IWUSR) == 0;
  a.size = a.regular ? static_cast<uint64_t>(info.st_size) : 0;
  return a;
}

// Greedy matching with one remembered star: linear for usual patterns and
// never exponential.
bool wildcardMatch(const QString& pattern, const QString& name) {
  // For "a*c" and "abcc" the star first takes nothing, then "b", then "bc", after which the last c
  // fits. star is the place of the latest star in the pattern, resume the place in the name where
  // its rest is tried next.
  qsizetype p = 0, n = 0, star = -1, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      resume = n;
    } else if (star >= 0) {
      // On a mismatch the latest star takes one more character and the rest of the pattern starts
      // over behind it. Earlier stars need no second try.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace

FolderLookupScope::FolderLookupScope() { ++lookupCache().scopes; }

FolderLookupScope::~FolderLookupScope() {
  // The listings go with the last scope of the thread. The count belongs to the thread, so a scope
  // must end on the thread that opened it.
  if (--lookupCache().scopes == 0) lookupCache().folders.clear();
}

std::string nativePath(std::string_view programPath) {
  std::string text(programPath);
  std::replace(text.begin(), text.end(), '\\', '/');
  return cp1252::toUtf8(text);
}

// Converts the encoding alone; slashes stay as they are.
zString programPath(std::string_view nativePath) { return cp1252::fromUtf8(nativePath); }

std::optional<std::string> findExistingPath(std::string_view programPath) {
  return resolve(nativePath(programPath), false);
}

std::optional<FileAttributes> fileAttributes(std::string_view programPath) {
  const auto native = findExistingPath(programPath);
  struct stat info {};
  // stat follows links, so the attributes are those of the target, and a dangling link counts as
  // missing.
  if (!native || stat(native->c_str(), &info) != 0) return std::nullopt;
  return attributesOf(info);
}

bool setReadOnly(std::string_view programPath, bool readOnly) {
  const auto native = findExistingPath(programPath);
  struct stat info {};
  if (!native || stat(native->c_str(), &info) != 0) return false;
  // Just the owner's bit moves, so the change can be undone: 0664 becomes 0464 and then 0664
  // again.
  const mode_t mode = readOnly ? (info.st_mode & ~S_IWUSR) : (info.st_mode | S_IWUSR);
  // Unchanged, the file is left alone: a change of its status time would
  // make the kept settings read it again.
  if (mode == info.st_mode) return true;
  // The mask takes off the file type bits, which chmod does not take.
  return chmod(native->c_str(), mode & 07777) == 0;
}

// POSIX files have no hidden attribute; the call reports success and changes nothing.
bool setHidden(std::string_view, bool) { return true; }

std::optional<std::vector<FolderEntry>> listFolder(std::string_view programFolder) {
  // resolve refuses an empty path, so the current folder is named here.
  std::optional<std::string> native =
      programFolder.empty() ? std::optional<std::string>(".") : findExistingPath(programFolder);
  if (!native) return std::nullopt;
  auto names = folderNames(*native);
  if (!names) return std::nullopt;
  std::vector<FolderEntry> entries;
  for (const std::string& name : *names) {
    FolderEntry entry;
    entry.name = programPath(name);
    // Names without a Windows-1252 form, or holding a '\', cannot be named
    // by the program.
    if (cp1252::toUtf8(entry.name) != name || name.find('\\') != std::string::npos) continue;
    const std::string path = joinNative(*native, name);
    struct stat info {};
    // An entry deleted since the listing is left out, without failing the whole call.
    if (lstat(path.c_str(), &info) != 0) continue;
    entry.symbolicLink = S_ISLNK(info.st_mode);
    // For a link, info is overwritten here, so the attributes describe the target while
    // symbolicLink still tells that it is a link.
    if (entry.symbolicLink && stat(path.c_str(), &info) != 0) continue;  // dangling link
    entry.attributes = attributesOf(info);
    entries.push_back(std::move(entry));
  }
  // Each name is folded once, not at each comparison. The index is the second sort key, which
  // settles equal folded names and leads back to the entry.
  std::vector<std::pair<QString, std::size_t>> order;
  order.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) order.emplace_back(folded(cp1252::toUtf8(entries[i].name)), i);
  std::sort(order.begin(), order.end());  // ties keep the byte order of the names
  std::vector<FolderEntry> sorted;
  sorted.reserve(entries.size());
  for (const auto& [key, index] : order) sorted.push_back(std::move(entries[index]));
  return sorted;
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
  const QString n = folded(cp1252::toUtf8(name));
  const QString p = folded(cp1252::toUtf8(pattern));
  // "*.*" needs a dot and so fails on "README"; cut down to "*" it matches below.
  if (wildcardMatch(p, n)) return true;
  // Windows lets a final ".*" match a name without an extension.
  return p.endsWith(u".*") && wildcardMatch(p.chopped(2), n);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return folded(cp1252::toUtf8(a)) == folded(cp1252::toUtf8(b));
}

bool deleteFile(std::string_view programPath) {
  const auto native = findExistingPath(programPath);
  // unlink removes a link itself and leaves its target; it does not remove folders.
  return native && unlink(native->c_str()) == 0;
}

bool createFolders(std::string_view programFolder) {
  const auto native = resolve(nativePath(programFolder), true);
  struct stat info {};
  // resolve also succeeds when a plain file stands at the path, hence the test for a folder. A
  // link to a folder is accepted.
  return native && stat(native->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createPrivateFolder(std::string_view programFolder) {
  const auto native = resolve(nativePath(programFolder), true);
  struct stat info {};
  // lstat, unlike the stat in createFolders, refuses a link in the last place.
  if (!native || lstat(native->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // 0755 & 077 is 055, so such a folder is narrowed to 0700; one that is 0700 already is left
  // alone.
  if (info.st_uid == geteuid() && (info.st_mode & 077) != 0) chmod(native->c_str(), 0700);
  return true;
}

FileRead readWholeFile(const std::string& nativePath, std::string& bytes) {
  bytes.clear();
  // Non-blocking, so that a pipe put in the file's place cannot hang us.
  const int fd = open(nativePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  // A link as the last part fails with another error than ENOENT because of O_NOFOLLOW, and so
  // reads as unreadable, not missing.
  if (fd < 0) return errno == ENOENT ? FileRead::kMissing : FileRead::kUnreadable;
  struct stat info {};
  FileRead result = FileRead::kRead;
  // The test is made on the open descriptor, so it describes the very file that is read, even if
  // the name has since been given to another.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = FileRead::kUnreadable;
  } else {
    char chunk[65536];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        result = FileRead::kUnreadable;
        break;
      }
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  // After an error halfway the part already read is dropped, so the caller gets the whole file or
  // nothing.
  if (result != FileRead::kRead) bytes.clear();
  return result;
}

// If a step fails, the temporary file is removed and the target keeps its old content.
bool replaceFile(const std::string& target, std::string_view bytes, unsigned mode) {
  ReplacementFile file(target, mode);
  return file.write(bytes) && file.commit();
}

// A failed construction leaves fd_ at -1 and the reason in error_; write and commit then answer
// false. A missing target is fine, but one that is not a regular file is refused.
ReplacementFile::ReplacementFile(const std::string& target, unsigned mode) : target_(target) {
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error_ = EEXIST;
    return;
  }
  // The temporary file goes into the target's own folder because rename cannot cross file systems:
  // "pics/a.bmp" is written as "pics/.a.bmp.XXXXXX", with the X's filled in by mkostemp.
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // mkostemp creates with O_EXCL: a link planted at the name is never followed.
  temporary_ = folder + "." + name + ".XXXXXX";
  fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  // mkostemp creates the file with mode 0600; fchmod then sets the wanted mode, unaffected by the
  // umask.
  if (fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) {
    error_ = errno;
    discard();
  }
}

ReplacementFile::ReplacementFile(const std::string& target, unsigned mode, const std::string& fixedTemporaryName)
    : target_(target) {
  struct stat info {};
  if (lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error_ = EEXIST;
    return;
  }
  const auto slash = target.rfind('/');
  temporary_ = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + fixedTemporaryName;
  // A leftover under the fixed name would make the O_EXCL open below fail.
  unlink(temporary_.c_str());
  fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error_ = errno;
    // The name is forgotten so that discard does not delete a file this object did not create.
    temporary_.clear();
    return;
  }
  if (fchmod(fd_, static_cast<mode_t>(mode & 07777)) != 0) {
    error_ = errno;
    discard();
  }
}

ReplacementFile::~ReplacementFile() { discard(); }

std::string ReplacementFile::writePath() const {
  // Gives code that wants a file name a way to the open temporary file. It is valid until commit
  // or discard closes the descriptor.
  return fd_ < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd_);
}

bool ReplacementFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  for (std::size_t done = 0; done < bytes.size();) {
    // A write may take less than it was given: of 100 bytes it may take 60, and the next round
    // offers the other 40.
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno, so it is reported as a full disk.
      error_ = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The order matters: the data must be on disk before the rename, or a crash could leave the
// target's name on an incomplete file. error_ keeps the first failure. The object can be committed
// once, as fd_ is -1 afterwards.
bool ReplacementFile::commit() {
  if (fd_ < 0) return false;
  bool ok = fsync(fd_) == 0;
  if (!ok) error_ = errno;
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0 && ok) {
    error_ = errno;
    ok = false;
  }
  if (ok && rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_ = errno;
    ok = false;
  }
  if (!ok) unlink(temporary_.c_str());
  // After the rename the temporary name is no longer ours, so the destructor must not unlink it.
  temporary_.clear();
  return ok;
}

// Closes and removes what is still held; after a commit or an earlier discard there is nothing
// left to do.
void ReplacementFile::discard() {
  if (fd_ >= 0) close(std::exchange(fd_, -1));
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

// The signal's default action ends the process; when it is ignored, the write fails with EFBIG,
// which ReplacementFile::write puts in error_.
void makeFileSizeLimitAnError() { std::signal(SIGXFSZ, SIG_IGN); }

zString currentFolder() {
  std::string buffer(4096, '\0');
  if (!getcwd(buffer.data(), buffer.size())) return {};
  // Cuts the buffer at the terminator that getcwd wrote. A path that does not fit into 4096 bytes
  // with its terminator gives an empty result above.
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return programPath(buffer);
}

}  // namespace win
