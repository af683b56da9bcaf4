/*
 * Formats a time as local time in a fixed layout, with its own name tables so that the locale has
 * no influence.
 */
#include "foundation/LocalTimeText.h"

#include <cstdio>

zString lastRanOnText(std::time_t when) {
  // English names whatever the locale says, as the C library writes them.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  // Months count from 0 and years from 1900: tm_mon 11 and tm_year 126 give "Dec" and 2026.
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  return text;
}
