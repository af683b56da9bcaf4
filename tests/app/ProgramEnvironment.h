// The environment of a real vellacard process started by a test: its own
// home and data folders, and no screen.
#pragma once

#include "tests/support/TempDir.h"

#include <QProcessEnvironment>

inline QProcessEnvironment programEnvironment(const TempDir& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.path().string()));
  env.insert("XDG_DATA_HOME", QString::fromStdString(home.file("data")));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.file("config")));
  env.insert("XDG_DOCUMENTS_DIR", QString::fromStdString(home.file("documents")));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}
