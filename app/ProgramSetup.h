// Program Set Up (command 134): the program-wide settings that have no other
// dialog, and the metric-units switch.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/zString.h"

#include <functional>

class ActivityLog;

using SettingWriter = std::function<void(const zString&, const zString&, const zString&)>;

// Sets the metric flag, writes Metric/Status and sets the check mark of
// menu item 118 through `checkMenuItem` (id, checked).
void setMetricUnits(bool on, const SettingWriter& writeSetting,
                    const std::function<void(int, bool)>& checkMenuItem);

// What the sheet changes outside itself.
class ProgramSetupHost {
 public:
  virtual ~ProgramSetupHost() = default;
  virtual void writeSetting(const zString& section, const zString& key, const zString& value) = 0;
  // The database object's year base and show-seconds flag.
  virtual void setDateOptions(int yearBase, bool showSeconds) = 0;
  virtual void setUseVideoForWindows(bool on) = 0;
  // Deletes the frame's video-board device object, if any, and empties the slot.
  virtual void dropVideoBoard() = 0;
  virtual void setMetricUnits(bool on) = 0;
  virtual ActivityLog* activityLog() = 0;
};

// The values of the two pages.
struct ProgramSetupValues {
  bool metric = false;          // 901
  bool logging = false;         // 903
  bool videoForWindows = false; // 167 selected (else 166)
  zString century;              // 107, two digits; empty stores 0
  bool showSeconds = true;      // 108

  static ProgramSetupValues from(bool metric, bool logging, bool videoForWindows, int yearBase,
                                 bool showSeconds);
  int yearBase() const;
};

// Save: date options, capture method, units, logging, in this order.
void saveProgramSetup(const ProgramSetupValues& values, ProgramSetupHost& host);

// The property sheet of command 134: pages 3809 "General" and 3810
// "Date/Time" on tabs, with Save, Cancel, Apply and Help.
class ProgramSetUpSheet : public fw::Dialog {
 public:
  static constexpr int kSheetTemplate = 38090;  // made at run time
  static constexpr int kApply = 12;
  ProgramSetUpSheet(QWidget* parent, const ProgramSetupValues& initial, ProgramSetupHost& host);
  bool saved() const { return saved_; }
  void onButton(int id) override;
  void showControls() override;

 private:
  fw::Dialog* general_ = nullptr;
  fw::Dialog* dateTime_ = nullptr;
  ProgramSetupHost& host_;
  ProgramSetupValues values_;
  int metric_ = 0, logging_ = 0, capture_ = 0, seconds_ = 0;
  bool saved_ = false;
};
