// Keeps SANE's test backend mapped after SANE unloads it, so that leak
// reports of the backend itself name it (and tests/lsan.supp finds them).
// CTest names the backend's file, found in SANE's own library folder.
#pragma once

#include <dlfcn.h>

#include <cstdlib>

inline void keepSaneTestBackendLoaded(int mode = RTLD_LAZY) {
  static void* const handle = [mode]() -> void* {
    const char* path = std::getenv("MARQ_SANE_TEST_BACKEND");
    return path ? dlopen(path, mode | RTLD_NODELETE) : nullptr;
  }();
  (void)handle;
}
