// Formatters of the date, time and timestamp edit fields. Databases keep
// these values as texts in one stored form ("2007-07-04", "14:05:00",
// "2007-07-04 14:05:00"); the user types and reads them in the regional
// form. Each formatter reads the regional settings once, builds the input
// picture of its edit field and converts between the stored form, the
// typed entry, packed digits and the long display text.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/zString.h"

#include <memory>

class DateTimeFormatter {
 public:
  // Formatter flag: an empty entry is allowed.
  static constexpr int kEmptyAllowed = 0x100;

  virtual ~DateTimeFormatter() = default;
  const zString& picture() const { return picture_; }
  int flags() const { return flags_; }

  // Entry to stored form; empty when the entry holds nothing or cannot be
  // read whole.
  virtual zString toStorage(const zString& entry) = 0;
  // Stored form to the digits the picture shows.
  virtual zString storageToDisplay(const zString& stored) = 0;
  // Entry to packed two-digit groups.
  virtual zString displayToPacked(const zString& entry) = 0;
  // Stored form to the regional display text.
  virtual zString storageToLongText(const zString& stored) = 0;
  // True when the entry is valid; otherwise false with [start, end) the
  // characters of the bad part.
  bool validate(const zString& entry, int& start, int& end);

 protected:
  explicit DateTimeFormatter(int flags) : flags_(flags) {}
  // The checks after the picture check and the empty rule.
  virtual bool validateParts(const zString& entry, int& start, int& end) = 0;
  // Whether the entry holds any digit (an entry of literals only is empty).
  static bool holdsDigits(const zString& entry);

  zString picture_;
  int flags_;
};

// The date order and forms from "sShortDate", and the parsed parts.
struct DateParts {
  enum Kind { kDay = 0, kMonth = 1, kYear = 2 };
  int order[3] = {kMonth, kDay, kYear};
  int yearForm = 0;   // 0 "yy", 1 "yyyy"
  int monthForm = 0;  // 0 "m", 1 "mm", 2 "mmm"
  int dayForm = 0;    // 0 "d", 1 "dd"
  char separator1 = '/';
  char separator2 = '/';
  int baseYear = 0;
  int day = -1, month = -1, year = -1;

  void readSettings();
  zString picture() const;  // without the hint
  zString hint() const;     // e.g. "mm/dd/yy"
  // Assigns numbers read in display order.
  void assign(const int numbers[3]);
  zString displayDigits() const;
  zString longText() const;
  // 0 when valid, else 1 + the position (0-2) of the bad part.
  int badPosition() const;
  // The characters of position `p` in an entry.
  static void partRange(const zString& entry, char sep1, char sep2, int p, int& start, int& end);
};

struct TimeParts {
  bool twentyFourHour = true;
  char separator = ':';
  zString am = "AM", pm = "PM";
  bool leadingZero = false;
  bool showSeconds = false;
  int hour = -1, minute = -1, second = -1;

  void readSettings();
  zString picture() const;  // without the hint
  zString hint() const;
  zString displayDigits() const;
  zString longText() const;
  // 0 valid, 1 hour, 2 minute, 3 second.
  int badPart() const;
};

class DateEdit : public DateTimeFormatter {
 public:
  DateEdit(int baseYear, int flags);
  zString toStorage(const zString& entry) override;
  zString storageToDisplay(const zString& stored) override;
  zString displayToPacked(const zString& entry) override;
  zString storageToLongText(const zString& stored) override;
  const DateParts& parts() const { return date_; }

 protected:
  bool validateParts(const zString& entry, int& start, int& end) override;

 private:
  bool parse(const zString& entry);
  // Takes the date of a stored "yyyy-mm-dd" text; false when it holds none.
  bool readStored(const zString& stored);
  DateParts date_;
};

class TimeEdit : public DateTimeFormatter {
 public:
  TimeEdit(bool showSeconds, int flags);
  zString toStorage(const zString& entry) override;
  zString storageToDisplay(const zString& stored) override;
  zString displayToPacked(const zString& entry) override;
  zString storageToLongText(const zString& stored) override;
  const TimeParts& parts() const { return time_; }

 protected:
  bool validateParts(const zString& entry, int& start, int& end) override;

 private:
  bool parse(const zString& entry);
  TimeParts time_;
};

class DateTimeEdit : public DateTimeFormatter {
 public:
  DateTimeEdit(int baseYear, bool showSeconds, int flags);
  zString toStorage(const zString& entry) override;
  zString storageToDisplay(const zString& stored) override;
  zString displayToPacked(const zString& entry) override;
  zString storageToLongText(const zString& stored) override;

 protected:
  bool validateParts(const zString& entry, int& start, int& end) override;

 private:
  bool parse(const zString& entry);
  // Takes the date and time of a stored "yyyy-mm-dd hh:mm:ss" text; false
  // when it holds none.
  bool readStored(const zString& stored);
  DateParts date_;
  TimeParts time_;
};

// A dialog's edit field for a date, time or timestamp: shows the stored
// value in the formatter's picture, refuses an invalid entry with the bad
// part selected and stores the stored form.
class DateTimeField : public fw::FormattedEdit {
 public:
  DateTimeField(QWidget* parent, int id, std::unique_ptr<DateTimeFormatter> formatter);
  DateTimeFormatter& formatter() { return *formatter_; }
  void bindStored(zString* stored) { stored_ = stored; }

  void showValue() override;
  bool check() override;
  void storeValue() override;

 private:
  std::unique_ptr<DateTimeFormatter> formatter_;
  zString* stored_ = nullptr;
};
