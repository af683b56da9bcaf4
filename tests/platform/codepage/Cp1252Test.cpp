/*
 * Checks the cp1252 conversions byte by byte against iconv, then with chosen characters and
 * malformed UTF-8. iconvToUtf8 reports through its flag whether the reference knows a byte, which
 * decides what the loop expects of toUtf8 or toUnicode; the round trips must hold for all 256
 * bytes either way.
 */
#include "platform/codepage/Cp1252.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

// glibc's own CP1252 converter is the independent reference; it refuses
// the five unassigned bytes.
std::string iconvToUtf8(unsigned char byte, bool& ok) {
  iconv_t cd = iconv_open("UTF-8", "CP1252");
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  ok = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  // iconv lowers outLeft by what it wrote: byte 0x80 becomes E2 82 AC, leaving 5 of 8, so 3 bytes
  // are returned.
  return std::string(out, sizeof out - outLeft);
}

TEST(Cp1252, EveryByteMatchesTheSystemConverterAndRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const std::string one(1, static_cast<char>(byte));
    bool assigned = false;
    const std::string reference = iconvToUtf8(byte, assigned);
    if (assigned) {
      EXPECT_EQ(cp1252::toUtf8(one), reference) << "byte " << b;
    } else {
      // An unassigned byte keeps its own value, such as 0x81 to U+0081, so it can still
      // round-trip.
      EXPECT_EQ(cp1252::toUnicode(byte), char32_t(b)) << "unassigned byte " << b;
    }
    EXPECT_EQ(cp1252::fromUnicode(cp1252::toUnicode(byte)), static_cast<char>(byte)) << b;
    EXPECT_EQ(cp1252::fromUtf8(cp1252::toUtf8(one)), one) << b;
  }
}

TEST(Cp1252, BytesThatAreNotLatin1) {
  EXPECT_EQ(cp1252::toUnicode(128), U'\u20AC');
  EXPECT_EQ(cp1252::toUnicode(139), U'\u2039');
  EXPECT_EQ(cp1252::toUnicode(155), U'\u203A');
  EXPECT_EQ(cp1252::toUnicode(147), U'\u201C');
  EXPECT_EQ(cp1252::toUnicode(148), U'\u201D');
  EXPECT_EQ(cp1252::toUnicode(171), U'\u00AB');
  EXPECT_EQ(cp1252::toUnicode(187), U'\u00BB');
}

TEST(Cp1252, TextsWithoutAByteBecomeTheFallback) {
  // The three UTF-8 bytes of U+4E2D give one fallback character, not three.
  EXPECT_EQ(cp1252::fromUtf8("a\u4E2Db"), "a?b");
  EXPECT_EQ(cp1252::fromUtf8("\xC3"), "?");        // cut-off sequence
  // Only the lead byte is replaced; the "(" after it is kept as a character of its own.
  EXPECT_EQ(cp1252::fromUtf8("\xC3(", '_'), "_(");  // bad continuation
  EXPECT_EQ(cp1252::fromUtf8("\u00E9\u20AC"), "\xE9\x80");
}

}  // namespace
