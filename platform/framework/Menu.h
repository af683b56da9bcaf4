// Menus from menu resources. Every item is its own action carrying its
// command id, so a command is enabled, grayed, checked or renamed per menu
// (one item per id per menu), as the system expects.
#pragma once

#include <functional>

#include "platform/framework/zString.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace fw {

struct MenuHandlers {
  std::function<void(int command)> command;  // an item was chosen
  std::function<void(int command)> hover;    // an item is highlighted (0: a popup title, or a menu opens or closes)
};

// The top-level popups of menu `menuId` become menus of `bar`.
bool loadMenuBar(int menuId, QMenuBar* bar, const MenuHandlers& handlers);
// All items of menu `menuId` in one popup titled `title`.
QMenu* loadPopupMenu(int menuId, const zString& title, QWidget* parent, const MenuHandlers& handlers);

// The command id of an item (0 for separators and popups).
int commandOf(const QAction* item);
// The item of `commandId` in `menu` (a QMenuBar or QMenu, popups included),
// from a table of the menu's items kept beside it.
QAction* findMenuItem(QWidget* menu, int commandId);
bool enableMenuItem(QWidget* menu, int commandId, bool enabled);
bool checkMenuItem(QWidget* menu, int commandId, bool checked);
bool setMenuItemText(QWidget* menu, int commandId, const zString& text);
bool isMenuItemEnabled(QWidget* menu, int commandId);
bool isMenuItemChecked(QWidget* menu, int commandId);
// Chooses the item as the user would (nothing when it is grayed).
bool chooseMenuItem(QWidget* menu, int commandId);

}  // namespace fw
