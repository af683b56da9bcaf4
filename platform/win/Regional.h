// Regional date and time settings in the form Windows programs read them:
// the "intl" keys of WIN.INI and the short date and time pictures
// (d dd ddd dddd, M MM MMM MMMM, y yy yyyy; h hh H HH m mm s ss t tt;
// text between apostrophes is copied). They come from the system locale
// unless a test has fixed them.
#pragma once

#include "platform/codepage/zString.h"

#include <ctime>
#include <optional>
#include <string_view>

namespace win {

struct RegionalSettings {
  zString shortDate;       // e.g. "M/d/yyyy"
  zString timeFormat;      // e.g. "h:mm:ss tt"
  zString am = "AM";       // designator of hours 0-11
  zString pm = "PM";       // designator of hours 12-23
};

// The settings in force: the override when set, else the system locale.
RegionalSettings regionalSettings();
// The settings of a named locale ("en_US", "de_DE").
RegionalSettings regionalSettingsFor(std::string_view localeName);
// Fixes the settings (tests); nothing returns to the system locale.
void setRegionalOverride(std::optional<RegionalSettings> settings);

// GetProfileString on the section "intl": sShortDate, iTime, sTime, s1159,
// s2359, iTLZero derived from the settings; `defaultValue` for any other
// section or key.
zString getProfileString(std::string_view section, std::string_view key,
                         std::string_view defaultValue);

// The date or time in the short date or time picture (GetDateFormat with
// DATE_SHORTDATE, GetTimeFormat). Names of months and days are English.
zString formatShortDate(const std::tm& date);
zString formatTime(const std::tm& time);
// The same with an explicit picture.
zString formatDatePicture(const std::tm& date, std::string_view picture);
zString formatTimePicture(const std::tm& time, std::string_view picture);

// A Qt time format (QLocale) in the Windows time tokens.
zString windowsTimePicture(std::string_view qtFormat);

// Puts LC_NUMERIC back to "C" so that printf and atof keep the decimal
// point; the application object calls it right after the QApplication is
// built (Qt sets every category from the environment).
void restoreNumericLocale();

}  // namespace win
