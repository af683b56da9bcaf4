// Making a badge table refuses, with a message, a field name longer than
// the driver keeps: the server would cut it and then not find its table.
#include "database/dbData.h"
#include "windows/view/DescriptorMessages.h"
#include "tests/database/DbTestSupport.h"
#include "tests/database/ScriptedUi.h"
#include "tests/support/QtApp.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

namespace {

class TableNames : public ::testing::TestWithParam<TestDriver> {};

TEST_P(TableNames, FieldNameLongerThanTheDriverKeepsIsRefusedWithAMessage) {
  ScriptedUi ui;
  dbData db;
  db.reset(1);
  // The records must be placed first: the calls below take the table and data source from the
  // descriptor's location.
  placeRecords(db.descriptor(), "NameCheck", DatabaseTestEnvironment::instance().source(GetParam()));
  const int64_t limit = db.connection().identifierLimit(db.descriptor().location().dataSource);
  // Zero or less means the driver states no limit, so no name could be too long.
  if (limit <= 0) GTEST_SKIP() << "the driver names no limit";
  // Clears a table left by an earlier run; otherwise finding none after the refusal would prove
  // nothing.
  db.connection().dropTable(db.descriptor().location().table, db.descriptor().location().dataSource);
  changeFields(db.descriptor(), [&](dbStruct& fields) {
    fields.fields[0] = {};
    // One byte over the limit: where the driver keeps 63 bytes, the name has 64.
    fields.fields[0].name = std::string(static_cast<std::size_t>(limit) + 1, 'F');
    fields.fields[0].length = 10;
  });
  // The answer is queued before the message is told, so the scripted dialog has one ready.
  ui.answer({1});
  DescriptorProblem why;
  // createTable only fills in the reason; tellDescriptorProblem turns it into the single message
  // checked below.
  EXPECT_FALSE(db.createTable(&why));
  tellDescriptorProblem(why);
  const auto asked = ui.asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].header, "ERROR:");
  EXPECT_EQ(asked[0].secondText, "The name \"" + db.descriptor().fields().fields[0].name + "\" is longer than the " +
                                     std::to_string(limit) + " bytes this database allows for a name. "
                                     "Please choose a shorter name.");
  EXPECT_EQ(db.connection().findTable(db.descriptor().location().table, db.descriptor().location().dataSource, nullptr), 0);

  // One byte shorter, the table is made.
  changeFields(db.descriptor(), [&](dbStruct& fields) { fields.fields[0].name.pop_back(); });
  // With the name now exactly at the limit, the same descriptor and location must succeed.
  EXPECT_TRUE(db.table().createTable());
  EXPECT_EQ(db.connection().findTable(db.descriptor().location().table, db.descriptor().location().dataSource, nullptr), 1);
  db.connection().dropTable(db.descriptor().location().table, db.descriptor().location().dataSource);
}

INSTANTIATE_FOR_BOTH_DRIVERS(TableNames);

}  // namespace
