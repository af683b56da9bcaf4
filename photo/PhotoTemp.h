// Temporary photo files live in a private folder of this process (mode 0700),
// never under a fixed name in a shared folder.
#pragma once

#include <string>

// A new file name in the private folder with the given extension (".PCX").
std::string makePhotoTempName(const std::string& extension);
