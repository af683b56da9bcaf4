// Runs a test body in a child process, for scans through SANE's test
// backend: it cancels its reader thread when a scan ends, and a thread
// cancelled at the wrong moment can leave a lock of the C library or of
// AddressSanitizer held, so that the process hangs (scanimage too, at its
// exit). A child that hangs is ended and the body tried again. The child
// leaves by _exit, with SANE still loaded.
#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// The body's answer (0-255), or -2 when every attempt hung or crashed.
inline int runInChild(const std::function<int()>& body, int attempts = 3) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(body());
    for (int waited = 0; waited < 300; ++waited) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        break;
      }
      usleep(100 * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return -2;
}
