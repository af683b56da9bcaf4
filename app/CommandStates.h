// Which commands are open: the state rules as a function of the terms the
// main frame evaluates at the moment of an update.
#pragma once

#include <vector>

#include "platform/framework/zString.h"

struct CommandTerms {
  bool view = false;    // the open database has a view
  bool active = false;  // the view is the active child window
  int level = 0;        // 0 BROWSE, 1 NORMAL, 2 SUPERVISORY, 3 MASTER
  long n = 0;           // records in the selection
  long c = 0;           // 1-based current record (0 = none)
  bool deleted = false;     // the current row was deleted by another program
  bool fields = false;      // the database has a user field
  bool photo = false;       // the current design has a photo rectangle
  bool revisable = false;   // the table's columns are exactly the program's
  bool fourColumns = false; // all four special columns
  bool dossier = false;     // a dossier design is set
  bool dossierSupervisorOnly = false;
  bool printAndCaptureForAll = false;
  bool printJob = false;  // a print job holds the view's pane
  int cardWindows = 0;  // open windows that show a badge
  zString lastName;     // file name of the last database, without folder and extension

  bool editor() const { return level >= 1 && level <= 3; }
  bool supervisor() const { return level == 2 || level == 3; }
  bool operator==(const CommandTerms&) const = default;
};

enum class StateTarget {
  ToolBar,    // the button, and through it the frame menu's item of the same id
  FrameMenu,  // the menu the frame shows
  GivenMenu,  // the menu passed to the update (the view's own menu)
};

struct CommandState {
  int id;
  StateTarget target;
  bool enabled;           // or the check mark, for `check`
  bool check = false;
};

// The rules in their order. Given-menu rules only when a menu is given.
std::vector<CommandState> computeCommandStates(const CommandTerms& t, bool menuGiven, bool autoFillIn);

// The commands that change or move the records, or close the view: they
// wait while a print job walks the selection.
bool waitsForPrintJob(int command);

// Commands that no state rule covers but that need a level (or the view)
// when they run: logging, the second print command and the new-design
// variants. True when `command` may run now.
bool commandAllowedNow(int command, const CommandTerms& t);
