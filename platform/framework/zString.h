// The framework's string class: a text of Windows-1252 bytes. Conversion to
// Unicode happens only at the Qt boundary (platform/codepage).
#pragma once

#include <string>

using zString = std::string;
