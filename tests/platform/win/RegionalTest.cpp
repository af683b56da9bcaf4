/*
 * Checks how regional settings become the answers of a Windows profile lookup and the text of
 * dates and times. The fixture tests install settings through a process-wide override, which
 * teardown removes so that no test inherits another's settings. The mapping tests need no
 * override: one turns Qt time formats into Windows pictures, the other checks that number text is
 * back in the C form after a locale change.
 */
#include "platform/win/Regional.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

std::tm at(int year, int month, int day, int hour, int minute, int second) {
  // The fields of std::tm are offsets: 4 July 2007 is stored as year 107, month 6, day 4.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  std::mktime(&t);  // fills the weekday
  return t;
}

class RegionalTest : public ::testing::Test {
 protected:
  void TearDown() override { win::setRegionalOverride(std::nullopt); }
};

TEST_F(RegionalTest, IntlKeysFollowTheSettings) {
  struct Case {
    win::RegionalSettings settings;
    const char *iTime, *sTime, *iTLZero;
  } cases[] = {
      {{"M/d/yyyy", "h:mm:ss tt", "AM", "PM"}, "0", ":", "0"},
      {{"dd.MM.yyyy", "HH.mm.ss", "", ""}, "1", ".", "1"},
      {{"yyyy-MM-dd", "H:mm:ss", "vorm.", "nachm."}, "1", ":", "0"},
  };
  // For every key, at least one case expects something other than the fallback passed in, so a
  // lookup that merely echoes its fallback fails.
  for (const auto& c : cases) {
    win::setRegionalOverride(c.settings);
    EXPECT_EQ(win::getProfileString("intl", "sShortDate", "m/d/yy"), c.settings.shortDate);
    // The section name is matched whatever its case. The hour letter decides the answer: h gives
    // 0, H gives 1.
    EXPECT_EQ(win::getProfileString("INTL", "iTime", "1"), c.iTime) << c.settings.timeFormat;
    EXPECT_EQ(win::getProfileString("intl", "sTime", ":"), c.sTime) << c.settings.timeFormat;
    EXPECT_EQ(win::getProfileString("intl", "iTLZero", "0"), c.iTLZero) << c.settings.timeFormat;
    EXPECT_EQ(win::getProfileString("intl", "s1159", "AM"), c.settings.am);
    EXPECT_EQ(win::getProfileString("intl", "s2359", "PM"), c.settings.pm);
  }
  // A key the settings do not supply, or the same key in another section, answers the caller's
  // fallback.
  EXPECT_EQ(win::getProfileString("intl", "sCurrency", "$"), "$");
  EXPECT_EQ(win::getProfileString("windows", "iTime", "x"), "x");
}

TEST_F(RegionalTest, PicturesFormatDatesAndTimes) {
  win::setRegionalOverride(win::RegionalSettings{"M/d/yy", "h:mm:ss tt", "AM", "PM"});
  const std::tm morning = at(2007, 7, 4, 9, 5, 3);
  // Hour 0 is the edge of the 12-hour clock: h shows 12 with AM, while HH shows 00.
  const std::tm evening = at(2026, 12, 15, 0, 19, 41);
  struct Case {
    const std::tm& when;
    const char *picture, *expected;
  } dates[] = {
      {morning, "M/d/yy", "7/4/07"},
      {morning, "dd.MM.yyyy", "04.07.2007"},
      {morning, "dd-MMM-yy", "04-Jul-07"},
      {morning, "dddd, MMMM d, yyyy", "Wednesday, July 4, 2007"},
      {morning, "ddd d 'of' MMM", "Wed 4 of Jul"},
      {morning, "'It''s' y", "It's 7"},
  };
  for (const auto& c : dates) EXPECT_EQ(win::formatDatePicture(c.when, c.picture), c.expected) << c.picture;
  struct TimeCase {
    const std::tm& when;
    const char *picture, *expected;
  } times[] = {
      {morning, "h:mm:ss tt", "9:05:03 AM"},
      {evening, "h:mm:ss tt", "12:19:41 AM"},
      {evening, "HH:mm", "00:19"},
      {at(2026, 1, 1, 13, 0, 0), "hh:mm t", "01:00 P"},
  };
  for (const auto& c : times) EXPECT_EQ(win::formatTimePicture(c.when, c.picture), c.expected) << c.picture;
  EXPECT_EQ(win::formatShortDate(morning), "7/4/07");
  EXPECT_EQ(win::formatTime(morning), "9:05:03 AM");
}

TEST(RegionalMapping, QtTimeFormatsBecomeWindowsPictures) {
  struct Case {
    const char *qt, *windows;
  } cases[] = {
      {"HH:mm:ss", "HH:mm:ss"},
      {"h:mm:ss", "H:mm:ss"},  // without a marker Qt's h is the 24-hour clock
      {"h:mm:ss AP t", "h:mm:ss tt"},
      {"hh:mm:ss ap", "hh:mm:ss tt"},
      {"HH:mm:ss.zzz t", "HH:mm:ss"},
      {"H 'h' mm", "H 'h' mm"},
  };
  // Milliseconds and the zone letter t are dropped with the space before them, and quoted text
  // passes through unchanged.
  for (const auto& c : cases) EXPECT_EQ(win::windowsTimePicture(c.qt), c.windows) << c.qt;
}

TEST(RegionalMapping, NumericLocaleReturnsToC) {
  // The user's locale may write a decimal comma, which both snprintf and atof would follow.
  std::setlocale(LC_ALL, "");  // what QApplication does
  win::restoreNumericLocale();
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", 1.25);
  EXPECT_STREQ(text, "1.25");
  EXPECT_DOUBLE_EQ(std::atof("1.25"), 1.25);
}

}  // namespace
