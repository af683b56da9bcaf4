// Where the program keeps things on Linux: its registry values, the shared
// data folders, its own folder and a private folder for temporary files.
// Folders are answered as program texts (Windows-1252) ending in '/'.
#pragma once

#include "platform/codepage/zString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// The registry of the program is a small settings file per key:
// $XDG_CONFIG_HOME/<key in lower case>/registry (default ~/.config), one
// "Name=value" line per value, names matched without case, '#' or ';'
// starting a comment line.
std::string registryFilePath(std::string_view key);
// A DWORD value of the key: its decimal (or 0x hexadecimal) number. None
// when the file or the value is missing; a value that is no number reads
// as an empty text does on Windows, so it is answered as 0.
std::optional<uint32_t> queryRegistryDword(std::string_view key, std::string_view valueName);

// The common application-data folder: $XDG_DATA_HOME, else ~/.local/share.
std::optional<zString> commonAppDataFolder();
// The common documents folder: $XDG_DOCUMENTS_DIR, else ~/Documents.
std::optional<zString> commonDocumentsFolder();

// The folder of the running program; tests may set another one.
zString programFolder();
void setProgramFolder(const zString& folder);

// A folder for temporary files that only this user can enter (0700):
// $XDG_RUNTIME_DIR/vellacard, else $TMPDIR (or /tmp)/vellacard-<uid>, else
// (when that name belongs to someone else) $XDG_CACHE_HOME (or
// ~/.cache)/vellacard. Every instance of the user finds the same one. Never
// a shared folder; one this process made goes at exit when it is empty.
std::optional<zString> privateTempFolder();
// A temporary file name of the Windows shape, not created:
// folder + the first three characters of the prefix + the number in
// hexadecimal + ".tmp".
zString tempFileName(const zString& folder, std::string_view prefix, uint32_t unique);

}  // namespace win
