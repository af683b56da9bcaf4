// Private profile (INI) files with the behaviour programs written for Windows
// rely on: sections and keys match without regard to case, the first match
// wins, a write changes only the line it concerns and keeps every other byte
// of the file, new lines end in CR LF, and texts are Windows-1252 bytes that
// pass through unchanged. Paths are program texts (Windows-1252, '\' or
// '/'); an existing file is found without regard to case.
#pragma once

#include "platform/codepage/zString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace win {

// Copies the value of `key` in `section` (or `defaultValue` when the file,
// the section or the key is missing) into `buffer`, cut to size - 1
// characters and zero-terminated. Blanks around the value are dropped, and
// one pair of matching quotes around it. Answers the number of characters
// copied.
std::size_t getPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, char* buffer,
                                    std::size_t size, const std::string& path);

// The same, answering the whole value.
zString getPrivateProfileString(std::string_view section, std::string_view key,
                                std::string_view defaultValue, const std::string& path);

// The value as a decimal integer (leading digits with an optional sign; a
// text without digits gives 0), or `defaultValue` when the key is missing.
int getPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::string& path);

// Sets `key` in `section` to `value`, creating the file, the section or the
// key when missing. A null `value` deletes the key; a null `key` deletes the
// section with all its keys. Answers false when the file cannot be written.
bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& path);

// File attributes. Read-only is the owner's write bit; hidden has no form
// on this platform and is accepted without effect.
constexpr uint32_t kFileAttributeReadOnly = 0x01;
constexpr uint32_t kFileAttributeHidden = 0x02;
constexpr uint32_t kFileAttributeNormal = 0x80;
bool setFileAttributes(const std::string& path, uint32_t attributes);

}  // namespace win
