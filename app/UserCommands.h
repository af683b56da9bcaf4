// The frame's commands of users and program settings: 311 login, 107
// logging, 118 units, 134 Program Set Up, 114 User Information and 561
// About.
#pragma once

class MainFrame;

void installUserCommands(MainFrame& frame);

// Commands 107 and 118: logging and metric units on or off.
void toggleActivityLog(MainFrame& frame);
void toggleMetricUnits(MainFrame& frame);
