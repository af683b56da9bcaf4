// The About box and the User Information dialog driven by control id.
#include "app/AboutDialog.h"
#include "app/ActivityLog.h"
#include "app/ProgramSetup.h"
#include "app/UserInformation.h"
#include "platform/framework/Responder.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(AboutDialogTest, ShowsNameLinesVersionAndWebButton) {
  std::vector<std::string> opened;
  // Stands in for the browser: it notes the address and reports success.
  auto opener = [&opened](const std::string& a) { opened.push_back(a); return true; };
  AboutSettings s;
  s.programName = "Marquellinor";
  s.versionText = "0.1.0";
  s.aboutLine2 = "Licensed to ACME";
  s.showInternetButton = "yes";
  s.webAddress = "https://example.org/";
  AboutDialog about(nullptr, s, opener);
  // The 12 letters of this name are spaced out, while the 19 of the longer name below appear as
  // they are.
  EXPECT_EQ(fw::controlText(&about, 421), "M a r q u e l l i n o r");
  EXPECT_EQ(fw::controlText(&about, 422), "V0.1.0");
  EXPECT_EQ(fw::controlText(&about, 423), "Licensed to ACME");
  EXPECT_EQ(fw::controlText(&about, 424), "");
  EXPECT_FALSE(about.control(206)->isHidden());
  fw::pressButton(&about, 206);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});

  // Neither line set: the resource texts stay; no button; a file address
  // is never opened.
  AboutSettings plain;
  plain.programName = "ABCDEFGHIJKLMNOPQRS";
  plain.showInternetButton = "NO";
  plain.webAddress = "file:///etc/passwd";
  AboutDialog other(nullptr, plain, opener);
  EXPECT_EQ(fw::controlText(&other, 421), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_NE(fw::controlText(&other, 423), "");
  EXPECT_TRUE(other.control(206)->isHidden());
  fw::pressButton(&other, 206);  // hidden, and refused in any case
  // With the button now visible, only the address itself can keep the opener from being called.
  // The count stays at 1, from the first dialog.
  plain.showInternetButton = "YES";
  AboutDialog shown(nullptr, plain, opener);
  fw::pressButton(&shown, 206);
  EXPECT_EQ(opened.size(), 1u);
}

TEST(UserInformationDialogTest, OnlyTypingCountsAndSaveLogsTheChange) {
  TempDir dir;
  UserInformationEdit::Texts stored{"Acme", "1 Main St", "Springfield", "IL", "62701", "USA"};
  UserDataDatabase db;
  // The log's user data points at the same texts that apply changes below, so stored must outlive
  // the log.
  db.texts = &stored;
  ActivityLogServices services;
  // A fixed clock and empty date texts make the log line the same in every run.
  services.clock = [] { return std::time_t{5}; };
  services.shortDate = services.time = [](std::time_t) { return zString(); };
  ActivityLog log(dir.file("LOG.TXT"), true, services, &db);
  fw::ScriptedResponder responder;

  UserInformationDialog untouched(nullptr, stored);
  // run doesn't return until the dialog is closed, so the answer has to be lined up beforehand.
  responder.press(1);
  EXPECT_EQ(untouched.run(), 1);
  // Filling the controls from the stored texts must not count as typing.
  EXPECT_FALSE(untouched.edit().edited());
  EXPECT_EQ(fw::controlText(&untouched, 104), "1 Main St");

  UserInformationDialog cancelled(nullptr, stored);
  // Button 2 ends the dialog with 2 even after typing, and stored still holds the old address for
  // the next dialog.
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 104, "x");
    fw::pressButton(&d, 2);
  });
  EXPECT_EQ(cancelled.run(), 2);

  UserInformationDialog dialog(nullptr, stored);
  responder.drive([](fw::Dialog& d) {
    fw::setControlText(&d, 104, "2 Side St");
    fw::pressButton(&d, 1);
  });
  ASSERT_EQ(dialog.run(), 1);
  EXPECT_TRUE(dialog.apply(stored, &log));
  EXPECT_EQ(stored[1], "2 Side St");
  EXPECT_EQ(stored[0], "Acme");
  const std::string text = readFileBytes(dir.file("LOG.TXT"));
  // Only the changed address appears in the line. The name keeps its old value, so its place stays
  // empty although stored has "Acme" there.
  EXPECT_NE(text.find("31\tChange User Data\t5\t\t\t\t\t2 Side St\t\t\t\t" + std::string(48, '\t') + "\r\n"),
            std::string::npos);
}

TEST(ProgramSetUpSheetTest, SaveWritesInOrderCancelWritesNothing) {
  fw::ScriptedResponder responder;
  RecordingHost host;
  const ProgramSetupValues initial = ProgramSetupValues::from(false, true, false, 1900, true);

  ProgramSetUpSheet cancelled(nullptr, initial, host);
  responder.drive([](fw::Dialog& d) {
    fw::setChecked(&d, 901, true);
    // Apply is pressed before the cancel, and still nothing reaches the host: changes are held
    // back until the sheet is closed with button 1.
    fw::pressButton(&d, ProgramSetUpSheet::kApply);
    fw::pressButton(&d, 2);
  });
  EXPECT_EQ(cancelled.run(), 2);
  EXPECT_FALSE(cancelled.saved());
  EXPECT_TRUE(host.calls.empty());

  ProgramSetUpSheet sheet(nullptr, initial, host);
  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Configuration");
    EXPECT_FALSE(fw::isChecked(&d, 901));
    EXPECT_TRUE(fw::isChecked(&d, 903));
    EXPECT_TRUE(fw::isChecked(&d, 166));
    // The control holds only the century, so 1900 shows as "19" and typing "20" leads to a stored
    // year base of 2000.
    EXPECT_EQ(fw::controlText(&d, 107), "19");
    EXPECT_TRUE(fw::isChecked(&d, 108));
    fw::setChecked(&d, 901, true);
    fw::setChecked(&d, 167, true);
    fw::setControlText(&d, 107, "20");
    fw::setChecked(&d, 108, false);
    fw::pressButton(&d, 1);
  });
  EXPECT_EQ(sheet.run(), 1);
  EXPECT_TRUE(sheet.saved());
  // The comparison covers order as well as content. Settings with a stored key are written before
  // the running program is switched over, as with the year base before "date 2000" and the video
  // key before "vfw on".
  EXPECT_EQ(host.calls, (std::vector<std::string>{"Status/YEARBASE=2000", "Status/SHOWSECONDS=NO", "date 2000",
                                                  "Status/Use Video For Windows=YES", "vfw on", "drop board",
                                                  "metric on"}));
}

}  // namespace
