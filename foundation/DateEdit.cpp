/*
 * Converts dates, times and timestamps between the text typed into a picture edit, the stored text
 * (2024-03-05 07:08:09) and texts for display in the regional order. Each formatter reads the
 * regional settings once, when built, and makes its picture from them. validate() first fits an
 * entry to that picture, then has validateParts check the ranges, and DateTimeField ties a
 * formatter to an edit and a stored string. The parts last parsed stay in date_ and time_, so a
 * conversion may overwrite them.
 */
#include "foundation/DateEdit.h"

#include "platform/framework/PictureFormat.h"
#include "platform/framework/Resources.h"
#include "platform/win/Regional.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

using ids::str::kTokenYY, ids::str::kTokenYYYY, ids::str::kTokenM, ids::str::kTokenMM, ids::str::kTokenMMM,
    ids::str::kTokenD, ids::str::kTokenDD, ids::str::kTokenHH, ids::str::kTokenMinutes, ids::str::kTokenSS;
constexpr int kMonthNames = ids::str::kJanuary - 1;  // + month

// Numbers cannot grow past this while read, so no arithmetic on them
// overflows; no valid part comes near it.
constexpr int kNumberCap = 999999;

// Reads up to `count` numbers separated by runs of non-digits, as
// "%d%*[^0-9]%d..." does: the first must start the text (after blanks);
// reading stops at the first gap. Unread numbers stay -1; answers how many
// were read.
int readNumbers(const zString& text, std::size_t from, int* numbers, int count) {
  // Slots not reached keep -1, by which complete() and badPosition() know a part that was not
  // typed.
  std::fill(numbers, numbers + count, -1);
  std::size_t i = from;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  int read = 0;
  // "2024-03-05 07:08:09" gives 2024, 3, 5, 7, 8 and 9 when six numbers are asked for, and just
  // the date when three are.
  while (read < count && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    int value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      // Capped at each digit, so the product never exceeds 9999999 however long the run of digits
      // is.
      value = std::min(value * 10 + (text[i] - '0'), kNumberCap);
      ++i;
    }
    numbers[read++] = value;
    const std::size_t gap = i;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == gap) break;
  }
  return read;
}

zString format(const char* pattern, int value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

zString lower(zString text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

zString quoted(char c) { return zString("'") + c + "'"; }

// 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int monthLength(int month, int year) {
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A length of 0 makes every day too large for a month that does not exist.
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// The stored time part: after the date when the text is a timestamp.
std::size_t timeStart(const zString& stored) {
  // A bare "07:08:09" has 8 characters and is read from its start. In "2024-03-05 07:08:09" the
  // blank is at 10, so the time starts at 11.
  if (stored.size() < 9) return 0;
  const std::size_t blank = stored.find(' ');
  return blank == zString::npos ? 0 : blank + 1;
}

bool complete(const int* numbers, int count) {
  return std::none_of(numbers, numbers + count, [](int n) { return n < 0; });
}

}  // namespace

// ------------------------------------------------------------ formatter

bool DateTimeFormatter::holdsDigits(const zString& entry) {
  return std::any_of(entry.begin(), entry.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Answers whether the entry may be kept and, when a part is out of range, which characters to
// select. Refusals by the picture, or of an empty entry, leave the range at 0, 0.
bool DateTimeFormatter::validate(const zString& entry, int& start, int& end) {
  start = end = 0;
  const fw::PictureFormat format(picture_);
  const fw::PictureFormat::Result fitted = format.fit(entry);
  if (fitted.state == fw::PictureFormat::State::Invalid) return false;
  // An entry with separators but no digit counts as empty, so the flag decides about it too.
  if (fitted.empty || !holdsDigits(entry)) return (flags_ & kEmptyAllowed) != 0;
  // Fits so far but is unfinished.
  if (fitted.state != fw::PictureFormat::State::Acceptable) return false;
  if (validateParts(entry, start, end)) return true;
  // Fixed time ranges may lie past a short entry.
  const int length = static_cast<int>(entry.size());
  start = std::clamp(start, 0, length);
  // Clamped from `start`, so that the range cannot turn around.
  end = std::clamp(end, start, length);
  return false;
}

// ----------------------------------------------------------------- dates

void DateParts::readSettings() {
  // Splits the short date pattern at its first two separators. "m/d/yy" gives the tokens m, d and
  // yy: month, day, year, without leading zeros and with a two-digit year. Both sides are compared
  // in lower case, so "M" in the settings works as well.
  const zString pattern = lower(win::getProfileString("intl", "sShortDate", "m/d/yy"));
  const auto isToken = [](char c) { return c == 'm' || c == 'd' || c == 'y'; };
  std::size_t first = 0;
  while (first < pattern.size() && isToken(pattern[first])) ++first;
  std::size_t second = first + 1;
  while (second < pattern.size() && isToken(pattern[second])) ++second;
  // A pattern without separators keeps the usual one.
  if (first < pattern.size()) separator1 = pattern[first];
  if (second < pattern.size()) separator2 = pattern[second];
  // The size tests are needed because substr throws when it starts beyond the end, as first + 1
  // would for a pattern without separators.
  const zString tokens[3] = {pattern.substr(0, first),
                             first < pattern.size() ? pattern.substr(first + 1, second - first - 1) : zString(),
                             second < pattern.size() ? pattern.substr(second + 1) : zString()};
  const auto token = [](int id) { return lower(fw::loadString(id)); };
  for (int p = 0; p < 3; ++p) {
    // A token that matches none of the known ones leaves order[p] and the forms as they were.
    const zString& t = tokens[p];
    if (t == token(kTokenYY) || t == token(kTokenYYYY)) {
      order[p] = kYear;
      yearForm = t == token(kTokenYYYY) ? 1 : 0;
    } else if (t == token(kTokenM) || t == token(kTokenMM) || t == token(kTokenMMM)) {
      order[p] = kMonth;
      monthForm = t == token(kTokenM) ? 0 : t == token(kTokenMM) ? 1 : 2;
    } else if (t == token(kTokenD) || t == token(kTokenDD)) {
      order[p] = kDay;
      dayForm = t == token(kTokenDD) ? 1 : 0;
    }
  }
}

// Day and month take two places whatever their display form; only the year's width varies. The
// separators are quoted, which makes them literals: month, day and a four-digit year give
// 99'/'99'/'9999.
zString DateParts::picture() const {
  zString text;
  for (int p = 0; p < 3; ++p) {
    text += order[p] == kYear && yearForm == 1 ? "9999" : "99";
    if (p == 0) text += quoted(separator1);
    if (p == 1) text += quoted(separator2);
  }
  return text;
}

// Shows the two-digit tokens for day and month to match the picture, even when the regional
// pattern uses single ones.
zString DateParts::hint() const {
  zString text;
  for (int p = 0; p < 3; ++p) {
    switch (order[p]) {
      case kDay: text += fw::loadString(kTokenDD); break;
      case kMonth: text += fw::loadString(kTokenMM); break;
      default: text += fw::loadString(yearForm ? kTokenYYYY : kTokenYY);
    }
    if (p == 0) text += separator1;
    if (p == 1) text += separator2;
  }
  return text;
}

// `numbers` are in the order typed, and `order` says which part each one is.
void DateParts::assign(const int numbers[3]) {
  for (int p = 0; p < 3; ++p) {
    switch (order[p]) {
      case kDay: day = numbers[p]; break;
      case kMonth: month = numbers[p]; break;
      // With two-digit years the base is added: 24 with base 2000 gives 2024. An unread -1 must
      // stay negative, or the missing year would pass as a real one.
      default: year = numbers[p] >= 0 && yearForm == 0 ? numbers[p] + baseYear : numbers[p];
    }
  }
}

// Digits only, since the separators belong to the picture: 5 March 2024 in month, day, year order
// gives "03052024".
zString DateParts::displayDigits() const {
  zString text;
  for (int p = 0; p < 3; ++p) {
    switch (order[p]) {
      case kDay: text += format("%02d", day); break;
      case kMonth: text += format("%02d", month); break;
      default: text += yearForm ? format("%04d", year) : format("%02d", year % 100);
    }
  }
  return text;
}

// Unlike displayDigits this follows the regional forms: single digits where the pattern has them,
// and the month's name for monthForm 2.
zString DateParts::longText() const {
  zString text;
  for (int p = 0; p < 3; ++p) {
    switch (order[p]) {
      case kDay: text += format(dayForm ? "%02d" : "%d", day); break;
      case kMonth:
        if (monthForm == 2)
          text += month >= 1 && month <= 12 ? fw::loadString(kMonthNames + month) : zString();
        else
          text += format(monthForm ? "%02d" : "%d", month);
        break;
      default: text += yearForm ? format("%d", year) : format("%02d", year % 100);
    }
    if (p == 0) text += separator1;
    if (p == 1) text += separator2;
  }
  return text;
}

// Answers 0 for a valid date, otherwise 1 plus the position of the bad part in the typed order,
// which validateParts turns into a selection.
int DateParts::badPosition() const {
  const auto position = [&](int kind) { return static_cast<int>(std::find(order, order + 3, kind) - order); };
  // A half-typed entry, a month or a day of 0 are refused too.
  for (int p = 0; p < 3; ++p) {
    const int value = order[p] == kDay ? day : order[p] == kMonth ? month : year;
    if (value < 0) return 1 + p;
  }
  // Checked before the day, whose limit depends on the month. 29 February 2023 is refused at the
  // day, because that month has 28.
  if (month < 1 || month > 12) return 1 + position(kMonth);
  if (day < 1 || day > monthLength(month, year)) return 1 + position(kDay);
  return 0;
}

// Finds the characters of part p by searching for the separators, so parts of any length work: in
// "02/30/2024" part 1 is 3 to 5. A separator that is not there counts as the end of the entry.
void DateParts::partRange(const zString& entry, char sep1, char sep2, int p, int& start, int& end) {
  const std::size_t first = entry.find(sep1);
  const std::size_t second = first == zString::npos ? zString::npos : entry.find(sep2, first + 1);
  const int length = static_cast<int>(entry.size());
  const auto at = [&](std::size_t i) { return i == zString::npos ? length : static_cast<int>(i); };
  if (p == 0) {
    start = 0;
    end = at(first);
  } else if (p == 1) {
    start = std::min(at(first) + 1, length);
    end = at(second);
  } else {
    start = std::min(at(second) + 1, length);
    // The year ends at the blank before a time or the picture's hint.
    const std::size_t blank = entry.find(' ', static_cast<std::size_t>(start));
    end = at(blank);
  }
}

DateEdit::DateEdit(int baseYear, int flags) : DateTimeFormatter(flags) {
  date_.baseYear = baseYear;
  date_.readSettings();
  // The hint follows the digits as a quoted literal, such as " (mm/dd/yyyy)", so it is part of the
  // picture but takes no typing.
  picture_ = date_.picture() + "' (" + date_.hint() + ")'";
}

// Fills date_ even from an incomplete entry, with -1 for the parts not typed; the answer tells
// whether all three were read.
bool DateEdit::parse(const zString& entry) {
  int numbers[3];
  readNumbers(entry, 0, numbers, 3);
  date_.assign(numbers);
  return complete(numbers, 3);
}

// Always year, month, day, whatever the regional order, so stored dates do not depend on the
// settings. An empty or incomplete entry is stored as an empty string.
zString DateEdit::toStorage(const zString& entry) {
  if (!holdsDigits(entry) || !parse(entry)) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%d-%02d-%02d", date_.year, date_.month, date_.day);
  return text;
}

bool DateEdit::readStored(const zString& stored) {
  int numbers[3];
  // Fewer than three numbers leave date_ unchanged. A time after the date is not read.
  if (stored.empty() || readNumbers(stored, 0, numbers, 3) < 3) return false;
  date_.year = numbers[0];
  date_.month = numbers[1];
  date_.day = numbers[2];
  return true;
}

zString DateEdit::storageToDisplay(const zString& stored) {
  return readStored(stored) ? date_.displayDigits() : zString();
}

// Keeps the numbers in the order typed and leaves date_ alone: "3/5/2024" gives "03052024".
zString DateEdit::displayToPacked(const zString& entry) {
  int numbers[3];
  readNumbers(entry, 0, numbers, 3);
  char text[48];
  std::snprintf(text, sizeof text, "%02d%02d%02d", numbers[0], numbers[1], numbers[2]);
  return text;
}

zString DateEdit::storageToLongText(const zString& stored) {
  return readStored(stored) ? date_.longText() : zString();
}

bool DateEdit::validateParts(const zString& entry, int& start, int& end) {
  // The answer can be ignored here: a part not typed is -1 in date_, and badPosition refuses it.
  parse(entry);
  const int bad = date_.badPosition();
  if (bad == 0) return true;
  DateParts::partRange(entry, date_.separator1, date_.separator2, bad - 1, start, end);
  return false;
}

// ----------------------------------------------------------------- times

void TimeParts::readSettings() {
  // Only "1" means a 24-hour clock, which is also the default when the setting is absent.
  twentyFourHour = win::getProfileString("intl", "iTime", "1") == "1";
  const zString sep = win::getProfileString("intl", "sTime", ":");
  // An empty setting would leave no character to take, so the colon stands in.
  separator = sep.empty() ? ':' : sep[0];
  am = win::getProfileString("intl", "s1159", "AM");
  pm = win::getProfileString("intl", "s2359", "PM");
  leadingZero = win::getProfileString("intl", "iTLZero", "0") == "1";
}

zString TimeParts::picture() const {
  zString text = "99" + quoted(separator) + "99";
  // The seconds appear in the picture, the hint and the display digits together or not at all; the
  // digits would not fit the picture otherwise.
  if (showSeconds) text += quoted(separator) + "99";
  return text;
}

zString TimeParts::hint() const {
  zString text = fw::loadString(kTokenHH) + separator + fw::loadString(kTokenMinutes);
  if (showSeconds) text += separator + fw::loadString(kTokenSS);
  return text;
}

zString TimeParts::displayDigits() const {
  zString text = format("%02d", hour) + format("%02d", minute);
  if (showSeconds) text += format("%02d", second);
  return text;
}

zString TimeParts::longText() const {
  int shown = hour;
  // On a 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
  if (!twentyFourHour) shown = hour % 12 == 0 ? 12 : hour % 12;
  zString text = format(leadingZero ? "%02d" : "%d", shown) + separator + format("%02d", minute);
  if (showSeconds) text += separator + format("%02d", second);
  // Added directly after the digits: 13:05 gives "1:05PM" with the default settings.
  if (!twentyFourHour) text += hour < 12 ? am : pm;
  return text;
}

// Answers 0 or the number of the bad part, counted from 1 as timeRange expects. Parts not typed
// are -1 and fail here as well; hidden seconds are 0 and pass.
int TimeParts::badPart() const {
  if (hour < 0 || hour >= 24) return 1;
  if (minute < 0 || minute >= 60) return 2;
  if (second < 0 || second >= 60) return 3;
  return 0;
}

namespace {

// Reads hour, minute and (when shown) second from `numbers`.
void assignTime(TimeParts& time, const int* numbers) {
  time.hour = numbers[0];
  time.minute = numbers[1];
  // When seconds are hidden the callers read one number less and numbers[2] holds nothing usable,
  // so it must not be looked at.
  time.second = time.showSeconds ? numbers[2] : 0;
}

// Has seconds even when the edit hides them, because the readers of stored times insist on three
// numbers.
zString storedTime(const TimeParts& time) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

// Packed time digits; on a 12-hour clock the designator moves the hour.
zString packedTime(const TimeParts& time, const zString& entry, int hour, int minute, int second) {
  // The designator is the last run of letters in the entry, blanks after it ignored.
  if (!time.twentyFourHour) {
    std::size_t end = entry.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(entry[end - 1]))) --end;
    std::size_t begin = end;
    while (begin > 0 && std::isalpha(static_cast<unsigned char>(entry[begin - 1]))) --begin;
    // Taking 12 as 0 first makes both halves of the day come out right: 12:30 AM becomes 0030,
    // 12:30 PM 1230 and 1:30 PM 1330.
    if (hour == 12) hour = 0;
    if (entry.substr(begin, end - begin) == time.pm) hour += 12;
  }
  return format("%02d", hour) + format("%02d", minute) + (time.showSeconds ? format("%02d", second) : "");
}

void timeRange(int part, int offset, int& start, int& end) {
  // Each part is two digits and a separator: minutes, part 2, are characters 3 to 5. Nothing is
  // searched for, so the range may lie past a short entry and validate() clamps it.
  start = offset + 3 * (part - 1);
  end = start + 2;
}

}  // namespace

TimeEdit::TimeEdit(bool showSeconds, int flags) : DateTimeFormatter(flags) {
  time_.showSeconds = showSeconds;
  // The settings are needed before the picture, which uses their separator.
  time_.readSettings();
  picture_ = time_.picture() + "' (" + time_.hint() + ")'";
}

bool TimeEdit::parse(const zString& entry) {
  int numbers[3];
  const int count = time_.showSeconds ? 3 : 2;
  readNumbers(entry, 0, numbers, count);
  assignTime(time_, numbers);
  return complete(numbers, count);
}

zString TimeEdit::toStorage(const zString& entry) {
  if (!holdsDigits(entry) || !parse(entry)) return {};
  return storedTime(time_);
}

zString TimeEdit::storageToDisplay(const zString& stored) {
  int numbers[3];
  // Accepts a bare time or a timestamp, from which timeStart skips the date. Fewer than three
  // numbers give an empty text and leave time_ unchanged.
  if (stored.empty() || readNumbers(stored, timeStart(stored), numbers, 3) < 3) return {};
  time_.hour = numbers[0];
  time_.minute = numbers[1];
  time_.second = numbers[2];
  return time_.displayDigits();
}

zString TimeEdit::displayToPacked(const zString& entry) {
  int numbers[3];
  readNumbers(entry, 0, numbers, time_.showSeconds ? 3 : 2);
  // The hour is passed as typed; packedTime turns it into 24-hour form where the clock needs that.
  return packedTime(time_, entry, numbers[0], numbers[1], numbers[2]);
}

zString TimeEdit::storageToLongText(const zString& stored) {
  int numbers[3];
  if (stored.empty() || readNumbers(stored, timeStart(stored), numbers, 3) < 3) return {};
  time_.hour = numbers[0];
  time_.minute = numbers[1];
  time_.second = numbers[2];
  return time_.longText();
}

bool TimeEdit::validateParts(const zString& entry, int& start, int& end) {
  parse(entry);
  const int bad = time_.badPart();
  if (bad == 0) return true;
  timeRange(bad, 0, start, end);
  return false;
}

// ------------------------------------------------------------ timestamps

DateTimeEdit::DateTimeEdit(int baseYear, bool showSeconds, int flags) : DateTimeFormatter(flags) {
  date_.baseYear = baseYear;
  date_.readSettings();
  time_.showSeconds = showSeconds;
  time_.readSettings();
  // The blank between date and time is a quoted literal too, so the typed digits run on from the
  // date into the time.
  picture_ = date_.picture() + "' '" + time_.picture() + "' (" + date_.hint() + " " + time_.hint() + ")'";
}

bool DateTimeEdit::parse(const zString& entry) {
  int numbers[6];
  const int count = time_.showSeconds ? 6 : 5;
  readNumbers(entry, 0, numbers, count);
  date_.assign(numbers);
  // The time's numbers follow the three of the date, whatever order those are in.
  assignTime(time_, numbers + 3);
  return complete(numbers, count);
}

zString DateTimeEdit::toStorage(const zString& entry) {
  if (!holdsDigits(entry) || !parse(entry)) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%d-%02d-%02d ", date_.year, date_.month, date_.day);
  return text + storedTime(time_);
}

// Needs all six numbers, so a stored date without a time is refused and both date_ and time_ stay
// as they were.
bool DateTimeEdit::readStored(const zString& stored) {
  int numbers[6];
  if (stored.empty() || readNumbers(stored, 0, numbers, 6) < 6) return false;
  date_.year = numbers[0];
  date_.month = numbers[1];
  date_.day = numbers[2];
  time_.hour = numbers[3];
  time_.minute = numbers[4];
  time_.second = numbers[5];
  return true;
}

zString DateTimeEdit::storageToDisplay(const zString& stored) {
  return readStored(stored) ? date_.displayDigits() + time_.displayDigits() : zString();
}

zString DateTimeEdit::displayToPacked(const zString& entry) {
  int numbers[6];
  readNumbers(entry, 0, numbers, time_.showSeconds ? 6 : 5);
  char text[48];
  std::snprintf(text, sizeof text, "%02d%02d%02d", numbers[0], numbers[1], numbers[2]);
  return text + packedTime(time_, entry, numbers[3], numbers[4], numbers[5]);
}

zString DateTimeEdit::storageToLongText(const zString& stored) {
  return readStored(stored) ? date_.longText() + " " + time_.longText() : zString();
}

// Reports one bad part at a time, the date's before the time's.
bool DateTimeEdit::validateParts(const zString& entry, int& start, int& end) {
  parse(entry);
  if (const int bad = date_.badPosition(); bad != 0) {
    DateParts::partRange(entry, date_.separator1, date_.separator2, bad - 1, start, end);
    return false;
  }
  if (const int bad = time_.badPart(); bad != 0) {
    // The time starts after the date and one blank: 10 + 1 characters with a four-digit year, 8 +
    // 1 with two digits.
    timeRange(bad, date_.yearForm ? 11 : 9, start, end);
    return false;
  }
  return true;
}

// ------------------------------------------------------------------ field

DateTimeField::DateTimeField(QWidget* parent, int id, std::unique_ptr<DateTimeFormatter> formatter)
    : fw::FormattedEdit(parent, id), formatter_(std::move(formatter)) {
  setPicture(formatter_->picture());
  setEmptyAllowed((formatter_->flags() & DateTimeFormatter::kEmptyAllowed) != 0);
}

void DateTimeField::showValue() {
  // Without a bound string the edit keeps its text, and storeValue likewise writes nothing.
  if (stored_) setEntry(formatter_->storageToDisplay(*stored_));
}

// On a refusal the field takes the focus and selects the bad part, so that typing replaces it.
bool DateTimeField::check() {
  int start = 0, end = 0;
  if (formatter_->validate(entry(), start, end)) return true;
  setFocus();
  setSelection(start, std::max(end - start, 0));
  return false;
}

void DateTimeField::storeValue() {
  // Does not validate ranges: toStorage would pass month 13 on, so check() has to succeed first.
  if (stored_) *stored_ = formatter_->toStorage(entry());
}
