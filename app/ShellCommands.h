// The frame's own commands: Open, Exit, the scanner source, auto fill-in,
// help contents, the Window menu and the edit keys passed to the active
// window; and the message for commands whose work this version lacks.
#pragma once

class MainFrame;
class QWidget;

void installShellCommands(MainFrame& frame);

// Every frame command that has no operation yet, and the open operation,
// tell the user that this version cannot do it. Installed after every
// other command group.
void installNotAvailableCommands(MainFrame& frame);

// The message box "This command is not available in this version."
void tellNotAvailable(QWidget* parent);
