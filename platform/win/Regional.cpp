/*
 * Rewrites the locale's date and time formats as Windows-style pictures and prints dates and times
 * by them. Settings come from a process-wide override when one is set, else from the system
 * locale, and are not kept between calls. The formatters walk a picture run by run: the length of
 * a run of one letter picks the form, and quoted stretches are copied as text. Profile lookups
 * answer from the same settings, so they agree with the formatted output.
 */
#include "platform/win/Regional.h"

#include "platform/codepage/Cp1252.h"

#include <QLocale>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>

namespace win {
namespace {

// The one slot behind every lookup, empty until setRegionalOverride fills it; the reference lets
// the setter assign in place.
std::optional<RegionalSettings>& overrideSlot() {
  static std::optional<RegionalSettings> settings;
  return settings;
}

zString toCp1252(const QString& text) { return cp1252::fromUtf8(text.toStdString()); }

// Length of the run of `c` starting at `i`.
std::size_t runLength(std::string_view s, std::size_t i) {
  std::size_t n = 1;
  while (i + n < s.size() && s[i + n] == s[i]) ++n;
  return n;
}

// A Qt time format in Windows tokens: Qt's h follows the AM/PM marker, the
// Windows h is always the 12-hour clock; time zones and milliseconds have
// no Windows token and are dropped.
}  // namespace

zString windowsTimePicture(std::string_view qtFormat) {
  const std::string f(qtFormat);
  // The AM/PM marker may stand after the hour, so the whole format is scanned before the first h
  // can be translated. Letters inside quotes do not count.
  bool twelveHour = false, quoted = false;
  for (char c : f) {
    if (c == '\'') quoted = !quoted;
    if (!quoted && (c == 'A' || c == 'a')) twelveHour = true;
  }
  std::string out;
  quoted = false;
  for (std::size_t i = 0; i < f.size();) {
    const char c = f[i];
    if (c == '\'') {
      quoted = !quoted;
      out += c;
      ++i;
      continue;
    }
    if (quoted) {
      out += c;
      ++i;
      continue;
    }
    const std::size_t n = runLength(f, i);
    if (c == 'h' || c == 'H') {
      // "h:mm" has no marker and becomes "H:mm", while "h:mm AP" becomes "h:mm tt". Runs longer
      // than two are cut to two.
      out.append(std::min<std::size_t>(n, 2), (c == 'h' && !twelveHour) ? 'H' : c);
    } else if (c == 'A' || c == 'a') {
      out += "tt";
      // "AP" is one marker made of two different letters, which runLength would split, so this
      // branch advances by itself and skips the step at the loop's end.
      if (i + 1 < f.size() && (f[i + 1] == 'P' || f[i + 1] == 'p')) ++i;
      i += 1;
      continue;
    } else if (c == 'z' || c == 't') {
      // The separator in front of a dropped token goes with it.
      while (!out.empty() && !std::isalpha(static_cast<unsigned char>(out.back())) && out.back() != '\'') {
        // "HH:mm:ss t" ends as "HH:mm:ss". Stopping at a letter or an apostrophe keeps earlier
        // tokens and quoted text.
        out.pop_back();
      }
    } else {
      out.append(f, i, n);
    }
    i += n;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

namespace {

// The names are English whatever the locale. Their order follows tm_mon (0 is January) and, below,
// tm_wday (0 is Sunday).
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Zero-pads to at least `width`: 5 gives "5" for width 1 and "05" for width 2. Longer numbers are
// not cut.
std::string number(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

// Copies a quoted stretch starting at the apostrophe at `i`; '' inside it is
// one apostrophe. Answers the index after it.
std::size_t copyQuoted(std::string_view picture, std::size_t i, std::string& out) {
  ++i;
  while (i < picture.size()) {
    if (picture[i] == '\'') {
      if (i + 1 < picture.size() && picture[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      return i + 1;
    }
    out += picture[i++];
  }
  // Without a closing apostrophe the rest of the picture counts as quoted, and the caller's loop
  // ends here.
  return i;
}

}  // namespace

namespace {

RegionalSettings settingsOf(const QLocale& locale) {
  RegionalSettings settings;
  settings.shortDate = locale.dateFormat(QLocale::ShortFormat).toStdString();
  settings.timeFormat = windowsTimePicture(locale.timeFormat(QLocale::LongFormat).toStdString());
  settings.am = toCp1252(locale.amText());
  settings.pm = toCp1252(locale.pmText());
  return settings;
}

}  // namespace

RegionalSettings regionalSettings() {
  // An override replaces the locale's settings as a whole; single fields are not merged.
  if (overrideSlot()) return *overrideSlot();
  return settingsOf(QLocale::system());
}

RegionalSettings regionalSettingsFor(std::string_view localeName) {
  return settingsOf(QLocale(QString::fromLatin1(localeName.data(), static_cast<qsizetype>(localeName.size()))));
}

// An empty optional removes the override, so the system locale applies again.
void setRegionalOverride(std::optional<RegionalSettings> settings) { overrideSlot() = std::move(settings); }

zString getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue) {
  const auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  if (!same(section, "intl")) return zString(defaultValue);
  const RegionalSettings settings = regionalSettings();
  // A view into the local `settings`, which therefore has to stay alive as long as `time` is used.
  const std::string_view time = settings.timeFormat;
  const std::size_t hour = time.find_first_of("hH");
  if (same(key, "sShortDate")) return settings.shortDate;
  if (same(key, "s1159")) return settings.am;
  if (same(key, "s2359")) return settings.pm;
  if (same(key, "iTime")) return time.find('H') != std::string_view::npos ? "1" : "0";
  if (same(key, "iTLZero")) {
    return hour != std::string_view::npos && runLength(time, hour) >= 2 ? "1" : "0";
  }
  if (same(key, "sTime")) {
    if (hour == std::string_view::npos) return ":";
    // In "HH.mm" the hour run ends at index 2, so the separator is "."; a format ending with the
    // hour falls back to ":".
    const std::size_t after = hour + runLength(time, hour);
    return after < time.size() ? zString(1, time[after]) : zString(":");
  }
  return zString(defaultValue);
}

zString formatDatePicture(const std::tm& date, std::string_view picture) {
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      i = copyQuoted(picture, i, out);
      continue;
    }
    const std::size_t n = runLength(picture, i);
    const int year = date.tm_year + 1900;
    switch (c) {
      case 'd':
        // For Wednesday the 5th, d gives 5, dd 05, ddd Wed and dddd Wednesday. The name comes from
        // tm_wday alone, so the caller must fill it in to match the date.
        if (n <= 2) out += number(date.tm_mday, static_cast<int>(n));
        else out += n == 3 ? std::string(kDays[date.tm_wday % 7], 3) : kDays[date.tm_wday % 7];
        break;
      case 'M':
        if (n <= 2) out += number(date.tm_mon + 1, static_cast<int>(n));
        else out += n == 3 ? std::string(kMonths[date.tm_mon % 12], 3) : kMonths[date.tm_mon % 12];
        break;
      case 'y':
        // For 2005, y gives 5, yy gives 05 and longer runs give 2005.
        if (n == 1) out += std::to_string(year % 100);
        else if (n == 2) out += number(year % 100, 2);
        else out += number(year, 4);
        break;
      case 'g':
        break;  // no eras
      default:
        out.append(picture.substr(i, n));
    }
    i += n;
  }
  return out;
}

zString formatTimePicture(const std::tm& time, std::string_view picture) {
  const RegionalSettings settings = regionalSettings();
  std::string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      i = copyQuoted(picture, i, out);
      continue;
    }
    const std::size_t n = runLength(picture, i);
    const int width = n >= 2 ? 2 : 1;
    switch (c) {
      case 'h': {
        const int hour = time.tm_hour % 12;
        // Hours 0 and 12 both print as 12, and 13 prints as 1.
        out += number(hour == 0 ? 12 : hour, width);
        break;
      }
      case 'H': out += number(time.tm_hour, width); break;
      case 'm': out += number(time.tm_min, width); break;
      case 's': out += number(time.tm_sec, width); break;
      case 't': {
        const zString& designator = time.tm_hour < 12 ? settings.am : settings.pm;
        // A single t takes only the first character of the designator; an empty designator adds
        // nothing.
        out += n == 1 ? designator.substr(0, 1) : designator;
        break;
      }
      default: out.append(picture.substr(i, n));
    }
    i += n;
  }
  return out;
}

zString formatShortDate(const std::tm& date) { return formatDatePicture(date, regionalSettings().shortDate); }

zString formatTime(const std::tm& time) { return formatTimePicture(time, regionalSettings().timeFormat); }

// printf and strtod take their decimal sign from this process-wide setting; "C" makes it a point.
// A later setlocale call can change it again.
void restoreNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace win
