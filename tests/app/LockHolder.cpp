// A program instance for the single-instance tests.
//   hold  LOCK TITLE  writes the lock file and serves its window: prints
//                     "ready", then "raised" whenever it is brought to the
//                     front; ends after 60 s or when killed.
//   start LOCK TITLE  the start-up check of the program: exits with 3 when
//                     a running instance was raised, with 4 when it would
//                     run without the lock, else writes the lock file as the
//                     new instance and exits with 0.
#include "app/LockFile.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 64;
  const bool holding = std::strcmp(argv[1], "hold") == 0;
  QMLockFile& lock = lockFile();
  lock.setPath(argv[2]);
  if (!holding) {
    if (lock.activateRunningInstance()) return 3;
    if (!lock.holdsLock()) return 4;
    return lock.write(win::currentWindowHandle(), argv[3]) ? 0 : 2;
  }
  lock.setWindow(nullptr, [] {
    std::printf("raised\n");
    std::fflush(stdout);
  });
  if (!lock.write(win::currentWindowHandle(), argv[3])) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  QTimer::singleShot(60000, &app, &QCoreApplication::quit);
  const int result = app.exec();
  lock.remove();
  return result;
}
