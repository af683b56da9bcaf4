// The frame's design commands: new templates of every card type (110-113,
// 124, 314, 315, 40012, 40013) and new designs of the open database (910-915,
// 924, 40014, 40015), Edit Existing Badge Template (116), Revise Current
// Badge Layout (313), Manage Badge Designs (115), Redefine Field Assignments
// (316), the dossier design and its display (122, 123) and Double-Sided
// Badges (136); the frame's list of design windows, and the closing of the
// database's design windows.
#pragma once

#include "platform/framework/zString.h"

#include <cstdint>
#include <functional>
#include <vector>

class DesignWindow;
class MainFrame;
class dbView;
struct AssignSurroundings;

// What the design commands need of the rest of the program; the wiring
// place gives it.
struct DesignCommandNeeds {
  // The open database's view, or none.
  std::function<dbView*()> databaseView;
};

// What the design commands offer the frame; the wiring place connects it.
struct DesignCommandOffers {
  // The Field Assignments window on design n of the open database (-1: the
  // current one).
  std::function<void(int32_t design)> redefineFieldAssignments;
};

DesignCommandOffers installDesignCommands(MainFrame& frame, const DesignCommandNeeds& needs);

// The open design windows of the frame, in the order they were made.
std::vector<DesignWindow*> designWindows(MainFrame& frame);
// The window redesigning design `design` of the open database; null when
// none does.
DesignWindow* designWindowOf(MainFrame& frame, int32_t design);
// What a Field Assignments window asks of the main window.
AssignSurroundings assignSurroundingsOf(MainFrame& frame);
// The card type of a new-design command, or -1.
int32_t cardTypeOfCommand(int command, bool& addToDatabase);

// The database view closed: design windows in field assignment leave it,
// and the tool palette takes every tool again.
void endFieldAssignmentInDesignWindows(MainFrame& frame);

// Closes the design window of a design of the database: a changed design
// asks first. A window whose user keeps it no longer belongs to the
// database; its design stays open as a new one.
void closeDesignWindowOf(MainFrame& frame, int32_t design);
