/*
 * Reads and writes the program's settings in one INI file and gathers the start-up settings from
 * it, the command line and the caller's hooks. The file's path sits in a single slot that all
 * reads and writes use, so it must be set before any of them. Loading follows a fixed order,
 * because later steps use earlier results, and it writes run statistics back on the way. Each hook
 * may be left empty; its step is then skipped or given a default.
 */
#include "app/Settings.h"

#include "foundation/Filename.h"
#include "platform/win/FileSystem.h"
#include "platform/win/Ini.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "resources/Ids.h"

#include <QApplication>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

// A function-local static is made on first use, so the slot is ready even for code that runs
// during static initialization.
std::string& iniPathSlot() {
  static std::string path;
  return path;
}

// Sizes are compared first, so std::equal cannot run past the end of b. The casts matter because
// toupper is undefined for negative char values.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::function<void(const std::string&)>& problemReporter() {
  static std::function<void(const std::string&)> report;
  return report;
}

std::set<std::string>& toldPaths() {
  static std::set<std::string> paths;
  return paths;
}

// The program's message box, when the program has windows.
void showSettingsProblem(const std::string& path) {
  // The cast gives null when there is no application object or only a console one, and the problem
  // then goes unshown.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  ResourceStringCache::Scope scope;
  const zString text = zString(ResourceStringCache::text(ids::str::kSettingsNotSaved)) + "\n" + path;
  MessageDialog box(QApplication::activeWindow(), ResourceStringCache::text(ids::str::kWarningHeader), text.c_str(), 0,
                    MessageStyle::kWarningOk);
}

// True just when the text equals `word`, case aside; any other text is false. With default and
// word both "YES", a missing entry is true, while "1" is false.
bool flag(std::string_view section, std::string_view key, std::string_view defaultValue,
          std::string_view word) {
  return equalsNoCase(readIniString(section, key, defaultValue), word);
}

}  // namespace

std::string dataFilePath(std::string_view programFile, std::string_view dataFolder, std::string_view extension) {
  // With no separator, npos + 1 wraps to 0 and the whole name stays. "C:\prog\badge.exe" with
  // folder "/data" and ".INI" gives "/data/badge.INI"; of several dots, just the last one and what
  // follows are cut.
  std::string_view name = programFile.substr(programFile.find_last_of("/\\") + 1);
  name = name.substr(0, name.rfind('.'));
  std::string path(dataFolder);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path.append(name).append(extension);
}

std::string iniPathFor(const std::string& programFile) {
  Filename path(programFile);
  path.toDataFolder(".INI", Filename::kProgramData);
  return path.fullPath();
}

std::string iniPathFor(const std::string& programFile, const std::string& dataFolder) {
  return dataFilePath(programFile, dataFolder, ".INI");
}

void setIniPath(std::string path) { iniPathSlot() = std::move(path); }
const std::string& iniPath() { return iniPathSlot(); }

std::size_t readIniString(std::string_view section, std::string_view key, std::string_view defaultValue,
                          char* buffer, std::size_t size) {
  return win::getPrivateProfileString(section, key, defaultValue, buffer, size, iniPath());
}

zString readIniString(std::string_view section, std::string_view key, std::string_view defaultValue) {
  return win::getPrivateProfileString(section, key, defaultValue, iniPath());
}

int readIniInt(std::string_view section, std::string_view key, int defaultValue) {
  return win::getPrivateProfileInt(section, key, defaultValue, iniPath());
}

// Forgetting the paths already told lets the new reporter hear of them again. An empty function
// brings back the message box.
void setSettingsProblemReporter(std::function<void(const std::string& path)> report) {
  problemReporter() = std::move(report);
  toldPaths().clear();
}

// Answers 1 when the value was written and 0 when not. The caller gets the 0 on every failure,
// even when the user is not told again.
int writeIniString(const char* section, const char* key, const char* value) {
  win::setFileAttributes(iniPath(), win::kFileAttributeHidden);
  if (win::writePrivateProfileString(section, key, value, iniPath())) return 1;
  // Once per file: every later setting would fail the same way.
  if (toldPaths().insert(iniPath()).second) {
    if (problemReporter())
      problemReporter()(iniPath());
    else
      showSettingsProblem(iniPath());
  }
  return 0;
}

// The view need not end in a zero byte, so it is copied before atof reads it. "1.5" stays 1.5 and
// "3" becomes 1.9, while "abc" or empty text reads as 0 and is raised to 1.0.
float barcodeFactorFromText(std::string_view text) {
  const double value = std::atof(zString(text).c_str());
  // "nan" and "inf" read as numbers, and no clamp tames a NaN.
  if (!std::isfinite(value)) return 1.0f;
  return static_cast<float>(std::clamp(value, 1.0, 1.9));
}

// Drops each byte above 127, so an accented letter in UTF-8 vanishes whole: "Café" becomes "Caf".
// The cast is needed where char is signed, since such bytes would be negative and pass the test.
zString plainProgramName(std::string_view name) {
  zString plain;
  for (char c : name) {
    if (static_cast<unsigned char>(c) <= 127) plain += c;
  }
  return plain;
}

StartupSettings loadSettings(const CommandLine& commandLine, const StartupHooks& hooks) {
  StartupSettings settings;
  // Read once, so that the last-run text and the century rest on the same moment.
  const std::time_t now = hooks.now ? hooks.now() : std::time(nullptr);

  zString folder;
  if (commandLine.findSwitch("STARTDIRECTORY", &folder) && !folder.empty()) {
    // A folder that does not exist leaves the current one.
    if (auto native = win::findExistingPath(folder)) {
      // The overload with an error code does not throw, so a folder that cannot be entered does
      // not stop the start.
      std::error_code ignored;
      std::filesystem::current_path(*native, ignored);
    }
  }
  // Comes after the switch is handled, to record the folder really in effect.
  writeIniString("Statistics", "WorkingDir", win::currentFolder().c_str());

  settings.photoPathSuffix = readIniString("Status", "PHOTOPATHSUFFIX", ".~~~");

  // The LOG switch turns logging on for this run; this function does not write it to the settings
  // file.
  settings.loggingOn = flag("Log", "Status", "OFF", "ON") || commandLine.findSwitch("LOG");
  if (hooks.startActivityLog) hooks.startActivityLog(settings.loggingOn);

  writeIniString("Statistics", "LastRanOn", lastRanOnText(now).c_str());

  settings.programName = readIniString("Custom", "ProgramName", "");
  if (settings.programName.empty()) settings.programName = hooks.defaultProgramName;
  // Filtered after the fallback, so the default name is stripped as well, and before the lock file
  // receives it.
  settings.programName = plainProgramName(settings.programName);

  if (hooks.writeLockFile) hooks.writeLockFile(settings.programName);

  const zString userName = hooks.currentUserName ? hooks.currentUserName() : zString();
  const zString levelName = hooks.currentLevelName ? hooks.currentLevelName() : zString();
  writeIniString("Statistics", "LastUserName", userName.c_str());
  writeIniString("Statistics", "LastUserAuthorizationLevel", levelName.c_str());

  settings.metricUnits = flag("Metric", "Status", "OFF", "ON");
  if (hooks.setMetricUnits) hooks.setMetricUnits(settings.metricUnits);

  settings.lastFileOpened = readIniString("Info", "LASTFILEOPENED", "");

  settings.barcodeFactor = barcodeFactorFromText(readIniString("Status", "Barcode Factor", "1.0"));

  settings.autoFillIn = flag("Status", "AUTOFILLIN", "OFF", "ON");

  // Passing 0 forces the century of the clock, for instance 2000 for any date in 2024.
  const int century = yearBaseInUse(0, now);
  int base = readIniInt("Status", "YEARBASE", century);
  // With 1900 stored and 2000 on the clock, Yes stores and uses 2000. Otherwise 1900 stays, and a
  // No to the second question switches the warning off for later starts. A stored 0 is never asked
  // about.
  if (base != 0 && base != century && flag("Status", "CENTURYWARNING", "ON", "ON") && hooks.ask) {
    if (hooks.ask(ids::str::kCenturyQuestion, {base, century, century}) == kAnswerYes) {
      writeIniString("Status", "YEARBASE", std::to_string(century).c_str());
      base = century;
    } else if (hooks.ask(ids::str::kRemindAgainQuestion, {}) == kAnswerNo) {
      writeIniString("Status", "CENTURYWARNING", "OFF");
    }
  }
  // A base of 0 turns into the clock's century here but stays 0 in the file, so later runs keep
  // following the clock.
  settings.yearBase = yearBaseInUse(base, now);

  settings.showSeconds = flag("Status", "SHOWSECONDS", "YES", "YES");

  writeIniString("Info", "CMDLINE", commandLine.text().c_str());

  settings.fancyCursors = flag("Status", "Fancy Cursors", "YES", "YES");
  settings.useVideoForWindows = flag("Status", "Use Video For Windows", "NO", "YES");
  // The key says whether to select and the field whether not to, so the word tested is "NO"; a
  // missing entry gives false.
  settings.noInitialSelection = flag("Status", "DoInitialSelectAll", "YES", "NO");
  return settings;
}

int yearBaseInUse(int yearBase, std::time_t now) {
  if (yearBase != 0) return yearBase;
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, and the integer division drops the years: 124 + 1900 = 2024, then
  // 20, then 2000.
  return (local.tm_year + 1900) / 100 * 100;
}
