#include "platform/barcode/BarcodeKit.h"
#include "platform/framework/display/BarFace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Result {
  int32_t code;
  std::string text;
};

Result translate(int32_t symbology, const std::string& data, int32_t option = 0, int32_t size = 256) {
  char buffer[512];
  std::memset(buffer, 0x7F, sizeof buffer);
  int32_t length = -1;
  const int32_t code = BC_FontTranslate(symbology, data.c_str(), option, buffer, size, &length);
  EXPECT_EQ(buffer[size], 0x7F) << "wrote past the buffer";
  if (code != 0) return {code, {}};
  EXPECT_EQ(length, static_cast<int32_t>(std::strlen(buffer)));
  return {code, std::string(buffer, static_cast<std::size_t>(length))};
}

// Glyph bytes of the UPC/EAN faces: odd digits as themselves, even parity
// from 'A', right-hand digits from 'a'.
std::string right(const std::string& digits) {
  std::string out;
  for (char c : digits) out += static_cast<char>('a' + (c - '0'));
  return out;
}

}  // namespace

TEST(BarcodeKit, CheckCharactersFollowTheStandards) {
  struct Case { int32_t symbology; const char* data; int32_t option; std::string expected; };
  const Case cases[] = {
      // Code 39 modulo 43: C=12 O=24 D=13 E=14 3 9 -> 75 % 43 = 32 = 'W'.
      {kKitCode39, "CODE39", 1, "*CODE39W*"},
      {kKitCode39, "CODE39", 0, "*CODE39*"},
      // Full ASCII pairs for lower case and punctuation.
      {kKitCode39, "ab$", 0, "*+A+B/D*"},
      // UPC-A 03600029145 has the check digit 2.
      {kKitUpcA, "03600029145", 0, "[036000-" + right("291452") + "["},
      // EAN-8 9638507 -> 4; left half odd parity.
      {kKitEan8, "9638507", 0, "[9638-" + right("5074") + "["},
      // EAN-13 400638133393 -> 1; first digit 4 gives the parity LGLLGG.
      {kKitEan13, "400638133393", 0, "[0A63IB-" + right("333931") + "["},
      // MSI 1234567: one modulus 10 gives 4.
      {kKitMsiPlessey, "1234567", 0, "(12345674)"},
      // Two modulus 10: 12 -> 5, 125 -> 5.
      {kKitMsiPlessey, "12", 1, "(1255)"},
      // Modulus 11 (weights 2-7 from the right): 2x2 + 1x3 = 7 -> 4; then 124 -> 8.
      {kKitMsiPlessey, "12", 2, "(1248)"},
      // POSTNET: 5 x 5 = 25 -> check 5, with frame bars.
      {kKitPostnet, "55555", 0, "|555555|"},
      // Interleaved 2 of 5 with check (weights 3,1 from the right): 1234567 -> 0,
      // eight digits in pairs 12 34 56 70.
      {kKitInterleaved2of5, "1234567", 1, std::string("(") + char(0x30 + 12) + char(0x30 + 34) +
                                                char(0x30 + 56) + char(0x30 + 70) + ")"},
      // Odd lengths are padded with a leading zero.
      {kKitInterleaved2of5, "123", 0, std::string("(") + char(0x30 + 1) + char(0x30 + 23) + ")"},
      // Codabar gets start A and stop B unless given; modulus 16 check.
      {kKitCodabar, "123", 0, "A123B"},
      {kKitCodabar, "c123d", 0, "C123D"},
      // A=16 1 2 3 B=17 -> 39 % 16 = 7 -> check 9.
      {kKitCodabar, "123", 1, "A1239B"},
      {kKitCode39, "", 0, ""},
  };
  for (const Case& k : cases) {
    const Result r = translate(k.symbology, k.data, k.option);
    EXPECT_EQ(r.code, 0) << k.data;
    EXPECT_EQ(r.text, k.expected) << k.symbology << " " << k.data << " option " << k.option;
  }
}

TEST(BarcodeKit, Code128ChoosesCodeSetsAndAddsItsCheck) {
  // Start B (104), "AB" = 33 34, check (104 + 33 + 2*34) % 103 = 102, stop.
  const Result b = translate(kKitCode128, "AB");
  EXPECT_EQ(b.text, (std::string{char(32 + 104), char(32 + 33), char(32 + 34), char(32 + 102), char(32 + 106)}));
  // Four digits start in code C: 12 34; check (105 + 12 + 68) % 103 = 82.
  const Result c = translate(kKitCode128, "1234");
  EXPECT_EQ(c.text, (std::string{char(32 + 105), char(32 + 12), char(32 + 34), char(32 + 82), char(32 + 106)}));
  // A control character needs code A.
  const Result a = translate(kKitCode128, "A\tB");
  EXPECT_EQ(static_cast<unsigned char>(a.text[0]), 32 + 103);
  EXPECT_EQ(static_cast<unsigned char>(a.text[2]), 32 + 9 + 64);
}

TEST(BarcodeKit, ErrorsAreStringIdsAndNeverOverflow) {
  struct Case { int32_t symbology; std::string data; int32_t option; int32_t size; int32_t code; };
  const Case cases[] = {
      {kKitUpcA, "0123456789", 0, 256, 32500},
      {kKitUpcA, "01234567890A", 0, 256, kKitDigitsOnly},
      {kKitUpcE, "12345", 0, 256, kKitUpcECount},
      {kKitUpcE, "2123456", 0, 256, kKitUpcENumberSystem},
      {kKitEan13, "12345", 0, 256, kKitEan13Count},
      {kKitEan8, "12345678", 0, 256, kKitEan8Count},
      {kKitPostnet, "1234", 0, 256, kKitPostnetCount},
      {kKitCodabar, "A123", 0, 256, kKitCodabarStartStop},
      {kKitCodabar, "1X3", 0, 256, kKitNoSymbol},
      {kKitCode39, "\xE4", 0, 256, kKitNoSymbol},
      {kKitCode128, "\xE4", 0, 256, kKitNoSymbol},
      {kKitMsiPlessey, "12", 3, 256, kKitCheckOption},
      {kKitCode39, "AB", 2, 256, kKitCheckOption},
      {12, "1", 0, 256, kKitUnknownSymbology},
      // Mixed text keeps Code 128 in code B: 200 characters need 203 symbols.
      {kKitCode128, std::string(200, 'a') + std::string(55, 'b'), 0, 256, 32510},
      {kKitCode39, "ABCDEFGH", 0, 8, 32510},
  };
  for (const Case& k : cases)
    EXPECT_EQ(translate(k.symbology, k.data, k.option, k.size).code, k.code) << k.symbology << " " << k.data;
}

TEST(BarcodeKit, FaceNamesNameRegisteredBarFaces) {
  char face[256];
  int32_t length = 0;
  for (int32_t s = kKitCode39; s <= kKitCode128; ++s) {
    ASSERT_EQ(BC_FontGetFaceName("WASP ", s, 1, 0, face, sizeof face, &length), 0) << s;
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(face)));
    EXPECT_EQ(std::string(face).rfind("WASP ", 0), 0u);
    auto barFace = findBarFace(face);
    ASSERT_NE(barFace, nullptr) << face;
    EXPECT_EQ(barFace->bearings.size(), 3u);
  }
  EXPECT_EQ(BC_FontGetFaceName("OTHER ", 1, 1, 0, face, sizeof face, &length), kKitUnknownFamily);
  EXPECT_EQ(BC_FontGetFaceName("WASP ", 0, 1, 0, face, sizeof face, &length), kKitUnknownSymbology);
  EXPECT_EQ(BC_FontGetFaceName("WASP ", 1, 1, 0, face, 4, &length), 32510);
}

TEST(BarcodeKit, Code128GlyphsAreElevenModulesWithEvenBars) {
  registerBarcodeFaces();
  auto face = findBarFace("WASP 128");
  ASSERT_NE(face, nullptr);
  for (int v = 0; v <= 105; ++v) {
    const std::string& g = face->glyphs[32 + v];
    ASSERT_EQ(g.size(), 11u) << v;
    EXPECT_EQ(g.front(), '1');
    EXPECT_EQ(g.back(), '0');
    for (int w = v + 1; w <= 105; ++w) EXPECT_NE(g, face->glyphs[32 + w]) << v << " " << w;
  }
  EXPECT_EQ(face->glyphs[32 + 106], "11000111010" "11");
}
