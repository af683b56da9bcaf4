/*
 * Moves the program-wide settings into a two-page tabbed sheet and, on Save, out again through a
 * host interface. The sheet works on its own copy: most choices sit in int members bound to the
 * controls, while the century text is bound directly into the values. Save checks and stores both
 * pages, folds the ints back into the values and hands them to the save routine, which writes and
 * applies them. The host hears nothing before that, so leaving the sheet any other way changes no
 * setting.
 */
#include "app/ProgramSetup.h"

#include "app/ActivityLog.h"
#include "foundation/Measure.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QGuiApplication>
#include <QTabWidget>

#include <cstdlib>
#include <string>

void setMetricUnits(bool on, const SettingWriter& writeSetting,
                    const std::function<void(int, bool)>& checkMenuItem) {
  setMetricFlag(on);
  if (writeSetting) writeSetting("Metric", "Status", on ? "ON" : "OFF");
  if (checkMenuItem) checkMenuItem(ids::cmd::kMetricUnits, on);
}

// The year base is cut to its century: 1900 becomes "19", and 1950 would also become "19" and come
// back as 1900.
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

// atoi reads empty or non-numeric text as 0, so the result is then 0, which yearBaseInUse() takes
// to mean the century of the clock.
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

  // The host may have no log, and the choice is then passed over. Logging is not written through
  // writeSetting here; the log is just started or stopped.
  if (ActivityLog* log = host.activityLog()) {
    if (v.logging)
      log->start();
    else
      log->stop();
  }
}

namespace {

// Built and registered on the first call; later calls return the same object, with the captions as
// they were loaded then.
const fw::res::DialogTemplate& sheetTemplate() {
  static const fw::res::DialogTemplate made = [] {
    fw::res::DialogTemplate t;
    t.id = ProgramSetUpSheet::kSheetTemplate;
    t.caption = cp1252::toUtf8(fw::loadString(ids::str::kConfigurationCaption));
    t.width = 216;
    t.height = 152;
    // A string id of 0 selects the literal text instead of a resource. Callers step x by 52, a
    // width of 48 plus a gap of 4: 4, 56, 108, 160.
    auto button = [&t](int id, const char* kind, int stringId, const char* text, int x) {
      fw::res::ControlTemplate c;
      c.id = id;
      c.kind = kind;
      c.caption = stringId ? cp1252::toUtf8(fw::loadString(stringId)) : text;
      c.x = x;
      c.y = 132;
      c.width = 48;
      c.height = 14;
      t.controls.push_back(c);
    };
    fw::res::ControlTemplate tabs;
    tabs.id = 100;
    tabs.kind = "tabs";
    tabs.x = 4;
    tabs.y = 4;
    tabs.width = 208;
    tabs.height = 122;
    t.controls.push_back(tabs);
    button(1, "defbutton", ids::str::kSaveCaption, "", 4);
    button(2, "button", ids::str::kCancelCaption, "", 56);
    button(ProgramSetUpSheet::kApply, "button", 0, "Apply", 108);
    button(9, "button", ids::str::kHelpCaption, "", 160);
    fw::addDialogTemplate(t);
    return t;
  }();
  return made;
}

}  // namespace

// The comma expression runs sheetTemplate() first, so the template is registered before the base
// class is given its id.
ProgramSetUpSheet::ProgramSetUpSheet(QWidget* parent, const ProgramSetupValues& initial,
                                     ProgramSetupHost& host)
    : fw::Dialog(parent, (sheetTemplate(), kSheetTemplate)), host_(host), values_(initial) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  metric_ = initial.metric;
  logging_ = initial.logging;
  // The number is the position in the radio list bound below: 0 for TWAIN, 1 for Video for
  // Windows.
  capture_ = initial.videoForWindows ? 1 : 0;
  seconds_ = initial.showSeconds;
  if (auto* tabs = controlAs<QTabWidget>(100)) {
    general_ = new fw::Dialog(tabs, ids::dlg::kSetupGeneralPage);
    dateTime_ = new fw::Dialog(tabs, ids::dlg::kSetupDateTimePage);
    for (fw::Dialog* page : {general_, dateTime_}) {
      // A dialog is a top-level window by default; this flag makes it a plain child that the tab
      // widget can hold.
      page->setWindowFlags(Qt::Widget);
      tabs->addTab(page, page->windowTitle());
    }
  }
  namespace general = ids::ctl::SetupGeneralPage;
  namespace dateTime = ids::ctl::SetupDateTimePage;
  if (general_) {
    general_->bindCheck(general::kMetricUnits, &metric_);
    general_->bindCheck(general::kLogOperations, &logging_);
    general_->bindRadio({general::kTwainCapture, general::kVfwCapture}, &capture_);
  }
  if (dateTime_) {
    dateTime_->bindText(dateTime::kCentury, &values_.century, "##");
    dateTime_->bindCheck(dateTime::kDisplaySeconds, &seconds_);
  }
  // The focus starts on the page's first control, not on Save.
  if (general_)
    if (QWidget* first = general_->control(general::kMetricUnits)) first->setFocus();
  QGuiApplication::restoreOverrideCursor();
}

void ProgramSetUpSheet::showControls() {
  fw::Dialog::showControls();
  for (fw::Dialog* page : {general_, dateTime_})
    if (page) page->showControls();
}

void ProgramSetUpSheet::onButton(int id) {
  switch (id) {
    case 1:
      // Both pages are checked before either is stored, so a refusal on the second leaves the
      // bound members untouched and the sheet open.
      for (fw::Dialog* page : {general_, dateTime_})
        if (page && !page->checkControls()) return;
      for (fw::Dialog* page : {general_, dateTime_})
        if (page) page->storeControls();
      // The century needs no copy here, because storeControls() has put it straight into values_.
      values_.metric = metric_;
      values_.logging = logging_;
      values_.videoForWindows = capture_ == 1;
      values_.showSeconds = seconds_;
      saveProgramSetup(values_, host_);
      saved_ = true;
      endDialog(1);
      return;
    case kApply:
      return;  // the sheet stores only on Save
    case 9:
      HelpLink{ids::help::kProgramSetUp};
      return;
    default:
      fw::Dialog::onButton(id);
  }
}
