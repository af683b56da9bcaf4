#include "app/UserCommands.h"

#include "app/AboutDialog.h"
#include "app/ActivityLog.h"
#include "app/ActivityLogDatabase.h"
#include "app/MainFrame.h"
#include "app/ProgramSetup.h"
#include "app/Settings.h"
#include "app/UserDialogs.h"
#include "app/UserInformation.h"
#include "app/UserList.h"
#include "database/dbData.h"
#include "foundation/Measure.h"
#include "platform/framework/Menu.h"

#include <QMenuBar>

namespace {

void writeSetting(const zString& section, const zString& key, const zString& value) {
  writeIniString(section.c_str(), key.c_str(), value.c_str());
}

class FrameSetupHost : public ProgramSetupHost {
 public:
  FrameSetupHost(MainFrame& frame, const UserCommandHooks& hooks) : frame_(frame), hooks_(hooks) {}
  void writeSetting(const zString& s, const zString& k, const zString& v) override { ::writeSetting(s, k, v); }
  void setDateOptions(int yearBase, bool showSeconds) override {
    if (hooks_.setDateOptions) hooks_.setDateOptions(yearBase, showSeconds);
  }
  void setUseVideoForWindows(bool on) override {
    if (hooks_.setUseVideoForWindows) hooks_.setUseVideoForWindows(on);
  }
  void dropVideoBoard() override {
    if (hooks_.dropVideoBoard) hooks_.dropVideoBoard();
  }
  void setMetricUnits(bool on) override {
    ::setMetricUnits(on, ::writeSetting, [this](int id, bool checked) { fw::checkMenuItem(frame_.shownMenu(), id, checked); });
  }
  ActivityLog* activityLog() override { return frame_.activityLog(); }

 private:
  MainFrame& frame_;
  const UserCommandHooks& hooks_;
};

}  // namespace

void toggleActivityLog(MainFrame& frame) {
  if (ActivityLog* log = frame.activityLog()) log->isOn() ? log->stop() : log->start();
}

void toggleMetricUnits(MainFrame& frame) {
  setMetricUnits(!metricUnits(), writeSetting,
                 [&frame](int id, bool checked) { fw::checkMenuItem(frame.shownMenu(), id, checked); });
}

void installUserCommands(MainFrame& frame, UserCommandHooks hooks) {
  frame.setOperation(311, [&frame] {
    frame.users().login(dialogLoginServices(&frame, frame.users(), frame.activityLog(), {}, writeSetting));
  });
  frame.setOperation(107, [&frame] { toggleActivityLog(frame); });
  frame.setOperation(118, [&frame] { toggleMetricUnits(frame); });
  frame.setOperation(561, [&frame] {
    AboutDialog about(&frame, AboutSettings::fromIni(frame.programName(), programVersionText()));
    about.run();
  });
  frame.setOperation(114, [&frame, hooks] {
    dbData* db = hooks.database ? hooks.database() : nullptr;
    if (!db) return;
    // The stored texts, unless the descriptor holds none that can be read.
    const bool unreadable = !db->ownFile.empty() && db->readUserData(db->ownFile) != 0;
    UserInformationDialog dialog(&frame, db->userData.items);
    if (dialog.run() != 1) return;
    DbDataLogSource source(*db);
    ActivityLog* log = frame.activityLog();
    if (log) log->setDatabase(&source);
    const bool edited = dialog.apply(db->userData.items, log);
    if (log) log->setDatabase(nullptr);
    if (edited || unreadable) {
      db->save({}, true);
      if (hooks.refreshView) hooks.refreshView();
    }
  });
  frame.setOperation(134, [&frame, hooks] {
    FrameSetupHost host(frame, hooks);
    const DatabaseOptions& options = frame.databaseOptions();
    ProgramSetUpSheet sheet(&frame,
                            ProgramSetupValues::from(metricUnits(), frame.activityLog() && frame.activityLog()->isOn(),
                                                     frame.useVideoForWindows(), options.yearBase, options.showSeconds),
                            host);
    sheet.run();
    if (sheet.saved() && frame.databaseView() && hooks.saveAndRefreshDatabase) hooks.saveAndRefreshDatabase();
  });
}
