#include "platform/framework/Menu.h"

#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <unordered_map>

#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"

namespace fw {
namespace {

const char* const kCommandProperty = "commandId";

void connectHandlers(QMenu* menu, const MenuHandlers& handlers) {
  if (handlers.hover)
    QObject::connect(menu, &QMenu::hovered, menu, [hover = handlers.hover](QAction* a) { hover(commandOf(a)); });
  // Opening and closing a menu put the free text back.
  if (handlers.hover) {
    QObject::connect(menu, &QMenu::aboutToShow, menu, [hover = handlers.hover] { hover(0); });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [hover = handlers.hover] { hover(0); });
  }
}

void fill(QMenu* menu, const std::vector<res::MenuItemTemplate>& items, const MenuHandlers& handlers) {
  for (const res::MenuItemTemplate& item : items) {
    switch (item.kind) {
      case res::MenuItemTemplate::Separator:
        menu->addSeparator();
        break;
      case res::MenuItemTemplate::Popup: {
        QMenu* popup = menu->addMenu(QString::fromStdString(item.caption));
        connectHandlers(popup, handlers);
        fill(popup, item.children, handlers);
        break;
      }
      case res::MenuItemTemplate::Item: {
        QAction* action = menu->addAction(QString::fromStdString(item.caption));
        int id = item.id;
        action->setProperty(kCommandProperty, id);
        action->setObjectName(QString::number(id));
        for (const std::string& style : item.styles) {
          if (style == "grayed") action->setEnabled(false);
          if (style == "checked") {
            action->setCheckable(true);
            action->setChecked(true);
          }
        }
        if (handlers.command)
          QObject::connect(action, &QAction::triggered, menu, [command = handlers.command, id] { command(id); });
        break;
      }
    }
  }
}

// The items of one menu (a bar or a popup, its popups included) by command
// id, kept beside the menu: built on the first look-up, and again only after
// items were added to or removed from it or one of its popups. Command
// states look items up many times a second; walking every action and
// reading its property each time cost more than the states themselves.
class CommandTable : public QObject {
 public:
  static CommandTable& of(QWidget* menu) {
    auto [it, added] = tables().try_emplace(menu, nullptr);
    if (added) it->second = new CommandTable(menu);
    return *it->second;
  }
  ~CommandTable() override { tables().erase(menu_); }

  QAction* find(int commandId) {
    if (stale_) rebuild();
    auto it = items_.find(commandId);
    return it == items_.end() ? nullptr : it->second.data();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved) stale_ = true;
    return QObject::eventFilter(watched, event);
  }

 private:
  explicit CommandTable(QWidget* menu) : QObject(menu), menu_(menu) { menu->installEventFilter(this); }
  // Menus live on the GUI thread only; the map outlives every menu.
  static std::unordered_map<const QWidget*, CommandTable*>& tables() {
    static auto* all = new std::unordered_map<const QWidget*, CommandTable*>;
    return *all;
  }
  void rebuild() {
    items_.clear();
    add(menu_->actions());
    stale_ = false;
  }
  // The first item of an id in menu order wins, as a walk would find it.
  void add(const QList<QAction*>& actions) {
    for (QAction* a : actions) {
      if (const int id = commandOf(a)) items_.try_emplace(id, a);
      if (QMenu* sub = a->menu()) {
        sub->installEventFilter(this);
        add(sub->actions());
      }
    }
  }

  QWidget* menu_;
  bool stale_ = true;
  std::unordered_map<int, QPointer<QAction>> items_;
};

}  // namespace

bool loadMenuBar(int menuId, QMenuBar* bar, const MenuHandlers& handlers) {
  const res::MenuTemplate* t = menuTemplate(menuId);
  if (!t) return false;
  for (const res::MenuItemTemplate& item : t->items) {
    if (item.kind == res::MenuItemTemplate::Popup) {
      QMenu* popup = bar->addMenu(QString::fromStdString(item.caption));
      connectHandlers(popup, handlers);
      fill(popup, item.children, handlers);
    } else if (item.kind == res::MenuItemTemplate::Item) {
      QMenu holder;  // a command directly on the bar
      fill(&holder, {item}, handlers);
      QAction* a = holder.actions().front();
      holder.removeAction(a);
      a->setParent(bar);
      bar->addAction(a);
    }
  }
  return true;
}

QMenu* loadPopupMenu(int menuId, const zString& title, QWidget* parent, const MenuHandlers& handlers) {
  auto* menu = new QMenu(toQt(title), parent);
  connectHandlers(menu, handlers);
  if (const res::MenuTemplate* t = menuTemplate(menuId)) fill(menu, t->items, handlers);
  return menu;
}

int commandOf(const QAction* item) {
  if (!item) return 0;
  QVariant v = item->property(kCommandProperty);
  return v.isValid() ? v.toInt() : 0;
}

QAction* findMenuItem(QWidget* menu, int commandId) {
  if (!menu || commandId == 0) return nullptr;
  return CommandTable::of(menu).find(commandId);
}

bool enableMenuItem(QWidget* menu, int commandId, bool enabled) {
  QAction* a = findMenuItem(menu, commandId);
  if (a) a->setEnabled(enabled);
  return a != nullptr;
}

bool checkMenuItem(QWidget* menu, int commandId, bool checked) {
  QAction* a = findMenuItem(menu, commandId);
  if (!a) return false;
  a->setCheckable(true);
  a->setChecked(checked);
  return true;
}

bool setMenuItemText(QWidget* menu, int commandId, const zString& text) {
  QAction* a = findMenuItem(menu, commandId);
  if (a) a->setText(toQt(text));
  return a != nullptr;
}

bool isMenuItemEnabled(QWidget* menu, int commandId) {
  QAction* a = findMenuItem(menu, commandId);
  return a && a->isEnabled();
}

bool isMenuItemChecked(QWidget* menu, int commandId) {
  QAction* a = findMenuItem(menu, commandId);
  return a && a->isChecked();
}

bool chooseMenuItem(QWidget* menu, int commandId) {
  QAction* a = findMenuItem(menu, commandId);
  if (!a || !a->isEnabled()) return false;
  a->trigger();
  return true;
}

}  // namespace fw
