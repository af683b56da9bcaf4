// The glyph tables of the built-in bar-code faces. Wide elements are three
// modules; every face draws one module as the font width divided by its
// nominal module count, so that high density gives 0.01 inch modules on
// 300-dpi printers and one-pixel modules on 96-dpi screens.
#include "platform/barcode/BarcodeKit.h"
#include "platform/barcode/BarcodePatterns.h"
#include "platform/framework/display/BarFace.h"

#include <mutex>
#include <string>

namespace barcode_patterns {

namespace {

constexpr int kWide = 3;

// Elements alternate bar and space, starting with a bar; `wide` holds one
// bit per element, the first element in the highest bit.
std::string elements(unsigned wide, int count) {
  // For 0x034 and nine elements the bits are 000110100, which gives 101000111011101: six narrow
  // elements and three wide ones, 15 modules.
  std::string modules;
  for (int i = 0; i < count; ++i) {
    const bool isWide = (wide >> (count - 1 - i)) & 1;
    modules.append(isWide ? kWide : 1, i % 2 == 0 ? '1' : '0');
  }
  return modules;
}

// Elements given as widths in modules, bar first.
std::string widths(std::initializer_list<int> list) {
  // The list 2, 1, 2, 2, 2, 2 gives 11011001100.
  std::string modules;
  int i = 0;
  for (int w : list) modules.append(w, i++ % 2 == 0 ? '1' : '0');
  return modules;
}

// Code 39, in the order of kCode39Alphabet, then '*'.
constexpr unsigned kCode39Wide[44] = {
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064,  // 0-9
    0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C,  // A-J
    0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,  // K-T
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0,                              // U-Z
    0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A,                       // - . space $ / + %
    0x094};                                                                // *

// Codabar, in the order of kCodabarAlphabet.
constexpr unsigned kCodabarWide[20] = {0x003, 0x006, 0x009, 0x060, 0x012, 0x042, 0x021, 0x024, 0x030, 0x048,
                                       0x00C, 0x018, 0x045, 0x051, 0x054, 0x015, 0x01A, 0x029, 0x00B, 0x00E};

// Interleaved 2 of 5 digits: five elements, two wide.
constexpr unsigned kI25Wide[10] = {0x06, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x0A};

// Code 93 values 0-46, then the start/stop character; nine modules each.
constexpr unsigned kCode93Modules[48] = {
    0x114, 0x148, 0x144, 0x142, 0x128, 0x124, 0x122, 0x150, 0x112, 0x10A,  // 0-9
    0x1A8, 0x1A4, 0x1A2, 0x194, 0x192, 0x18A, 0x168, 0x164, 0x162, 0x134,  // A-J
    0x11A, 0x158, 0x14C, 0x146, 0x12C, 0x116, 0x1B4, 0x1B2, 0x1AC, 0x1A6,  // K-T
    0x196, 0x19A, 0x16C, 0x166, 0x136, 0x13A,                              // U-Z
    0x12E, 0x1D4, 0x1D2, 0x1CA, 0x16E, 0x176, 0x1AE,                       // - . space $ / + %
    0x126, 0x1DA, 0x1D6, 0x132,                                            // ($) (%) (/) (+)
    0x15E};                                                                // start/stop

// UPC/EAN odd-parity (set A) digit patterns.
constexpr const char* kUpcOdd[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                     "0110001", "0101111", "0111011", "0110111", "0001011"};

// POSTNET digits: five bars, 1 full and 0 half.
constexpr const char* kPostnetBars[10] = {"11000", "00011", "00101", "00110", "01001",
                                          "01010", "01100", "10001", "10010", "10100"};

// Code 128 values 0-105 as six element widths; the stop has seven.
constexpr int kCode128Widths[106][6] = {
    {2, 1, 2, 2, 2, 2}, {2, 2, 2, 1, 2, 2}, {2, 2, 2, 2, 2, 1}, {1, 2, 1, 2, 2, 3}, {1, 2, 1, 3, 2, 2},
    {1, 3, 1, 2, 2, 2}, {1, 2, 2, 2, 1, 3}, {1, 2, 2, 3, 1, 2}, {1, 3, 2, 2, 1, 2}, {2, 2, 1, 2, 1, 3},
    {2, 2, 1, 3, 1, 2}, {2, 3, 1, 2, 1, 2}, {1, 1, 2, 2, 3, 2}, {1, 2, 2, 1, 3, 2}, {1, 2, 2, 2, 3, 1},
    {1, 1, 3, 2, 2, 2}, {1, 2, 3, 1, 2, 2}, {1, 2, 3, 2, 2, 1}, {2, 2, 3, 2, 1, 1}, {2, 2, 1, 1, 3, 2},
    {2, 2, 1, 2, 3, 1}, {2, 1, 3, 2, 1, 2}, {2, 2, 3, 1, 1, 2}, {3, 1, 2, 1, 3, 1}, {3, 1, 1, 2, 2, 2},
    {3, 2, 1, 1, 2, 2}, {3, 2, 1, 2, 2, 1}, {3, 1, 2, 2, 1, 2}, {3, 2, 2, 1, 1, 2}, {3, 2, 2, 2, 1, 1},
    {2, 1, 2, 1, 2, 3}, {2, 1, 2, 3, 2, 1}, {2, 3, 2, 1, 2, 1}, {1, 1, 1, 3, 2, 3}, {1, 3, 1, 1, 2, 3},
    {1, 3, 1, 3, 2, 1}, {1, 1, 2, 3, 1, 3}, {1, 3, 2, 1, 1, 3}, {1, 3, 2, 3, 1, 1}, {2, 1, 1, 3, 1, 3},
    {2, 3, 1, 1, 1, 3}, {2, 3, 1, 3, 1, 1}, {1, 1, 2, 1, 3, 3}, {1, 1, 2, 3, 3, 1}, {1, 3, 2, 1, 3, 1},
    {1, 1, 3, 1, 2, 3}, {1, 1, 3, 3, 2, 1}, {1, 3, 3, 1, 2, 1}, {3, 1, 3, 1, 2, 1}, {2, 1, 1, 3, 3, 1},
    {2, 3, 1, 1, 3, 1}, {2, 1, 3, 1, 1, 3}, {2, 1, 3, 3, 1, 1}, {2, 1, 3, 1, 3, 1}, {3, 1, 1, 1, 2, 3},
    {3, 1, 1, 3, 2, 1}, {3, 3, 1, 1, 2, 1}, {3, 1, 2, 1, 1, 3}, {3, 1, 2, 3, 1, 1}, {3, 3, 2, 1, 1, 1},
    {3, 1, 4, 1, 1, 1}, {2, 2, 1, 4, 1, 1}, {4, 3, 1, 1, 1, 1}, {1, 1, 1, 2, 2, 4}, {1, 1, 1, 4, 2, 2},
    {1, 2, 1, 1, 2, 4}, {1, 2, 1, 4, 2, 1}, {1, 4, 1, 1, 2, 2}, {1, 4, 1, 2, 2, 1}, {1, 1, 2, 2, 1, 4},
    {1, 1, 2, 4, 1, 2}, {1, 2, 2, 1, 1, 4}, {1, 2, 2, 4, 1, 1}, {1, 4, 2, 1, 1, 2}, {1, 4, 2, 2, 1, 1},
    {2, 4, 1, 2, 1, 1}, {2, 2, 1, 1, 1, 4}, {4, 1, 3, 1, 1, 1}, {2, 4, 1, 1, 1, 2}, {1, 3, 4, 1, 1, 1},
    {1, 1, 1, 2, 4, 2}, {1, 2, 1, 1, 4, 2}, {1, 2, 1, 2, 4, 1}, {1, 1, 4, 2, 1, 2}, {1, 2, 4, 1, 1, 2},
    {1, 2, 4, 2, 1, 1}, {4, 1, 1, 2, 1, 2}, {4, 2, 1, 1, 1, 2}, {4, 2, 1, 2, 1, 1}, {2, 1, 2, 1, 4, 1},
    {2, 1, 4, 1, 2, 1}, {4, 1, 2, 1, 2, 1}, {1, 1, 1, 1, 4, 3}, {1, 1, 1, 3, 4, 1}, {1, 3, 1, 1, 4, 1},
    {1, 1, 4, 1, 1, 3}, {1, 1, 4, 3, 1, 1}, {4, 1, 1, 1, 1, 3}, {4, 1, 1, 3, 1, 1}, {1, 1, 3, 1, 4, 1},
    {1, 1, 4, 1, 3, 1}, {3, 1, 1, 1, 4, 1}, {4, 1, 1, 1, 3, 1}, {2, 1, 1, 4, 1, 2}, {2, 1, 1, 2, 1, 4},
    {2, 1, 1, 2, 3, 2}};

// One row describes a face. The same place in `widths` and `bearings` belongs to the same density.
struct FaceSpec {
  int32_t kitSymbology;
  const char* name;
  // Divides the font width into modules: at high density Code 39 has 25 points over 33 modules,
  // about 0.76 point or 0.0105 inch each.
  int nominalModules;
  // Font widths of low, medium and high density (tenths of a point) with the
  // blank pixels at each end of the code that the drawing rules expect.
  int widths[3];
  int bearings[3];
};

// Rows are found by symbology, so their order is free. A new row also needs a case in fillGlyphs,
// or its face is registered without glyphs.
constexpr FaceSpec kFaces[] = {
    {kKitCode39, "WASP 39", 33, {720, 450, 250}, {32, 20, 13}},
    {kKitInterleaved2of5, "WASP I2of5", 9, {220, 150, 70}, {29, 20, 9}},
    {kKitCodabar, "WASP Codabar", 11, {260, 160, 85}, {29, 18, 9}},
    {kKitMsiPlessey, "WASP MSI", 6, {130, 80, 45}, {17, 9, 7}},
    {kKitCode93, "WASP 93", 9, {170, 110, 65}, {28, 18, 9}},
    {kKitUpcA, "WASP UPC-A", 9, {200, 120, 65}, {0, 0, 0}},
    {kKitUpcE, "WASP UPC-E", 9, {200, 120, 65}, {0, 0, 0}},
    {kKitPostnet, "WASP POSTNET", 16, {240, 180, 120}, {0, 0, 0}},
    {kKitEan8, "WASP EAN-8", 9, {200, 120, 65}, {20, 18, 9}},
    {kKitEan13, "WASP EAN-13", 9, {200, 120, 65}, {20, 18, 9}},
    {kKitCode128, "WASP 128", 12, {260, 160, 90}, {29, 17, 9}},
};

// Stores one string of modules for each character code: '1' is a bar, '0' a space and 'h' a
// half-height bar. The casts to unsigned char keep codes above 127 from becoming negative indexes.
void fillGlyphs(BarFace& face, int32_t kit) {
  auto& g = face.glyphs;
  switch (kit) {
    case kKitCode39:
      for (int v = 0; v < 44; ++v) {
        const char c = v < 43 ? kCode39Alphabet[v] : '*';
        // Nine elements start and end with a bar, so a narrow space is added to part the character
        // from the next one.
        g[static_cast<unsigned char>(c)] = elements(kCode39Wide[v], 9) + "0";
      }
      break;
    case kKitInterleaved2of5:
      g[static_cast<unsigned char>(kI25Start)] = "1010";
      // A wide bar, a narrow space and a narrow bar: 11101.
      g[static_cast<unsigned char>(kI25Stop)] = std::string(kWide, '1') + "01";
      // A glyph stands for two digits, the first drawn in the bars and the second in the spaces
      // between them. For 12 the patterns are 10001 and 01001, which interleave to
      // 111010001010111000. Each pair is 18 modules wide, two wide and three narrow elements for
      // each digit.
      for (int pair = 0; pair < 100; ++pair) {
        std::string modules;
        for (int i = 0; i < 5; ++i) {
          const bool barWide = (kI25Wide[pair / 10] >> (4 - i)) & 1;
          const bool spaceWide = (kI25Wide[pair % 10] >> (4 - i)) & 1;
          modules.append(barWide ? kWide : 1, '1');
          modules.append(spaceWide ? kWide : 1, '0');
        }
        // The pair's value is its distance from the base, so 07 and 70 have different glyphs.
        g[kI25PairBase + pair] = modules;
      }
      break;
    case kKitCodabar:
      // Seven elements also end with a bar and need the space behind them. The first pattern,
      // 0x003, gives 10101000111 and then 0.
      for (int v = 0; v < 20; ++v) g[static_cast<unsigned char>(kCodabarAlphabet[v])] = elements(kCodabarWide[v], 7) + "0";
      break;
    case kKitMsiPlessey:
      g[static_cast<unsigned char>(kMsiStart)] = "110";
      g[static_cast<unsigned char>(kMsiStop)] = "1001";
      for (int d = 0; d < 10; ++d) {
        std::string modules;
        // The four bits of the digit go out highest first, a one as a wide bar and a zero as a
        // narrow bar. Digit 5 is 0101 and becomes 100110100110.
        for (int bit = 3; bit >= 0; --bit) modules += ((d >> bit) & 1) ? "110" : "100";
        g['0' + d] = modules;
      }
      break;
    case kKitCode93:
      for (int v = 0; v < 48; ++v) {
        std::string modules;
        // Here the table holds the modules themselves, not wide and narrow marks: 0x114 is
        // 100010100.
        for (int bit = 8; bit >= 0; --bit) modules += ((kCode93Modules[v] >> bit) & 1) ? '1' : '0';
        if (v < 47)
          g[static_cast<unsigned char>(kCode93Glyphs[v])] = modules;
        else {
          // Start and stop share the last pattern. The stop adds one more bar, because the pattern
          // ends with a space and the code must close with a bar.
          g[static_cast<unsigned char>(kCode93Start)] = modules;
          g[static_cast<unsigned char>(kCode93Stop)] = modules + "1";
        }
      }
      break;
    case kKitUpcA:
    case kKitUpcE:
    case kKitEan8:
    case kKitEan13:
      // The four symbologies share these glyphs, and the three forms of a digit come from one
      // table. The right-hand form swaps bars and spaces, and the even form is the right-hand one
      // read backwards. Digit 0 is 0001101, then 1110010, then 0100111.
      for (int d = 0; d < 10; ++d) {
        const std::string odd = kUpcOdd[d];
        std::string right;
        for (char c : odd) right += c == '1' ? '0' : '1';
        g['0' + d] = odd;
        g[kUpcRightBase + d] = right;
        g[kUpcEvenBase + d] = std::string(right.rbegin(), right.rend());
      }
      // The guards are glyphs of their own, since they differ in length and in whether they begin
      // with a bar or a space.
      g[static_cast<unsigned char>(kUpcGuard)] = "101";
      g[static_cast<unsigned char>(kUpcCentre)] = "01010";
      g[static_cast<unsigned char>(kUpcEEndGuard)] = "010101";
      // Nine blank modules keep the supplement apart from the main code.
      g[static_cast<unsigned char>(kUpcSupplementGap)] = "000000000";
      g[static_cast<unsigned char>(kUpcSupplementStart)] = "1011";
      g[static_cast<unsigned char>(kUpcSupplementSeparator)] = "01";
      break;
    case kKitPostnet:
      for (int d = 0; d < 10; ++d) {
        std::string modules;
        // Each bar is followed by one space, so a digit takes ten modules. Digit 1 is 00011 and
        // becomes h0h0h01010.
        for (const char* p = kPostnetBars[d]; *p; ++p) modules += *p == '1' ? "10" : "h0";
        g['0' + d] = modules;
      }
      // A single full bar with its space, for the ends of the code.
      g[static_cast<unsigned char>(kPostnetFrame)] = "10";
      break;
    case kKitCode128:
      for (int v = 0; v < 106; ++v) {
        const int* w = kCode128Widths[v];
        // The glyph's place is the base plus the code value, so a value needs no further table.
        // The six widths add up to 11 modules: 2 + 1 + 2 + 2 + 2 + 2 for value 0.
        g[kCode128GlyphBase + v] = widths({w[0], w[1], w[2], w[3], w[4], w[5]});
      }
      // The stop follows the last table value as 106. It has a seventh element, a closing bar, and
      // is 13 modules wide.
      g[kCode128GlyphBase + 106] = widths({2, 3, 3, 1, 1, 1, 2});
      break;
  }
}

}  // namespace

// Answers null for a symbology without a row. The name is a literal in the table, so the caller
// has nothing to free.
const char* faceName(int32_t kitSymbology) {
  for (const FaceSpec& spec : kFaces)
    if (spec.kitSymbology == kitSymbology) return spec.name;
  return nullptr;
}

}  // namespace barcode_patterns

void registerBarcodeFaces() {
  static std::once_flag once;
  // Later calls do nothing, and a call made on another thread meanwhile waits until the faces are
  // registered. Should the work throw, the next call starts again from the first face.
  std::call_once(once, [] {
    using namespace barcode_patterns;
    for (const FaceSpec& spec : kFaces) {
      auto face = std::make_shared<BarFace>();
      face->name = spec.name;
      face->nominalModules = spec.nominalModules;
      // Each pair joins a font width with its blank pixels, in the order low, medium, high
      // density.
      for (int i = 0; i < 3; ++i) face->bearings.emplace_back(spec.widths[i], spec.bearings[i]);
      // The glyphs must be in place before the face is handed over, as the pointer is moved away
      // in the next step.
      fillGlyphs(*face, spec.kitSymbology);
      registerBarFace(std::move(face));
    }
  });
}
