// Several workstation processes on one badge database at once, each its own
// program (workstation_child) browsing, saving, deleting, making new badges
// and printing, with a server restart in the middle on PostgreSQL. Their
// journals and the final table are checked: no update lost, no badge
// deleted or overwritten that its workstation was not showing, no key and
// no counter value given twice, every completed print run whole, and a
// failed one leaving no file.
#include "resources/Ids.h"
#include "tests/app/SharedDatabase.h"
#include "tests/database/DbTestSupport.h"
#include "tests/support/PdfPages.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/database/DescriptorSetup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace shared_db;

namespace {

// Each workstation is told to work for the given seconds; the wait for its end allows more time
// than that.
struct Plan {
  int workstations;
  int seconds;
  int restartAt;  // seconds after the start; 0: no restart
};

// Empty fields between tabs are kept, but an empty one after the last tab is not returned. Such a
// line comes out one field short and fails the size checks in check.
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// What the journals and the final table show.
struct Findings {
  std::map<std::string, int> operations;  // "save stored", "save refused", ...
  std::map<int, int> notices;            // string id -> times shown
  int lostUpdates = 0;
  int deletedUnseen = 0;
  // Taken from the journals, while the two row counts below come from queries on the final table.
  int keysGivenTwice = 0;
  int countersGivenTwice = 0;
  int duplicateKeyRows = 0;
  int duplicateCounterRows = 0;
  int brokenPrintRuns = 0;
  int failedRunFilesLeft = 0;
  // Journals without an "end" line, as a workstation that was killed or crashed would leave.
  int unfinishedJournals = 0;
  std::vector<std::string> details;
};

// One step in the history of a badge: the value its workstation was showing and the one it put in
// its place. As each save writes a value of its own, the steps can be chained backwards without
// ambiguity.
struct Save {
  std::string seen, written;
  bool stored;
};

class SharedDatabase : public ::testing::TestWithParam<TestDriver> {
 protected:
  SQLDataSourceName source() const { return DatabaseTestEnvironment::instance().source(GetParam()); }
  std::string idc() const { return dir.file("Shared.idc"); }

  // The table with a few badges, made by the program, and its descriptor file.
  void createDatabase() {
    dbData db;
    describe(db, source(), idc(), dir.file("layouts"));
    changeFields(db.descriptor(), [&](dbStruct& fields) { fields.fields[kBadge].counterValue = 1000; });
    // Clears away a table of the same name that an earlier run may have left in the database.
    db.connection().dropTable(kTable, source());
    ASSERT_TRUE(db.table().createTable());
    ASSERT_EQ(db.table().connectTable(), 1);
    // Keys 1 to 20 get the last names S1 to S20. The check starts its histories from the same keys
    // and names, so both loops must change together.
    for (int k = 1; k <= 20; ++k) {
      db.table().clearRecord();
      db.table().setRecordKey(k);
      db.table().setFieldText(kFirst, "Seed");
      db.table().setFieldText(kLast, "S" + std::to_string(k));
      ASSERT_EQ(db.table().insertRecord(false), 1);
    }
    ASSERT_TRUE(db.descriptor().save());
    db.table().closeTable();
  }

  std::vector<pid_t> startWorkstations(const Plan& plan) {
    std::vector<pid_t> children;
    for (int n = 1; n <= plan.workstations; ++n) {
      // A folder for each workstation keeps the journals apart, so no two processes write to the
      // same one.
      const std::string folder = dir.file("ws" + std::to_string(n));
      fs::create_directories(folder);
      const std::string journal = folder + "/journal";
      const std::string number = std::to_string(n), seconds = std::to_string(plan.seconds);
      const pid_t child = fork();
      if (child == 0) {
        // The child reads its arguments by position, so their order must match its main function.
        // The list is variadic, hence the cast that makes the end marker a real pointer.
        execl(WORKSTATION_CHILD, WORKSTATION_CHILD, idc().c_str(), source().name.c_str(), journal.c_str(),
              folder.c_str(), number.c_str(), seconds.c_str(), static_cast<char*>(nullptr));
        // Reached only if the exec failed. Leaving by _exit keeps the copied process from running
        // on through the test, and 127 makes the exit check in runFor fail.
        _exit(127);
      }
      children.push_back(child);
    }
    return children;
  }

  // The final table as the program reads it: key -> LastName.
  std::map<std::string, std::string> finalTable(Findings& found) {
    // A key held by two rows would take only one place in this map, so duplicates are looked for
    // separately with the conditions below.
    std::map<std::string, std::string> rows;
    dbData db;
    describe(db, source(), idc(), dir.file("layouts"));
    EXPECT_EQ(db.table().connectTable(), 1);
    EXPECT_EQ(db.table().selectAll(), 1);
    for (int ok = db.table().firstRecord(); ok; ok = db.table().nextRecord())
      rows[std::to_string(db.table().recordKey())] = db.table().record().fieldText(kLast);
    dbConnection& c = db.connection();
    const std::string key = c.quoteIdentifier("Datakey"), badge = c.quoteIdentifier("Badge"),
                      table = c.quoteIdentifier(kTable);
    const std::string twiceKeys =
        key + " IN (SELECT " + key + " FROM " + table + " GROUP BY " + key + " HAVING COUNT(*) > 1)";
    // Grouping puts all null badges into one group, so without the null test rows that have no
    // badge number would pass for duplicates.
    const std::string twiceBadges = badge + " IN (SELECT " + badge + " FROM " + table + " WHERE " + badge +
                                    " IS NOT NULL GROUP BY " + badge + " HAVING COUNT(*) > 1)";
    found.duplicateKeyRows = static_cast<int>(c.countRecords(kTable, "Datakey", &twiceKeys));
    found.duplicateCounterRows = static_cast<int>(c.countRecords(kTable, "Datakey", &twiceBadges));
    db.table().closeTable();
    return rows;
  }

  // Gathers the journals by key, reads the final table, and then rebuilds the history of each key
  // from the values seen and written. Journals are read whole first, because a save by one
  // workstation can only be judged against those of the others.
  Findings check(const Plan& plan) {
    Findings found;
    std::map<std::string, std::vector<Save>> saves;                      // by key
    std::map<std::string, std::vector<std::pair<std::string, bool>>> deletes;  // seen, done
    std::map<std::string, std::vector<std::string>> inserts;            // stored values by key
    std::map<std::string, int> counters;
    // The seeded badges count as inserts, so a new badge given one of the keys 1 to 20 shows up as
    // a key given twice.
    for (int k = 1; k <= 20; ++k) inserts[std::to_string(k)].push_back("S" + std::to_string(k));
    for (int n = 1; n <= plan.workstations; ++n) {
      std::ifstream journal(dir.file("ws" + std::to_string(n)) + "/journal");
      bool ended = false;
      for (std::string line; std::getline(journal, line);) {
        const std::vector<std::string> f = fieldsOf(line);
        const std::string& kind = f[0];
        if (kind == "end") ended = true;
        if (kind == "notice" && f.size() == 2) ++found.notices[std::stoi(f[1])];
        // The size checks pass over a line cut short, for instance when its workstation was killed
        // while writing.
        if (kind == "save" && f.size() == 5) {
          saves[f[1]].push_back({f[2], f[3], f[4] == "1"});
          ++found.operations[f[4] == "1" ? "save stored" : "save refused"];
        }
        if (kind == "delete" && f.size() == 4) {
          deletes[f[1]].push_back({f[2], f[3] == "1"});
          ++found.operations[f[3] == "1" ? "delete done" : "delete refused"];
        }
        if (kind == "new" && f.size() == 5) {
          ++found.operations[f[4] == "1" ? "new stored" : "new refused"];
          if (f[4] != "1") continue;
          // A key of "?" can't be tied to a row, so the line is only listed in the details and
          // raises no count.
          if (f[1] == "?") {
            found.details.push_back("a stored new badge was not shown: " + line);
            continue;
          }
          inserts[f[1]].push_back(f[2]);
          // Comparing with exactly 2 counts a repeated value once, however often it comes back.
          if (f[3] != "?" && ++counters[f[3]] == 2) {
            ++found.countersGivenTwice;
            found.details.push_back("counter value given twice: " + f[3]);
          }
        }
        if (kind == "print" && f.size() == 3) {
          const bool completed = f[2] == "1";
          ++found.operations[completed ? "print completed" : "print failed"];
          // A completed run needs its file on disk with at least one page in it.
          if (completed && !(fs::exists(f[1]) && pdfPageCount(f[1]) >= 1)) {
            ++found.brokenPrintRuns;
            found.details.push_back("completed run not whole: " + f[1]);
          }
          if (!completed && fs::exists(f[1])) {
            ++found.failedRunFilesLeft;
            found.details.push_back("failed run left a file: " + f[1]);
          }
        }
      }
      if (!ended) ++found.unfinishedJournals;
    }
    const std::map<std::string, std::string> table = finalTable(found);
    // Keys known only from saves or deletes are included, so a row is examined even if no insert
    // for it was journalled.
    std::set<std::string> keys;
    for (const auto& [key, values] : inserts) keys.insert(key);
    for (const auto& [key, list] : saves) keys.insert(key);
    for (const auto& [key, list] : deletes) keys.insert(key);
    for (const std::string& key : keys) {
      const auto given = inserts.find(key);
      if (given != inserts.end() && given->second.size() > 1) {
        // Each badge beyond the first adds one, so a key given to three badges counts as 2.
        found.keysGivenTwice += static_cast<int>(given->second.size()) - 1;
        found.details.push_back("key " + key + " given to " + std::to_string(given->second.size()) + " badges");
      }
      // Every value a save wrote came from the one it saw: each stored value
      // must lie on the history of what the row holds now, or of what a
      // workstation deleted.
      std::map<std::string, std::string> cameFrom;
      // Refused saves are entered too. If such a value did reach the table, the walk back from it
      // can still go on to the values before it.
      for (const Save& s : saves[key]) cameFrom[s.written] = s.seen;
      std::set<std::string> onHistory;
      // A history may end in the value the row holds now or in one that a completed delete saw.
      std::vector<std::string> ends;
      if (const auto row = table.find(key); row != table.end()) ends.push_back(row->second);
      for (const auto& [seen, done] : deletes[key])
        if (done) ends.push_back(seen);
      for (std::string value : ends)
        while (!value.empty() && onHistory.insert(value).second) {
          // With S1 saved as A and A as B, a row holding B leads back through A to S1, where no
          // save is found and the empty text ends the walk. A stored save from A to C would not be
          // on that path and counts as lost. A value met before also ends the walk, so a loop
          // can't hang it.
          const auto from = cameFrom.find(value);
          value = from == cameFrom.end() ? std::string() : from->second;
        }
      for (const Save& s : saves[key])
        if (s.stored && !onHistory.count(s.written)) {
          ++found.lostUpdates;
          found.details.push_back("save of " + s.written + " on key " + key + " lost");
        }
      if (given != inserts.end())
        for (const std::string& value : given->second)
          if (!onHistory.count(value)) {
            // The inserted value is on no history, so the badge is neither in the table nor
            // accounted for by a delete.
            ++found.lostUpdates;
            found.details.push_back("badge " + value + " of key " + key + " gone unseen");
          }
      // A delete that saw a value another save had already replaced deleted
      // a badge its workstation was not showing.
      for (const auto& [seen, done] : deletes[key]) {
        if (!done) continue;
        // If a delete saw A while a stored save had turned A into B, the delete removed B, which
        // its workstation never displayed.
        for (const Save& s : saves[key])
          if (s.stored && s.seen == seen) {
            ++found.deletedUnseen;
            found.details.push_back("delete of key " + key + " seen as " + seen + " removed " + s.written);
          }
      }
    }
    return found;
  }

  void runFor(const Plan& plan) {
    ScopedEnv env;
    // The workstations inherit these settings when they are forked, so they must be in place
    // first. They keep the children out of the user's own folders, and the print server address
    // names a socket in the temporary folder.
    env.set("HOME", dir.file("home").c_str())
        .set("XDG_CONFIG_HOME", dir.file("config").c_str())
        .set("XDG_DATA_HOME", dir.file("data").c_str())
        .set("XDG_DOCUMENTS_DIR", dir.file("docs").c_str())
        .set("CUPS_SERVER", dir.file("no-cups.sock").c_str());
    fs::create_directories(dir.file("home"));
    createDatabase();
    // An assertion that fails in createDatabase returns only from there, so the run has to be
    // stopped here.
    if (HasFatalFailure()) return;
    const auto started = std::chrono::steady_clock::now();
    std::vector<pid_t> children = startWorkstations(plan);
    if (plan.restartAt > 0) {
      // The restart is timed from before the forks and falls while the workstations are busy: in a
      // run of 60 seconds with a halt at 25, they meet a server that is down for at least 3
      // seconds and then work on.
      std::this_thread::sleep_until(started + std::chrono::seconds(plan.restartAt));
      EXPECT_EQ(DatabaseTestEnvironment::instance().haltServer(), "");
      std::this_thread::sleep_for(std::chrono::seconds(3));
      EXPECT_EQ(DatabaseTestEnvironment::instance().resumeServer(), "");
    }
    // All workstations share one deadline, 120 seconds past their working time, so a run of 60
    // seconds is given up at 180.
    const auto deadline = started + std::chrono::seconds(plan.seconds + 120);
    for (pid_t child : children) {
      int status = -1;
      while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(child, SIGKILL);
        // Collects the killed process and replaces the status with one that shows a signal, which
        // fails the expectation below.
        waitpid(child, &status, 0);
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "workstation ended with " << status;
    }
    const Findings found = check(plan);
    std::ostringstream figures;
    for (const auto& [what, count] : found.operations) figures << what << ": " << count << "\n";
    for (const auto& [id, count] : found.notices) figures << "notice " << id << ": " << count << "\n";
    figures << "lost updates: " << found.lostUpdates << "\ndeleted unseen: " << found.deletedUnseen
            << "\nkeys given twice: " << found.keysGivenTwice << "\ncounters given twice: " << found.countersGivenTwice
            << "\n";
    // Printed ahead of the expectations, so the figures are there for a passing run as well.
    std::cout << figures.str();
    for (const std::string& detail : found.details) std::cout << "  " << detail << "\n";
    EXPECT_EQ(found.unfinishedJournals, 0);
    EXPECT_EQ(found.lostUpdates, 0);
    EXPECT_EQ(found.deletedUnseen, 0);
    EXPECT_EQ(found.keysGivenTwice, 0);
    EXPECT_EQ(found.countersGivenTwice, 0);
    EXPECT_EQ(found.duplicateKeyRows, 0);
    EXPECT_EQ(found.duplicateCounterRows, 0);
    EXPECT_EQ(found.brokenPrintRuns, 0);
    EXPECT_EQ(found.failedRunFilesLeft, 0);
    // A run in which nothing succeeded would meet all the zero counts above, so each kind of
    // operation must have worked at least once.
    for (const char* kind : {"save stored", "delete done", "new stored", "print completed"})
      EXPECT_GT(found.operations.count(kind) ? found.operations.at(kind) : 0, 0) << kind;
  }

  TempDir dir;
};

TEST_P(SharedDatabase, WorkstationsLoseNothingAndNeverGiveAKeyOrCounterTwice) {
  if (GetParam() == TestDriver::kPostgres)
    runFor({.workstations = 3, .seconds = 60, .restartAt = 25});
  else
    runFor({.workstations = 2, .seconds = 30, .restartAt = 0});
}

INSTANTIATE_FOR_BOTH_DRIVERS(SharedDatabase);

}  // namespace
