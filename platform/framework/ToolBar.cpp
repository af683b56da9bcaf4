/*
 * Builds buttons named after their command ids and finds them again by that name, so no separate
 * table of buttons is kept. A click calls onCommand_ with the id. Enabling or checking changes the
 * button first and then the item of the same id in the linked menu, if a menu is linked.
 */
#include "platform/framework/ToolBar.h"

#include <QLayout>
#include <QToolButton>

#include "platform/framework/Menu.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"

namespace fw {

ToolBar::ToolBar(QWidget* parent, std::function<void(int)> onCommand)
    : QToolBar(parent), onCommand_(std::move(onCommand)) {
  setMovable(false);
  setFloatable(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setIconSize(QSize(25, 22));
  setContentsMargins(0, 0, 0, 0);
  layout()->setSpacing(0);
}

void ToolBar::addButton(int commandId, int bitmapId, int width, int height) {
  auto* b = new QToolButton(this);
  b->setObjectName(QString::number(commandId));
  b->setIcon(QIcon(bitmap(bitmapId)));
  b->setIconSize(QSize(width, height));
  b->setFixedSize(width + 4, height + 4);
  b->setAutoRaise(false);
  b->setToolTip(toQt(loadString(commandId)));
  // Qt sends this as a status tip event while the pointer is over the button.
  b->setStatusTip(b->toolTip());
  connect(b, &QToolButton::clicked, this, [this, commandId] {
    if (onCommand_) onCommand_(commandId);
  });
  addWidget(b);
  items_.emplace_back(commandId, width);
}

void ToolBar::addGap(int pixels) {
  auto* gap = new QWidget(this);
  // A gap runs along the bar: across a vertical bar it would add nothing.
  if (orientation() == Qt::Vertical)
    gap->setFixedHeight(pixels);
  else
    gap->setFixedWidth(pixels);
  addWidget(gap);
  // Id 0 marks a gap in the list, so it cannot serve as a command id.
  items_.emplace_back(0, pixels);
}

QToolButton* ToolBar::button(int commandId) const {
  return findChild<QToolButton*>(QString::number(commandId), Qt::FindDirectChildrenOnly);
}

void ToolBar::enableButton(int commandId, bool enabled) {
  QToolButton* b = button(commandId);
  // An id without a button changes nothing, not even the menu item.
  if (!b) return;
  b->setEnabled(enabled);
  if (menu_) enableMenuItem(menu_(), commandId, enabled);
}

void ToolBar::checkButton(int commandId, bool checked) {
  QToolButton* b = button(commandId);
  if (!b) return;
  // New buttons are not checkable, and setChecked has no effect on those.
  b->setCheckable(true);
  b->setChecked(checked);
  if (menu_) checkMenuItem(menu_(), commandId, checked);
}

bool ToolBar::isButtonEnabled(int commandId) const {
  QToolButton* b = button(commandId);
  return b && b->isEnabled();
}

bool ToolBar::isButtonChecked(int commandId) const {
  QToolButton* b = button(commandId);
  return b && b->isChecked();
}

void ToolBar::clickButton(int commandId) {
  if (QToolButton* b = button(commandId); b && b->isEnabled()) b->click();
}

std::vector<std::pair<int, int>> ToolBar::layoutItems() const { return items_; }

}  // namespace fw
