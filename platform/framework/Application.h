// The application object and what the whole program shares through it: the
// main window, the help handler, the tick count, the command line.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/framework/zString.h"

class QWidget;
class QApplication;

namespace fw {

// The application object: builds the Qt application, keeps numbers in
// texts and files with a decimal point (LC_NUMERIC "C") and runs the loop.
class Application {
 public:
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The command line after the program name, words joined by blanks; a
  // word holding a blank is put between double quotes.
  const zString& commandLine() const { return commandLine_; }
  // Runs the message loop until quit; answers the exit code.
  int run();
  // Ends the message loop; counted so that tests see the request.
  static void quit();
  static int quitRequests();

 private:
  QApplication* app_;
  zString commandLine_;
};

QWidget* mainWindow();
void setMainWindow(QWidget* window);

// Opens the help on a context id (set by the help room; nothing by default).
void setHelpHandler(std::function<void(int contextId)> handler);
void showHelp(int contextId);

// Milliseconds since an arbitrary start, like GetTickCount. Tests may set
// their own clock.
uint32_t tickCount();
void setTickSource(std::function<uint32_t()> source);

}  // namespace fw
