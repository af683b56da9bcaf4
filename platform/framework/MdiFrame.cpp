/*
 * Runs a multi-document window: a QMdiArea holds the children, and a QStackedWidget in the menu's
 * place holds the frame's menu bar beside the children's own. A change of active sub-window
 * arrives as a Qt signal, is mapped back to its MdiChild through children_, and picks the bar to
 * show. A child enters that list while it is constructed and leaves it in its destructor. Popups
 * must be appended to the frame before a child builds its own menu, or that menu lacks them.
 */
#include "platform/framework/MdiFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>

#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"

namespace fw {

constexpr int kFirstChildId = 1000;

MdiChild::MdiChild(MdiFrame* frame, const zString& caption) : frame_(frame) {
  {
    // No activation signal while this object is still being built.
    QSignalBlocker quiet(frame->client());
    sub_ = frame->client()->addSubWindow(this);
  }
  // addSubWindow makes the wrapper delete itself on close; here the child's destructor disposes of
  // it, so that must be off.
  sub_->setAttribute(Qt::WA_DeleteOnClose, false);
  sub_->setWindowTitle(toQt(caption));
  sub_->installEventFilter(this);
  frame->childCreated(this);
  // Showing can activate the window, and the frame's handler would then get a child whose derived
  // constructor has not run.
  QSignalBlocker quiet(frame->client());
  sub_->show();  // child windows are visible when made
}

MdiChild::~MdiChild() {
  // Without a frame the sub-window and the menus are going with the frame.
  if (!frame_) return;
  // The frame lets go first: childGone still compares the shown bar with ownMenu_ and goes back to
  // the main bar if they match.
  frame_->childGone(this);
  if (ownMenu_) ownMenu_->deleteLater();
  // Detaches this widget, already being destroyed, so that deleting the sub-window does not delete
  // it a second time.
  sub_->setWidget(nullptr);
  sub_->deleteLater();
}

QMenuBar* MdiChild::useOwnMenu(int menuId) {
  ownMenu_ = new QMenuBar;
  ownMenu_->setNativeMenuBar(false);
  loadMenuBar(menuId, ownMenu_, frame_->menuHandlers());
  for (QMenu* popup : frame_->appended_) ownMenu_->addMenu(popup);
  frame_->menus_->addWidget(ownMenu_);
  if (frame_->activeChild() == this) frame_->showMenuOf(this);
  return ownMenu_;
}

void MdiChild::setCaption(const zString& caption) { sub_->setWindowTitle(toQt(caption)); }

void MdiChild::activate() {
  frame_->client()->setActiveSubWindow(sub_);
  // Set directly too, since a window that became active while signals were blocked has sent no
  // activation signal.
  frame_->showMenuOf(this);
}

bool MdiChild::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sub_ && event->type() == QEvent::Close) {
    // Swallowed so that Qt does not close the sub-window itself; deletion waits for the event loop
    // because sub_ is still handling this event.
    event->ignore();
    if (!notReady()) deleteLater();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool MdiChild::closeWindow() {
  if (notReady()) return false;
  // Deletes at once, unlike the close box, so the caller must not touch the child after true comes
  // back.
  delete this;
  return true;
}

MdiFrame::MdiFrame(QWidget* parent, int width, int height) : QMainWindow(parent) {
  client_ = new QMdiArea(this);
  client_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  client_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(client_);
  // Menu bars are kept side by side; the active child's own menu is shown.
  menus_ = new QStackedWidget(this);
  mainMenu_ = new QMenuBar;
  mainMenu_->setNativeMenuBar(false);
  menus_->addWidget(mainMenu_);
  setMenuWidget(menus_);
  resize(width, height);
  connect(client_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    MdiChild* child = childOf(sub);
    showMenuOf(child);
    onChildActivated(child);
  });
}

MdiFrame::~MdiFrame() {
  // The QWidget base destructor deletes the children after children_ is gone. No activation may
  // reach the frame then, and a null frame_ makes their destructors skip the calls back into it.
  QObject::disconnect(client_, nullptr, this, nullptr);
  for (MdiChild* child : children_) child->frame_ = nullptr;
}

QMenuBar* MdiFrame::shownMenu() const { return qobject_cast<QMenuBar*>(menus_->currentWidget()); }

MenuHandlers MdiFrame::menuHandlers() {
  MenuHandlers h;
  h.command = [this](int id) {
    onMenuUse();
    dispatchCommand(id);
  };
  h.hover = [this](int id) {
    onMenuUse();
    onMenuHover(id);
  };
  return h;
}

void MdiFrame::appendPopup(QMenu* popup) {
  appended_.push_back(popup);
  mainMenu_->addMenu(popup);
}

void MdiFrame::setWindowMenu(QMenu* popup) {
  windowMenu_ = popup;
  connect(popup, &QMenu::aboutToShow, this, [this] { fillWindowMenu(); });
}

// Rebuilt each time the popup opens. The third child gets "&3", its title and id 1002; choosing it
// activates the child directly, without dispatchCommand.
void MdiFrame::fillWindowMenu() {
  for (QAction* a : windowListItems_) {
    windowMenu_->removeAction(a);
    a->deleteLater();
  }
  windowListItems_.clear();
  if (children_.empty()) return;
  windowListItems_.push_back(windowMenu_->addSeparator());
  int n = 0;
  for (MdiChild* child : children_) {
    QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(n + 1).arg(child->subWindow()->windowTitle()));
    a->setCheckable(true);
    a->setChecked(child == activeChild());
    a->setProperty("commandId", kFirstChildId + n);
    connect(a, &QAction::triggered, this, [child] { child->activate(); });
    windowListItems_.push_back(a);
    ++n;
  }
}

bool MdiFrame::installAccelerators(const char* name) {
  const res::AcceleratorTable* table = acceleratorTable(name);
  if (!table) return false;
  for (const res::Accelerator& a : table->entries) {
    auto* key = new QShortcut(QKeySequence(QString::fromStdString(a.keys)), this);
    key->setContext(Qt::WindowShortcut);
    int command = a.command;
    connect(key, &QShortcut::activated, this, [this, command] { dispatchCommand(command); });
  }
  return true;
}

void MdiFrame::dispatchCommand(int command) {
  if (MdiChild* child = activeChild())
    if (child->onCommand(command)) return;
  onCommand(command);
}

// A copy, so a caller may close children while going through it.
std::vector<MdiChild*> MdiFrame::children() const { return children_; }

MdiChild* MdiFrame::childOf(QMdiSubWindow* sub) const {
  for (MdiChild* child : children_)
    if (sub && child->subWindow() == sub) return child;
  return nullptr;
}

MdiChild* MdiFrame::activeChild() const { return childOf(client_->activeSubWindow()); }

void MdiFrame::cascade() { client_->cascadeSubWindows(); }
void MdiFrame::tile() { client_->tileSubWindows(); }

void MdiFrame::arrangeIcons() {
  // Minimised children lined up along the bottom edge of the client area.
  int x = 0;
  for (MdiChild* child : children_) {
    QMdiSubWindow* sub = child->subWindow();
    if (!sub->isMinimized()) continue;
    sub->move(x, client_->viewport()->height() - sub->height());
    x += sub->width();
  }
}

void MdiFrame::closeEvent(QCloseEvent* event) {
  if (notReady())
    event->ignore();
  else
    event->accept();
}

void MdiFrame::childCreated(MdiChild* child) { children_.push_back(child); }

void MdiFrame::childGone(MdiChild* child) {
  std::erase(children_, child);
  if (menus_->currentWidget() == child->ownMenu()) menus_->setCurrentWidget(mainMenu_);
}

void MdiFrame::showMenuOf(MdiChild* child) {
  QMenuBar* bar = child && child->ownMenu() ? child->ownMenu() : mainMenu_;
  menus_->setCurrentWidget(bar);
}

}  // namespace fw
