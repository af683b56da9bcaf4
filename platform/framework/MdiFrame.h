// The MDI frame window and its child windows. Menu items, tool-bar buttons
// and accelerator keys all send command ids to dispatchCommand: the active
// child's own handler sees them first, then the frame's onCommand.
#pragma once

#include <vector>

#include <QMainWindow>
#include <QMdiSubWindow>

#include "platform/framework/Menu.h"
#include "platform/framework/zString.h"

class QMdiArea;
class QMenu;
class QMenuBar;
class QStackedWidget;

namespace fw {

class MdiFrame;

// A child window: the content widget of one MDI sub-window.
class MdiChild : public QWidget {
 public:
  MdiChild(MdiFrame* frame, const zString& caption);
  ~MdiChild() override;

  MdiFrame* frame() const { return frame_; }
  QMdiSubWindow* subWindow() const { return sub_; }
  // The close request: answers true when the window refuses to close.
  virtual bool notReady() { return false; }
  // Commands for this window while it is active; answers 1 when handled.
  virtual int onCommand(int /*command*/) { return 0; }
  // The window's own menu bar shown while it is active, or none.
  QMenuBar* ownMenu() const { return ownMenu_; }
  // Gives the window menu resource `menuId` (with the frame's Window and
  // Help popups appended) as its own menu.
  QMenuBar* useOwnMenu(int menuId);
  void setCaption(const zString& caption);
  void activate();
  // Closes through the close request (false when refused).
  bool closeWindow();

 protected:
  // The sub-window's close box asks the close request too.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class MdiFrame;
  MdiFrame* frame_;
  QMdiSubWindow* sub_;
  QMenuBar* ownMenu_ = nullptr;
};

class MdiFrame : public QMainWindow {
 public:
  // `windowMenuId`: the popup listing the child windows (may be 0).
  MdiFrame(QWidget* parent, int width, int height);
  ~MdiFrame() override;

  QMdiArea* client() const { return client_; }
  // The frame's own menu bar (shown while no child with its own menu is active).
  QMenuBar* mainMenu() const { return mainMenu_; }
  QMenuBar* shownMenu() const;
  // Popups appended to every menu bar (the Window and Help popups).
  void appendPopup(QMenu* popup);
  // The Window popup: lists the child windows after its own items.
  void setWindowMenu(QMenu* popup);
  MenuHandlers menuHandlers();

  // Keys of accelerator table `name` send their command ids.
  bool installAccelerators(const char* name);

  // Sends a command as a menu item would.
  void dispatchCommand(int command);
  // The frame's commands; answers 1 when handled.
  virtual int onCommand(int /*command*/) { return 0; }
  // Called before a command is dispatched from a menu (the first menu use).
  virtual void onMenuUse() {}
  // A menu item is highlighted: the status bar shows its help text.
  virtual void onMenuHover(int /*command*/) {}
  // The close request of the frame: true keeps the window.
  virtual bool notReady() { return false; }
  // The active child changed (also to none).
  virtual void onChildActivated(MdiChild* /*child*/) {}

  std::vector<MdiChild*> children() const;  // in the order they were made
  MdiChild* activeChild() const;
  void cascade();
  void tile();
  void arrangeIcons();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class MdiChild;
  void childCreated(MdiChild* child);
  void childGone(MdiChild* child);
  MdiChild* childOf(QMdiSubWindow* sub) const;
  void showMenuOf(MdiChild* child);
  void fillWindowMenu();

  QMdiArea* client_;
  QStackedWidget* menus_;
  QMenuBar* mainMenu_;
  QMenu* windowMenu_ = nullptr;
  std::vector<QMenu*> appended_;
  std::vector<MdiChild*> children_;
  std::vector<QAction*> windowListItems_;
};

}  // namespace fw
