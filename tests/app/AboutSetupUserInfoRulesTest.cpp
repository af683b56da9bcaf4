// The rules behind the About box, Program Set Up and User Information:
// name spacing and lines, the save order of the settings, the metric
// switch and what a user-information change logs.
#include "app/AboutDialog.h"
#include "app/ActivityLog.h"
#include "app/ProgramSetup.h"
#include "app/UserInformation.h"
#include "foundation/Measure.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Spacing puts one blank between neighbouring characters, so n characters grow to 2n - 1: six give
// 11. The 18-character name is spaced and the 19-character one comes back unchanged, which holds
// the limit from both sides.
TEST(AboutTest, NameSpacing) {
  EXPECT_EQ(spacedProgramName("Marquellinor"), "M a r q u e l l i n o r");
  EXPECT_EQ(spacedProgramName("ABCDEFGHIJKLMNOPQR"), "A B C D E F G H I J K L M N O P Q R");  // 18
  EXPECT_EQ(spacedProgramName("ABCDEFGHIJKLMNOPQRS"), "ABCDEFGHIJKLMNOPQRS");                // 19
  EXPECT_EQ(spacedProgramName("ABCDEF").size(), 11u);
}

TEST(AboutTest, LinesButtonAndAddress) {
  AboutLines both = aboutLines("Two", "", "");
  EXPECT_EQ(both.line2, "Two");
  EXPECT_EQ(both.line3, "");  // emptied because line 2 was set
  EXPECT_FALSE(both.line4);
  AboutLines none = aboutLines("", "", "");
  EXPECT_FALSE(none.line2 || none.line3 || none.line4);
  EXPECT_EQ(aboutLines("", "Three", "Four").line3, "Three");
  EXPECT_EQ(aboutLines("", "Three", "Four").line4, "Four");

  EXPECT_TRUE(showInternetButton("yes"));
  EXPECT_FALSE(showInternetButton("NO"));

  struct Case { const char* address; bool opens; };
  for (const Case& c : {Case{"https://example.org/a?b", true}, Case{"HTTP://example.org", true},
                        Case{kDefaultWebAddress, true}, Case{"file:///etc/passwd", false},
                        Case{"javascript:alert(1)", false}, Case{"https://", false},
                        Case{"https:///x", false}, Case{"https://a b", false}, Case{"/usr/bin/xterm", false},
                        Case{"", false}})
    EXPECT_EQ(isWebAddress(c.address), c.opens) << c.address;
}

TEST(ProgramSetupTest, SaveWritesInOrder) {
  TempDir dir;
  ActivityLogServices services;
  std::vector<std::string> logSettings;
  // The log stores its on/off state through its own writer and not through the host, so that write
  // is collected apart and must not turn up in host.calls.
  services.writeSetting = [&](const zString& s, const zString& k, const zString& v) {
    logSettings.push_back(s + "/" + k + "=" + v);
  };
  ActivityLog log(dir.file("LOG.TXT"), false, services);
  RecordingHost host;
  host.log = &log;
  // The year base 1900 is kept as the text "19" and turned back on saving by a factor of 100, so
  // "20" is stored as 2000.
  ProgramSetupValues v = ProgramSetupValues::from(false, false, false, 1900, true);
  EXPECT_EQ(v.century, "19");
  v.century = "20";
  v.videoForWindows = true;
  v.metric = true;
  v.logging = true;
  v.showSeconds = false;
  saveProgramSetup(v, host);
  // The whole list is compared, so a call added, lost or moved fails here. Each stored setting
  // comes before the call that puts it into effect.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"Status/YEARBASE=2000", "Status/SHOWSECONDS=NO", "date 2000",
                                                  "Status/Use Video For Windows=YES", "vfw on", "drop board",
                                                  "metric on"}));
  EXPECT_TRUE(log.isOn());
  EXPECT_EQ(logSettings, std::vector<std::string>{"Log/Status=ON"});

  // An empty year-base edit stores 0.
  v.century = "";
  v.logging = false;
  // Emptied so that index 0 is the first call of the second save.
  host.calls.clear();
  saveProgramSetup(v, host);
  EXPECT_EQ(host.calls[0], "Status/YEARBASE=0");
  EXPECT_FALSE(log.isOn());
}

TEST(ProgramSetupTest, MetricSwitch) {
  std::vector<std::string> calls;
  setMetricUnits(true, [&](const zString& s, const zString& k, const zString& v) { calls.push_back(s + "/" + k + "=" + v); },
                 [&](int id, bool on) { calls.push_back(std::to_string(id) + (on ? " checked" : "")); });
  EXPECT_EQ(metricUnits(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"Metric/Status=ON", "118 checked"}));
  // Both callbacks may be empty; the unit state still changes. That state outlives the call, so
  // ending on false also leaves 0 to the tests that run later in this process.
  setMetricUnits(false, {}, {});
  EXPECT_EQ(metricUnits(), 0);
}

TEST(UserInformationTest, OnlyTheChangedTextIsLogged) {
  TempDir dir;
  UserInformationEdit::Texts stored{"Acme", "1 Main St", "Springfield", "IL", "62701", "USA"};
  UserDataDatabase db;
  // The database only points at stored, so what apply() writes there is what the log reads as the
  // current user data.
  db.texts = &stored;
  ActivityLogServices services;
  // The id itself serves as the event's text, which is why event 31 appears with 24031 in the
  // search below.
  services.eventText = [](int id) { return std::to_string(id); };
  ActivityLog log(dir.file("LOG.TXT"), true, services, &db);

  UserInformationEdit untouched(stored);
  EXPECT_FALSE(untouched.edited());

  UserInformationEdit edit(stored);
  edit.setText(1, "2 Side St");
  ASSERT_TRUE(edit.edited());
  EXPECT_TRUE(edit.apply(stored, &log));
  EXPECT_EQ(stored[1], "2 Side St");
  const std::string text = readFileBytes(dir.file("LOG.TXT"));
  const std::string line = text.substr(text.find("31\t24031"));
  // A tab leads each of the six texts, and unchanged ones stay empty: one tab for text 0, a tab
  // and the new address, four tabs for the rest. Another 48 fill the line up to 54 detail columns.
  EXPECT_EQ(line.substr(line.find("\t\t2 Side St")), "\t\t2 Side St\t\t\t\t" + std::string(48, '\t') + "\r\n");
}

}  // namespace
