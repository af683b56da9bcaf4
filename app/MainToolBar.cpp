#include "app/MainToolBar.h"

#include "resources/Ids.h"

const MainToolBar::Button MainToolBar::kButtons[25] = {
    {0, 102, 102},  {1, 101, 101},  {2, 311, 311},  {3, 150, 150},   {4, 151, 151},
    {5, 160, 160},  {6, 163, 163},  {7, 162, 162},  {8, 161, 161},   {9, 165, 206},
    {10, 106, 199}, {11, 164, 164}, {12, 166, 166}, {13, 137, 198},  {14, 123, 127},
    {15, ids::cmd::kReverseSide, 3082}, {16, 170, 170}, {17, 171, 187}, {18, 172, 133}, {19, 145, 145},
    {20, 138, 128}, {21, 152, 152}, {22, 153, 153}, {23, 105, 105},  {24, 560, 560},
};

namespace {
// The groups, in order, as command ids.
const std::vector<std::vector<int>> kGroups = {
    {102, 101}, {311}, {150, 151}, {160, 163, 162, 161}, {165, 106, 164, 166, 137},
    {123, ids::cmd::kReverseSide}, {170, 171, 172, 145, 138}, {152, 153}, {105, 560}};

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
    if (added) addGap(3);
  }
  addGap(3);  // the final gap closes the bar
}

bool MainToolBar::hasButton(int command) const {
  const Button* b = entryOf(command);
  return b && (mask_ >> b->bit) & 1;
}

void MainToolBar::enableButton(int command, bool enabled) {
  if (hasButton(command)) fw::ToolBar::enableButton(command, enabled);
}

void MainToolBar::checkButton(int command, bool checked) {
  if (hasButton(command)) fw::ToolBar::checkButton(command, checked);
}
