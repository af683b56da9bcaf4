// The program's settings file and the settings step of the main frame.
//
// Use: setIniPath(iniPathFor(programFile)) at start-up; every room then reads and writes through readIniString,
// readIniInt and writeIniString. The main frame's construction calls
// loadSettings with the command line and hooks into the settings that belong
// to other rooms; it returns the values the frame keeps.
#pragma once

#include "app/CommandLine.h"
#include "foundation/LocalTimeText.h"
#include "platform/framework/zString.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A program-data file: `dataFolder` + the program file's name without its
// extension + `extension`. Paths are program texts ('\\' or '/').
std::string dataFilePath(std::string_view programFile, std::string_view dataFolder, std::string_view extension);
// The INI file: the program-data folder + the program file's name + ".INI".
std::string iniPathFor(const std::string& programFile);
// The same in a given folder.
std::string iniPathFor(const std::string& programFile, const std::string& dataFolder);
void setIniPath(std::string path);
const std::string& iniPath();

// Private-profile access on the settings file. readIniString answers the
// number of characters copied into `buffer` (cut to size - 1).
std::size_t readIniString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, char* buffer, std::size_t size);
zString readIniString(std::string_view section, std::string_view key,
                      std::string_view defaultValue);
int readIniInt(std::string_view section, std::string_view key, int defaultValue);
// Answers 1 when written, 0 when the file could not be written (a file
// that could not be read is never written over). The first failure for a
// file tells the user through the program's message box: message
// kSettingsNotSaved with the file's path.
int writeIniString(const char* section, const char* key, const char* value);
// Takes the place of that message box (tests); none restores it. Every
// file may be told about once more afterwards.
void setSettingsProblemReporter(std::function<void(const std::string& path)> report);

// The answers the century question (kCenturyQuestion, filled with base,
// century, century) and its reminder question take.
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

struct StartupSettings {
  zString photoPathSuffix;
  bool loggingOn = false;
  zString programName;
  zString lastFileOpened;
  float barcodeFactor = 1.0f;
  bool autoFillIn = false;
  int yearBase = 0;
  bool showSeconds = true;
  bool fancyCursors = true;
  bool useVideoForWindows = false;
  bool noInitialSelection = false;
  bool metricUnits = false;
};

struct StartupHooks {
  // Creates the activity log with the logging flag and starts or stops it.
  std::function<void(bool loggingOn)> startActivityLog;
  // Writes the lock file with the main window's handle and the program name.
  std::function<void(const zString& programName)> writeLockFile;
  // The current user's name and the level name (Statistics section).
  std::function<zString()> currentUserName;
  std::function<zString()> currentLevelName;
  // Applies the metric setting (and writes it back).
  std::function<void(bool metric)> setMetricUnits;
  // Shows a question (header "WARNING:", Yes/No, question icon) with the
  // message of `messageId` filled with `args`; answers kAnswerYes or kAnswerNo.
  std::function<int(int messageId, const std::vector<int>& args)> ask;
  // String 25000, the program name when the settings give none.
  zString defaultProgramName = "Marquellinor";
  // The clock; the system clock when empty.
  std::function<std::time_t()> now;
};

// Reads the start-up settings in their fixed order, writes the Statistics
// and Info keys, asks the century question when due.
StartupSettings loadSettings(const CommandLine& commandLine, const StartupHooks& hooks);

// The base year for two-digit years: `yearBase`, or the century of `now`
// when it is 0.
int yearBaseInUse(int yearBase, std::time_t now = std::time(nullptr));

// `Barcode Factor` as a number, clamped to 1.0 ... 1.9.
float barcodeFactorFromText(std::string_view text);
// The program name with every byte above 127 removed.
zString plainProgramName(std::string_view name);
