// The warnings about alarmed date, time and timestamp fields of the record
// the view is about to show, on SQLite and PostgreSQL.
#include "windows/view/ExpiryWarning.h"

#include "tests/database/RecordFixture.h"
#include "tests/database/DescriptorSetup.h"

#include <QDateTime>

namespace {

// Inserts one row per case, with date, time and timestamp values on either side of the present
// moment or NULL, then visits the rows and compares the warnings raised for each with that case's
// list. The fixture supplies the database and the recorder that collects the messages.
class ExpiryWarning : public RecordFixture {};

TEST_P(ExpiryWarning, ExpiredDatesAndTimesAreWarnedAbout) {
  createAndBind();
  changeFields(db.descriptor(), [](dbStruct& fields) {
    for (int f : {4, 5, 6}) fields.fields[static_cast<size_t>(f)].alarm = 1;
  });
  // One clock reading serves all three strings, so they agree even if midnight passes meanwhile.
  // At 23:30, `later` is 00:30 of the next day, still ahead because it carries its date.
  const QDateTime now = QDateTime::currentDateTime();
  const std::string today = now.date().toString("yyyy-MM-dd").toStdString();
  const std::string yesterday = now.date().addDays(-1).toString("yyyy-MM-dd").toStdString();
  const std::string later = now.addSecs(3600).toString("yyyy-MM-dd HH:mm:ss").toStdString();
  const struct {
    std::string hired, start, issued;
    std::vector<zString> warnings;
  } cases[] = {
      // A date holding today lasts until midnight; a time of 00:00:00 has passed.
      {today, "00:00:00", later, {"The time of day has passed in field 'Start' for the record about to be displayed."}},
      {yesterday, "", "2001-02-03 04:05:06",
       {"The date in field 'Hired' has expired for the record about to be displayed.",
        "The date and time in field 'Issued' has passed for this record about to be displayed."}},
      {"", "", "", {}},
  };
  int key = 0;
  for (const auto& c : cases) {
    ++key;
    // An empty string becomes NULL; other values become ODBC escapes such as {d '2001-02-03'},
    // which each driver translates.
    auto literal = [](const std::string& v, const char* type) {
      return v.empty() ? std::string("NULL") : std::string("{") + type + " '" + v + "'}";
    };
    sql("INSERT INTO " + quoted(kTable) + " (" + quoted("Datakey") + "," + quoted("Hired") + "," + quoted("Start") +
        "," + quoted("Issued") + ") VALUES (" + std::to_string(key) + "," + literal(c.hired, "d") + "," +
        literal(c.start, "t") + "," + literal(c.issued, "ts") + ")");
  }
  ASSERT_EQ(db.table().selectAll(), 1);
  for (int n = 1; n <= key; ++n) {
    ASSERT_EQ(db.table().gotoRecord(n), 1);
    // Drops the previous record's messages, so the list below holds this record's alone.
    ui.clear();
    warnExpiredDates(db.descriptor(), db.table().record());
    std::vector<zString> shown;
    for (const auto& asked : ui.asked()) {
      EXPECT_EQ(asked.header, "WARNING:");
      EXPECT_EQ(asked.style, 32);
      shown.push_back(asked.secondText);
    }
    // Record n must be the row of cases[n - 1]; order and number of warnings count too.
    EXPECT_EQ(shown, cases[n - 1].warnings) << "record " << n;
  }
}

INSTANTIATE_FOR_BOTH_DRIVERS(ExpiryWarning);

}  // namespace
