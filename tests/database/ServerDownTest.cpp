// A PostgreSQL server that stops under the program and comes back: on a
// cluster of this test's own, since stopping the shared one would fail the
// tests beside it.
#include "tests/database/RecordFixture.h"
#include "tests/database/DescriptorSetup.h"

#include "resources/Ids.h"

#include <QCoreApplication>

namespace {

class ServerDown : public RecordFixture {
 protected:
  void SetUp() override {
    createAndBind();
    addRow(1, "Ann");
    addRow(2, "Bo");
    changeFields(db.descriptor(), [&](dbStruct& fields) { fields.sortEntries[0] = db.descriptor().fields().count() + 1; });
    db.connection().notifications.message = showOdbcFailure;
  }
  void TearDown() override { DatabaseTestEnvironment::instance().resumeServer(); }
  // The program's next command: the event loop ran since the last.
  void nextCommand() {
    QCoreApplication::processEvents();
    ui.clear();
  }
  void expectOnePlainMessage() {
    const auto shown = ui.asked();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].secondText, fw::loadString(ids::str::kServerUnreachable)) << shown[0].header;
  }
};

// While the server is down every command says so once, plainly, and keeps
// what was typed; once it is back the same save stores it.
TEST_P(ServerDown, EachCommandSaysOnceThatTheServerCannotBeReachedAndLosesNothing) {
  ASSERT_EQ(db.table().selectAll(), 1);
  ASSERT_EQ(DatabaseTestEnvironment::instance().haltServer(), "");
  nextCommand();
  db.table().setFieldText(1, "Typed");
  EXPECT_EQ(db.table().updateRecord(), 0);
  expectOnePlainMessage();
  EXPECT_STREQ(db.table().record().fieldText(1), "Typed") << "what was typed stays";
  EXPECT_EQ(db.table().recordKey(), 1);

  nextCommand();
  EXPECT_EQ(db.table().selectAll(), 0);
  expectOnePlainMessage();
  nextCommand();
  EXPECT_EQ(db.table().nextRecord(), 0);
  expectOnePlainMessage();

  ASSERT_EQ(DatabaseTestEnvironment::instance().resumeServer(), "");
  nextCommand();
  ASSERT_EQ(db.table().gotoRecord(1), 1);
  db.table().setFieldText(1, "Typed");
  EXPECT_EQ(db.table().updateRecord(), 1);
  EXPECT_EQ(rows(quoted("Datakey") + " = 1 AND " + quoted("LastName") + " = 'Typed'"), 1);
  EXPECT_EQ(ui.asked().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ServerDown, ::testing::Values(TestDriver::kPostgres), testDriverName);

}  // namespace
