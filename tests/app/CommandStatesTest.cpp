/*
 * Computes which commands are usable from a set of terms and looks up single results by command id
 * and target. The helpers build a base set of terms, a test changes the few it is about, and
 * computeCommandStates returns a list that stateOf searches. A result is 1, 0 or -1, where -1
 * means that the list says nothing about that command for that target. The last test covers
 * commandAllowedNow, which answers for one command at the moment it runs.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/CommandStates.h"

namespace {

// The state of `id` for `target`, or -1 when no rule set it.
int stateOf(const std::vector<CommandState>& states, int id, StateTarget target) {
  // A later entry for the same id and target replaces an earlier one. Entries with check set are
  // passed over, because they carry a check mark and not a usable state.
  int found = -1;
  for (const CommandState& s : states)
    if (s.id == id && s.target == target && !s.check) found = s.enabled;
  return found;
}

// All terms except the level keep their defaults.
CommandTerms noDatabase(int level) {
  CommandTerms t;
  t.level = level;
  return t;
}

CommandTerms openDatabase(int level, long n, long c) {
  CommandTerms t;
  // Starts from terms that grant as much as possible, so that a test takes away just the one it is
  // about.
  t.view = t.active = true;
  t.level = level;
  t.n = n;
  t.c = c;
  t.fields = t.photo = t.revisable = t.fourColumns = true;
  // One card window keeps the graying of command 135 out of the cases built on this.
  t.cardWindows = 1;
  return t;
}

// A case lists just the ids it is about. An id for which no rule speaks yields -1 and so fails an
// expected 0 as well as an expected 1.
struct Case {
  const char* name;
  CommandTerms terms;
  std::map<int, int> toolBar;    // id -> enabled
  std::map<int, int> frameMenu;  // id -> enabled
};

constexpr int B = 0, N = 1, S = 2, M = 3;  // levels

TEST(CommandStates, RulesAsATableOfCases) {
  CommandTerms deletedRow = openDatabase(N, 5, 2);
  deletedRow.deleted = true;
  CommandTerms designActive = openDatabase(S, 5, 2);
  // The view still exists and is merely not the active window, which is different from having no
  // database: navigation is grayed, yet 172 stays usable.
  designActive.active = false;
  CommandTerms browsePrintForAll = openDatabase(B, 5, 2);
  browsePrintForAll.printAndCaptureForAll = true;
  CommandTerms lastKnown = noDatabase(B);
  // The remembered name alone opens 142. The case without it and the case with a view both expect
  // 0.
  lastKnown.lastName = "STAFF";
  CommandTerms noPhoto = openDatabase(M, 5, 2);
  // Taken at level M with a record at hand, so the missing photo is what grays 171 and 172.
  noPhoto.photo = false;

  // The tool bar and the frame menu are checked apart, since a command can have a rule for one and
  // not for the other; an empty map checks nothing for that target. The navigation cases walk the
  // borders: 5 and 5 grays 161 and 162, 5 and 1 grays 160 and 163, 1 and 1 grays all four.
  const Case cases[] = {
      {"no database, browse: open, login, exit, help usable; new and config grayed",
       noDatabase(B),
       {{102, 1}, {311, 1}, {101, 0}, {106, 0}, {150, 0}, {105, 0}},
       {{110, 0}, {40013, 0}, {116, 0}, {114, 0}, {119, 0}, {134, 0}, {109, 0}, {142, 0}}},
      {"no database, supervisor: new database and templates open",
       noDatabase(S),
       {{101, 1}, {102, 1}},
       {{110, 1}, {124, 1}, {114, 1}, {134, 1}, {119, 1}, {140, 0}, {117, 0}}},
      {"last database known: reopen open", lastKnown, {}, {{142, 1}}},
      {"view exists: no second database",
       openDatabase(M, 5, 2),
       {{101, 0}, {102, 0}},
       {{142, 0}, {109, 1}, {319, 1}, {117, 1}, {140, 1}, {122, 1}, {910, 1}, {40015, 1}}},
      {"view exists, normal level: no new designs of the database", openDatabase(N, 5, 2), {}, {{910, 0}, {924, 0}}},
      {"empty selection: navigation, sort, print, revise, delete, photo grayed; new badge open",
       openDatabase(N, 0, 0),
       {{160, 0}, {161, 0}, {162, 0}, {163, 0}, {166, 0}, {105, 0}, {151, 0}, {152, 0}, {171, 0}, {172, 0}, {150, 1}},
       {{172, 0}}},
      {"one record: first, previous, next, last grayed",
       openDatabase(N, 1, 1),
       {{160, 0}, {163, 0}, {161, 0}, {162, 0}, {151, 1}},
       {}},
      {"on the last record: next and last grayed, first and previous open",
       openDatabase(N, 5, 5),
       {{160, 1}, {163, 1}, {161, 0}, {162, 0}},
       {}},
      {"on the first record: first and previous grayed",
       openDatabase(N, 5, 1),
       {{160, 0}, {163, 0}, {161, 1}, {162, 1}},
       {}},
      {"row deleted by another program: revise, delete, acquire, bitmap grayed",
       deletedRow,
       {{151, 0}, {152, 0}, {171, 0}, {172, 0}, {153, 0}},
       {{172, 0}}},
      {"no current record (a save moved it out of the selection): the current record's commands grayed",
       openDatabase(S, 5, 0),
       {{151, 0}, {152, 0}, {171, 0}, {172, 0}, {153, 1}, {150, 1}},
       {{172, 0}}},
      {"normal user: delete selected is for supervisors",
       openDatabase(N, 5, 2),
       {{152, 1}, {153, 0}, {105, 1}},
       {{117, 0}, {313, 0}}},
      {"design window active: navigation and fast find grayed, bitmap open",
       designActive,
       {{160, 0}, {162, 0}, {106, 0}, {165, 0}, {171, 0}, {172, 1}, {150, 0}},
       {{172, 1}}},
      {"browse level: print and capture only when the database allows it for all",
       browsePrintForAll,
       {{105, 1}, {172, 1}, {171, 1}, {151, 0}, {150, 0}},
       {}},
      {"browse level without that option",
       openDatabase(B, 5, 2),
       {{105, 0}, {172, 0}},
       {}},
      {"no photo rectangle in the design", noPhoto, {{171, 0}, {172, 0}}, {{172, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<CommandState> states = computeCommandStates(c.terms, false, false);
    for (auto [id, on] : c.toolBar) EXPECT_EQ(stateOf(states, id, StateTarget::ToolBar), on) << c.name << ": " << id;
    for (auto [id, on] : c.frameMenu)
      EXPECT_EQ(stateOf(states, id, StateTarget::FrameMenu), on) << c.name << ": " << id;
  }
}

TEST(CommandStates, GivenMenuRulesLeaveOutActiveAndCarryTheCheckMark) {
  CommandTerms t = openDatabase(N, 5, 2);
  t.active = false;
  // With the second argument false there is no entry for the given menu, hence -1; passing true
  // below adds them.
  EXPECT_EQ(stateOf(computeCommandStates(t, false, false), 151, StateTarget::GivenMenu), -1);
  std::vector<CommandState> states = computeCommandStates(t, true, true);
  // The same terms give two answers for 151: the tool bar heeds the inactive view and gets 0, the
  // given menu leaves that term out and gets 1.
  EXPECT_EQ(stateOf(states, 151, StateTarget::ToolBar), 0);
  EXPECT_EQ(stateOf(states, 151, StateTarget::GivenMenu), 1);
  EXPECT_EQ(stateOf(states, 150, StateTarget::GivenMenu), 1);
  // stateOf passes over check entries, so the mark of 133 is searched by hand; its enabled member
  // tells whether the mark is set.
  bool checked = false;
  for (const CommandState& s : states)
    if (s.id == 133 && s.check) checked = s.enabled;
  EXPECT_TRUE(checked);
}

TEST(CommandStates, ReverseSideIsOnlyEverGrayedAndOnlyWithoutCardWindows) {
  CommandTerms t = noDatabase(M);
  EXPECT_EQ(stateOf(computeCommandStates(t, false, false), 135, StateTarget::ToolBar), 0);
  EXPECT_EQ(stateOf(computeCommandStates(t, true, false), 135, StateTarget::FrameMenu), 0);
  t.cardWindows = 1;
  // With a card window the answer is -1 and not 1: the list leaves the button as it is, and a
  // caller cannot count on it to open 135 again.
  EXPECT_EQ(stateOf(computeCommandStates(t, true, false), 135, StateTarget::ToolBar), -1);
}

TEST(CommandStates, DossierDisplayFollowsTheSupervisorOption) {
  // The same terms are changed step by step, so each result differs from the one before by a
  // single term: the option turns 1 into 0, and the higher level turns it back.
  CommandTerms t = openDatabase(N, 5, 2);
  t.dossier = true;
  EXPECT_EQ(stateOf(computeCommandStates(t, true, false), 123, StateTarget::GivenMenu), 1);
  t.dossierSupervisorOnly = true;
  EXPECT_EQ(stateOf(computeCommandStates(t, true, false), 123, StateTarget::GivenMenu), 0);
  t.level = S;
  EXPECT_EQ(stateOf(computeCommandStates(t, true, false), 123, StateTarget::GivenMenu), 1);
}

// Commands without a state rule check the level when they run.
TEST(CommandStates, LevelChecksAtRunTime) {
  struct RunCase {
    int command;
    CommandTerms terms;
    bool allowed;
  };
  CommandTerms printAll = openDatabase(B, 3, 1);
  printAll.printAndCaptureForAll = true;
  // Rows of one command differ in the term that decides. 107 needs level S but no database; 141 is
  // refused at B until printAndCaptureForAll is set, and at N with 0 and 0. 910 fails at M without
  // a database and at N with one, while 924 is allowed even with 0 and 0.
  const RunCase cases[] = {
      {107, noDatabase(N), false}, {107, noDatabase(S), true},
      {141, openDatabase(B, 3, 1), false}, {141, printAll, true}, {141, openDatabase(N, 0, 0), false},
      {910, noDatabase(M), false}, {910, openDatabase(N, 3, 1), false}, {40015, openDatabase(S, 3, 1), true},
      {924, openDatabase(M, 0, 0), true}, {102, noDatabase(B), true},
  };
  for (const RunCase& c : cases) EXPECT_EQ(commandAllowedNow(c.command, c.terms), c.allowed) << c.command;
}

}  // namespace
