/*
 * Drives the magnetic stripe dialog through its control ids and checks the texts, settings and
 * result that follow. Each test starts from an entry of magneticProfiles(), whose index is also
 * its row in list 190. The other controls go by track: the last digit of an id is the track's
 * index, so 181 edits tracks[1].
 */
#include "platform/framework/Dialog.h"
#include "windows/print/MagneticConfigDialog.h"
#include "tests/database/ScriptedUi.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

namespace {

class MagneticConfigDialogTest : public ::testing::Test {
 protected:
  MagneticData fargoWithFields() {
    MagneticData fargo = magneticProfiles()[2];
    for (auto& track : fargo.tracks) track.assignedText = "\xAB" "Id\xBB";
    return fargo;
  }
  ScriptedUi ui;
};

TEST_F(MagneticConfigDialogTest, ChoosingDatacardClearsTheAssignedTexts) {
  MagneticConfigDialog dialog(nullptr, fargoWithFields(), nullptr);
  EXPECT_EQ(fw::controlText(&dialog, 190), "Fargo");
  EXPECT_EQ(fw::controlText(&dialog, 170), "Data assigned");
  // Another printer's row replaces the settings whole, so the result must equal profile 3 with no
  // text left over.
  fw::selectRows(&dialog, 190, {3});
  for (int id : {170, 171, 172}) EXPECT_EQ(fw::controlText(&dialog, id), "No data assigned");
  fw::pressButton(&dialog, 1);
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(dialog.settings(), magneticProfiles()[3]);
}

TEST_F(MagneticConfigDialogTest, LengthAndFillEdits) {
  MagneticConfigDialog dialog(nullptr, fargoWithFields(), nullptr);
  // Each track has its own limit, and a larger entry is cut to it: 99 becomes 76 here, 200 becomes
  // 104 on the third track.
  fw::setControlText(&dialog, 180, "99");
  EXPECT_EQ(fw::controlText(&dialog, 180), "76");
  fw::setControlText(&dialog, 182, "200");
  EXPECT_EQ(fw::controlText(&dialog, 182), "104");
  fw::setControlText(&dialog, 181, "12");
  EXPECT_EQ(dialog.settings().tracks[1].totalLength, 12u);

  // An empty 161 closes and blanks only the length of its track; button 151 stays usable.
  fw::setControlText(&dialog, 161, "");
  EXPECT_FALSE(fw::isControlEnabled(&dialog, 181));
  EXPECT_EQ(fw::controlText(&dialog, 181), "");
  EXPECT_TRUE(fw::isControlEnabled(&dialog, 151));

  // "No Printer" closes every track.
  fw::selectRows(&dialog, 190, {0});
  for (int id : {150, 151, 152, 160, 161, 162, 180, 181, 182}) EXPECT_FALSE(fw::isControlEnabled(&dialog, id)) << id;
}

TEST_F(MagneticConfigDialogTest, AssignFieldsRunsTheFieldAssignment) {
  zString seen;
  MagneticConfigDialog dialog(nullptr, magneticProfiles()[4],
                              [&](const zString& text, const zString& mask) -> std::optional<zString> {
                                seen = mask;
                                // The literal is split because a hex escape takes every hex digit
                                // after it, and "Bad" would be read into \xAB.
                                return text + "\xAB" "Badge\xBB";
                              });
  fw::pressButton(&dialog, 152);
  EXPECT_EQ(seen, "[0-?]");
  EXPECT_EQ(fw::controlText(&dialog, 172), "Data assigned");
  EXPECT_EQ(fw::controlText(&dialog, 171), "No data assigned");
  fw::pressButton(&dialog, 2);
  EXPECT_EQ(dialog.result(), 2);
}

TEST_F(MagneticConfigDialogTest, TooLongTotalKeepsTheDialogOpen) {
  MagneticData settings = magneticProfiles()[4];
  settings.tracks[0].totalLength = 90;  // stored by an older program
  MagneticConfigDialog dialog(nullptr, settings, nullptr);
  // A length set before the dialog opens is not cut as an edit is, so button 1 must refuse the 90.
  fw::pressButton(&dialog, 1);
  EXPECT_FALSE(dialog.hasEnded());
  ASSERT_EQ(ui.asked().size(), 1u);
  EXPECT_EQ(ui.asked()[0].header, fw::loadString(25045));
  EXPECT_EQ(ui.asked()[0].secondText,
            "The maximum field length has been exceeded.  The maximum value is 76. Please re-enter a "
            "suitable value.");
  EXPECT_EQ(ui.asked()[0].style, 32);
}

}  // namespace
