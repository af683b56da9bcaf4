/*
 * Reads a delimited text file line by line, turns each line into the table's record buffer and
 * inserts it as a new record, all in one transaction when the connection can open one. A line that
 * is faulty, cannot be converted or is refused by the insert is copied to a reject file next to
 * the source, and the run goes on. The filler and the reject file both work on the reader's
 * current line, so a rejected line must be copied before the next one is read. Totals and file
 * problems go to the report and to message boxes.
 */
#include "database/setup/DelimitedImport.h"

#include "database/dbData.h"
#include "database/setup/DelimitedReader.h"
#include "foundation/DateEdit.h"
#include "foundation/MessageDialog.h"
#include "foundation/ProgressBox.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using ids::str::kErrorHeader, ids::str::kWarningHeader, ids::str::kImportingRecords,
    ids::str::kImportRejectedLines, ids::str::kImportFileUnreadable, ids::str::kImportReadStopped,
    ids::str::kImportRejectsUnsaved;

constexpr int kStyleRejected = 32;
constexpr int kStyleError = 0x10;
constexpr int kStyleWarning = 0x30;
constexpr int64_t kFirstKey = 10;
constexpr int64_t kProgressAbove = 10;

zString systemText(int error) { return std::strerror(error); }

// The rejected lines of this run, in a file made on the first of them. It
// is a log written as the import goes, so it is made in place; a link or
// anything but a plain file in its place is refused rather than followed.
class RejectFile {
 public:
  explicit RejectFile(std::string path) : path_(std::move(path)) {}
  ~RejectFile() { close(); }
  RejectFile(const RejectFile&) = delete;
  RejectFile& operator=(const RejectFile&) = delete;

  // Counts the line even when it cannot be kept, so that count() stays the true number of rejects.
  // After a first error no later line is tried.
  void add(DelimitedReader& reader) {
    ++count_;
    if (error_) return;
    if (!file_ && !open()) return;
    // EIO stands in when errno was left at 0: close() takes a zero error_ to mean that every line
    // was kept.
    if (!reader.copyLineTo(file_)) error_ = errno ? errno : EIO;
  }
  // Flushes and closes; false when a line could not be kept.
  bool close() {
    // Buffered lines may reach the disk only here, so a full disk can first show in fclose. An
    // earlier error is not overwritten, and a second call, as from the destructor, finds no file
    // and gives the same answer.
    if (file_) {
      if (std::fclose(file_) != 0 && !error_) error_ = errno ? errno : EIO;
      file_ = nullptr;
    }
    return error_ == 0;
  }
  int64_t count() const { return count_; }
  int error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  bool open() {
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from hanging on a pipe
    // that nobody reads. O_TRUNC is left out because nothing may be emptied before the type is
    // checked.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
      error_ = errno;
      return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      error_ = EINVAL;
      ::close(fd);
      return false;
    }
    // Only now that it is known to be a plain file: a previous run's lines go.
    if (::ftruncate(fd, 0) != 0) {
      error_ = errno;
      ::close(fd);
      return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here file_ owns the descriptor and fclose ends it; until then each failing step has to
    // close fd itself, after saving errno.
    file_ = ::fdopen(fd, "w");
    if (!file_) {
      error_ = errno;
      ::close(fd);
      return false;
    }
    return true;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
  int64_t count_ = 0;
};

// A number, blanks around it allowed; nothing for "", blanks or "." (stored
// as a missing number); false when the text is not a number as a whole.
bool readNumber(std::string_view text, std::optional<double>& number) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  number.reset();
  if (text.empty() || text == ".") return true;
  // from_chars takes no leading plus, so it is removed here. The check for a minus behind it keeps
  // "+-5" from being read as -5.
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || text.front() == '-') return false;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12abc" fails because parsing stops before the end, "1e999" because it is out of range, and
  // "inf" or "nan" because they parse but are not finite.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  number = value;
  return true;
}

// Turns the text columns of one line into the record buffer.
class LineFiller {
 public:
  // The formatters are built once and used for every line, with the century and seconds options as
  // they stand at the start of the run.
  explicit LineFiller(dbData& db) : db_(db) {
    const int base = static_cast<int>(db.descriptor().options().century);
    const bool seconds = db.descriptor().options().showSeconds != 0;
    const int flags = DateTimeFormatter::kEmptyAllowed;
    date_ = std::make_unique<DateEdit>(base, flags);
    time_ = std::make_unique<TimeEdit>(seconds, flags);
    timestamp_ = std::make_unique<DateTimeEdit>(base, seconds, flags);
  }

  // False when the line must be rejected.
  bool fill(DelimitedReader& reader, const ImportFieldList& columns, int64_t key) {
    dbRecord& record = db_.table().record();
    // All lines share one record buffer; without clearing it, a short line would keep the values
    // of the line before it.
    db_.table().clearRecord();
    if (db_.table().keyIsBigInteger())
      record.setKeyInteger(key);
    else
      record.setKeyDouble(static_cast<double>(key));
    record.setChanged("X");
    const int32_t fieldCount = std::min(db_.descriptor().fields().count(), record.fieldCapacity());
    // A counter takes its next number whatever the line holds there.
    for (int32_t i = 0; i < fieldCount; ++i) {
      const FieldDefinition& f = db_.descriptor().fields().fields[static_cast<std::size_t>(i)];
      // The counter is only read here. importRecords moves it on after a successful insert, so a
      // rejected line uses up no number.
      if (f.type == FieldDefinition::kCounter) record.setFieldNumber(i, f.counterValue);
    }
    bool keep = true;
    int32_t next = 0;
    std::string value;
    // Two positions run side by side: column counts what the file holds, next counts the record's
    // fields. Columns with a special role and skipped columns take no field, so with photo,
    // skipped, text, text the two texts go to fields 0 and 1.
    for (int32_t column = 0; reader.nextField(value); ++column) {
      const ImportField& entry = columns.entry(column);
      switch (entry.role) {
        case ImportField::kPhotoFile:
          record.setPhoto(db_.descriptor().options().longPhotoNames || value.empty() ? value : PhotoStore::photoBaseName(value));
          continue;
        case ImportField::kTemplateNumber:
          // Text that is not a number gives 0 here and does not reject the line, unlike a numeric
          // field.
          record.setTemplateNumber(std::atoi(value.c_str()));
          continue;
        case ImportField::kChangedFlag:
          record.setChanged(value.empty() ? "" : "X");
          continue;
        default:
          break;
      }
      if (entry.skip) continue;
      // Columns beyond the last field are read and dropped; they do not reject the line.
      if (next >= fieldCount) continue;
      const int32_t i = next++;
      if (!fillField(i, value, entry)) keep = false;
    }
    return keep;
  }

 private:
  bool fillField(int32_t i, std::string& value, const ImportField& entry) {
    dbRecord& record = db_.table().record();
    const FieldDefinition& f = db_.descriptor().fields().fields[static_cast<std::size_t>(i)];
    if (f.type == FieldDefinition::kCounter) return true;
    if (f.type == FieldDefinition::kNumeric) {
      std::optional<double> number;
      if (!readNumber(value, number)) return false;
      if (number)
        record.setFieldNumber(i, *number);
      else
        record.setFieldNoData(i);
      return true;
    }
    switch (f.kind) {
      case FieldDefinition::kDate: {
        zString stored = date_->toStorage(value);
        // A timestamp column needs both parts, so a date gets midnight and, below, a time gets a
        // fixed day. An empty value stays empty rather than turning into half a timestamp.
        if (f.sqlType == SQL_TIMESTAMP && !stored.empty()) stored += " 00:00:00";
        record.setFieldText(i, stored);
        return true;
      }
      case FieldDefinition::kTime: {
        zString stored = time_->toStorage(value);
        if (f.sqlType == SQL_TIMESTAMP && !stored.empty()) stored = "1899-12-30 " + stored;
        record.setFieldText(i, stored);
        return true;
      }
      case FieldDefinition::kTimestamp:
        record.setFieldText(i, timestamp_->toStorage(value));
        return true;
      default:
        break;
    }
    bool keep = true;
    // The width counts bytes, and a negative one is taken as 0. With width 5, "Johnson" becomes
    // "Johns"; the line is rejected for it only if the entry says so.
    const std::size_t width = static_cast<std::size_t>(std::max(entry.width, 0));
    if (value.size() > width) {
      value.resize(width);
      if (entry.rejectIfLonger) keep = false;
    }
    record.setFieldText(i, value);
    return keep;
  }

  dbData& db_;
  std::unique_ptr<DateTimeFormatter> date_, time_, timestamp_;
};

}  // namespace

std::string rejectFileName(const std::string& textFile) {
  std::filesystem::path path(textFile);
  // "staff.txt" gives "staff.err", but a source already named "staff.err" gives "staff.err.err",
  // so that the rejects never overwrite the file being read.
  if (path.extension() == ".err") return textFile + ".err";
  return path.replace_extension(".err").string();
}

int importRecords(dbData& db, const ImportSettings& settings, bool selectAllAfterwards, ImportReport* reportOut) {
  if (settings.file.empty()) {
    if (reportOut) *reportOut = ImportReport{};
    return 0;
  }
  DelimitedReader reader(settings.file, settings.delimiter);
  return importRecords(db, settings, reader, selectAllAfterwards, reportOut);
}

int importRecords(dbData& db, const ImportSettings& settings, DelimitedReader& reader, bool selectAllAfterwards,
                  ImportReport* reportOut) {
  ImportReport report;
  const auto finish = [&](int answer) {
    if (reportOut) *reportOut = report;
    return answer;
  };
  const auto select = [&] {
    if (selectAllAfterwards)
      db.table().selectAll();
    else
      db.table().selectNone();
  };
  if (reader.inError()) {
    report.fileUnreadable = true;
    showMessage(kErrorHeader,
                fillText(fw::loadString(kImportFileUnreadable), {settings.file, systemText(reader.error())}), 0,
                kStyleError);
    select();
    return finish(0);
  }
  int64_t lines = reader.countLines();
  std::unique_ptr<ProgressBox> progress;
  if (lines > kProgressAbove) progress = openProgressBox(kImportingRecords);
  // Counting has moved through the file, so reading must start again from the top.
  reader.rewind();
  if (settings.skipFirstLine) {
    // A file without a first line ends the run with 1. A read error goes on instead: the loop
    // below does not start, and the message at the end reports it.
    if (reader.readLine() != 0) {
      if (!reader.inError()) return finish(1);
    }
    --lines;
  }

  const int16_t previousMode = db.table().connection().setErrorMode(kErrorsSilent);
  // One transaction for the whole file: a commit per line would cost the
  // disk a flush per record.
  const bool batch = db.table().connection().beginBatch();
  RejectFile rejects(rejectFileName(settings.file));
  LineFiller filler(db);
  bool counterUsed = false;
  int64_t key = kFirstKey;
  int shownPercent = -1;
  while (!reader.inError() && reader.readLine() == 0) {
    ++report.linesRead;
    const bool filled = reader.lineFault() == DelimitedReader::LineFault::kNone &&
                        filler.fill(reader, settings.fields, key);
    // The key moves on for rejected lines too: if the second of three lines is rejected, the other
    // two are filled with keys 10 and 12.
    ++key;
    if (filled && db.table().insertRecord(false)) {
      ++report.imported;
      for (FieldDefinition& f : db.descriptor().fields().fields) {
        if (f.type != FieldDefinition::kCounter) continue;
        f.counterValue += f.counterIncrement;
        counterUsed = true;
      }
    } else {
      rejects.add(reader);
    }
    // The bar is drawn again only when its figure changes.
    if (progress && lines > 0) {
      const int percent = static_cast<int>(100 * report.linesRead / lines);
      if (percent != shownPercent) progress->setPercent(shownPercent = percent);
    }
  }
  // Put back before the commit, so that a failing commit is reported in the caller's mode and not
  // silenced like the single inserts.
  db.table().connection().setErrorMode(previousMode);
  // A commit that fails has lost every record of the run; the connection
  // has shown the driver's reason.
  if (batch && !db.table().connection().endBatch()) {
    report.imported = 0;
    counterUsed = false;
  }
  select();
  progress.reset();
  // The counters' next numbers must outlive the run.
  if (counterUsed) db.descriptor().save({}, true);

  // Closed before the messages, because the last flush decides whether the reject file is complete
  // and may be named in the report.
  const bool rejectsKept = rejects.close();
  report.rejected = rejects.count();
  if (report.rejected > 0 && rejectsKept) {
    report.rejectFile = rejects.path();
    showMessage(kWarningHeader, fillText(fw::loadString(kImportRejectedLines), {rejects.path()}), 0,
                kStyleRejected);
  } else if (report.rejected > 0) {
    showMessage(kWarningHeader,
                fillText(fw::loadString(kImportRejectsUnsaved),
                         {std::to_string(report.rejected), rejects.path(), systemText(rejects.error())}),
                0, kStyleWarning);
  }
  // Reading broke off part-way: the records committed so far stay, and the answer is still 0, so a
  // caller learns of it from fileUnreadable.
  if (reader.inError()) {
    report.fileUnreadable = true;
    showMessage(kErrorHeader,
                fillText(fw::loadString(kImportReadStopped),
                         {settings.file, std::to_string(report.imported), systemText(reader.error())}),
                0, kStyleError);
  }
  return finish(0);
}
