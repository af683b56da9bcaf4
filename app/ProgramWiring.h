// The one place where the program is put together: the main window, the
// operations of every command group and the notifications that reach the
// window from the rooms below. The program's main and the tests build the
// frame with the same call.
#pragma once

#include <memory>

#include "app/MainFrame.h"
#include "photo/PhotoCodec.h"

class dbData;
struct DesignCommandOffers;

// Builds the main window and wires it.
std::unique_ptr<MainFrame> buildProgramFrame(const StartOptions& options);

// Installs every command group's operations, connects the frame's hooks,
// then the not-available message for the commands left without one, and
// connects the notifications of the open database.
void wireProgram(MainFrame& frame);

// What the frame asks of the command groups: opening a database, the view
// refresh, the command rules' database state, printing from the view, the
// Field Assignments window of a design, the command states following the
// open database, and the scanner's choice of a source.
void connectFrameHooks(MainFrame& frame, const DesignCommandOffers& design);

// The open database's notifications to the user and the frame: the ODBC
// failure box and the out-of-memory end, the User Information dialog and
// the view refresh. The database belongs to the frame, so they go with it.
void connectDatabaseNotifications(MainFrame& frame, dbData& database);

// Where a photo conversion of the open database tells which photo it is
// converting: the frame's status bar.
PhotoCodec::StatusText photoConversionStatus(MainFrame& frame);
