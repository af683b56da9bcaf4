// The one place where the program is put together: the main window, the
// operations of every command group and the notifications that reach the
// window from the rooms below. The program's main and the tests build the
// frame with the same call.
#pragma once

#include <memory>

#include "app/MainFrame.h"

class dbData;

// Builds the main window and wires it.
std::unique_ptr<MainFrame> buildProgramFrame(const StartOptions& options);

// Installs every command group's operations, then the not-available
// message for the commands left without one, and connects the
// notifications of the open database.
void wireProgram(MainFrame& frame);

// The open database's notifications to the user and the frame: the ODBC
// failure box and the out-of-memory end, the User Information dialog, the
// view refresh and the photo conversion's status text. Disconnected when
// the frame goes.
void connectDatabaseNotifications(MainFrame& frame, dbData& database);
