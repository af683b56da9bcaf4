/*
 * Shows help pages from the program's resources in one text window that all HelpLink objects
 * share. The objects themselves only count: the first marks help as active, and when the last one
 * goes the window closes. Page requests run through showPage, which makes the window if there is
 * none, puts it under the running modal dialog, loads the page and raises it. openWebAddress
 * stands apart and hands web links to the desktop.
 */
#include "platform/help/HelpLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {

int links = 0;
bool active = false;
// Turns null by itself when Qt deletes the window, on close or along with its owner, so test it
// before use.
QPointer<QTextBrowser> window;

QString pageOf(int helpId) { return QStringLiteral(":/help/%1.html").arg(helpId); }

// Moves the help window under `owner` (none: a window of its own), keeping
// where it stands and whether it shows.
void moveWindowTo(QWidget* owner) {
  if (!window || window->parentWidget() == owner) return;
  const QRect place = window->geometry();
  const bool shown = window->isVisible();
  // setParent hides the widget and can lose its place, hence the values saved before and put back
  // after. Without Qt::Window it would be embedded in the owner.
  window->setParent(owner, Qt::Window);
  window->setGeometry(place);
  if (shown) window->show();
}

// While a modal dialog runs, Qt blocks every window that is not its own, so
// a help window opened from the dialog belongs to the dialog; when the
// dialog goes, the window moves to the dialog below it, or stands alone.
class ModalOwnerWatch : public QObject {
 public:
  using QObject::QObject;
  void follow(QWidget* owner) {
    if (owner) owner->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && window && watched == window->parentWidget()) {
      watched->removeEventFilter(this);
      QWidget* next = QApplication::activeModalWidget();
      // The dialog being hidden may still count as the active modal one; the window must not go
      // back under it.
      moveWindowTo(next == watched ? nullptr : next);
      follow(window->parentWidget());
    }
    return false;
  }
};

ModalOwnerWatch& modalOwnerWatch() {
  static QPointer<ModalOwnerWatch> watch;
  // The application owns the watch; once both are gone, the null pointer lets a later application
  // get a new one.
  if (!watch) watch = new ModalOwnerWatch(qApp);
  return *watch;
}

void showPage(const QString& resource) {
  if (!qApp) return;
  if (!window) {
    window = new QTextBrowser;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setOpenExternalLinks(false);
    window->setSearchPaths({QStringLiteral(":/help")});
    window->resize(560, 480);
  }
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window->parentWidget()) {
    moveWindowTo(modal);
    modalOwnerWatch().follow(modal);
  }
  if (QFile::exists(resource)) {
    // Id 12 gives ":/help/12.html", which QFile understands; the browser takes it as
    // "qrc:/help/12.html".
    window->setSource(QUrl(QStringLiteral("qrc") + resource));
  } else {
    window->setSource(QUrl());
    window->setHtml(QStringLiteral("<h1>Topic not found</h1><p>There is no help page for this topic.</p>"));
  }
  window->setWindowTitle(window->documentTitle().isEmpty() ? QStringLiteral("Help")
                                                           : window->documentTitle());
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

HelpLink::HelpLink() {
  if (links == 0) active = true;
  ++links;
}

HelpLink::HelpLink(int helpId) {
  if (links == 0) active = true;
  showContext(helpId);
  ++links;
}

HelpLink::~HelpLink() {
  if (--links == 0) {
    active = false;
    if (window) window->close();
  }
}

void HelpLink::showContext(int helpId) { showPage(pageOf(helpId)); }

void HelpLink::showContents() { showPage(QStringLiteral(":/help/index.html")); }

int HelpLink::openLinks() { return links; }

bool HelpLink::helpActive() { return active; }

std::string HelpLink::shownPage() {
  return window && window->isVisible() ? window->source().toString().toStdString() : std::string();
}

std::string HelpLink::shownText() {
  return window && window->isVisible() ? window->toPlainText().toStdString() : std::string();
}

bool HelpLink::hasPage(int helpId) { return QFile::exists(pageOf(helpId)); }

bool openWebAddress(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  // A bare "name/page" parses as a path without a host and is refused, as are file and mailto
  // addresses. QUrl lowercases the scheme, so "HTTP" passes.
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return false;
  return QDesktopServices::openUrl(url);
}
