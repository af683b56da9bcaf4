// Picture and photo files are named by program paths (Windows-1252, '\' or
// '/' between folders, as stored names from Windows hold them); these open
// and delete them by their native form.
#pragma once

#include <cstdio>
#include <string>

#include "resources/Ids.h"

// The first text and style of the photo files' error boxes.
using ids::str::kErrorHeader;

// Reading ("r" modes) opens plain files only: a pipe, device or folder
// answers null, as a missing file does.
std::FILE* openProgramFile(const std::string& programPath, const char* mode);
// The same for a native path.
std::FILE* openPlainFileForReading(const std::string& nativePath);
void removeProgramFile(const std::string& programPath);
