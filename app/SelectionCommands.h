// The frame's commands that choose the records of the view and their
// order: 106 Fast Find, 164 selection criteria, 166 sort order.
#pragma once

class MainFrame;

void installSelectionCommands(MainFrame& frame);

// Each runs its dialog on the open database; on OK the selection runs
// again and the view shows its first record. Fast Find is also what the
// open command runs when no initial selection is made.
void runFastFind(MainFrame& frame);
void runSelectionCriteria(MainFrame& frame);
void runSortOrder(MainFrame& frame);
