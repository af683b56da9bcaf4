#include "app/CommandStates.h"

std::vector<CommandState> computeCommandStates(const CommandTerms& t, bool menuGiven, bool autoFillIn) {
  std::vector<CommandState> out;
  auto tb = [&](int id, bool on) { out.push_back({id, StateTarget::ToolBar, on}); };
  auto menu = [&](int id, bool on) { out.push_back({id, StateTarget::FrameMenu, on}); };
  auto given = [&](int id, bool on) {
    if (menuGiven) out.push_back({id, StateTarget::GivenMenu, on});
  };
  const bool sup = t.supervisor();
  const bool printOrCapture = t.editor() || t.printAndCaptureForAll;

  tb(101, sup && !t.view);
  tb(102, !t.view);
  menu(142, !t.view && !t.lastName.empty());
  for (int id : {109, 319}) menu(id, t.view);
  for (int id : {110, 111, 112, 113, 314, 315, 124, 40012, 40013, 116, 114}) menu(id, sup);
  menu(140, sup && t.view);
  menu(122, t.view && sup && t.fourColumns);
  menu(121, sup && t.view);
  for (int id : {119, 134}) menu(id, sup);
  bool dossierOpen = t.active && t.dossier && t.fourColumns && (!t.dossierSupervisorOnly || sup);
  tb(123, dossierOpen);
  given(123, dossierOpen);
  if (t.cardWindows == 0) {
    tb(135, false);
    if (menuGiven) menu(135, false);
  }
  bool sort = t.active && t.n > 0 && t.fields;
  tb(166, sort);
  given(166, sort);
  for (int id : {160, 163}) {
    tb(id, t.active && t.n > 1 && t.c > 1);
    given(id, t.active && t.n > 1 && t.c > 1);
  }
  for (int id : {161, 162}) {
    tb(id, t.active && t.n > 1 && t.c != t.n);
    given(id, t.active && t.n > 1 && t.c != t.n);
  }
  for (int id : {106, 165}) {
    tb(id, t.active);
    given(id, t.active);
  }
  tb(105, t.active && t.n > 0 && printOrCapture);
  tb(150, t.active && t.view && t.editor());
  given(150, t.view && t.editor());
  for (int id : {117, 318, 115, 316, 317, 313}) menu(id, sup && t.view);
  // The view's menu offers the new designs of its database as it offers
  // the templates: to supervisors.
  for (int id : {910, 911, 912, 913, 914, 915, 924, 40014, 40015}) menu(id, sup && t.view);
  bool bitmap = t.view && t.n > 0 && t.photo && !t.deleted && printOrCapture;
  menu(172, bitmap);
  tb(172, bitmap);
  tb(171, bitmap && t.active);
  given(171, bitmap);
  bool revise = t.editor() && t.view && t.n > 0 && !t.deleted;
  tb(151, t.active && revise);
  given(151, revise);
  bool deleteOne = t.editor() && t.view && t.n > 0 && t.revisable && !t.deleted;
  tb(152, t.active && deleteOne);
  given(152, deleteOne);
  bool deleteSelected = sup && t.view && t.n > 0 && t.revisable;
  tb(153, t.active && deleteSelected);
  given(153, deleteSelected);
  tb(311, true);
  given(311, true);
  if (menuGiven) out.push_back({133, StateTarget::GivenMenu, autoFillIn, true});
  if (t.printJob)
    for (CommandState& s : out)
      if (!s.check && waitsForPrintJob(s.id)) s.enabled = false;
  return out;
}

bool waitsForPrintJob(int command) {
  switch (command) {
    case 105: case 106: case 109: case 141: case 150: case 151: case 152: case 153: case 160: case 161:
    case 162: case 163: case 164: case 165: case 166: case 171: case 172:
      return true;
    default:
      return false;
  }
}

bool commandAllowedNow(int command, const CommandTerms& t) {
  if (t.printJob && waitsForPrintJob(command)) return false;
  switch (command) {
    case 107:  // logging is switched by supervisors (as in Program Set Up)
      return t.supervisor();
    case 141:  // as the Print button
      return t.active && t.n > 0 && (t.editor() || t.printAndCaptureForAll);
    case 910: case 911: case 912: case 913: case 914: case 915: case 924: case 40014: case 40015:
      // a new design of the open database, as the template commands
      return t.supervisor() && t.view;
    default:
      return true;
  }
}
