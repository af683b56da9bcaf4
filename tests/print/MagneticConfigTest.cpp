/*
 * Checks the settings object behind the magnetic-stripe window without showing the window. Each
 * test copies a row of the built-in profile table, so its edits leave the table alone, and opens a
 * config on the copy. It then makes changes through the config's setters and reads the outcome
 * twice: as the per-track display state and as the settings to be stored. The two can differ on
 * purpose, as when a total is hidden but kept.
 */
#include "print/MagneticConfig.h"
#include "tests/database/ScriptedUi.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

namespace {

class MagneticConfigTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
};

TEST_F(MagneticConfigTest, OpensOnTheStoredPrinter) {
  MagneticData fargo = magneticProfiles()[2];
  fargo.tracks[0].assignedText = "\xAB" "Name\xBB";
  fargo.tracks[1].fillCharacter = "";
  MagneticConfig config(fargo);
  EXPECT_EQ(config.printerNames().size(), 9u);
  EXPECT_EQ(config.printerNames()[0], "No Printer");
  EXPECT_EQ(config.printerNames()[8], "Evolis");
  EXPECT_EQ(config.selectedPrinter(), 2);
  EXPECT_EQ(config.track(0).stateText, "Data assigned");
  EXPECT_EQ(config.track(1).stateText, "No data assigned");
  EXPECT_EQ(config.track(0).fillMask, "[ -_]");
  EXPECT_EQ(config.track(0).totalDigits, 2);
  EXPECT_EQ(config.track(2).totalDigits, 3);
  EXPECT_TRUE(config.track(0).totalEnabled);
  EXPECT_EQ(config.track(0).totalText, "76");
  EXPECT_FALSE(config.track(1).totalEnabled);  // no fill character
  EXPECT_EQ(config.track(1).totalText, "");

  // Settings of a printer the table does not know open as "No Printer".
  MagneticData unknown = fargo;
  // The tracks still hold the third row's values, so the disabled controls below show that an
  // unknown name resets the choice to row 0.
  unknown.printerName = "Homemade";
  MagneticConfig other(unknown);
  EXPECT_EQ(other.selectedPrinter(), 0);
  EXPECT_EQ(other.settings().printerName, "No Printer");
  EXPECT_EQ(other.settings().profileIndex, 0);
  for (int t = 0; t < 3; ++t) {
    EXPECT_FALSE(other.track(t).assignEnabled);
    EXPECT_FALSE(other.track(t).fillEnabled);
    EXPECT_FALSE(other.track(t).totalEnabled);
  }
}

TEST_F(MagneticConfigTest, ChoosingAPrinterTakesTheWholeRow) {
  MagneticData fargo = magneticProfiles()[2];
  for (auto& track : fargo.tracks) track.assignedText = "\xAB" "Id\xBB";
  MagneticConfig config(fargo);
  config.choosePrinter(3);
  EXPECT_EQ(config.settings(), magneticProfiles()[3]);
  // The rows carry no assigned text, so taking one whole drops the fields assigned before.
  for (int t = 0; t < 3; ++t) EXPECT_EQ(config.track(t).stateText, "No data assigned");
}

TEST_F(MagneticConfigTest, TotalLengthAndFillRules) {
  MagneticConfig config(magneticProfiles()[1]);
  // Both 200 and 0 leave the total at 76; 40 is in range and is taken.
  config.setTotalText(0, "200");
  EXPECT_EQ(config.track(0).totalText, "76");
  config.setTotalText(0, "0");
  EXPECT_EQ(config.settings().tracks[0].totalLength, 76u);
  config.setTotalText(0, "40");
  EXPECT_EQ(config.settings().tracks[0].totalLength, 40u);

  // Without a fill character the total is blank and disabled, but the stored 40 survives and shows
  // again once a fill is set.
  config.setFillText(0, "");
  EXPECT_FALSE(config.track(0).totalEnabled);
  EXPECT_EQ(config.track(0).totalText, "");
  EXPECT_EQ(config.settings().tracks[0].totalLength, 40u);
  config.setFillText(0, "*");
  EXPECT_TRUE(config.track(0).totalEnabled);
  EXPECT_EQ(config.track(0).totalText, "40");
  EXPECT_EQ(config.settings().tracks[0].fillCharacter, "*");
}

TEST_F(MagneticConfigTest, AssignFieldsAndAccept) {
  MagneticConfig config(magneticProfiles()[4]);
  zString maskSeen;
  config.assignFields(1, [&](const zString& text, const zString& mask) -> std::optional<zString> {
    maskSeen = mask;
    // The literal is split because B, a and d are hex digits and would otherwise extend the \xAB
    // escape.
    return text + "\xAB" "Badge\xBB";
  });
  EXPECT_EQ(maskSeen, "[0-?]");
  EXPECT_EQ(config.settings().tracks[1].assignedText, "\xAB" "Badge\xBB");
  EXPECT_EQ(config.track(1).stateText, "Data assigned");
  // Returning nullopt stands for a cancelled edit, so the track stays unassigned.
  config.assignFields(2, [](const zString&, const zString&) { return std::nullopt; });
  EXPECT_EQ(config.track(2).stateText, "No data assigned");
  EXPECT_EQ(config.accept(), std::nullopt);
  EXPECT_TRUE(ui.asked().empty());

  // A stored total above the maximum is refused on OK.
  MagneticData tooLong = magneticProfiles()[4];
  tooLong.tracks[2].totalLength = 500;
  MagneticConfig refused(tooLong);
  // The answer is the zero-based index of the refused track; nullopt means accepted.
  EXPECT_EQ(refused.accept(), 2);
  EXPECT_TRUE(ui.asked().empty());  // the window says why
}

}  // namespace
