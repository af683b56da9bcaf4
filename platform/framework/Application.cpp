#include "platform/framework/Application.h"

#include <chrono>
#include <clocale>
#include <malloc.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "platform/framework/QtText.h"

namespace fw {
namespace {
QPointer<QWidget>& mainWindowSlot() {
  static QPointer<QWidget> window;
  return window;
}
std::function<void(int)>& helpSlot() {
  static std::function<void(int)> handler;
  return handler;
}
std::function<uint32_t()>& tickSlot() {
  static std::function<uint32_t()> source;
  return source;
}
}  // namespace

Application::Application(int& argc, char** argv) : app_(new QApplication(argc, argv)) {
  std::setlocale(LC_NUMERIC, "C");
  // Each printed badge allocates and frees the same large buffers (picture
  // rows, PDF image streams): a few megabytes of them are kept for reuse
  // rather than handed back to the system and faulted in again page by page.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 4 << 20);
  QStringList args = QCoreApplication::arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (!commandLine_.empty()) commandLine_ += ' ';
    zString word = fromQt(args[i]);
    commandLine_ += word.find(' ') == zString::npos ? word : '"' + word + '"';
  }
}

Application::~Application() { delete app_; }

int Application::run() { return app_->exec(); }

namespace {
int quitCount = 0;
}

void Application::quit() {
  ++quitCount;
  QCoreApplication::quit();
}

int Application::quitRequests() { return quitCount; }

QWidget* mainWindow() { return mainWindowSlot().data(); }

void setMainWindow(QWidget* window) { mainWindowSlot() = window; }

void setHelpHandler(std::function<void(int)> handler) { helpSlot() = std::move(handler); }

void showHelp(int contextId) {
  if (helpSlot()) helpSlot()(contextId);
}

uint32_t tickCount() {
  if (tickSlot()) return tickSlot()();
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void setTickSource(std::function<uint32_t()> source) { tickSlot() = std::move(source); }

}  // namespace fw
