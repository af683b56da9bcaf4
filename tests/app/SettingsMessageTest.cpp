// The user hears once, through the program's message box, that the settings
// file cannot be used.
#include "app/Settings.h"

#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(SettingsMessage, UnusableFileIsToldOnceInTheMessageBox) {
  TempDir dir;
  const std::string ini = dir.file("vellacard.INI");
  // A folder at the path of the settings file makes the path exist while ruling out its use as a
  // file, so both writes below return 0.
  std::filesystem::create_directory(ini);
  setIniPath(ini);
  // With no reporter of its own set, the problem goes to the message box, which the responder
  // answers with button 1.
  setSettingsProblemReporter(nullptr);
  fw::ScriptedResponder responder;
  responder.press(1);
  EXPECT_EQ(writeIniString("Statistics", "WorkingDir", "/home"), 0);
  EXPECT_EQ(writeIniString("Statistics", "LastRanOn", "now"), 0);
  const auto messages = responder.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].header, "WARNING:");
  EXPECT_NE(messages[0].message.find(ini), std::string::npos) << messages[0].message;
  EXPECT_TRUE(std::filesystem::is_directory(ini));
}

}  // namespace
