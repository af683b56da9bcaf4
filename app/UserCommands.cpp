/*
 * Connects the user and settings commands of the frame to the dialogs and objects that do the
 * work. Each operation asks the frame for its database, log or user list when it runs, so it works
 * with the state of that moment. Settings go to the INI file through writeSetting, which is handed
 * on as a callback. Program Set Up reaches the frame through FrameSetupHost, so the sheet itself
 * needs no knowledge of the frame.
 */
#include "app/UserCommands.h"

#include "app/AboutDialog.h"
#include "app/ActivityLog.h"
#include "app/MainFrame.h"
#include "app/ProgramSetup.h"
#include "app/Settings.h"
#include "app/UserDialogs.h"
#include "app/UserList.h"
#include "platform/mci/VideoBoard.h"
#include "database/dbData.h"
#include "windows/view/DescriptorMessages.h"
#include "foundation/Measure.h"
#include "platform/framework/Menu.h"
#include "resources/Ids.h"

#include <QMenuBar>

namespace {

// Adapts writeIniString to the zString callbacks used here; the result, 0 on a failed write, is
// dropped.
void writeSetting(const zString& section, const zString& key, const zString& value) {
  writeIniString(section.c_str(), key.c_str(), value.c_str());
}

// What a saved Program Set Up changes in the frame and the open database.
class FrameSetupHost : public ProgramSetupHost {
 public:
  explicit FrameSetupHost(MainFrame& frame) : frame_(frame) {}
  // The leading `::` is needed: inside the class the plain name means this member, which would
  // call itself without end.
  void writeSetting(const zString& s, const zString& k, const zString& v) override { ::writeSetting(s, k, v); }
  void setDateOptions(int yearBase, bool showSeconds) override {
    // An empty century edit stores 0 in the settings, which stands for the
    // current century; the database converts years with a real base.
    frame_.database().descriptor().setDateAndTime(static_cast<uint32_t>(yearBaseInUse(yearBase)), showSeconds);
  }
  void setUseVideoForWindows(bool on) override { frame_.setUseVideoForWindows(on); }
  void dropVideoBoard() override { frame_.setVideoBoard(nullptr); }
  void setMetricUnits(bool on) override {
    ::setMetricUnits(on, ::writeSetting, [this](int id, bool checked) { fw::checkMenuItem(frame_.shownMenu(), id, checked); });
  }
  ActivityLog* activityLog() override { return frame_.activityLog(); }

 private:
  MainFrame& frame_;
};

}  // namespace

void toggleActivityLog(MainFrame& frame) {
  // A frame without a log ignores the command.
  if (ActivityLog* log = frame.activityLog()) log->isOn() ? log->stop() : log->start();
}

void toggleMetricUnits(MainFrame& frame) {
  setMetricUnits(!metricUnits(), writeSetting,
                 [&frame](int id, bool checked) { fw::checkMenuItem(frame.shownMenu(), id, checked); });
}

void installUserCommands(MainFrame& frame) {
  frame.setOperation(ids::cmd::kEnterUserName, [&frame] {
    // The empty prompt makes dialogLoginServices use message boxes over the frame.
    frame.users().login(dialogLoginServices(&frame, frame.users(), frame.activityLog(), {}, writeSetting));
  });
  frame.setOperation(ids::cmd::kActivityLogging, [&frame] { toggleActivityLog(frame); });
  frame.setOperation(ids::cmd::kMetricUnits, [&frame] { toggleMetricUnits(frame); });
  frame.setOperation(ids::cmd::kAbout, [&frame] {
    AboutDialog about(&frame, AboutSettings::fromIni(frame.programName(), programVersionText()));
    about.run();
  });
  frame.setOperation(ids::cmd::kUserInformation, [&frame] {
    // editUserInformation reports through `problem`, which is handed to tellDescriptorProblem
    // after every edit.
    DescriptorProblem problem;
    frame.database().editUserInformation(&problem);
    tellDescriptorProblem(problem);
  });
  frame.setOperation(ids::cmd::kProgramSetUp, [&frame] {
    // Declared before the sheet, so it is destroyed after the sheet that was given it.
    FrameSetupHost host(frame);
    dbData& database = frame.database();
    // The sheet starts from the values in use now, not from the INI file. A missing log counts as
    // logging off.
    ProgramSetUpSheet sheet(&frame,
                            ProgramSetupValues::from(metricUnits(), frame.activityLog() && frame.activityLog()->isOn(),
                                                     frame.useVideoForWindows(), static_cast<int>(database.descriptor().options().century),
                                                     database.descriptor().options().showSeconds != 0),
                            host);
    sheet.run();
    // A cancelled sheet, or a frame without a database view, leaves the descriptor unsaved and the
    // view as it is.
    if (sheet.saved() && frame.databaseView()) {
      // The descriptor keeps the year base and the seconds setting.
      saveDescriptor(database.descriptor());
      frame.refreshDatabaseView();
    }
  });
}
