/*
 * Builds the tool bar from a fixed button table and a bit mask, then guards later state changes
 * with that same mask. The constructor walks the groups in screen order and adds the commands
 * whose bit is set. Enabling and checking go through hasButton, so a caller may name a command
 * this bar lacks and nothing happens.
 */
#include "app/MainToolBar.h"

#include "resources/Ids.h"

namespace cmd = ids::cmd;

// Commands by name; bitmaps by their resource number.
const MainToolBar::Button MainToolBar::kButtons[25] = {
    {0, cmd::kOpenDatabase, 102},
    {1, cmd::kNewDatabase, 101},
    {2, cmd::kEnterUserName, 311},
    {3, cmd::kNewBadge, 150},
    {4, cmd::kReviseBadge, 151},
    {5, cmd::kFirstRecord, 160},
    {6, cmd::kPreviousRecord, 163},
    {7, cmd::kNextRecord, 162},
    {8, cmd::kLastRecord, 161},
    {9, cmd::kSelectAll, 206},
    {10, cmd::kFastFind, 199},
    {11, cmd::kSelectionCriteria, 164},
    {12, cmd::kSortOrder, 166},
    {13, 137, 198},
    {14, cmd::kDossierDisplay, 127},
    {15, cmd::kReverseSide, 3082},
    {16, cmd::kVideoBoardCapture, 170},
    {17, cmd::kAcquirePhoto, 187},
    {18, cmd::kPhotoFromFile, 133},
    {19, 145, 145},
    {20, 138, 128},
    {21, cmd::kDeleteBadge, 152},
    {22, cmd::kDeleteSelectedBadges, 153},
    {23, cmd::kPrint, 105},
    {24, cmd::kHelpContents, 560},
};

namespace {
// The groups, in order, as command ids.
const std::vector<std::vector<int>> kGroups = {
    {cmd::kOpenDatabase, cmd::kNewDatabase},
    {cmd::kEnterUserName},
    {cmd::kNewBadge, cmd::kReviseBadge},
    {cmd::kFirstRecord, cmd::kPreviousRecord, cmd::kNextRecord, cmd::kLastRecord},
    {cmd::kSelectAll, cmd::kFastFind, cmd::kSelectionCriteria, cmd::kSortOrder, 137},
    {cmd::kDossierDisplay, cmd::kReverseSide},
    {cmd::kVideoBoardCapture, cmd::kAcquirePhoto, cmd::kPhotoFromFile, 145, 138},
    {cmd::kDeleteBadge, cmd::kDeleteSelectedBadges},
    {cmd::kPrint, cmd::kHelpContents}};

// Null for a command outside the table. The constructor may use the result unchecked only because
// hasButton has already accepted the command.
const MainToolBar::Button* entryOf(int command) {
  for (const MainToolBar::Button& b : MainToolBar::kButtons)
    if (b.command == command) return &b;
  return nullptr;
}
}  // namespace

MainToolBar::MainToolBar(QWidget* parent, int mask, std::function<void(int)> onCommand)
    : fw::ToolBar(parent, std::move(onCommand)), mask_(mask) {
  setFixedHeight(27 + 4);
  for (const std::vector<int>& group : kGroups) {
    bool added = false;
    for (int command : group) {
      if (!hasButton(command)) continue;
      addButton(command, entryOf(command)->bitmap, 25, 22);
      added = true;
    }
    // A group that got no button leaves no gap. In kMainMask bits 14 and 15 are clear, so that
    // whole group drops out and its neighbours stand 3 pixels apart, not 6.
    if (added) addGap(3);
  }
  addGap(3);  // the final gap closes the bar
}

bool MainToolBar::hasButton(int command) const {
  const Button* b = entryOf(command);
  // The null test guards the shift. With mask 5, bit 2 gives 5 >> 2 = 1, true; bit 1 gives 5 >> 1
  // = 2, whose lowest bit is 0, false.
  return b && (mask_ >> b->bit) & 1;
}

void MainToolBar::enableButton(int command, bool enabled) {
  if (hasButton(command)) fw::ToolBar::enableButton(command, enabled);
}

void MainToolBar::checkButton(int command, bool checked) {
  if (hasButton(command)) fw::ToolBar::checkButton(command, checked);
}
