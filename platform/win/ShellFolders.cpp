/*
 * Works out Linux folders from the environment and reads program settings from text files. Path
 * candidates start as native strings and pass through absoluteEnv or homeFolder, which reject
 * anything not absolute; asFolder then adds the closing slash and converts with programPath. An
 * empty optional, or an empty string from registryFilePath and programFolder, means no location
 * could be determined. Two function-local statics hold the process-wide state: the program folder
 * override and the list of temporary folders to remove at exit.
 */
#include "platform/win/ShellFolders.h"

#include "platform/win/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// An XDG variable counts only when it holds an absolute path.
std::optional<std::string> absoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable fails this test too, since its first character is the terminator.
  if (!value || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> homeFolder() {
  if (auto home = absoluteEnv("HOME")) return home;
  // The password database stands in when HOME is unset or relative, so a process started with a
  // bare environment still finds its folders.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
    return std::string(entry->pw_dir);
  return std::nullopt;
}

std::optional<zString> asFolder(std::optional<std::string> native) {
  if (!native) return std::nullopt;
  // back() needs a non-empty string; callers pass absolute paths, which have at least the leading
  // slash.
  if (native->back() != '/') *native += '/';
  return programPath(*native);
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
  // which is undefined.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// Folders this process made for temporary files; each goes at exit when
// nothing is left in it (another instance may still use it).
struct MadeFolders {
  std::vector<std::string> paths;
  ~MadeFolders() {
    // rmdir fails on a folder that still has entries, and that failure is deliberately ignored.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) rmdir(it->c_str());
  }
};
MadeFolders& madeFolders() {
  static MadeFolders folders;
  return folders;
}

// A folder of ours that only this user may enter: made when missing, its
// mode narrowed to 0700; refused when it is a link or belongs to someone else.
bool ensurePrivateFolder(const std::string& native) {
  // A failing mkdir is not an error yet: the folder may simply exist, and the checks below decide.
  // Only a folder created here is recorded for removal at exit.
  if (mkdir(native.c_str(), 0700) == 0) {
    auto& made = madeFolders().paths;
    // The same folder can be made twice if it was deleted in between; it is listed once.
    if (std::find(made.begin(), made.end(), native) == made.end()) made.push_back(native);
  }
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link to a folder does not pass as a folder.
  if (lstat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) return false;
  // The mask picks the group and other bits: 0755 leaves 055 and is narrowed, 0700 leaves 0 and is
  // not touched.
  if ((info.st_mode & 077) != 0 && chmod(native.c_str(), 0700) != 0) return false;
  return true;
}

std::string& programFolderOverride() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string registryFilePath(std::string_view key) {
  std::string config;
  if (auto xdg = absoluteEnv("XDG_CONFIG_HOME")) {
    config = *xdg;
  } else if (auto home = homeFolder()) {
    config = *home + "/.config";
  } else {
    return {};
  }
  // With HOME=/home/u and no XDG_CONFIG_HOME, the key "Demo" gives /home/u/.config/demo/registry.
  return config + '/' + lowerAscii(key) + "/registry";
}

std::optional<uint32_t> queryRegistryDword(std::string_view key, std::string_view valueName) {
  const std::string path = registryFilePath(key);
  if (path.empty()) return std::nullopt;
  // A file that cannot be opened makes the first getline fail, so it ends as a missing value.
  std::ifstream in(path);
  std::string line;
  const std::string wanted = lowerAscii(valueName);
  while (std::getline(in, line)) {
    const std::string text = trimmed(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    const auto equals = text.find('=');
    // Lines without '=' are skipped, and the first line whose name matches decides; later
    // duplicates are not reached.
    if (equals == std::string::npos || lowerAscii(trimmed(text.substr(0, equals))) != wanted) continue;
    const std::string value = trimmed(text.substr(equals + 1));
    uint32_t number = 0;
    // The size test asks for a digit after the prefix: "0x1F" reads as 31, while a bare "0x" is
    // parsed as decimal, stops at the x and gives 0.
    const bool hex = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    const char* begin = value.data() + (hex ? 2 : 0);
    const auto [end, error] = std::from_chars(begin, value.data() + value.size(), number, hex ? 16 : 10);
    // The number must fill the whole value. "12ab", "-1" and 4294967296, which overflows 32 bits,
    // all answer 0.
    if (error != std::errc() || end != value.data() + value.size()) return 0;
    return number;
  }
  return std::nullopt;
}

std::optional<zString> commonAppDataFolder() {
  if (auto xdg = absoluteEnv("XDG_DATA_HOME")) return asFolder(xdg);
  if (auto home = homeFolder()) return asFolder(*home + "/.local/share");
  return std::nullopt;
}

std::optional<zString> commonDocumentsFolder() {
  if (auto xdg = absoluteEnv("XDG_DOCUMENTS_DIR")) return asFolder(xdg);
  if (auto home = homeFolder()) return asFolder(*home + "/Documents");
  return std::nullopt;
}

zString programFolder() {
  if (!programFolderOverride().empty()) return programFolderOverride();
  std::string exe(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n <= 0) return {};
  // readlink writes no terminator, so the length comes from its return value.
  exe.resize(static_cast<std::size_t>(n));
  // Keeps everything up to and including the last slash: /opt/demo/bin/app becomes /opt/demo/bin/.
  return programPath(exe.substr(0, exe.rfind('/') + 1));
}

void setProgramFolder(const zString& folder) {
  programFolderOverride() = folder;
  // An empty folder counts as already ending in a slash, so the override stays empty and
  // programFolder goes back to the executable's path.
  const char last = folder.empty() ? '/' : folder.back();
  if (last != '/' && last != '\\') programFolderOverride() += '/';
}

// Tries the candidates in a fixed order and takes the first that ensurePrivateFolder accepts. The
// order must be the same for every instance, because socket paths are built from the result.
std::optional<zString> privateTempFolder() {
  if (auto runtime = absoluteEnv("XDG_RUNTIME_DIR")) {
    const std::string folder = *runtime + "/vellacard";
    if (ensurePrivateFolder(folder)) return asFolder(folder);
  }
  std::string base = absoluteEnv("TMPDIR").value_or("/tmp");
  const std::string shared = base + "/vellacard-" + std::to_string(geteuid());
  if (ensurePrivateFolder(shared)) return asFolder(shared);
  // Someone else holds that name: the user's own cache folder, which nobody
  // else can take and every instance of the user finds (the running
  // instance's socket lies there).
  std::string cache;
  if (auto xdg = absoluteEnv("XDG_CACHE_HOME")) {
    cache = *xdg;
  } else if (auto home = homeFolder()) {
    cache = *home + "/.cache";
  } else {
    return std::nullopt;
  }
  // The result is not checked: an existing folder is fine, and any other failure shows when the
  // subfolder is made.
  mkdir(cache.c_str(), 0700);
  const std::string own = cache + "/vellacard";
  if (ensurePrivateFolder(own)) return asFolder(own);
  return std::nullopt;
}

// Folder "/tmp/a", prefix "badge" and number 255 give "/tmp/a/badFF.tmp". A prefix shorter than
// three characters is used whole.
zString tempFileName(const zString& folder, std::string_view prefix, uint32_t unique) {
  // 32 bits need at most eight hexadecimal digits plus the terminator.
  char number[16];
  std::snprintf(number, sizeof number, "%X", unique);
  zString name = folder;
  if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
  return name + zString(prefix.substr(0, 3)) + number + ".tmp";
}

}  // namespace win
