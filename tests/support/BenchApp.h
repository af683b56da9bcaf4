// The one QApplication of a benchmark program, made on first use (benchmarks
// have no test environment to make it).
#pragma once

#include <QApplication>

inline QApplication& benchApp() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
  return application;
}
