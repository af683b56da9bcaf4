// The frame's commands of the user and shell pieces: 311 login, 107 logging,
// 118 units, 134 Program Set Up, 114 User Information and 561 About.
#pragma once

#include <functional>

class MainFrame;
class dbData;

// What Program Set Up changes outside the settings file, in the frame and
// the open database.
struct UserCommandHooks {
  // The database object's year base and show-seconds flag.
  std::function<void(int yearBase, bool showSeconds)> setDateOptions;
  std::function<void(bool on)> setUseVideoForWindows;
  // Deletes the frame's video-board device object, if any.
  std::function<void()> dropVideoBoard;
  // After a saved Program Set Up with a view: save the descriptor, refresh.
  std::function<void()> saveAndRefreshDatabase;
  // The open badge database (command 114), or null.
  std::function<dbData*()> database;
  // Redraws the database view after its user information changed.
  std::function<void()> refreshView;
};

void installUserCommands(MainFrame& frame, UserCommandHooks hooks = {});

// Commands 107 and 118: logging and metric units on or off.
void toggleActivityLog(MainFrame& frame);
void toggleMetricUnits(MainFrame& frame);
