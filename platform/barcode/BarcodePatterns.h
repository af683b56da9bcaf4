// The characters of the built-in bar-code faces: which byte draws which
// symbol character, shared by the translation and the glyph tables.
#pragma once

#include <cstdint>

namespace barcode_patterns {

inline constexpr const char* kFamily = "WASP ";

// Code 39 and Code 93 values 0-42; glyphs are the characters themselves.
inline constexpr const char* kCode39Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// Codabar values 0-19; glyphs are the characters themselves.
inline constexpr const char* kCodabarAlphabet = "0123456789-$:/.+ABCD";

inline constexpr char kI25Start = '(';
inline constexpr char kI25Stop = ')';
inline constexpr int kI25PairBase = 0x30;  // the pair 00-99 is 0x30 + value

inline constexpr char kMsiStart = '(';
inline constexpr char kMsiStop = ')';

// Code 93: value v draws glyph kCode93Glyphs[v] (the shifts are a-d).
inline constexpr const char* kCode93Glyphs = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%abcd";
inline constexpr char kCode93Start = '*';
inline constexpr char kCode93Stop = '!';  // with the termination bar

// UPC and EAN: odd-parity digits are '0'-'9', even parity and right-hand
// digits start at these bytes.
inline constexpr int kUpcEvenBase = 'A';
inline constexpr int kUpcRightBase = 'a';
inline constexpr char kUpcGuard = '[';
inline constexpr char kUpcCentre = '-';
inline constexpr char kUpcEEndGuard = ']';
inline constexpr char kUpcSupplementGap = ' ';
inline constexpr char kUpcSupplementStart = '<';
inline constexpr char kUpcSupplementSeparator = ',';

inline constexpr char kPostnetFrame = '|';

inline constexpr int kCode128GlyphBase = 0x20;  // value v is 0x20 + v

// The face name of a kit symbology number, or null.
const char* faceName(int32_t kitSymbology);

}  // namespace barcode_patterns
