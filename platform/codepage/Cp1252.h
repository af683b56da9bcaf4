// Windows-1252, the code page of every text the program keeps in memory and
// in files. Conversion happens only where text meets Unicode (Qt, the
// terminal); bytes 128-159 differ from Latin-1.
#pragma once

#include <string>
#include <string_view>

namespace cp1252 {

// The Unicode code point of a Windows-1252 byte. The five bytes that the
// code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control of the same value, as Windows does, so every byte round-trips.
char32_t toUnicode(unsigned char byte);

// The Windows-1252 byte of a code point, or `fallback` when it has none.
char fromUnicode(char32_t codePoint, char fallback = '?');

// Whole texts: Windows-1252 bytes <-> UTF-8.
std::string toUtf8(std::string_view bytes);
std::string fromUtf8(std::string_view utf8, char fallback = '?');

}  // namespace cp1252
