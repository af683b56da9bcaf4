// The activity log: one tab-separated line per event, appended to a text
// file while logging is on, so that the file opens as a table.
#pragma once

#include "platform/framework/zString.h"
#include "resources/Ids.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Quotes log fields and converts logs of the older comma-separated form.
class LogField {
 public:
  static constexpr char kDelimiter = '\t';
  // The text in double quotes with inner quotes doubled when it holds the
  // delimiter or a double quote; otherwise the text unchanged.
  static zString quote(const zString& text);
  // Seconds since 1970, TAB, short date, TAB, time.
  static zString timestamp(std::time_t seconds, const zString& shortDate, const zString& time);
  // Rewrites a log whose first line holds no TAB with every comma outside
  // double quotes turned into a TAB. A failure leaves the log as it was.
  static void convertCommaLog(const std::string& path);
};

// One user field of the record buffer as the log sees it.
struct LogFieldValue {
  bool numeric = false;
  zString text;        // a text field's text, or "NO DATA" for a missing number
  double value = 0;    // a numeric field's value
  int decimals = 0;
  bool noData() const { return numeric && text == "NO DATA"; }
};

// The record buffer's content (key, photo file, changed text, design number
// and the user fields in display order).
struct LogRecord {
  int64_t key = 0;
  zString photo;
  zString changed;
  int32_t templateNumber = 0;
  std::vector<LogFieldValue> fields;
};

// What the log reads from the open badge database.
class ActivityLogDatabase {
 public:
  virtual ~ActivityLogDatabase() = default;
  virtual zString descriptorPath() const = 0;
  virtual zString designName(int32_t number) const = 0;
  virtual LogRecord currentRecord() const = 0;
  // Company, Street, City, State, Post Code, Country.
  virtual std::array<zString, 6> userData() const = 0;
  // The WHERE text of the current selection; empty when there is none.
  virtual zString selectionCondition() const = 0;
};

zString regionalShortDate(std::time_t when);
zString regionalTime(std::time_t when);
zString tableString(int id);

// Everything outside the log file that a line or a switch needs.
struct ActivityLogServices {
  std::function<std::time_t()> clock = [] { return std::time(nullptr); };
  // The regional short date and time of a moment (local time).
  std::function<zString(std::time_t)> shortDate = regionalShortDate;
  std::function<zString(std::time_t)> time = regionalTime;
  // The current user's name; empty when nobody is logged in.
  std::function<zString()> userName;
  // Text of the event's string id (kEventTextBase + event number).
  std::function<zString(int)> eventText = tableString;
  // Writes an INI value (section, key, value).
  std::function<void(const zString&, const zString&, const zString&)> writeSetting;
  // Told once when a line cannot be written because the file does not open.
  std::function<void(const std::string& path)> openFailed;
};

class ActivityLog {
 public:
  enum Event : int {
    kProgramStart = 1, kProgramEnd = 2, kLogStart = 3, kLogEnd = 4,
    kOpenDatabase = 5, kCloseDatabase = 6,
    kReviseTemplate = 11, kAddTemplate = 12, kChangeTemplate = 13, kReassignFields = 14,
    kAddUser = 21, kDeleteUser = 22, kChangePassword = 23, kChangeUserLevel = 24, kLogIn = 25,
    kChangeUserData = 31,
    kAddBadge = 41, kDeleteBadge = 42, kChangeBadge = 43, kPrintBadge = 44,
    kPrintSelected = 45, kChangeFields = 46, kPrintCanceled = 47, kPrintCompleted = 48,
  };
  static constexpr int kFieldsPerLine = 54;
  // The event texts are numbered as the events, from Program Start's on.
  static constexpr int kEventTextBase = ids::str::kProgramStartEvent - kProgramStart;

  // Detail fields an event fills; every other number has none.
  static int detailCount(int event);

  // The log file of the program at `programPath`: its name with ".TXT" in the
  // program's data folder.
  static std::string pathFor(const std::string& programPath);

  // Converts an older comma-separated log at `logPath`; with `start` switches
  // logging on and writes "Program Start".
  ActivityLog(std::string logPath, bool start, ActivityLogServices services,
              const ActivityLogDatabase* database = nullptr);
  ~ActivityLog();
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  const std::string& path() const { return path_; }
  bool isOn() const { return on_; }
  void setDatabase(const ActivityLogDatabase* database) { database_ = database; }
  const ActivityLogDatabase* database() const { return database_; }

  void start();
  void stop();

  void logProgramStart();
  void logProgramEnd();
  void logLogStart();
  void logLogEnd();
  void logOpenDatabase();
  void logCloseDatabase();
  void logReviseTemplate(int32_t design);
  void logAddTemplate(int32_t design);
  void logChangeTemplate(int32_t design);
  void logReassignFields(int32_t design);
  void logLogIn(const zString& name, const zString& level);
  void logChangeUserData();
  void logAddBadge();
  void logChangeBadge();
  void logPrintBadge();
  void logPrintSelected();
  // The fields of the database as a revision leaves them.
  // `fieldNames` as logFieldNames gives them for the revised database.
  void logChangeFields(const std::vector<zString>& fieldNames);
  void logPrintCanceled();
  void logPrintCompleted();

  // Queued entries keep their detail from now and are written only by
  // flushQueued, after the operation they describe has happened.
  void queueDeleteBadge();
  void queueAddUser(const zString& name, const zString& level);
  void queueDeleteUser(const zString& name);
  void queueChangePassword(const zString& name);
  void queueChangeUserLevel(const zString& name, const zString& oldLevel, const zString& newLevel);
  void flushQueued();
  void dropQueued() { queue_.clear(); }
  std::size_t queuedCount() const { return queue_.size(); }

  // Copies of the record before a badge change (with `photoChanged` the photo
  // always counts as changed) and of the user information before it is stored.
  void snapshotBadge(bool photoChanged);
  void snapshotUserData();

  // The detail texts (each field preceded by a TAB), for the writers above.
  zString badgeDetail(const LogRecord& record) const;
  zString badgeChangeDetail(const LogRecord& record, const LogRecord& before) const;

 private:
  void writeEntry(int event);
  void write(int event, zString detail);
  void queue(int event, zString detail);
  zString designDetail(int32_t design) const;

  std::string path_;
  bool on_ = false;
  bool openFailureTold_ = false;
  ActivityLogServices services_;
  const ActivityLogDatabase* database_ = nullptr;
  zString detail_;
  struct Queued {
    int event;
    zString detail;
  };
  std::vector<Queued> queue_;
  std::optional<LogRecord> badgeSnapshot_;
  std::array<zString, 6> userDataSnapshot_;
};
