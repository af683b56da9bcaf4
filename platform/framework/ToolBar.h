// A tool bar of bitmap buttons that send command ids. Linked to a menu, it
// keeps the menu item of the same id enabled/grayed and checked together
// with its button.
#pragma once

#include <functional>
#include <vector>

#include <QToolBar>

class QToolButton;

namespace fw {

class ToolBar : public QToolBar {
 public:
  ToolBar(QWidget* parent, std::function<void(int command)> onCommand);

  // A button `width` x `height` pixels showing bitmap resource `bitmapId`.
  void addButton(int commandId, int bitmapId, int width = 25, int height = 22);
  void addGap(int pixels);
  // Enable and check states of a button are applied to the item of the same
  // id in the menu `menu` answers at that moment (the frame's shown menu).
  void linkMenu(std::function<QWidget*()> menu) { menu_ = std::move(menu); }

  bool hasButton(int commandId) const { return button(commandId) != nullptr; }
  void enableButton(int commandId, bool enabled);
  void checkButton(int commandId, bool checked);
  bool isButtonEnabled(int commandId) const;
  bool isButtonChecked(int commandId) const;
  // Clicks as the user would (nothing when disabled).
  void clickButton(int commandId);
  // Button ids in order, 0 for each gap, with the gap's width.
  std::vector<std::pair<int, int>> layoutItems() const;

 private:
  QToolButton* button(int commandId) const;

  std::function<void(int)> onCommand_;
  std::function<QWidget*()> menu_;
  std::vector<std::pair<int, int>> items_;
};

}  // namespace fw
