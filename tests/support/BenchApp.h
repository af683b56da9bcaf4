// The one QApplication of a benchmark program, made on first use, and what
// the benchmarks keep for the whole run (fixtures, windows, temporary
// folders). The benchmark main (BenchMain.cpp) ends them when the
// benchmarks are done, while main still runs: the kept objects newest
// first, then the application. So no window outlives the application, and
// no application is left to the end of the program's statics, where Qt's
// own are already gone.
#pragma once

#include <QApplication>

#include <memory>
#include <vector>

namespace benchrun {

inline std::vector<std::shared_ptr<void>>& kept() {
  static std::vector<std::shared_ptr<void>> objects;
  return objects;
}

inline std::unique_ptr<QApplication>& application() {
  static std::unique_ptr<QApplication> app;
  return app;
}

}  // namespace benchrun

inline QApplication& benchApp() {
  std::unique_ptr<QApplication>& app = benchrun::application();
  if (!app) {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
  return *app;
}

// Keeps `object` (made with new) until the benchmarks end; answers it.
template <class T>
T& keptForRun(T* object) {
  benchrun::kept().push_back(std::shared_ptr<T>(object));
  return *object;
}

// Ends what the run kept, newest first, then the application.
inline void endBenchRun() {
  std::vector<std::shared_ptr<void>>& kept = benchrun::kept();
  while (!kept.empty()) kept.pop_back();
  benchrun::application().reset();
}
