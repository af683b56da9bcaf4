#include "windows/setup/DelimitedImport.h"

#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"
#include "database/PhotoStore.h"
#include "windows/setup/DelimitedReader.h"
#include "windows/view/DescriptorMessages.h"
#include "foundation/DateEdit.h"
#include "foundation/MessageDialog.h"
#include "foundation/ProgressBox.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>

namespace {

using ids::str::kErrorHeader, ids::str::kWarningHeader, ids::str::kImportingRecords,
    ids::str::kImportRejectedLines, ids::str::kImportFileUnreadable, ids::str::kImportReadStopped,
    ids::str::kImportRejectsUnsaved, ids::str::kTextNotPlainFile, ids::str::kTextFileShortened;

constexpr int64_t kFirstKey = 10;
constexpr int64_t kProgressAbove = 10;

zString systemText(int error) { return std::strerror(error); }

zString readFailureText(const DelimitedReader& reader) {
  switch (reader.failure()) {
    case DelimitedReader::Failure::kNotPlainFile: return fw::loadString(kTextNotPlainFile);
    case DelimitedReader::Failure::kShortened: return fw::loadString(kTextFileShortened);
    default: return systemText(reader.error());
  }
}

// The rejected lines of this run. They are written to a new file beside
// the reject file, made on the first of them, which takes the reject
// file's place when the run ends: a link or a second name of another file
// there (even of the text file itself) is replaced, never written through.
class RejectFile {
 public:
  explicit RejectFile(std::string path) : path_(std::move(path)) {}
  ~RejectFile() {
    if (file_) std::fclose(file_);
  }
  RejectFile(const RejectFile&) = delete;
  RejectFile& operator=(const RejectFile&) = delete;

  void add(DelimitedReader& reader) {
    ++count_;
    if (error_) return;
    if (!file_ && !open()) return;
    if (!reader.copyLineTo(file_)) error_ = errno ? errno : EIO;
  }
  // Puts the lines in place; false when they could not be kept.
  bool close() {
    if (!file_) return error_ == 0;
    if (std::fclose(std::exchange(file_, nullptr)) != 0 && !error_) error_ = errno ? errno : EIO;
    if (error_) {
      replacement_->discard();
      return false;
    }
    if (!replacement_->commit()) error_ = replacement_->error() ? replacement_->error() : EIO;
    return error_ == 0;
  }
  int64_t count() const { return count_; }
  int error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  bool open() {
    replacement_ = std::make_unique<win::ReplacementFile>(path_, 0644);
    if (!replacement_->isOpen()) {
      error_ = replacement_->error() ? replacement_->error() : EIO;
      return false;
    }
    // A stream of its own over the same open file, closed before the commit.
    const int fd = ::dup(replacement_->descriptor());
    file_ = fd < 0 ? nullptr : ::fdopen(fd, "w");
    if (!file_) {
      error_ = errno ? errno : EIO;
      if (fd >= 0) ::close(fd);
      return false;
    }
    return true;
  }

  std::string path_;
  std::unique_ptr<win::ReplacementFile> replacement_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
  int64_t count_ = 0;
};

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

QString qtext(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// "yyyy-mm-dd" (month and day of one or two digits): no regional order
// reads it, so it is taken as it stands.
std::optional<QDate> isoDate(std::string_view text) {
  if (text.size() < 8 || text[4] != '-') return std::nullopt;
  const QDate date = QDate::fromString(qtext(text), QStringLiteral("yyyy-M-d"));
  if (!date.isValid()) return std::nullopt;
  return date;
}

std::optional<QTime> clockTime(std::string_view text) {
  for (const QString& form : {QStringLiteral("H:m:s"), QStringLiteral("H:m")}) {
    const QTime time = QTime::fromString(qtext(text), form);
    if (time.isValid()) return time;
  }
  return std::nullopt;
}

// Whether a stored "yyyy-mm-dd[ hh:mm:ss]" text names a date and time that
// can exist.
bool storedIsReal(const zString& stored) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const int parts = std::sscanf(stored.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
  if (parts != 3 && parts != 6) return false;
  return year >= 1 && QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second);
}

// The regional reading takes the numbers of a date and would pass over
// words around them.
bool holdsNoLetters(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

// A number, blanks around it allowed; nothing for "", blanks or "." (stored
// as a missing number); false when the text is not a number as a whole.
bool readNumber(std::string_view text, std::optional<double>& number) {
  text = trimmed(text);
  number.reset();
  if (text.empty() || text == ".") return true;
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return false;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  number = value;
  return true;
}

// Turns the text columns of one line into the record buffer.
class LineFiller {
 public:
  LineFiller(BadgeTable& table, BadgeDescriptor& descriptor) : table_(table), descriptor_(descriptor) {
    const int base = static_cast<int>(descriptor.options().century);
    const bool seconds = descriptor.options().showSeconds != 0;
    const int flags = DateTimeFormatter::kEmptyAllowed;
    date_ = std::make_unique<DateEdit>(base, flags);
    time_ = std::make_unique<TimeEdit>(seconds, flags);
    timestamp_ = std::make_unique<DateTimeEdit>(base, seconds, flags);
  }

  // False when the line must be rejected.
  bool fill(DelimitedReader& reader, const ImportFieldList& columns, int64_t key) {
    BadgeTable& table = table_;
    table.clearRecord();
    table.setRecordKey(key);
    table.setRecordChanged("X");
    const int32_t fieldCount = std::min(descriptor_.fields().count(), table.record().fieldCapacity());
    // A counter takes its next number unless the line holds one there.
    fileNumbers_.assign(static_cast<std::size_t>(std::max(fieldCount, 0)), std::nullopt);
    for (int32_t i = 0; i < fieldCount; ++i) {
      const FieldDefinition& f = descriptor_.fields().fields[static_cast<std::size_t>(i)];
      if (f.type == FieldDefinition::kCounter) table.setFieldNumber(i, f.counterValue);
    }
    bool keep = true;
    int32_t next = 0;
    std::string value;
    for (int32_t column = 0; reader.nextField(value); ++column) {
      const ImportField& entry = columns.entry(column);
      switch (entry.role) {
        case ImportField::kPhotoFile:
          table.setRecordPhoto(descriptor_.options().longPhotoNames || value.empty() ? value : PhotoStore::photoBaseName(value));
          continue;
        case ImportField::kTemplateNumber:
          table.setRecordTemplate(std::atoi(value.c_str()));
          continue;
        case ImportField::kChangedFlag:
          table.setRecordChanged(value.empty() ? "" : "X");
          continue;
        default:
          break;
      }
      if (entry.skip) continue;
      if (next >= fieldCount) continue;
      const int32_t i = next++;
      if (!fillField(i, value, entry)) keep = false;
    }
    return keep;
  }

  // After the line's record was stored: each counter goes on after the
  // number it gave, or after the file's number when that is larger. False
  // when the database has no counter.
  bool advanceCounters() {
    bool any = false;
    const auto& fields = descriptor_.fields().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const FieldDefinition& f = fields[i];
      if (f.type != FieldDefinition::kCounter) continue;
      any = true;
      const uint64_t given = i < fileNumbers_.size() && fileNumbers_[i] ? *fileNumbers_[i] : f.counterValue;
      const uint64_t after = std::min<uint64_t>(given + f.counterIncrement, std::numeric_limits<uint32_t>::max());
      descriptor_.setNextCounterValue(i, std::max(f.counterValue, static_cast<uint32_t>(after)));
    }
    return any;
  }

 private:
  bool fillField(int32_t i, std::string& value, const ImportField& entry) {
    BadgeTable& table = table_;
    const FieldDefinition& f = descriptor_.fields().fields[static_cast<std::size_t>(i)];
    if (f.type == FieldDefinition::kCounter) {
      // The file's own badge number is kept; an empty value takes the next.
      const std::string_view text = trimmed(value);
      if (text.empty()) return true;
      uint32_t number = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (error != std::errc() || end != text.data() + text.size()) return false;
      table.setFieldNumber(i, number);
      fileNumbers_[static_cast<std::size_t>(i)] = number;
      return true;
    }
    if (f.type == FieldDefinition::kNumeric) {
      std::optional<double> number;
      if (!readNumber(value, number)) return false;
      if (number)
        table.setFieldNumber(i, *number);
      else
        table.setFieldNoData(i);
      return true;
    }
    switch (f.kind) {
      case FieldDefinition::kDate: {
        std::optional<zString> stored = storedDate(value);
        if (!stored) return false;
        if (f.sqlType == SQL_TIMESTAMP && !stored->empty()) *stored += " 00:00:00";
        table.setFieldText(i, *stored);
        return true;
      }
      case FieldDefinition::kTime: {
        std::optional<zString> stored = storedTime(value);
        if (!stored) return false;
        if (f.sqlType == SQL_TIMESTAMP && !stored->empty()) *stored = "1899-12-30 " + *stored;
        table.setFieldText(i, *stored);
        return true;
      }
      case FieldDefinition::kTimestamp: {
        const std::optional<zString> stored = storedTimestamp(value);
        if (!stored) return false;
        table.setFieldText(i, *stored);
        return true;
      }
      default:
        break;
    }
    bool keep = true;
    const std::size_t width = static_cast<std::size_t>(std::max(entry.width, 0));
    if (value.size() > width) {
      value.resize(width);
      if (entry.rejectIfLonger) keep = false;
    }
    table.setFieldText(i, value);
    return keep;
  }

  // The stored forms of dates and times: empty for an empty value, nothing
  // for a value that names none that can exist (its line is rejected).
  std::optional<zString> storedDate(std::string_view value) {
    value = trimmed(value);
    if (value.empty()) return zString();
    if (const std::optional<QDate> date = isoDate(value)) return date->toString(Qt::ISODate).toStdString();
    if (!holdsNoLetters(value)) return std::nullopt;
    const zString stored = date_->toStorage(zString(value));
    if (!storedIsReal(stored)) return std::nullopt;
    return stored;
  }
  std::optional<zString> storedTime(std::string_view value) {
    value = trimmed(value);
    if (value.empty()) return zString();
    const zString stored = time_->toStorage(zString(value));
    if (stored.empty() || !storedIsReal("2000-01-01 " + stored)) return std::nullopt;
    return stored;
  }
  // A date alone is taken as its midnight.
  std::optional<zString> storedTimestamp(std::string_view value) {
    value = trimmed(value);
    if (value.empty()) return zString();
    const std::size_t split = value.find_first_of(" T");
    if (const std::optional<QDate> date = isoDate(value.substr(0, split))) {
      const std::optional<QTime> time =
          split == std::string_view::npos ? QTime(0, 0) : clockTime(trimmed(value.substr(split + 1)));
      if (!time) return std::nullopt;
      return (date->toString(Qt::ISODate) + ' ' + time->toString(QStringLiteral("HH:mm:ss"))).toStdString();
    }
    zString stored = timestamp_->toStorage(zString(value));
    if (stored.empty()) {
      const std::optional<zString> date = storedDate(value);
      if (!date || date->empty()) return std::nullopt;
      stored = *date + " 00:00:00";
    }
    if (!storedIsReal(stored)) return std::nullopt;
    return stored;
  }

  BadgeTable& table_;
  BadgeDescriptor& descriptor_;
  std::unique_ptr<DateTimeFormatter> date_, time_, timestamp_;
  std::vector<std::optional<uint32_t>> fileNumbers_;
};

}  // namespace

std::string rejectFileName(const std::string& textFile) {
  std::filesystem::path path(textFile);
  if (path.extension() == ".err") return textFile + ".err";
  return path.replace_extension(".err").string();
}

int importRecords(BadgeTable& table, BadgeDescriptor& descriptor, const ImportSettings& settings,
                  bool selectAllAfterwards, ImportReport* reportOut) {
  if (settings.file.empty()) {
    if (reportOut) *reportOut = ImportReport{};
    return 0;
  }
  DelimitedReader reader(settings.file, settings.delimiter);
  return importRecords(table, descriptor, settings, reader, selectAllAfterwards, reportOut);
}

int importRecords(BadgeTable& table, BadgeDescriptor& descriptor, const ImportSettings& settings,
                  DelimitedReader& reader, bool selectAllAfterwards, ImportReport* reportOut) {
  ImportReport report;
  const auto finish = [&](int answer) {
    if (reportOut) *reportOut = report;
    return answer;
  };
  const auto select = [&] {
    if (selectAllAfterwards)
      table.selectAll();
    else
      table.selectNone();
  };
  if (reader.inError()) {
    report.fileUnreadable = true;
    showMessage(kErrorHeader, fillText(fw::loadString(kImportFileUnreadable), {settings.file, readFailureText(reader)}),
                0, MessageStyle::kErrorOk);
    select();
    return finish(0);
  }
  int64_t lines = reader.countLines();
  std::unique_ptr<ProgressBox> progress;
  if (lines > kProgressAbove) progress = openProgressBox(kImportingRecords);
  reader.rewind();
  if (settings.skipFirstLine) {
    if (reader.readLine() != 0) {
      if (!reader.inError()) return finish(1);
    }
    --lines;
  }

  // One transaction for the whole file.
  table.beginImport();
  RejectFile rejects(rejectFileName(settings.file));
  LineFiller filler(table, descriptor);
  bool counterUsed = false;
  int64_t key = kFirstKey;
  int shownPercent = -1;
  while (!reader.inError() && reader.readLine() == 0) {
    ++report.linesRead;
    const bool filled = reader.lineFault() == DelimitedReader::LineFault::kNone &&
                        filler.fill(reader, settings.fields, key);
    ++key;
    if (filled && table.insertRecord(false)) {
      ++report.imported;
      if (filler.advanceCounters()) counterUsed = true;
    } else {
      rejects.add(reader);
    }
    // The bar is drawn again only when its figure changes.
    if (progress && lines > 0) {
      const int percent = static_cast<int>(std::min<int64_t>(100, 100 * report.linesRead / lines));
      if (percent != shownPercent) progress->setPercent(shownPercent = percent);
    }
  }
  // A commit that fails has lost every record of the run; the connection
  // has shown the driver's reason.
  if (!table.endImport()) {
    report.imported = 0;
    counterUsed = false;
  }
  select();
  progress.reset();
  // The counters' next numbers must outlive the run.
  if (counterUsed) saveDescriptor(descriptor);

  const bool rejectsKept = rejects.close();
  report.rejected = rejects.count();
  if (report.rejected > 0 && rejectsKept) {
    report.rejectFile = rejects.path();
    showMessage(kWarningHeader, fillText(fw::loadString(kImportRejectedLines), {rejects.path()}), 0,
                MessageStyle::kQuestionOk);
  } else if (report.rejected > 0) {
    showMessage(kWarningHeader,
                fillText(fw::loadString(kImportRejectsUnsaved),
                         {std::to_string(report.rejected), rejects.path(), systemText(rejects.error())}),
                0, MessageStyle::kWarningOk);
  }
  if (reader.inError()) {
    report.fileUnreadable = true;
    showMessage(kErrorHeader,
                fillText(fw::loadString(kImportReadStopped),
                         {settings.file, std::to_string(report.imported), readFailureText(reader)}),
                0, MessageStyle::kErrorOk);
  }
  return finish(0);
}
