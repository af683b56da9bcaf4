// The Database Information dialog on an open badge table of each driver.
#include "windows/view/DatabaseInfoDialog.h"

#include "database/dbConnection.h"
#include "tests/database/RecordFixture.h"

#include <filesystem>

namespace {

namespace info = ids::ctl::DatabaseInformation;

using DatabaseInfo = RecordFixture;

// The database is named on every driver: SQLite names none of its own, so
// the dialog shows the file the data source keeps the tables in.
TEST_P(DatabaseInfo, ShowsWhereTheBadgeDatabaseLives) {
  createAndBind();
  DatabaseInfoDialog dialog(nullptr, db.descriptor(), db.table());
  EXPECT_EQ(fw::controlText(&dialog, info::kDescriptorFile), dir.file("Staff.idc"));
  EXPECT_EQ(fw::controlText(&dialog, info::kTable), kTable);
  const zString shown = fw::controlText(&dialog, info::kDatabaseName);
  if (postgres()) {
    EXPECT_FALSE(shown.empty());
  } else {
    EXPECT_EQ(shown, dbConnection::dataSourceTarget(source()));
    EXPECT_TRUE(std::filesystem::exists(std::string(shown))) << shown;
  }
}

INSTANTIATE_FOR_BOTH_DRIVERS(DatabaseInfo);

}  // namespace
