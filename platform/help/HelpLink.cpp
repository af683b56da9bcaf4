#include "platform/help/HelpLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

namespace {

int links = 0;
bool active = false;
QPointer<QTextBrowser> window;

QString pageOf(int helpId) { return QStringLiteral(":/help/%1.html").arg(helpId); }

void showPage(const QString& resource) {
  if (!qApp) return;
  if (!window) {
    window = new QTextBrowser;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setOpenExternalLinks(false);
    window->setSearchPaths({QStringLiteral(":/help")});
    window->resize(560, 480);
  }
  if (QFile::exists(resource)) {
    window->setSource(QUrl(QStringLiteral("qrc") + resource));
  } else {
    window->setSource(QUrl());
    window->setHtml(QStringLiteral("<h1>Topic not found</h1><p>There is no help page for this topic.</p>"));
  }
  window->setWindowTitle(window->documentTitle().isEmpty() ? QStringLiteral("Help")
                                                           : window->documentTitle());
  window->show();
  window->raise();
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
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
    return false;
  return QDesktopServices::openUrl(url);
}
