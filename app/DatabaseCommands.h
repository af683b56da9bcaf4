// The commands of the open badge database: Open (also Reopen and the
// database of the command line), Close, Print through the view, Select All,
// First, Last, Next, Previous, Delete Current and Delete Selected, and the
// magnetic-stripe settings and the photo compression of the open database.
// They make and close the database view and keep the frame's command
// states following the database.
#pragma once

class MainFrame;
class dbView;

void installDatabaseCommands(MainFrame& frame);

// The frame's database view, or none.
dbView* databaseViewOf(MainFrame& frame);
