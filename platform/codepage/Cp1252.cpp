/*
 * Converts single characters and whole texts between Windows-1252 and Unicode. Both directions use
 * kHigh for bytes 0x80 to 0x9F and plain numeric equality elsewhere, so one table keeps them
 * consistent. The UTF-8 functions build on the single-character ones, and undecodable or
 * unmappable input becomes the fallback character instead of an error.
 */
#include "platform/codepage/Cp1252.h"

#include <array>

namespace cp1252 {
namespace {

// Code points of bytes 0x80-0x9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

char32_t toUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

// Code points 0x80 to 0x9F are not passed straight through but searched in the table: 0x81 is
// found there, while 0x80 is not and gives the fallback.
char fromUnicode(char32_t codePoint, char fallback) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    return static_cast<char>(codePoint);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == codePoint) return static_cast<char>(0x80 + i);
  return fallback;
}

std::string toUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // char may be signed, so the cast keeps bytes from 0x80 up from turning into huge code points.
  for (char b : bytes) appendUtf8(out, toUnicode(static_cast<unsigned char>(b)));
  return out;
}

std::string fromUtf8(std::string_view utf8, char fallback) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    // Number of continuation bytes announced by the lead byte; -1 marks a byte that can't start a
    // sequence.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= utf8.size()) {
      out += fallback;
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the lead: 5, 4 or 3 for one, two or three continuation
    // bytes. E2 82 AC builds up as 0x2, 0x82, 0x20AC and ends as byte 0x80.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      auto cont = static_cast<unsigned char>(utf8[i + k]);
      if ((cont & 0xC0) != 0x80) { valid = false; break; }
      c = (c << 6) | (cont & 0x3F);
    }
    if (!valid) {
      out += fallback;
      // Skips just the lead byte, so the byte that broke the sequence is read afresh. E2 82 41
      // gives two fallbacks and then 'A'.
      ++i;
      continue;
    }
    out += fromUnicode(c, fallback);
    i += extra + 1;
  }
  return out;
}

}  // namespace cp1252
