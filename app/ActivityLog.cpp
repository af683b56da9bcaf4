/*
 * Builds tab-separated event lines and appends them to the log file. The log methods put together
 * a detail text and hand it to write, which stores it in detail_ for writeEntry to add the common
 * leading fields, pad the line and append it. The queue methods hold a finished detail back until
 * flushQueued sends it the same way. Change events compare the database's present state with a
 * snapshot, so snapshotBadge or snapshotUserData has to run before the change. While logging is
 * off, writeEntry drops what it is given.
 */
#include "app/ActivityLog.h"

#include "foundation/Filename.h"
#include "platform/framework/Resources.h"
#include "platform/win/Regional.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

// ---------------------------------------------------------------- LogField

zString LogField::quote(const zString& text) {
  if (text.find_first_of("\t\"") == zString::npos) return text;
  zString quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

zString LogField::timestamp(std::time_t seconds, const zString& shortDate, const zString& time) {
  return std::to_string(static_cast<long long>(seconds)) + kDelimiter + shortDate + kDelimiter + time;
}

void LogField::convertCommaLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string line;
  if (!std::getline(in, line)) return;
  // Only the first 1023 characters of the first line decide.
  if (line.substr(0, 1023).find('\t') != std::string::npos) return;
  // Back to the first byte, so that the line read for the test is converted too.
  in.clear();
  in.seekg(0);

  // The temporary file lies in the log's own folder, so the rename at the end stays within one
  // file system.
  const std::filesystem::path tmpPath = std::filesystem::path(path).replace_extension(".TMP");
  {
    std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
    if (!out) return;
    bool inQuotes = false;
    char c;
    while (in.get(c)) {
      if (c == '"') {
        // A doubled quote is copied as a pair and leaves inQuotes alone; a single one toggles it.
        // Thus "a,b",c keeps its first comma and gets a TAB for the second.
        if (in.peek() == '"') {
          out.put(c);
          in.get(c);
        } else {
          inQuotes = !inQuotes;
        }
      } else if (c == ',' && !inQuotes) {
        c = LogField::kDelimiter;
      }
      out.put(c);
    }
    // Flushing brings out write errors such as a full disk while the old log is still in place;
    // without it a cut-off copy could replace the log.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(tmpPath, ignored);
      return;
    }
  }
  in.close();
  // Renaming over the log replaces it in one step, so a failure keeps it.
  std::error_code error;
  std::filesystem::rename(tmpPath, path, error);
  if (error) std::filesystem::remove(tmpPath, error);
}

// ------------------------------------------------------------- ActivityLog

namespace {

zString formatNumber(double value, int decimals) {
  // The largest double has 309 digits before the point, which leaves room for about 200 decimals;
  // snprintf cuts anything longer.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

zString field(const zString& text) { return LogField::kDelimiter + LogField::quote(text); }

zString emptyFields(std::size_t have, std::size_t upTo) {
  // The sizes are unsigned, so without the test a record with more fields than upTo would wrap to
  // a huge count. With 3 of 10 fields the result is 7 TABs.
  return have < upTo ? zString(upTo - have, LogField::kDelimiter) : zString();
}

zString userFieldText(const LogFieldValue& v) {
  if (v.numeric && !v.noData()) return formatNumber(v.value, v.decimals);
  return LogField::quote(v.text);
}

bool sameField(const LogFieldValue& a, const LogFieldValue& b) {
  // Two missing numbers are equal whatever their value members hold; present numbers are compared
  // exactly, not as rounded for display.
  if (a.numeric) return a.noData() == b.noData() && (a.noData() || a.value == b.value);
  return a.text == b.text;
}

constexpr std::size_t kBadgeUserFields = 10;
constexpr std::size_t kChangeUserFields = 50;
constexpr std::size_t kFieldNames = 10;

}  // namespace

zString regionalShortDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return win::formatShortDate(local);
}

zString regionalTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return win::formatTime(local);
}

zString tableString(int id) { return fw::loadString(id); }

std::string ActivityLog::pathFor(const std::string& programPath) {
  Filename file(programPath);
  file.setExtension(".TXT");
  file.toDataFolder(nullptr, Filename::kProgramData);
  return file.fullPath();
}

// writeEntry pads by this count, so it has to change together with the method that builds the
// event's detail. For kAddBadge the 14 are key, photo, changed text, design and 10 user fields.
int ActivityLog::detailCount(int event) {
  switch (event) {
    case kOpenDatabase: case kCloseDatabase:
    case kReviseTemplate: case kAddTemplate: case kChangeTemplate: case kReassignFields:
    case kDeleteUser: case kChangePassword: case kPrintSelected:
      return 1;
    case kAddUser: case kLogIn:
      return 2;
    case kChangeUserLevel:
      return 3;
    case kChangeUserData:
      return 6;
    case kAddBadge: case kDeleteBadge: case kChangeBadge: case kPrintBadge: case kChangeFields:
      return 14;
    default:
      return 0;
  }
}

ActivityLog::ActivityLog(std::string logPath, bool startLogging, ActivityLogServices services,
                         const ActivityLogDatabase* database)
    : path_(std::move(logPath)), services_(std::move(services)), database_(database) {
  // Conversion comes before any new line is appended: quote leaves commas bare, and converting
  // later would turn those into TABs.
  LogField::convertCommaLog(path_);
  if (startLogging) {
    start();
    logProgramStart();
  }
}

ActivityLog::~ActivityLog() {
  // The end lines are written directly instead of through stop, which would store Status OFF. The
  // services are called here, so whatever they refer to must outlive the log.
  logLogEnd();
  logProgramEnd();
}

void ActivityLog::start() {
  if (!on_) {
    // on_ is set first because writeEntry ignores events while it is false; stop goes the other
    // way and writes its line before clearing it. Each switching on also allows one new notice of
    // a file that does not open.
    on_ = true;
    openFailureTold_ = false;
    logLogStart();
  }
  if (services_.writeSetting) services_.writeSetting("Log", "Status", "ON");
}

void ActivityLog::stop() {
  if (on_) {
    logLogEnd();
    on_ = false;
  }
  if (services_.writeSetting) services_.writeSetting("Log", "Status", "OFF");
}

void ActivityLog::writeEntry(int event) {
  if (!on_) return;
  std::FILE* file = std::fopen(path_.c_str(), "ab");
  if (!file) {
    if (!openFailureTold_ && services_.openFailed) services_.openFailed(path_);
    openFailureTold_ = true;
    return;
  }
  // The clock is read once, so that seconds, date and time name the same moment.
  const std::time_t now = services_.clock ? services_.clock() : std::time(nullptr);
  const zString text = services_.eventText ? services_.eventText(kEventTextBase + event) : zString();
  zString line = std::to_string(event) + LogField::kDelimiter + LogField::quote(text) +
                 LogField::kDelimiter +
                 LogField::timestamp(now, services_.shortDate ? services_.shortDate(now) : zString(),
                                     services_.time ? services_.time(now) : zString()) +
                 LogField::kDelimiter + (services_.userName ? services_.userName() : zString()) +
                 detail_;
  // Together with the detail's own TABs this makes 54 after the user name. A Log In line has 2
  // detail fields and gets 52 more TABs. The largest detail count is 14, so the number added stays
  // positive.
  line.append(static_cast<std::size_t>(kFieldsPerLine - detailCount(event)), LogField::kDelimiter);
  // The log is a Windows text file: lines end in CR LF.
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

void ActivityLog::write(int event, zString detail) {
  // writeEntry appends whatever detail_ holds, so events without details pass an empty text to
  // clear the one before.
  detail_ = std::move(detail);
  writeEntry(event);
}

void ActivityLog::queue(int event, zString detail) { queue_.push_back({event, std::move(detail)}); }

void ActivityLog::flushQueued() {
  // Time and user name are taken now, not at queueing, since writeEntry adds them. Entries flushed
  // while logging is off are lost, as the queue is emptied either way.
  for (Queued& entry : queue_) write(entry.event, std::move(entry.detail));
  queue_.clear();
}

zString ActivityLog::designDetail(int32_t design) const {
  const zString name = database_ ? database_->designName(design) : zString();
  return field(std::to_string(design) + " - " + name);
}

zString ActivityLog::badgeDetail(const LogRecord& r) const {
  zString detail;
  detail += LogField::kDelimiter + std::to_string(r.key);
  detail += field(r.photo);
  detail += field(r.changed);
  detail += LogField::kDelimiter + std::to_string(r.templateNumber) + " - " +
            (database_ ? database_->designName(r.templateNumber) : zString());
  for (const LogFieldValue& v : r.fields) detail += LogField::kDelimiter + userFieldText(v);
  return detail + emptyFields(r.fields.size(), kBadgeUserFields);
}

zString ActivityLog::badgeChangeDetail(const LogRecord& r, const LogRecord& before) const {
  zString detail;
  detail += LogField::kDelimiter + std::to_string(r.key);
  // A first signature file on a badge that had no photo file is not reported as a photo change.
  const bool signatureAdded = before.photo.empty() && r.photo.find(".SIG") != zString::npos;
  detail += field(r.photo != before.photo && !signatureAdded ? r.photo : zString());
  detail += field(r.changed != before.changed ? r.changed : zString());
  detail += LogField::kDelimiter;
  if (r.templateNumber != before.templateNumber)
    detail += std::to_string(r.templateNumber) + " - " +
              (database_ ? database_->designName(r.templateNumber) : zString());
  for (std::size_t i = 0; i < r.fields.size(); ++i) {
    const LogFieldValue& now = r.fields[i];
    detail += LogField::kDelimiter;
    // The TAB is already added, so an unchanged field stays as an empty column and later values
    // keep their places.
    if (i < before.fields.size() && sameField(now, before.fields[i])) continue;
    if (now.numeric && now.noData())
      detail += (i < before.fields.size() && before.fields[i].noData()) ? "" : "Null Data";
    else
      detail += userFieldText(now);
  }
  return detail + emptyFields(r.fields.size(), kChangeUserFields);
}

void ActivityLog::logProgramStart() { write(kProgramStart, {}); }
void ActivityLog::logProgramEnd() { write(kProgramEnd, {}); }
void ActivityLog::logLogStart() { write(kLogStart, {}); }
void ActivityLog::logLogEnd() { write(kLogEnd, {}); }

void ActivityLog::logOpenDatabase() {
  write(kOpenDatabase, field(database_ ? database_->descriptorPath() : zString()));
}
void ActivityLog::logCloseDatabase() {
  write(kCloseDatabase, field(database_ ? database_->descriptorPath() : zString()));
}

void ActivityLog::logReviseTemplate(int32_t design) { write(kReviseTemplate, designDetail(design)); }
void ActivityLog::logAddTemplate(int32_t design) { write(kAddTemplate, designDetail(design)); }
void ActivityLog::logChangeTemplate(int32_t design) { write(kChangeTemplate, designDetail(design)); }
void ActivityLog::logReassignFields(int32_t design) { write(kReassignFields, designDetail(design)); }

void ActivityLog::logLogIn(const zString& name, const zString& level) {
  write(kLogIn, field(name) + field(level));
}

void ActivityLog::logChangeUserData() {
  zString detail;
  const std::array<zString, 6> now = database_ ? database_->userData() : std::array<zString, 6>{};
  // Without an earlier snapshotUserData the snapshot holds empty texts, and every item that is not
  // empty is logged as changed.
  for (std::size_t i = 0; i < now.size(); ++i)
    detail += field(now[i] != userDataSnapshot_[i] ? now[i] : zString());
  write(kChangeUserData, detail);
}

void ActivityLog::logAddBadge() {
  if (database_) write(kAddBadge, badgeDetail(database_->currentRecord()));
}

void ActivityLog::logChangeBadge() {
  if (!database_) return;
  const LogRecord now = database_->currentRecord();
  // The snapshot is kept after use, so snapshotBadge must run before each change or the comparison
  // is with an older state. With no snapshot at all, the record is compared with an empty one.
  write(kChangeBadge, badgeChangeDetail(now, badgeSnapshot_ ? *badgeSnapshot_ : LogRecord{}));
}

void ActivityLog::logPrintBadge() {
  if (database_) write(kPrintBadge, badgeDetail(database_->currentRecord()));
}

void ActivityLog::logPrintSelected() {
  write(kPrintSelected, field(database_ ? database_->selectionCondition() : zString()));
}

void ActivityLog::logChangeFields(const std::vector<zString>& names) {
  zString detail;
  for (const zString& name : names) detail += field(name);
  // The four special columns come first; then up to 10 user field names.
  const std::size_t userNames = names.size() > 4 ? names.size() - 4 : 0;
  // With 4 special and 3 user names, 7 TABs follow, which makes the 14 fields detailCount gives
  // for this event.
  write(kChangeFields, detail + emptyFields(userNames, kFieldNames));
}

void ActivityLog::logPrintCanceled() { write(kPrintCanceled, {}); }
void ActivityLog::logPrintCompleted() { write(kPrintCompleted, {}); }

void ActivityLog::queueDeleteBadge() {
  // The record is read here because flushQueued runs when it may already be gone.
  if (database_) queue(kDeleteBadge, badgeDetail(database_->currentRecord()));
}
void ActivityLog::queueAddUser(const zString& name, const zString& level) {
  queue(kAddUser, field(name) + field(level));
}
void ActivityLog::queueDeleteUser(const zString& name) { queue(kDeleteUser, field(name)); }
void ActivityLog::queueChangePassword(const zString& name) { queue(kChangePassword, field(name)); }
void ActivityLog::queueChangeUserLevel(const zString& name, const zString& oldLevel,
                                       const zString& newLevel) {
  queue(kChangeUserLevel, field(name) + field(oldLevel) + field(newLevel));
}

void ActivityLog::snapshotBadge(bool photoChanged) {
  if (!database_) return;
  badgeSnapshot_ = database_->currentRecord();
  // The filler makes the photo differ even when the file name stays the same. As it is not empty,
  // it also rules out the signature exception in badgeChangeDetail.
  if (photoChanged) badgeSnapshot_->photo = zString(22, 'X');
}

void ActivityLog::snapshotUserData() {
  if (database_) userDataSnapshot_ = database_->userData();
}
