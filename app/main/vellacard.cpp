// The badge program's entry point and main routine.
//
// Environment (used by tools/start on machines without a display):
//   MARQ_SCREENSHOT=<file.png>   save a picture of the main window ...
//   MARQ_SCREENSHOT_AFTER=<ms>   ... this long after the start (default 3000)
//   MARQ_QUIT_AFTER_SCREENSHOT=1 and end the program afterwards
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QCoreApplication>
#include <QPixmap>
#include <QTimer>

#include "app/LockFile.h"
#include "app/MainFrame.h"
#include "app/ProgramWiring.h"
#include "app/Settings.h"
#include "foundation/ResourceString.h"
#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"
#include "platform/win/FileSystem.h"
#include "platform/win/Regional.h"
#include "platform/win/ShellFolders.h"

namespace {

void scheduleScreenshot(MainFrame* frame) {
  const char* file = std::getenv("MARQ_SCREENSHOT");
  if (!file || !*file) return;
  const char* after = std::getenv("MARQ_SCREENSHOT_AFTER");
  int ms = after && *after ? std::atoi(after) : 3000;
  bool quit = std::getenv("MARQ_QUIT_AFTER_SCREENSHOT") != nullptr;
  QString path = QString::fromLocal8Bit(file);
  QTimer::singleShot(ms, frame, [frame, path, quit] {
    frame->grab().save(path, "PNG");
    if (quit) frame->exitProgram();
  });
}

}  // namespace

int main(int argc, char** argv) {
  win::makeFileSizeLimitAnError();
  fw::Application app(argc, argv);
  win::restoreNumericLocale();
  ResourceStringCache::Scope scope;

  zString programFile = win::programPath(QCoreApplication::applicationFilePath().toStdString());
  lockFile().setPathFromModule(programFile);
  if (lockFile().activateRunningInstance()) return 0;  // the running one is in front now
  setIniPath(iniPathFor(programFile));
  // The program-data folder: where the lock file lies.
  zString dataFolder = std::filesystem::path(lockFile().path()).parent_path().string() + "/";
  win::createFolders(dataFolder);

  StartOptions options;
  options.programFile = programFile;
  options.programFolder = win::programFolder();
  options.dataFolder = dataFolder;
  options.commandLine = app.commandLine();
  options.versionText = programVersionText();
  std::unique_ptr<MainFrame> frame = buildProgramFrame(options);
  scheduleScreenshot(frame.get());
  int code = app.run();
  frame.reset();
  return code;
}
