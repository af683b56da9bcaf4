// Opening a file that must be a plain one: a pipe or a device in its place
// would block the program or feed it endless bytes.
#pragma once

#include <cstdio>
#include <string>

// Opens a plain file ("rb", or "wb" when writing) without blocking on a
// pipe or a device in its place; null with errno set (EISDIR for a folder,
// EINVAL for anything else that is no plain file).
std::FILE* openPlainFile(const std::string& path, bool writing);
