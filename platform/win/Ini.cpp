#include "platform/win/Ini.h"

#include "platform/win/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace win {
namespace {

constexpr std::string_view kNewLine = "\r\n";

struct Line {
  std::string text;  // without its line end
  std::string end;   // "\r\n", "\n", "\r" or "" for a last line without one
};

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool sameNoCase(std::string_view a, std::string_view b) { return equalsIgnoringCase(a, b); }

// The name of a section header line, or nothing for other lines.
std::optional<std::string_view> sectionOf(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.front() != '[') return std::nullopt;
  text.remove_prefix(1);
  return trim(text.substr(0, text.find(']')));
}

// Key and value of a key line; comments and lines without '=' have none.
struct Entry {
  std::string_view key, value;
};
std::optional<Entry> entryOf(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.front() == ';') return std::nullopt;
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Entry{trim(text.substr(0, equals)), trim(text.substr(equals + 1))};
}

// When the bytes on disk were last seen: a file changed by someone else
// is read again.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::optional<FileStamp> stampOf(const std::string& native) {
  struct stat info {};
  if (lstat(native.c_str(), &info) != 0) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

class IniFile {
 public:
  IniFile() = default;

  // Reads the file anew: missing is an empty file; an unreadable one reads
  // as empty and must never be written over.
  void load(const std::string& path) {
    const auto existing = findExistingPath(path);
    native_ = existing ? *existing : nativePath(path);
    lines_.clear();
    std::string bytes;
    state_ = readWholeFile(native_, bytes);
    stamp_ = stampOf(native_);
    parse(bytes);
  }

  // The file on disk is still the one parsed.
  bool current() const { return stampOf(native_) == stamp_; }

  bool readable() const { return state_ != FileRead::kUnreadable; }

  // Index of the first header of `section`, or nothing.
  std::optional<std::size_t> findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      auto name = sectionOf(lines_[i].text);
      if (name && sameNoCase(*name, trim(section))) return i;
    }
    return std::nullopt;
  }

  // One past the last line of the section whose header is at `header`.
  std::size_t sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && !sectionOf(lines_[i].text)) ++i;
    return i;
  }

  std::optional<std::size_t> findKey(std::size_t header, std::string_view key) const {
    const std::size_t end = sectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
      auto entry = entryOf(lines_[i].text);
      if (entry && sameNoCase(entry->key, trim(key))) return i;
    }
    return std::nullopt;
  }

  std::optional<std::string_view> value(std::string_view section, std::string_view key) const {
    auto header = findSection(section);
    if (!header) return std::nullopt;
    auto line = findKey(*header, key);
    if (!line) return std::nullopt;
    return entryOf(lines_[*line].text)->value;
  }

  std::string keyAt(std::size_t i) const { return std::string(entryOf(lines_[i].text)->key); }

  // Line changes; every other line keeps its bytes.
  void setText(std::size_t i, std::string text) { lines_[i].text = std::move(text); }
  void erase(std::size_t from, std::size_t to) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from),
                 lines_.begin() + static_cast<std::ptrdiff_t>(to));
  }
  void insert(std::size_t at, std::string text) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), std::string(kNewLine)});
  }
  void append(std::string text) {
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = kNewLine;
    insert(lines_.size(), std::move(text));
  }
  // Where a new key of the section goes: after its last line that is not
  // blank, so blank lines before the next section stay where they are.
  std::size_t insertionPoint(std::size_t header) const {
    std::size_t end = sectionEnd(header);
    while (end > header + 1 && trim(lines_[end - 1].text).empty()) --end;
    return end;
  }
  void ensureLineEnd(std::size_t i) {
    if (i < lines_.size() && lines_[i].end.empty()) lines_[i].end = kNewLine;
  }

  std::string bytes() const {
    std::string bytes;
    for (const Line& line : lines_) bytes += line.text + line.end;
    return bytes;
  }

  // Writes the lines in place of the file; `before` is what the file holds.
  // Nothing is written when nothing changed.
  bool save(const std::string& before) {
    const std::string after = bytes();
    if (after == before && state_ == FileRead::kRead) return true;
    // A read-only file stays as it is, as on Windows.
    struct stat info {};
    if (lstat(native_.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0) return false;
    if (!replaceFile(native_, after, 0600)) return false;
    state_ = FileRead::kRead;
    stamp_ = stampOf(native_);
    return true;
  }

 private:
  void parse(const std::string& bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t stop = bytes.find_first_of("\r\n", start);
      if (stop == std::string::npos) {
        lines_.push_back({bytes.substr(start), ""});
        break;
      }
      std::size_t endLength = (bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n') ? 2 : 1;
      lines_.push_back({bytes.substr(start, stop - start), bytes.substr(stop, endLength)});
      start = stop + endLength;
    }
  }

  std::string native_;  // the file's native path (an existing one found without case)
  FileRead state_ = FileRead::kMissing;
  std::optional<FileStamp> stamp_;
  std::vector<Line> lines_;
};

// The parsed files, kept until their bytes on disk change, so that the
// many settings read at start-up do not read and parse the file each.
std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}

IniFile& cachedFile(const std::string& path) {
  static std::map<std::string, IniFile> files;
  auto [at, added] = files.try_emplace(path);
  if (added || !at->second.current()) at->second.load(path);
  return at->second;
}

std::string_view unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

zString getPrivateProfileString(std::string_view section, std::string_view key,
                                std::string_view defaultValue, const std::string& path) {
  const std::lock_guard guard(cacheLock());
  const IniFile& file = cachedFile(path);
  if (auto value = file.value(section, key)) return zString(unquote(*value));
  // Trailing blanks of the default are dropped, as Windows does.
  while (!defaultValue.empty() && defaultValue.back() == ' ') defaultValue.remove_suffix(1);
  return zString(defaultValue);
}

std::size_t getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, char* buffer,
                                    std::size_t size, const std::string& path) {
  if (!buffer || size == 0) return 0;
  const zString value = getPrivateProfileString(section, key, defaultValue, path);
  const std::size_t n = std::min(value.size(), size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return n;
}

int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path) {
  const std::lock_guard guard(cacheLock());
  auto value = cachedFile(path).value(section, key);
  if (!value || value->empty()) return defaultValue;
  std::string_view text = *value;
  const bool negative = text.front() == '-';
  if (negative || text.front() == '+') text.remove_prefix(1);
  long long number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    number = std::min<long long>(number * 10 + (c - '0'), 1LL << 32);
  }
  // Wraps like the unsigned value Windows answers.
  return static_cast<int>(static_cast<uint32_t>(negative ? -number : number));
}

namespace {

// The change a write asks for, made on `file`; false when there is none.
bool applyWrite(IniFile& file, const char* section, const char* key, const char* value) {
  auto header = file.findSection(section);
  if (!key) {  // delete the section
    if (!header) return false;
    file.erase(*header, file.sectionEnd(*header));
  } else if (!value) {  // delete the key
    if (!header) return false;
    auto line = file.findKey(*header, key);
    if (!line) return false;
    file.erase(*line, *line + 1);
  } else if (!header) {
    file.append("[" + std::string(section) + "]");
    file.append(std::string(key) + "=" + value);
  } else if (auto line = file.findKey(*header, key)) {
    // The key keeps the spelling the file gives it.
    file.setText(*line, file.keyAt(*line) + "=" + value);
  } else {
    const std::size_t at = file.insertionPoint(*header);
    file.ensureLineEnd(at - 1);
    file.insert(at, std::string(key) + "=" + value);
  }
  return true;
}

}  // namespace

bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path) {
  if (!section) return false;
  const std::lock_guard guard(cacheLock());
  IniFile& cached = cachedFile(path);
  // A file that could not be read is never written over.
  if (!cached.readable()) return false;
  IniFile changed = cached;
  if (!applyWrite(changed, section, key, value)) return true;
  if (!changed.save(cached.bytes())) return false;
  cached = std::move(changed);
  return true;
}

bool setFileAttributes(const std::string& path, uint32_t attributes) {
  if (!fileAttributes(path)) return false;
  setHidden(path, (attributes & kFileAttributeHidden) != 0);
  return setReadOnly(path, (attributes & kFileAttributeReadOnly) != 0);
}

}  // namespace win
