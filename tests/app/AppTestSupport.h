// Helpers shared by the main frame's tests.
#pragma once

#include "app/ActivityLog.h"
#include "app/DesignCommands.h"
#include "app/LockFile.h"
#include "app/MainFrame.h"
#include "app/ProgramSetup.h"
#include "app/ProgramWiring.h"
#include "app/Settings.h"
#include "app/UserInfo.h"
#include "app/UserInformation.h"
#include "app/UserList.h"
#include "windows/editor/DesignWindow.h"
#include "platform/framework/Responder.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include "platform/framework/Menu.h"

#include <QEventLoop>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A database whose only details are its user information texts.
class UserDataDatabase : public ActivityLogDatabase {
 public:
  UserInformationEdit::Texts* texts = nullptr;
  zString descriptorPath() const override { return {}; }
  zString designName(int32_t) const override { return {}; }
  LogRecord currentRecord() const override { return {}; }
  std::array<zString, 6> userData() const override { return *texts; }
  zString selectionCondition() const override { return {}; }
};

// Event numbers of the log's lines after its two start lines.
inline std::vector<int> loggedEventsAfterStart(const std::string& logPath) {
  std::vector<int> events;
  const std::string text = readFileBytes(logPath);
  for (std::size_t at = 0; at < text.size(); at = text.find("\r\n", at) + 2)
    events.push_back(std::stoi(text.substr(at)));
  return {events.begin() + 2, events.end()};
}

// Spins the event loop for at most `ms`; true when something ended it first.
inline bool loopEndedWithin(int ms) {
  QEventLoop loop;
  bool timedOut = false;
  QTimer::singleShot(ms, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  loop.exec();
  return !timedOut;
}

// The command ids of a menu bar or popup, popups included, in menu order.
inline std::vector<int> commandsOf(QWidget* menu) {
  std::vector<int> ids;
  for (QAction* a : menu->actions()) {
    if (int id = fw::commandOf(a)) ids.push_back(id);
    if (a->menu())
      for (int id : commandsOf(a->menu())) ids.push_back(id);
  }
  return ids;
}

// A main frame's start options over a private data folder with its own INI
// and lock file.
class FrameTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    data = dir.path().string() + "/";
    setIniPath(data + "vellacard.INI");
    lockFile().setPathFromModule("/opt/marquellinor/vellacard", data);
    options.programFile = "/opt/marquellinor/vellacard";
    options.programFolder = data;
    options.dataFolder = data;
    options.versionText = "0.1.0";
  }

  TempDir dir;
  std::string data;
  StartOptions options;
  fw::ScriptedResponder responder;
};

// The main frame as the program builds it, a supervisory user logged in;
// the design windows it opened go before the frame does.
class DesignFrameTestBase : public FrameTestBase {
 protected:
  void SetUp() override {
    FrameTestBase::SetUp();
    frame = buildProgramFrame(options);
    user = std::make_unique<UserInfo>("SUPER", "SECRET", kSupervisory);
    frame->users().logIn(user.get());
    frame->updateCommandStates();
  }
  void TearDown() override {
    for (DesignWindow* window : designWindows(*frame)) delete window;
    frame.reset();
  }

  std::unique_ptr<UserInfo> user;
  std::unique_ptr<MainFrame> frame;
};

// A Program Set Up host that records what the sheet asked of it, in order.
class RecordingHost : public ProgramSetupHost {
 public:
  std::vector<std::string> calls;
  ActivityLog* log = nullptr;
  void writeSetting(const zString& s, const zString& k, const zString& v) override {
    calls.push_back(s + "/" + k + "=" + v);
  }
  void setDateOptions(int yearBase, bool seconds) override {
    calls.push_back("date " + std::to_string(yearBase) + (seconds ? " seconds" : ""));
  }
  void setUseVideoForWindows(bool on) override { calls.push_back(on ? "vfw on" : "vfw off"); }
  void dropVideoBoard() override { calls.push_back("drop board"); }
  void setMetricUnits(bool on) override { calls.push_back(on ? "metric on" : "metric off"); }
  ActivityLog* activityLog() override { return log; }
};
