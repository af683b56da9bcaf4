#include "photo/PhotoFile.h"

#include "platform/win/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* openPlainFileForReading(const std::string& nativePath) {
  // Opened without waiting, so that a pipe put in a picture's place cannot
  // hang the caller (a print run); only a plain file is read.
  const int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

std::FILE* openProgramFile(const std::string& programPath, const char* mode) {
  const std::string native = win::nativePath(programPath);
  if (mode[0] == 'r') return openPlainFileForReading(native);
  return std::fopen(native.c_str(), mode);
}

void removeProgramFile(const std::string& programPath) { std::remove(win::nativePath(programPath).c_str()); }
