// The frame's record entry commands: 150 New Badge and 151 Revise Current
// Badge, both through the data entry dialog.
#pragma once

class MainFrame;

void installRecordEntryCommands(MainFrame& frame);

// Runs the data entry dialog for a new record and inserts it, or for the
// current record and updates it; the view shows the result. A record the
// database refuses keeps the dialog open with what was typed.
void newBadge(MainFrame& frame);
void reviseBadge(MainFrame& frame);
