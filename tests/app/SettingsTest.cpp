/*
 * Runs the start of the program against a settings file in a temporary folder and checks what it
 * reads, asks, calls and writes back. The fixture points the settings code at that file and
 * supplies hooks that record calls and questions as text, so that tests can compare their order
 * too. A test usually prepares the file with put, calls load, and reads the result back with
 * stored. The settings path and the working folder belong to the whole process, which is why SetUp
 * runs before each test and TearDown restores the folder.
 */
#include "app/Settings.h"

#include "platform/win/Ini.h"
#include "platform/win/Regional.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace {

// The application object as the program builds it (it takes every locale
// category from the environment), then the numeric category back to "C".
std::string decimalPointOfTheApplication;

// The decimal point has to be read between the construction of the application and
// restoreNumericLocale, because after that call the trace of the environment's locale is gone.
struct ApplicationEnvironment : ::testing::Environment {
  void SetUp() override {
    // Qt keeps a reference to argc and uses argv for as long as the application object lives, so
    // these are static and outlast SetUp.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app = new QCoreApplication(argc, argv);
    decimalPointOfTheApplication = std::localeconv()->decimal_point;
    win::restoreNumericLocale();
  }
  void TearDown() override { delete app; }
  QCoreApplication* app = nullptr;
};
// GoogleTest owns the registered environment and deletes it. Registering it from a static
// initializer gets it in place before the tests are run.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// to_chars ignores the locale and gives the shortest text that reads back to the same double. A
// float widened to double shows its rounding, so 1.9f becomes 1.899999976158142; expected values
// therefore go through this function as well.
std::string number(double value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// 15 December 2026, 02:19:41 local time.
std::time_t fixedNow() {
  std::tm t{};
  // Years count from 1900 and months from 0, so 126 and 11 mean December 2026.
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 15;
  t.tm_hour = 2;
  t.tm_min = 19;
  t.tm_sec = 41;
  // A negative value lets mktime work out daylight saving for the local zone, so the local time
  // stays 02:19:41 wherever the test runs.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A start directory switch moves the whole process, so the old folder is kept here and
    // restored before the temporary folder is destroyed.
    startFolder = std::filesystem::current_path();
    setIniPath(ini);
  }
  void TearDown() override { std::filesystem::current_path(startFolder); }

  // A failed assertion here only returns from put; the calling test is marked as failed but
  // carries on.
  void put(const char* section, const char* key, const char* value) {
    ASSERT_TRUE(win::writePrivateProfileString(section, key, value, ini));
  }
  // The default text tells a missing key from one stored with an empty value, which would read
  // back as "".
  std::string stored(const char* section, const char* key) {
    return win::getPrivateProfileString(section, key, "<missing>", ini);
  }

  // The hooks capture this fixture, so the settings code must not use them after the test has
  // ended.
  StartupHooks hooks() {
    StartupHooks h;
    h.startActivityLog = [this](bool on) { calls.push_back(on ? "log on" : "log off"); };
    h.writeLockFile = [this](const zString& name) { calls.push_back("lock " + name); };
    h.currentUserName = [] { return zString(); };
    h.currentLevelName = [] { return zString("BROWSE"); };
    h.setMetricUnits = [this](bool metric) { calls.push_back(metric ? "metric" : "inches"); };
    // A question is noted as its id followed by its arguments, for example "25369 1900 2000 2000".
    // Answers are taken from the front of the list, and once the list is empty the reply is No.
    h.ask = [this](int id, const std::vector<int>& args) {
      std::string asked = std::to_string(id);
      for (int a : args) asked += " " + std::to_string(a);
      questions.push_back(asked);
      if (answers.empty()) return kAnswerNo;
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    };
    h.now = fixedNow;
    return h;
  }
  StartupSettings load(const char* commandLine = "") { return loadSettings(CommandLine(commandLine), hooks()); }

  TempDir dir;
  // Members are initialized in the order of declaration, so dir must stay above ini.
  std::string ini = dir.file("vellacard.INI");
  std::filesystem::path startFolder;
  std::vector<std::string> calls, questions;
  std::vector<int> answers;
};

TEST_F(SettingsFile, EveryKeyHasItsDefaultAndClamp) {
  using Field = std::function<std::string(const StartupSettings&)>;
  // Turns a pointer to a bool member into a Field that gives "1" or "0", so flags fit the same
  // table as texts and numbers.
  const auto flag = [](bool StartupSettings::*member) -> Field {
    return [member](const StartupSettings& s) { return std::string(s.*member ? "1" : "0"); };
  };
  const Field factor = [](const StartupSettings& s) { return number(s.barcodeFactor); };
  struct Row {
    const char *section, *key, *value;  // null value: key missing
    Field field;
    std::string expected;
  } rows[] = {
      {"Status", "PHOTOPATHSUFFIX", nullptr, [](auto& s) { return s.photoPathSuffix; }, ".~~~"},
      {"Status", "PHOTOPATHSUFFIX", "_pics", [](auto& s) { return s.photoPathSuffix; }, "_pics"},
      {"Status", "Barcode Factor", nullptr, factor, "1"},
      {"Status", "Barcode Factor", "2.5", factor, number(1.9f)},
      {"Status", "Barcode Factor", "0.5", factor, "1"},
      {"Status", "Barcode Factor", "1.25", factor, "1.25"},
      {"Status", "Barcode Factor", "abc", factor, "1"},
      {"Status", "Barcode Factor", "nan", factor, "1"},
      {"Status", "Barcode Factor", "inf", factor, "1"},
      {"Status", "AUTOFILLIN", nullptr, flag(&StartupSettings::autoFillIn), "0"},
      {"Status", "AUTOFILLIN", "on", flag(&StartupSettings::autoFillIn), "1"},
      {"Status", "AUTOFILLIN", "YES", flag(&StartupSettings::autoFillIn), "0"},
      {"Status", "SHOWSECONDS", nullptr, flag(&StartupSettings::showSeconds), "1"},
      {"Status", "SHOWSECONDS", "no", flag(&StartupSettings::showSeconds), "0"},
      {"Status", "Fancy Cursors", nullptr, flag(&StartupSettings::fancyCursors), "1"},
      {"Status", "Fancy Cursors", "NO", flag(&StartupSettings::fancyCursors), "0"},
      {"Status", "Use Video For Windows", nullptr, flag(&StartupSettings::useVideoForWindows), "0"},
      {"Status", "Use Video For Windows", "yes", flag(&StartupSettings::useVideoForWindows), "1"},
      {"Status", "DoInitialSelectAll", nullptr, flag(&StartupSettings::noInitialSelection), "0"},
      {"Status", "DoInitialSelectAll", "No", flag(&StartupSettings::noInitialSelection), "1"},
      {"Status", "YEARBASE", nullptr, [](auto& s) { return std::to_string(s.yearBase); }, "2000"},
      {"Status", "YEARBASE", "0", [](auto& s) { return std::to_string(s.yearBase); }, "2000"},
      {"Custom", "ProgramName", nullptr, [](auto& s) { return s.programName; }, "Marquellinor"},
      {"Custom", "ProgramName", "", [](auto& s) { return s.programName; }, "Marquellinor"},
      {"Custom", "ProgramName", "Caf\xE9 Badges\x99", [](auto& s) { return s.programName; }, "Caf Badges"},
      {"Info", "LASTFILEOPENED", nullptr, [](auto& s) { return s.lastFileOpened; }, ""},
      {"Info", "LASTFILEOPENED", "C:\\Data\\Staff.idc", [](auto& s) { return s.lastFileOpened; },
       "C:\\Data\\Staff.idc"},
      {"Log", "Status", nullptr, flag(&StartupSettings::loggingOn), "0"},
      {"Log", "Status", "on", flag(&StartupSettings::loggingOn), "1"},
      {"Metric", "Status", nullptr, flag(&StartupSettings::metricUnits), "0"},
      {"Metric", "Status", "ON", flag(&StartupSettings::metricUnits), "1"},
  };
  for (const auto& row : rows) {
    // Each row starts without a file, since the load before it has stored keys of its own. Rows
    // with a null value therefore also cover a start with no settings file at all.
    std::filesystem::remove(ini);
    if (row.value) put(row.section, row.key, row.value);
    EXPECT_EQ(row.field(load()), row.expected) << row.section << "/" << row.key << " = "
                                               << (row.value ? row.value : "(missing)");
  }
  EXPECT_TRUE(questions.empty());
}

// A settings file the program cannot use: the start goes on with the
// defaults, the user hears of it once, and the file is left as it was.
TEST_F(SettingsFile, UnusableFileIsToldOnceAndNeverWrittenOver) {
  // The link target is a valid settings file with a name of its own, so following the link would
  // show up as "Planted" instead of the default name.
  const std::string target = dir.file("elsewhere.ini");
  ByteBuilder().raw("[Custom]\r\nProgramName=Planted\r\n").writeTo(target);
  struct Case {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(ini); }},
      {"a link", [&] { std::filesystem::create_symlink(target, ini); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all takes away the folder of the first case; on a link it removes the link and not
    // its target.
    std::filesystem::remove_all(ini);
    c.make();
    std::vector<std::string> told;
    // The reporter holds a reference to told, which ends with this pass of the loop, so it must be
    // cleared before then.
    setSettingsProblemReporter([&](const std::string& path) { told.push_back(path); });
    StartupSettings settings;
    EXPECT_NO_THROW(settings = load());
    EXPECT_EQ(settings.programName, "Marquellinor");
    // The load also tries to store its statistics, yet reading and writing together give a single
    // report. The write after it fails with 0 and adds none.
    EXPECT_EQ(told, std::vector<std::string>{ini});
    EXPECT_EQ(writeIniString("Status", "AUTOFILLIN", "ON"), 0);
    EXPECT_EQ(told.size(), 1u);
    setSettingsProblemReporter(nullptr);
  }
  EXPECT_EQ(readFileBytes(target), "[Custom]\r\nProgramName=Planted\r\n");
  // Storing by renaming a new file into place would have replaced the link and left the target
  // intact, so the link itself is checked too.
  EXPECT_TRUE(std::filesystem::is_symlink(ini));
}

// The file is read once, kept parsed for every key, and written once per
// change: a start with nothing new to store writes nothing.
TEST_F(SettingsFile, StartReadsTheFileOnceAndWritesOncePerChange) {
  ByteBuilder().raw("[Status]\r\nAUTOFILLIN=ON\r\n").writeTo(ini);
  // Without IN_NONBLOCK the last read in count would wait for further events instead of ending the
  // loop.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The folder is watched rather than the file, because a rename puts a new file under the name
  // and a watch on the old one would miss it. The watch starts after the file is made, so that
  // write isn't counted.
  ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_OPEN | IN_MOVED_TO), 0);
  // Reading drains the queue, so each call counts only what happened since the one before.
  const auto count = [&] {
    std::pair<int, int> opensAndRenames;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // Other names in the folder, such as a temporary file before its rename, are left out of
        // the count.
        if (event->len > 0 && std::string(event->name) == "vellacard.INI") {
          if (event->mask & IN_OPEN) ++opensAndRenames.first;
          if (event->mask & IN_MOVED_TO) ++opensAndRenames.second;
        }
        // Events vary in size: the fixed header is followed by len bytes of name, padding
        // included.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return opensAndRenames;
  };
  EXPECT_TRUE(load().autoFillIn);
  // WorkingDir, LastRanOn, LastUserName, LastUserAuthorizationLevel, CMDLINE.
  EXPECT_EQ(count(), std::make_pair(1, 5));
  // The clock is fixed and the folder and command line are unchanged, so all five values equal the
  // stored ones; the parsed copy also spares opening the file.
  EXPECT_TRUE(load().autoFillIn);
  EXPECT_EQ(count(), std::make_pair(0, 0));
  close(watch);
}

TEST_F(SettingsFile, StartWritesStatisticsAndCommandLineInOrder) {
  put("Status", "AUTOFILLIN", "ON");
  const auto before = readFileBytes(ini);
  load("\"/srv/My Badges.idc\" /LOG");
  // The file has no key for the log, so "log on" comes from the /LOG switch. The log starts before
  // the lock file is written.
  EXPECT_EQ(calls, (std::vector<std::string>{"log on", "lock Marquellinor", "inches"}));
  EXPECT_EQ(stored("Statistics", "WorkingDir"), std::filesystem::current_path().string());
  EXPECT_EQ(stored("Statistics", "LastRanOn"), "Tue Dec 15 02:19:41 2026");
  EXPECT_EQ(stored("Statistics", "LastUserName"), "");
  EXPECT_EQ(stored("Statistics", "LastUserAuthorizationLevel"), "BROWSE");
  EXPECT_EQ(stored("Info", "CMDLINE"), "\"/srv/My Badges.idc\" /LOG");
  // What was there before stays first, byte for byte.
  EXPECT_EQ(readFileBytes(ini).substr(0, before.size()), before);
  // Ten days earlier is the 5th, which shows that a day of one digit is padded with a blank, not a
  // zero.
  EXPECT_EQ(lastRanOnText(fixedNow() - 10 * 86400), "Sat Dec  5 02:19:41 2026");
}

TEST_F(SettingsFile, StartDirectorySwitchChangesFolderBeforeReading) {
  const auto folder = dir.path() / "with blank";
  std::filesystem::create_directory(folder);
  // The quotes keep the blank inside the folder name. WorkingDir then holds the new folder, so it
  // is stored after the change.
  load(("/startdirectory=\"" + folder.string() + "\" data.idc").c_str());
  EXPECT_EQ(std::filesystem::current_path(), folder);
  EXPECT_EQ(stored("Statistics", "WorkingDir"), folder.string());

  // A folder that doesn't exist leaves the process where the first load put it.
  load(("/STARTDIRECTORY=" + (dir.path() / "missing").string()).c_str());
  EXPECT_EQ(std::filesystem::current_path(), folder);
}

// With a year base of 1900 the first question offers 2000. Yes stores 2000 and ends there; No
// keeps 1900 and asks 25370, where another No stores CENTURYWARNING as OFF, and that value
// silences both questions at later starts. A base of 0 loads as 2000 without a question and stays
// 0 in the file.
TEST_F(SettingsFile, CenturyQuestion) {
  struct Case {
    const char *yearBase, *warning;
    std::vector<int> answers;
    int base;
    std::vector<std::string> asked;
    std::string storedBase, storedWarning;
  } cases[] = {
      {"1900", nullptr, {kAnswerYes}, 2000, {"25369 1900 2000 2000"}, "2000", "<missing>"},
      {"1900", nullptr, {kAnswerNo, kAnswerYes}, 1900, {"25369 1900 2000 2000", "25370"}, "1900", "<missing>"},
      {"1900", "on", {kAnswerNo, kAnswerNo}, 1900, {"25369 1900 2000 2000", "25370"}, "1900", "OFF"},
      {"1900", "OFF", {}, 1900, {}, "1900", "OFF"},
      {"0", nullptr, {}, 2000, {}, "0", "<missing>"},
      {"2000", nullptr, {}, 2000, {}, "2000", "<missing>"},
      {nullptr, nullptr, {}, 2000, {}, "<missing>", "<missing>"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(ini);
    if (c.yearBase) put("Status", "YEARBASE", c.yearBase);
    if (c.warning) put("Status", "CENTURYWARNING", c.warning);
    questions.clear();
    answers = c.answers;
    const std::string label = std::string(c.yearBase ? c.yearBase : "-") + "/" + (c.warning ? c.warning : "-");
    EXPECT_EQ(load().yearBase, c.base) << label;
    EXPECT_EQ(questions, c.asked) << label;
    EXPECT_EQ(stored("Status", "YEARBASE"), c.storedBase) << label;
    EXPECT_EQ(stored("Status", "CENTURYWARNING"), c.storedWarning) << label;
  }
}

TEST_F(SettingsFile, NumbersKeepTheDecimalPoint) {
  const char* environment = std::getenv("LC_ALL");
  if (environment && std::string(environment).starts_with("de_DE")) {
    // The locale really has a decimal comma, so the test below means something.
    EXPECT_EQ(decimalPointOfTheApplication, ",");
  }
  put("Status", "Barcode Factor", "1.25");
  EXPECT_FLOAT_EQ(load().barcodeFactor, 1.25f);
  char text[16];
  // snprintf follows the numeric locale, so with a decimal comma in force this would store "1,25".
  std::snprintf(text, sizeof text, "%.2f", 1.25);
  ASSERT_TRUE(win::writePrivateProfileString("Snap", "XINCH", text, ini));
  EXPECT_EQ(stored("Snap", "XINCH"), "1.25");
}

}  // namespace
