/*
 * Checks how date, time and timestamp formatters turn typed text into stored, packed and long
 * forms under chosen regional settings. Each test first sets a process-wide regional override,
 * then builds its formatters and compares their results with literal texts. The stored form is
 * fixed, as in 2007-07-04 13:05:09, while pictures and long texts follow the settings. The last
 * test runs one formatter through a field, from the bound string to the entry and back.
 */
#include "foundation/DateEdit.h"
#include "platform/win/Regional.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

namespace {

constexpr int kEmpty = DateTimeFormatter::kEmptyAllowed;

class DateEdits : public ::testing::Test {
 protected:
  // The override outlives a test unless it is cleared, and the next test would then start with
  // foreign formats.
  ~DateEdits() override { win::setRegionalOverride(std::nullopt); }
  void regional(const char* shortDate, const char* time = "h:mm:ss tt") {
    win::setRegionalOverride(win::RegionalSettings{shortDate, time, "AM", "PM"});
  }
  // The bad part of an entry, or "" when it is valid.
  static std::string badPart(DateTimeFormatter& f, const std::string& entry) {
    // Validation reports a half-open range, so end - start is the length of the bad part. The bar
    // appended to it keeps an empty bad range, "|", apart from a valid entry, "".
    int start = -1, end = -1;
    if (f.validate(entry, start, end)) return "";
    return entry.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)) + "|";
  }
};

TEST_F(DateEdits, PicturesFollowTheShortDate) {
  regional("dd.MM.yyyy");
  DateEdit german(2000, 0);
  // Quoted stretches of a picture are literal text and each 9 stands for a digit. The hint in
  // brackets is part of the picture too.
  EXPECT_EQ(german.picture(), "99'.'99'.'9999' (dd.mm.yyyy)'");
  EXPECT_EQ(german.toStorage("04.07.2007"), "2007-07-04");
  regional("M/d/yy");
  EXPECT_EQ(DateEdit(2000, 0).picture(), "99'/'99'/'99' (mm/dd/yy)'");
  EXPECT_EQ(TimeEdit(true, 0).picture(), "99':'99':'99' (hh:mm:ss)'");
  EXPECT_EQ(DateTimeEdit(2000, false, 0).picture(), "99'/'99'/'99' '99':'99' (mm/dd/yy hh:mm)'");
}

TEST_F(DateEdits, ConvertsBetweenStoredEditAndLongForms) {
  regional("M/d/yy");
  DateEdit date(2000, 0);
  EXPECT_EQ(date.toStorage("07/04/07"), "2007-07-04");
  // The display form holds bare digits in the order of the short date, here month, day, year; the
  // separators belong to the picture.
  EXPECT_EQ(date.storageToDisplay("2007-07-04"), "070407");
  EXPECT_EQ(date.storageToLongText("2007-07-04"), "7/4/07");
  EXPECT_EQ(date.displayToPacked("07/04/07"), "070407");
  // An entry with nothing but blanks and the picture's own literals counts as empty, hint
  // included.
  EXPECT_EQ(date.toStorage("  /  /   (mm/dd/yy)"), "");
  EXPECT_EQ(date.storageToLongText(""), "");

  regional("dd-MMM-yy");
  EXPECT_EQ(DateEdit(2000, 0).storageToLongText("2007-07-04"), "04-Jul-07");

  regional("M/d/yy", "h:mm:ss tt");  // 12-hour clock, no leading zero
  TimeEdit twelve(false, 0);
  // On the 12-hour clock hour 0 is written as 12 AM and hour 12 as 12 PM, while 13 becomes 1 PM.
  EXPECT_EQ(twelve.storageToLongText("00:30:00"), "12:30AM");
  EXPECT_EQ(twelve.storageToLongText("13:05:00"), "1:05PM");
  EXPECT_EQ(twelve.storageToLongText("2007-07-04 12:00:00"), "12:00PM");
  // The packed form is on the 24-hour clock: 1 PM gives 13, and 12 AM gives 00.
  EXPECT_EQ(twelve.displayToPacked("01:05 PM"), "1305");
  EXPECT_EQ(twelve.displayToPacked("12:10 AM"), "0010");
  EXPECT_EQ(twelve.toStorage("23:59"), "23:59:00");
  EXPECT_EQ(twelve.storageToDisplay("23:59:00"), "2359");

  regional("M/d/yy", "HH:mm:ss");
  DateTimeEdit stamp(2000, true, 0);
  EXPECT_EQ(stamp.storageToLongText("2007-07-04 13:05:00"), "7/4/07 13:05:00");
  EXPECT_EQ(stamp.toStorage("07/04/07 13:05:09"), "2007-07-04 13:05:09");
  EXPECT_EQ(stamp.storageToDisplay("2007-07-04 13:05:09"), "070407130509");
}

TEST_F(DateEdits, ValidationSelectsTheBadPart) {
  regional("M/d/yyyy", "HH:mm:ss");
  DateEdit date(2000, 0);
  TimeEdit time(false, 0);
  DateTimeEdit stamp(2000, false, 0);
  // The bad column is the part to be selected, with the bar from badPart. 1900 divides by 100 but
  // not by 400, so its February ends at 28; 2000 divides by 400 and has a 29th.
  const struct {
    DateTimeFormatter* formatter;
    const char* entry;
    const char* bad;
  } cases[] = {
      {&date, "02/29/1900", "29|"},
      {&date, "02/29/2000", ""},
      {&date, "13/01/2000", "13|"},
      {&date, "00/10/2000", "00|"},       // month 0
      {&date, "04/00/2000", "00|"},       // day 0
      {&date, "04/31/2000", "31|"},
      {&time, "24:00", "24|"},
      {&time, "23:60", "60|"},
      {&time, "23:59", ""},
      {&stamp, "02/30/2004 10:00", "30|"},
      {&stamp, "02/29/2004 10:75", "75|"},
      {&stamp, "02/29/2004 10:15", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(badPart(*c.formatter, c.entry), c.bad) << c.entry;
  // Half-typed entries are incomplete pictures and are refused too.
  int start = 0, end = 0;
  EXPECT_FALSE(date.validate("02/2", start, end));
  // A refused entry converts to the same empty text as an empty one, so only validate tells the
  // two apart.
  EXPECT_EQ(date.toStorage("02/2"), "");
  // Empty entries only where the formatter allows them.
  EXPECT_FALSE(date.validate("", start, end));
  DateEdit optional(2000, kEmpty);
  EXPECT_TRUE(optional.validate("", start, end));
  EXPECT_EQ(optional.toStorage(""), "");
}

TEST_F(DateEdits, RegionalSettingsOfTwoCountries) {
  win::setRegionalOverride(win::regionalSettingsFor("en_US"));
  DateEdit us(2000, 0);
  EXPECT_EQ(us.toStorage("07/04/07"), "2007-07-04");
  EXPECT_EQ(us.storageToLongText("2007-07-04"), "7/4/07");
  EXPECT_EQ(TimeEdit(false, 0).storageToLongText("13:05:00"), "1:05PM");

  win::setRegionalOverride(win::regionalSettingsFor("de_DE"));
  DateEdit german(2000, 0);
  // The year has two digits here, unlike the yyyy format used for the German picture above.
  EXPECT_EQ(german.picture(), "99'.'99'.'99' (dd.mm.yy)'");
  EXPECT_EQ(german.toStorage("04.07.07"), "2007-07-04");
  EXPECT_EQ(german.storageToLongText("2007-07-04"), "04.07.07");
  EXPECT_EQ(TimeEdit(false, 0).storageToLongText("09:05:00"), "09:05");
  EXPECT_EQ(DateTimeEdit(2000, true, 0).storageToLongText("2007-07-04 13:05:00"), "04.07.07 13:05:00");
}

TEST_F(DateEdits, FieldRefusesWithTheBadPartSelectedAndStoresTheStoredForm) {
  regional("M/d/yyyy");
  // The field gets the address of this string, so the string is declared first and outlives it.
  zString stored = "2007-07-04";
  DateTimeField field(nullptr, 1001, std::make_unique<DateEdit>(2000, 0));
  field.bindStored(&stored);
  field.showValue();
  EXPECT_EQ(field.entry(), "07/04/2007 (mm/dd/yyyy)");
  field.setEntry("02/30/2007");
  EXPECT_FALSE(field.check());
  EXPECT_EQ(field.selectedText().toStdString(), "30");
  field.setEntry("02/28/2007");
  // The entry is checked before it is stored, and the test stops here if it is refused, as storing
  // would then prove nothing.
  ASSERT_TRUE(field.check());
  field.storeValue();
  EXPECT_EQ(stored, "2007-02-28");
}

}  // namespace
