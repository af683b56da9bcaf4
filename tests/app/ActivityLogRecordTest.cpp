// The log's badge details come from the open database's record buffer.
#include "app/ActivityLogDatabase.h"
#include "database/dbData.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(ActivityLogRecord, BadgeDetailsFromTheRecordBuffer) {
  dbData db;
  db.reset(3);
  dbStruct definitions = db.descriptor().fields();
  auto& f = definitions.fields;
  f[0].name = "Salary";
  f[0].type = FieldDefinition::kNumeric;
  f[0].length = 2;
  f[0].displayOrder = 1;
  f[1].name = "Name";
  f[1].displayOrder = 0;
  f[2].name = "Badge";
  f[2].type = FieldDefinition::kCounter;
  f[2].displayOrder = 2;
  // The definitions were edited in a copy, so the descriptor knows nothing of the names, types and
  // display order until they are set back here.
  db.descriptor().setFields(definitions);
  db.descriptor().setDesign(1, Card());
  db.descriptor().setDesignName("Staff", 1);
  db.table().clearRecord();
  db.table().setRecordKey(1234);
  db.table().setRecordPhoto("ABCDEFGH.PCX");
  db.table().setRecordChanged("X");
  db.table().setRecordTemplate(1);
  db.descriptor().setCurrentTemplateNumber(1);
  db.table().setFieldNumber(0, 12.5);
  db.table().setFieldText(1, "Ann \"Annie\" Lee");
  db.table().setLastWhere("Dept = 'A'");

  DbDataLogSource source(db);
  // Four fixed columns lead, then the user fields by displayOrder and not by index: Name (0) comes
  // before Salary (1), although Salary is stored first.
  EXPECT_EQ(logFieldNames(db.descriptor()), (std::vector<zString>{"Datakey", "PhotoFile", "Changed", "Template", "Name",
                                                       "Salary", "Badge"}));
  EXPECT_EQ(source.selectionCondition(), "Dept = 'A'");

  TempDir dir;
  ActivityLogServices services;
  // Fixed time, date and user make the logged line the same on each run, so it can be compared
  // byte for byte.
  services.clock = [] { return std::time_t{1700000000}; };
  services.shortDate = [](std::time_t) { return zString("11/14/2023"); };
  services.time = [](std::time_t) { return zString("10:13:20 PM"); };
  services.userName = [] { return zString("ANN"); };
  services.writeSetting = [](const zString&, const zString&, const zString&) {};
  ActivityLog log(dir.file("VELLACARD.TXT"), false, services, &source);
  log.start();
  log.logAddBadge();
  const std::string text = readFileBytes(dir.file("VELLACARD.TXT"));
  // Skips the lines written by start(). The rest of the text is this one line, because the log is
  // still open and has no end lines yet.
  const std::string line = text.substr(text.find("41\t"));
  // The badge number was never set and shows as NO DATA, and 12.5 is written as 12.50. Four fixed
  // and three user columns are filled, so 47 tabs complete the 54.
  EXPECT_EQ(line, "41\tAdd Badge\t1700000000\t11/14/2023\t10:13:20 PM\tANN"
                  "\t1234\tABCDEFGH.PCX\tX\t1 - Staff\t\"Ann \"\"Annie\"\" Lee\"\t12.50\tNO DATA" +
                      std::string(47, '\t') + "\r\n");
}

}  // namespace
