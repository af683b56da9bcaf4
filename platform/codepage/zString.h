// The program's string type: a text of Windows-1252 bytes. Conversion to
// Unicode happens only at the Qt boundary (Cp1252.h).
#pragma once

#include <string>

using zString = std::string;
