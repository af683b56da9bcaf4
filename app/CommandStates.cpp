/*
 * Decides which commands are available from one set of terms: user rights, open view, record
 * position and print job. computeCommandStates lists the states for the tool bar, the frame menu
 * and, if there is one, a given menu; commandAllowedNow answers for a single command. Both ask
 * waitsForPrintJob, so a running print job blocks the same commands in either. The functions only
 * compute and change no control themselves.
 */
#include "app/CommandStates.h"

#include "resources/Ids.h"

#include <algorithm>
#include <iterator>

using namespace ids::cmd;

namespace {
// The open database's new designs, one command per card type.
constexpr int kNewDatabaseDesigns[] = {
    kNewDatabaseVerticalCreditCard, kNewDatabaseHorizontalCreditCard,  kNewDatabaseVerticalIbmCard,
    kNewDatabaseHorizontalIbmCard,  kNewDatabaseHorizontalAllPhotoCard, kNewDatabaseVerticalAllPhotoCard,
    kNewDatabaseCustomSizeCard,     kNewDatabaseVerticalCr100Card,      kNewDatabaseHorizontalCr100Card};
}  // namespace

std::vector<CommandState> computeCommandStates(const CommandTerms& t, bool menuGiven, bool autoFillIn) {
  std::vector<CommandState> out;
  auto tb = [&](int id, bool on) { out.push_back({id, StateTarget::ToolBar, on}); };
  auto menu = [&](int id, bool on) { out.push_back({id, StateTarget::FrameMenu, on}); };
  // Entries for the given menu are dropped when there is none, so the calls below need no test of
  // their own.
  auto given = [&](int id, bool on) {
    if (menuGiven) out.push_back({id, StateTarget::GivenMenu, on});
  };
  const bool sup = t.supervisor();
  const bool printOrCapture = t.editor() || t.printAndCaptureForAll;

  tb(kNewDatabase, sup && !t.view);
  tb(kOpenDatabase, !t.view);
  menu(kOpenLastDatabase, !t.view && !t.lastName.empty());
  for (int id : {kCloseDatabase, kDatabaseInformation}) menu(id, t.view);
  for (int id : {kNewVerticalCreditCard, kNewHorizontalCreditCard, kNewVerticalIbmCard, kNewHorizontalIbmCard,
                 kNewHorizontalAllPhotoCard, kNewVerticalAllPhotoCard, kNewCustomSizeCard, kNewHorizontalCr100Card,
                 kNewVerticalCr100Card, kEditTemplate, kUserInformation})
    menu(id, sup);
  menu(kDataEntrySettings, sup && t.view);
  menu(kDossierDesign, t.view && sup && t.fourColumns);
  menu(kMagneticSettings, sup && t.view);
  for (int id : {kSetTwainSource, kProgramSetUp}) menu(id, sup);
  bool dossierOpen = t.active && t.dossier && t.fourColumns && (!t.dossierSupervisorOnly || sup);
  tb(kDossierDisplay, dossierOpen);
  given(kDossierDisplay, dossierOpen);
  // Only the case without card windows is settled here; with one open, the list holds no entry for
  // kReverseSide.
  if (t.cardWindows == 0) {
    tb(kReverseSide, false);
    if (menuGiven) menu(kReverseSide, false);
  }
  bool sort = t.active && t.n > 0 && t.fields;
  tb(kSortOrder, sort);
  given(kSortOrder, sort);
  for (int id : {kFirstRecord, kPreviousRecord}) {
    // Going back needs a record before the current one. With n = 5 and c = 0, when no record is
    // current, these two are off while Last and Next below stay on, since 0 differs from 5.
    tb(id, t.active && t.n > 1 && t.c > 1);
    given(id, t.active && t.n > 1 && t.c > 1);
  }
  for (int id : {kLastRecord, kNextRecord}) {
    tb(id, t.active && t.n > 1 && t.c != t.n);
    given(id, t.active && t.n > 1 && t.c != t.n);
  }
  for (int id : {kFastFind, kSelectAll}) {
    tb(id, t.active);
    given(id, t.active);
  }
  tb(kPrint, t.active && t.n > 0 && printOrCapture);
  // The tool bar button also asks for t.active, which the given menu's entry does not; the record
  // commands below differ in the same way.
  tb(kNewBadge, t.active && t.view && t.editor());
  given(kNewBadge, t.view && t.editor());
  for (int id : {kReviseFields, kModifyFieldSettings, kManageDesigns, kRedefineFieldAssignments, kChangeCompression,
                 kReviseLayout})
    menu(id, sup && t.view);
  // The view's menu offers the new designs of its database as it offers
  // the templates: to supervisors.
  for (int id : kNewDatabaseDesigns) menu(id, sup && t.view);
  // The record commands act on the current record: none after a save moved
  // it out of the selection.
  const bool current = t.n > 0 && t.c > 0 && !t.deleted;
  // Photo commands go by printOrCapture instead of editor rights alone, so printAndCaptureForAll
  // opens them to other users.
  bool bitmap = t.view && current && t.photo && printOrCapture;
  menu(kPhotoFromFile, bitmap);
  tb(kPhotoFromFile, bitmap);
  tb(kAcquirePhoto, bitmap && t.active);
  given(kAcquirePhoto, bitmap);
  bool revise = t.editor() && t.view && current;
  tb(kReviseBadge, t.active && revise);
  given(kReviseBadge, revise);
  bool deleteOne = t.editor() && t.view && current && t.revisable;
  tb(kDeleteBadge, t.active && deleteOne);
  given(kDeleteBadge, deleteOne);
  bool deleteSelected = sup && t.view && t.n > 0 && t.revisable;
  tb(kDeleteSelectedBadges, t.active && deleteSelected);
  given(kDeleteSelectedBadges, deleteSelected);
  tb(kEnterUserName, true);
  given(kEnterUserName, true);
  // In this entry the third value is the check mark, not whether the command can be used; the
  // fourth marks it as such.
  if (menuGiven) out.push_back({kAutoFillIn, StateTarget::GivenMenu, autoFillIn, true});
  // This pass runs last so that it overrides every state set above. It only switches off, and it
  // skips check entries, where false would remove the mark.
  if (t.printJob)
    for (CommandState& s : out)
      if (!s.check && waitsForPrintJob(s.id)) s.enabled = false;
  return out;
}

// A new command that must not run during a print job belongs in this list. kPrintBadges and
// kSelectionCriteria get no entry in computeCommandStates, so for them the list works through
// commandAllowedNow.
bool waitsForPrintJob(int command) {
  switch (command) {
    case kPrint: case kFastFind: case kCloseDatabase: case kPrintBadges: case kNewBadge: case kReviseBadge:
    case kDeleteBadge: case kDeleteSelectedBadges: case kFirstRecord: case kLastRecord: case kNextRecord:
    case kPreviousRecord: case kSelectionCriteria: case kSelectAll: case kSortOrder: case kAcquirePhoto: case kPhotoFromFile:
      return true;
    default:
      return false;
  }
}

bool commandAllowedNow(int command, const CommandTerms& t) {
  // The print job is tested first, so that no right granted below can let a waiting command
  // through.
  if (t.printJob && waitsForPrintJob(command)) return false;
  switch (command) {
    case kActivityLogging:  // logging is switched by supervisors (as in Program Set Up)
      return t.supervisor();
    case kPrintBadges:  // as the Print button
      // These are the terms computeCommandStates uses for kPrint; change both together or button
      // and command will disagree.
      return t.active && t.n > 0 && (t.editor() || t.printAndCaptureForAll);
    default:
      // a new design of the open database, as the template commands
      if (std::ranges::find(kNewDatabaseDesigns, command) != std::end(kNewDatabaseDesigns))
        return t.supervisor() && t.view;
      // Commands without a rule here are allowed, so a new restricted command needs its own case.
      return true;
  }
}
