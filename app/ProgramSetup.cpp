#include "app/ProgramSetup.h"

#include "app/ActivityLog.h"
#include "foundation/Measure.h"

#include <cstdlib>
#include <string>

void setMetricUnits(bool on, const SettingWriter& writeSetting,
                    const std::function<void(int, bool)>& checkMenuItem) {
  setMetricFlag(on);
  if (writeSetting) writeSetting("Metric", "Status", on ? "ON" : "OFF");
  if (checkMenuItem) checkMenuItem(118, on);
}

ProgramSetupValues ProgramSetupValues::from(bool metric, bool logging, bool videoForWindows,
                                            int yearBase, bool showSeconds) {
  ProgramSetupValues v;
  v.metric = metric;
  v.logging = logging;
  v.videoForWindows = videoForWindows;
  v.century = std::to_string(yearBase / 100);
  v.showSeconds = showSeconds;
  return v;
}

int ProgramSetupValues::yearBase() const { return std::atoi(century.c_str()) * 100; }

void saveProgramSetup(const ProgramSetupValues& v, ProgramSetupHost& host) {
  const int yearBase = v.yearBase();
  host.writeSetting("Status", "YEARBASE", std::to_string(yearBase));
  host.writeSetting("Status", "SHOWSECONDS", v.showSeconds ? "YES" : "NO");
  host.setDateOptions(yearBase, v.showSeconds);

  host.writeSetting("Status", "Use Video For Windows", v.videoForWindows ? "YES" : "NO");
  host.setUseVideoForWindows(v.videoForWindows);
  host.dropVideoBoard();

  host.setMetricUnits(v.metric);

  if (ActivityLog* log = host.activityLog()) {
    if (v.logging)
      log->start();
    else
      log->stop();
  }
}
