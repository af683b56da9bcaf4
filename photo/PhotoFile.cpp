#include "photo/PhotoFile.h"

#include "platform/win/FileSystem.h"

std::FILE* openProgramFile(const std::string& programPath, const char* mode) {
  return std::fopen(win::nativePath(programPath).c_str(), mode);
}

void removeProgramFile(const std::string& programPath) { std::remove(win::nativePath(programPath).c_str()); }
