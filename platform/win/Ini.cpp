#include "platform/win/Ini.h"

#include "platform/win/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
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

class IniFile {
 public:
  explicit IniFile(const std::string& path) {
    const auto existing = findExistingPath(path);
    native_ = existing ? *existing : nativePath(path);
    std::ifstream in(native_, std::ios::binary);
    if (!in) return;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

  bool save() const {
    std::string bytes;
    for (const Line& line : lines_) bytes += line.text + line.end;
    std::ofstream out(native_, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
  }

 private:
  std::string native_;  // the file's native path (an existing one found without case)
  std::vector<Line> lines_;
};

std::string_view unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

zString getPrivateProfileString(std::string_view section, std::string_view key,
                                std::string_view defaultValue, const std::string& path) {
  const IniFile file(path);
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
  const IniFile file(path);
  auto value = file.value(section, key);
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

bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path) {
  if (!section) return false;
  IniFile file(path);
  auto header = file.findSection(section);
  if (!key) {  // delete the section
    if (!header) return true;
    file.erase(*header, file.sectionEnd(*header));
    return file.save();
  }
  if (!value) {  // delete the key
    if (!header) return true;
    auto line = file.findKey(*header, key);
    if (!line) return true;
    file.erase(*line, *line + 1);
    return file.save();
  }
  if (!header) {
    file.append("[" + std::string(section) + "]");
    file.append(std::string(key) + "=" + value);
    return file.save();
  }
  if (auto line = file.findKey(*header, key)) {
    // The key keeps the spelling the file gives it.
    file.setText(*line, file.keyAt(*line) + "=" + value);
    return file.save();
  }
  const std::size_t at = file.insertionPoint(*header);
  file.ensureLineEnd(at - 1);
  file.insert(at, std::string(key) + "=" + value);
  return file.save();
}

bool setFileAttributes(const std::string& path, uint32_t attributes) {
  if (!fileAttributes(path)) return false;
  setHidden(path, (attributes & kFileAttributeHidden) != 0);
  return setReadOnly(path, (attributes & kFileAttributeReadOnly) != 0);
}

}  // namespace win
