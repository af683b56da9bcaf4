// What a badge is and what writes to it: keys that are never given twice,
// saves and deletes that act only on the badge as it was shown, and writes
// that meet no row say so.
#include "tests/database/RecordFixture.h"
#include "tests/database/DescriptorSetup.h"

#include "resources/Ids.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

class RecordIdentity : public RecordFixture {
 protected:
  void SetUp() override {
    createAndBind();
    changeFields(db.descriptor(), [&](dbStruct& fields) { fields.sortEntries[0] = db.descriptor().fields().count() + 1; });
    db.connection().notifications.message = showOdbcFailure;
  }
  std::string keyIs(int64_t key) { return quoted("Datakey") + " = " + std::to_string(key); }
  // Another workstation's view of the same table, in a process of its own.
  void openAsOtherWorkstation(dbData& other) {
    addStaffFields(other);
    placeRecords(other.descriptor(), kTable, source());
    if (other.table().connectTable() != 1) _exit(3);
  }
  // A new badge as the data entry makes it: a new key, then the insert.
  static int64_t enterNewBadge(dbData& into, const std::string& firstName, bool selectNew) {
    into.table().clearRecord();
    into.table().setKeyToTime();
    into.table().setFieldText(0, firstName);
    return into.table().insertRecord(selectNew) == 1 ? into.table().recordKey() : -1;
  }
  // Keys come from the clock in seconds: a scenario that must fit in one
  // second starts at the beginning of one.
  static void waitForFreshSecond() {
    const std::time_t now = std::time(nullptr);
    while (std::time(nullptr) == now) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

// A workstation in a process that started before the others made any key
// makes one new badge when told, and answers its key.
class LateWorkstation {
 public:
  explicit LateWorkstation(std::function<int64_t()> work) {
    if (pipe(go_) != 0 || pipe(answer_) != 0) return;
    child_ = fork();
    if (child_ != 0) {
      close(go_[0]);
      close(answer_[1]);
      return;
    }
    close(go_[1]);
    close(answer_[0]);
    char ignored;
    if (read(go_[0], &ignored, 1) != 1) _exit(1);
    const int64_t key = work();
    _exit(write(answer_[1], &key, sizeof key) == sizeof key ? 0 : 2);
  }
  // A workstation never told to work ends without working.
  ~LateWorkstation() {
    close(go_[1]);
    close(answer_[0]);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  int64_t run() {
    const char go = 'g';
    int64_t key = -2;
    if (write(go_[1], &go, 1) != 1 || read(answer_[0], &key, sizeof key) != sizeof key) return -2;
    return key;
  }

 private:
  int go_[2] = {-1, -1}, answer_[2] = {-1, -1};
  pid_t child_ = -1;
};

// Workstation A deletes the badge C shows; B, in the same second, makes a
// new badge. B's badge never gets the deleted key, and C's Delete and Save
// of the badge it shows touch nothing but tell that it is gone.
TEST_P(RecordIdentity, ADeletedBadgesKeyIsNeverGivenAgainAndItsWritesTouchNoOtherBadge) {
  LateWorkstation b([this] {
    dbData other;
    openAsOtherWorkstation(other);
    return enterNewBadge(other, "Bo", false);
  });
  waitForFreshSecond();
  const int64_t shown = enterNewBadge(db, "Ann", true);
  ASSERT_GT(shown, 0);
  ASSERT_EQ(db.table().recordKey(), shown);
  inOtherProcess(source(), "DELETE FROM " + quoted(kTable) + " WHERE " + keyIs(shown));
  const int64_t made = b.run();
  ASSERT_GT(made, 0);
  EXPECT_NE(made, shown);
  EXPECT_EQ(rows(quoted("First Name") + " = 'Bo'"), 1);

  ui.clear();
  db.table().setFieldText(1, "Lee");
  EXPECT_EQ(db.table().updateRecord(), 0);
  EXPECT_EQ(db.connection().rowsChanged(), 0);
  EXPECT_FALSE(db.table().recordStillStored()) << "told as deleted, not as changed";
  EXPECT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kGone);
  EXPECT_EQ(rows(quoted("First Name") + " = 'Bo'"), 1);
  EXPECT_EQ(rows(quoted("LastName") + " = 'Lee'"), 0);

  // Later keys stay above every key given, deleted or not.
  const int64_t next = enterNewBadge(db, "Cy", false);
  EXPECT_GT(next, std::max(shown, made));
}

// A table made before keys were kept (its rows added by another program):
// the first key is above every key it holds, and keys are kept in the
// key column's own form.
TEST_P(RecordIdentity, TheFirstKeyOfAnOlderTableIsAboveItsKeys) {
  const int64_t ahead = static_cast<int64_t>(std::time(nullptr)) + 100000;
  addRow(1, "Ann");
  sql("INSERT INTO " + quoted(kTable) + " (" + quoted("Datakey") + "," + quoted("First Name") + ") VALUES (" +
      std::to_string(ahead) + ",'Bo')");
  const int64_t key = enterNewBadge(db, "Cy", false);
  EXPECT_EQ(key, ahead + 1);
  EXPECT_EQ(rows(quoted("First Name") + " = 'Cy' AND " + keyIs(ahead + 1)), 1);
  EXPECT_EQ(db.table().keyIsBigInteger(), false);
  EXPECT_EQ(db.table().record().keyDouble(), static_cast<double>(ahead + 1));
}

// A new badge whose key another workstation took in the same moment is
// stored under the next key, with no message; two workstations entering
// badges at once never meet on a key.
TEST_P(RecordIdentity, ANewBadgeWhoseKeyWasTakenTakesTheNextOne) {
  db.table().clearRecord();
  db.table().setKeyToTime();
  const int64_t made = db.table().recordKey();
  // An older program on another workstation stores its badge under that key.
  inOtherProcess(source(), "INSERT INTO " + quoted(kTable) + " (" + quoted("Datakey") + "," + quoted("First Name") +
                               ") VALUES (" + std::to_string(made) + ",'Bo')");
  db.table().setFieldText(0, "New");
  ui.clear();
  ASSERT_EQ(db.table().insertRecord(true), 1);
  EXPECT_EQ(ui.asked().size(), 0u);
  EXPECT_GT(db.table().recordKey(), made);
  EXPECT_STREQ(db.table().record().fieldText(0), "New");
  EXPECT_EQ(rows(quoted("First Name") + " = 'New' AND " + keyIs(db.table().recordKey())), 1);
  EXPECT_EQ(rows(keyIs(made) + " AND " + quoted("First Name") + " = 'Bo'"), 1);

  constexpr int kEach = 15;
  const auto enterMany = [this](const std::string& name) {
    return [this, name] {
      dbData other;
      openAsOtherWorkstation(other);
      int64_t stored = 0;
      for (int i = 0; i < kEach; ++i) stored += enterNewBadge(other, name, false) > 0;
      return stored;
    };
  };
  LateWorkstation first(enterMany("W1")), second(enterMany("W2"));
  waitForFreshSecond();
  int64_t stored = 0;
  std::thread other([&] { stored += second.run(); });
  stored += first.run();
  other.join();
  EXPECT_EQ(stored, 2 * kEach);
  EXPECT_EQ(rows(quoted("First Name") + " IN ('W1', 'W2')"), 2 * kEach);
}

// A badge nobody else touched always saves, whatever the database made of
// its values: numbers this program stored that text cannot carry exactly,
// text longer than its column and a number stored as text by another
// program (SQLite keeps them), times with fractional seconds.
TEST_P(RecordIdentity, ABadgeNobodyElseTouchedAlwaysSaves) {
  struct Case {
    const char* what;
    bool sqliteOnly;
    std::string stored;  // set by another program; empty: none
    double salary;       // stored by this program first; NAN: none
  };
  const std::string set = "UPDATE " + quoted(kTable) + " SET ";
  const Case cases[] = {
      {"0.1 + 0.2 stored by the program", false, "", 0.1 + 0.2},
      {"1/3 stored by the program", false, "", 1.0 / 3.0},
      {"text longer than its column", true, set + quoted("First Name") + " = '" + std::string(30, 'A') + "'", NAN},
      {"a number stored as text", true, set + quoted("Salary") + " = '12,5'", NAN},
      {"times with fractional seconds", false,
       set + quoted("Start") + " = '14:05:00.5', " + quoted("Issued") + " = '2007-07-04 14:05:00.25'", NAN},
  };
  int key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sqliteOnly && postgres()) continue;
    addRow(++key, "Ann");
    if (!c.stored.empty()) sql(c.stored + " WHERE " + keyIs(key));
    const std::string one = keyIs(key);
    ASSERT_EQ(db.table().select(&one), 1);
    if (!std::isnan(c.salary)) {
      db.table().setFieldNumber(2, c.salary);
      ASSERT_EQ(db.table().updateRecord(), 1);
    }
    for (const char* last : {"Lee", "Loo"}) {
      db.table().setFieldText(1, last);
      EXPECT_EQ(db.table().updateRecord(), 1) << last;
      EXPECT_EQ(rows(one + " AND " + quoted("LastName") + " = '" + last + "'"), 1);
    }
  }
}

// A photo captured for a badge another workstation deleted meanwhile is not
// reported as stored: the caller learns why, and its file does not stay behind.
TEST_P(RecordIdentity, APhotoForABadgeDeletedElsewhereIsNotKept) {
  addRow(1, "Ann");
  ASSERT_EQ(db.table().selectAll(), 1);
  inOtherProcess(source(), "DELETE FROM " + quoted(kTable) + " WHERE " + keyIs(1));
  const fs::path photo = fs::path(dir.file("Staff.~~~")) / "NEW1.JPG";
  std::ofstream(photo) << "x";
  db.table().setRecordPhoto("NEW1.JPG");
  ui.clear();
  EXPECT_EQ(db.table().updatePhotoFile(), dbConnection::RowWrite::kGone);
  EXPECT_FALSE(fs::exists(photo));
  EXPECT_EQ(db.table().setChangedFlag(false), 0) << "a flag written to no row says so too";
}

// A badge changed elsewhere is not deleted unseen: the user is asked to
// load it as it is now stored.
TEST_P(RecordIdentity, DeleteOfABadgeChangedElsewhereOffersItAsStored) {
  addRow(1, "Ann");
  addRow(2, "Bo");
  ASSERT_EQ(db.table().selectAll(), 1);
  ASSERT_EQ(db.table().gotoRecord(2), 1);
  inOtherProcess(source(), "UPDATE " + quoted(kTable) + " SET " + quoted("LastName") + " = 'Theirs' WHERE " + keyIs(2));
  ui.clear();
  EXPECT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kChangedElsewhere);
  db.table().readCurrentAgain();
  EXPECT_EQ(rows("1 = 1"), 2);
  EXPECT_EQ(db.table().recordKey(), 2);
  EXPECT_STREQ(db.table().record().fieldText(1), "Theirs");
  ASSERT_EQ(db.table().deleteRecord(), dbConnection::RowWrite::kWritten) << "once shown as stored";
  EXPECT_EQ(rows("1 = 1"), 1);
}

INSTANTIATE_FOR_BOTH_DRIVERS(RecordIdentity);

}  // namespace
