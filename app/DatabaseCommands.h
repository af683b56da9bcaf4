// The commands of the open badge database: Open (also Reopen and the
// database of the command line), Close, Print through the view, Select All,
// First, Last, Next, Previous, Delete Current and Delete Selected, and the
// magnetic-stripe settings and the photo compression of the open database.
// They make and close the database view and keep the frame's command
// states following the database.
#pragma once

#include <functional>

#include "platform/codepage/zString.h"

class MainFrame;
class dbView;
struct AssignSurroundings;
struct DatabaseTerms;

// What the database commands need of the rest of the program; the wiring
// place gives it.
struct DatabaseCommandNeeds {
  // The database view closed: the design windows leave field assignment.
  std::function<void()> viewClosed;
  // Where the Field Assignments window of a new database stands.
  std::function<AssignSurroundings()> assignSurroundings;
  // Where a photo conversion of the open database tells which photo it is
  // converting.
  std::function<void(const zString& text)> conversionStatus;
};

void installDatabaseCommands(MainFrame& frame, const DatabaseCommandNeeds& needs);

// The frame's database view, or none.
dbView* databaseViewOf(MainFrame& frame);

// What the frame asks of the database commands; the wiring place connects
// them: opening a database into its view (null: asks for one), showing the
// view's records anew, the state the command rules read, and printing from
// the view (1 when a run was started).
std::function<void(const zString* path)> databaseOpener(MainFrame& frame, const DatabaseCommandNeeds& needs);
void refreshDatabaseViewOf(MainFrame& frame);
DatabaseTerms databaseTermsOf(MainFrame& frame);
int printFromDatabaseView(MainFrame& frame, dbView& view);
