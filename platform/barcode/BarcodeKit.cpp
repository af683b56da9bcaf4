/*
 * Turns a text into the bytes that a bar-code face draws as a symbol, and looks up the name of
 * that face. BC_FontTranslate checks its arguments, picks one encoder by symbology number and
 * copies the result to the caller's buffer. An encoder first rejects input it can't represent,
 * then adds check characters, and last maps digits or symbol values to glyph bytes between start
 * and stop characters. The encoders share no mutable state: they hand back a Translation, and the
 * caller's buffer is written after success is known. Glyph bytes come from barcode_patterns, so a
 * change of mapping here must match the faces.
 */
#include "platform/barcode/BarcodeKit.h"

#include "platform/barcode/BarcodePatterns.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace barcode_patterns;

// Result of one encoder. The glyphs count only while error is kKitOk; fail() leaves them empty.
struct Translation {
  int32_t error = kKitOk;
  std::string glyphs;
};

Translation fail(int32_t error) { return {error, {}}; }

// True for an empty text too; BC_FontTranslate deals with empty data before an encoder runs.
// Comparing with '0' and '9' directly keeps the locale out of it.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Valid for '0' to '9' only, so callers run allDigits or check the range first.
int digit(char c) { return c - '0'; }

// UPC/EAN check digit: weights 3 and 1 from the right.
int upcCheck(std::string_view digits) {
  // 4 - weight flips between 3 and 1. For 03600029145 the sum is 58, so the check digit is 2. The
  // outer % 10 in the result turns a 10 into 0 when the sum is already a multiple of ten.
  int sum = 0, weight = 3;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, weight = 4 - weight) sum += digit(*it) * weight;
  return (10 - sum % 10) % 10;
}

// ---- Code 39 ---------------------------------------------------------------

// The full-ASCII pair of a character outside the basic set.
std::optional<std::string> code39FullAscii(unsigned char c) {
  // Indexed by the control code itself: 0 gives %U, 1 to 26 give $A to $Z, 27 to 31 give %A to %E.
  static const char* const kLow[32] = {"%U", "$A", "$B", "$C", "$D", "$E", "$F", "$G", "$H", "$I", "$J",
                                       "$K", "$L", "$M", "$N", "$O", "$P", "$Q", "$R", "$S", "$T", "$U",
                                       "$V", "$W", "$X", "$Y", "$Z", "%A", "%B", "%C", "%D", "%E"};
  if (c < 32) return std::string(kLow[c]);
  // These stand for themselves and come back as one character. The symbols $ / + % are left out
  // because they introduce pairs here, so as data they become pairs themselves.
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == ' ')
    return std::string(1, static_cast<char>(c));
  if (c >= 'a' && c <= 'z') return std::string{'+', static_cast<char>(c - 'a' + 'A')};
  // The twelve characters from '!' to ',' map in order to /A to /L. '*' becomes /J, which keeps a
  // data asterisk apart from the start and stop character.
  if (c >= '!' && c <= ',') return std::string{'/', static_cast<char>('A' + c - '!')};
  switch (c) {
    case '/': return "/O";
    case ':': return "/Z";
    case ';': return "%F";
    case '<': return "%G";
    case '=': return "%H";
    case '>': return "%I";
    case '?': return "%J";
    case '@': return "%V";
    case '[': return "%K";
    case '\\': return "%L";
    case ']': return "%M";
    case '^': return "%N";
    case '_': return "%O";
    case '`': return "%W";
    case '{': return "%P";
    case '|': return "%Q";
    case '}': return "%R";
    case '~': return "%S";
    case 127: return "%T";
  }
  // Bytes above 127 have no pair; callers report them as kKitNoSymbol.
  return std::nullopt;
}

Translation code39(std::string_view data, int option) {
  if (option != 0 && option != 1) return fail(kKitCheckOption);
  std::string body;
  for (unsigned char c : data) {
    auto pair = code39FullAscii(c);
    if (!pair) return fail(kKitNoSymbol);
    body += *pair;
  }
  // The check runs over the expanded body, so both halves of a pair count. Everything
  // code39FullAscii produces is in the alphabet, so strchr finds a match. For "AB" the values 10
  // and 11 add up to 21, which is 'L'.
  if (option == 1) {
    int sum = 0;
    for (char c : body) sum += static_cast<int>(std::strchr(kCode39Alphabet, c) - kCode39Alphabet);
    body += kCode39Alphabet[sum % 43];
  }
  return {kKitOk, "*" + body + "*"};
}

// ---- Interleaved 2 of 5 ----------------------------------------------------

Translation interleaved2of5(std::string_view data, int option) {
  if (option != 0 && option != 1) return fail(kKitCheckOption);
  if (!allDigits(data)) return fail(kKitDigitsOnly);
  std::string digits(data);
  // This has to come before the padding, because the added digit changes whether the count is
  // even. "123" sums to 9 + 2 + 3 = 14, giving check digit 6 and the pairs 12 and 36.
  if (option == 1) {
    int sum = 0, weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, weight = 4 - weight) sum += digit(*it) * weight;
    digits += static_cast<char>('0' + (10 - sum % 10) % 10);
  }
  // Digits are encoded two at a time, so an odd count gets a leading zero, which leaves the
  // number's value alone. Without a check digit "123" becomes 01 and 23, the bytes 0x31 and 0x47.
  // The loop below relies on the even count to read digits[i + 1].
  if (digits.size() % 2) digits.insert(digits.begin(), '0');
  std::string glyphs(1, kI25Start);
  for (std::size_t i = 0; i < digits.size(); i += 2)
    glyphs += static_cast<char>(kI25PairBase + digit(digits[i]) * 10 + digit(digits[i + 1]));
  glyphs += kI25Stop;
  return {kKitOk, glyphs};
}

// ---- Codabar ---------------------------------------------------------------

Translation codabar(std::string_view data, int option) {
  if (option != 0 && option != 1) return fail(kKitCheckOption);
  auto isStartStop = [](char c) { return c >= 'A' && c <= 'D'; };
  std::string text;
  // Lowercase start and stop letters are accepted by raising the whole text first.
  for (unsigned char c : data) text += static_cast<char>(std::toupper(c));
  const bool hasStart = !text.empty() && isStartStop(text.front());
  // A lone letter counts as a start without a stop, so "A" is refused below. Either both ends are
  // given or neither; with neither, A and B are supplied.
  const bool hasStop = text.size() > 1 && isStartStop(text.back());
  if (hasStart != hasStop) return fail(kKitCodabarStartStop);
  if (!hasStart) text = "A" + text + "B";
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char* p = std::strchr(kCodabarAlphabet, text[i]);
    // Alphabet positions 16 to 19 are the letters A to D, which may stand only at the ends. strchr
    // also matches the terminating zero, hence the separate test for it.
    if (!p || text[i] == '\0' || p - kCodabarAlphabet >= 16) return fail(kKitNoSymbol);
  }
  if (option == 1) {
    int sum = 0;
    for (char c : text) sum += static_cast<int>(std::strchr(kCodabarAlphabet, c) - kCodabarAlphabet);
    // The check character goes in front of the stop character and brings the total, start and stop
    // included, to a multiple of 16. For A12B the sum is 16 + 1 + 2 + 17 = 36, so value 12, ':',
    // is inserted: A12:B.
    text.insert(text.end() - 1, kCodabarAlphabet[(16 - sum % 16) % 16]);
  }
  return {kKitOk, text};
}

// ---- MSI Plessey -----------------------------------------------------------

int msiModulus10(std::string_view digits) {
  int sum = 0;
  bool doubled = true;  // the rightmost digit is doubled
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, doubled = !doubled) {
    int v = digit(*it) * (doubled ? 2 : 1);
    // A doubled digit can reach 18, so its two decimal digits are added separately. For 1234 the
    // sum is 8 + 3 + 4 + 1 = 16, and the check digit is 4.
    sum += v / 10 + v % 10;
  }
  return (10 - sum % 10) % 10;
}

// Weights 2 to 7 from the right; a remainder that leaves 10 is written "10".
std::string msiModulus11(std::string_view digits) {
  int sum = 0, weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += digit(*it) * weight;
    weight = weight == 7 ? 2 : weight + 1;
  }
  // 1234 sums to 8 + 9 + 8 + 5 = 30, remainder 8, check 3. The single digit 6 sums to 12,
  // remainder 1, and yields the two characters "10", which is why this returns a string.
  return std::to_string((11 - sum % 11) % 11);
}

Translation msi(std::string_view data, int option) {
  if (!allDigits(data)) return fail(kKitDigitsOnly);
  std::string digits(data);
  switch (option) {
    case 0: digits += static_cast<char>('0' + msiModulus10(digits)); break;
    case 1:
      digits += static_cast<char>('0' + msiModulus10(digits));
      // The second check digit covers the first, so the order matters: 1234 becomes 12344 and then
      // 123448.
      digits += static_cast<char>('0' + msiModulus10(digits));
      break;
    case 2:
      digits += msiModulus11(digits);
      digits += static_cast<char>('0' + msiModulus10(digits));
      break;
    default: return fail(kKitCheckOption);
  }
  return {kKitOk, std::string(1, kMsiStart) + digits + kMsiStop};
}

// ---- Code 93 ---------------------------------------------------------------

Translation code93(std::string_view data, int option) {
  if (option != 0 && option != 1) return fail(kKitCheckOption);
  // Values 0-46: the 43 basic characters and the shifts ($) (%) (/) (+).
  std::vector<int> values;
  auto basic = [](char c) -> int {
    const char* p = std::strchr(kCode39Alphabet, c);
    return (p && c != '\0') ? static_cast<int>(p - kCode39Alphabet) : -1;
  };
  for (unsigned char c : data) {
    // Here $ / + % are ordinary characters with values of their own, unlike in Code 39, and the
    // shifts are separate values. Only characters outside the basic set go through the pair table.
    if (basic(static_cast<char>(c)) >= 0 && c != '*') {
      values.push_back(basic(static_cast<char>(c)));
      continue;
    }
    auto pair = code39FullAscii(c);
    if (!pair || pair->size() != 2) return fail(kKitNoSymbol);
    // The position in this string must follow the shift order 43 to 46 of the glyph table. 'a' has
    // the pair +A and so becomes the values 46 and 10.
    const int shift = std::string_view("$%/+").find((*pair)[0]);
    values.push_back(43 + shift);
    values.push_back(basic((*pair)[1]));
  }
  // The two check characters C and K belong to every Code 93 symbol.
  for (int weightLimit : {20, 15}) {
    int sum = 0, weight = 1;
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
      sum += *it * weight;
      weight = weight == weightLimit ? 1 : weight + 1;
    }
    values.push_back(sum % 47);
  }
  std::string glyphs(1, kCode93Start);
  for (int v : values) glyphs += kCode93Glyphs[v];
  glyphs += kCode93Stop;
  return {kKitOk, glyphs};
}

// ---- UPC and EAN -----------------------------------------------------------

// Digits through the sets: 'L' odd, 'G' even, 'R' right.
char upcGlyph(char set, char d) {
  switch (set) {
    case 'L': return d;
    case 'G': return static_cast<char>(kUpcEvenBase + digit(d));
    default: return static_cast<char>(kUpcRightBase + digit(d));
  }
}

// Expects two or five digits; the callers' length checks guarantee that. An add-on has no check
// digit of its own to draw: the choice of L and G sets carries the check instead.
std::string supplement(std::string_view digits) {
  std::string parity;
  if (digits.size() == 2) {
    static const char* const kParity2[4] = {"LL", "LG", "GL", "GG"};
    // For 53 the remainder of 4 is 1, so the parity is LG and the glyphs after the gap and start
    // are "5,D".
    parity = kParity2[(digit(digits[0]) * 10 + digit(digits[1])) % 4];
  } else {
    static const char* const kParity5[10] = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                             "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};
    // For 52495 this is 3 * 14 + 9 * 11 = 141, so the check is 1 and the parity GLGLL.
    const int check = (3 * (digit(digits[0]) + digit(digits[2]) + digit(digits[4])) +
                       9 * (digit(digits[1]) + digit(digits[3]))) % 10;
    parity = kParity5[check];
  }
  std::string glyphs{kUpcSupplementGap, kUpcSupplementStart};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i) glyphs += kUpcSupplementSeparator;
    glyphs += upcGlyph(parity[i], digits[i]);
  }
  return glyphs;
}

// The 13 digits of an EAN-13 (a UPC-A has a leading 0).
std::string ean13Glyphs(std::string_view digits13) {
  static const char* const kFirstDigitParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                    "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
  // The first digit gets no glyph; the L and G pattern of the six left digits conveys it. A first
  // digit of 0 selects all L, which makes a UPC-A an EAN-13 with a zero in front.
  const char* parity = kFirstDigitParity[digit(digits13[0])];
  std::string glyphs(1, kUpcGuard);
  for (int i = 0; i < 6; ++i) glyphs += upcGlyph(parity[i], digits13[1 + i]);
  glyphs += kUpcCentre;
  for (int i = 7; i < 13; ++i) glyphs += upcGlyph('R', digits13[i]);
  glyphs += kUpcGuard;
  return glyphs;
}

Translation upcA(std::string_view data) {
  if (!allDigits(data)) return fail(kKitDigitsOnly);
  // Counts leave out the check digit, which is computed here: 11 digits alone, or with a 2 or 5
  // digit supplement behind them. The supplement takes no part in the main check digit.
  if (data.size() != 11 && data.size() != 13 && data.size() != 16) return fail(kKitUpcACount);
  std::string main(data.substr(0, 11));
  main += static_cast<char>('0' + upcCheck(main));
  std::string glyphs = ean13Glyphs("0" + main);
  if (data.size() > 11) glyphs += supplement(data.substr(11));
  return {kKitOk, glyphs};
}

Translation ean13(std::string_view data) {
  if (!allDigits(data)) return fail(kKitDigitsOnly);
  // Same scheme as upcA with one more leading digit: 12 digits, plus 2 or 5 for a supplement.
  if (data.size() != 12 && data.size() != 14 && data.size() != 17) return fail(kKitEan13Count);
  std::string main(data.substr(0, 12));
  main += static_cast<char>('0' + upcCheck(main));
  std::string glyphs = ean13Glyphs(main);
  if (data.size() > 12) glyphs += supplement(data.substr(12));
  return {kKitOk, glyphs};
}

Translation ean8(std::string_view data) {
  if (!allDigits(data)) return fail(kKitDigitsOnly);
  if (data.size() != 7) return fail(kKitEan8Count);
  std::string digits(data);
  digits += static_cast<char>('0' + upcCheck(digits));
  std::string glyphs(1, kUpcGuard);
  for (int i = 0; i < 4; ++i) glyphs += upcGlyph('L', digits[i]);
  glyphs += kUpcCentre;
  for (int i = 4; i < 8; ++i) glyphs += upcGlyph('R', digits[i]);
  glyphs += kUpcGuard;
  return {kKitOk, glyphs};
}

// UPC-E: six digits of number system 0, or the number system and six digits.
Translation upcE(std::string_view data) {
  if (!allDigits(data)) return fail(kKitDigitsOnly);
  if (data.size() != 6 && data.size() != 7) return fail(kKitUpcECount);
  const int system = data.size() == 7 ? digit(data[0]) : 0;
  if (system > 1) return fail(kKitUpcENumberSystem);
  const std::string d(data.substr(data.size() - 6));
  std::string manufacturer, product;
  // The last digit tells where zeros were squeezed out, and the full number must be rebuilt to get
  // its check digit. 123450 expands to 12000 and 00345, 123453 to 12300 and 00045, 123454 to 12340
  // and 00005, and 123457 to 12345 and 00007.
  switch (d[5]) {
    case '0': case '1': case '2':
      manufacturer = d.substr(0, 2) + d[5] + "00";
      product = "00" + d.substr(2, 3);
      break;
    case '3':
      manufacturer = d.substr(0, 3) + "00";
      product = "000" + d.substr(3, 2);
      break;
    case '4':
      manufacturer = d.substr(0, 4) + "0";
      product = "0000" + d.substr(4, 1);
      break;
    default:
      manufacturer = d.substr(0, 5);
      product = "0000" + d.substr(5, 1);
  }
  // The check digit is not drawn but selects the parity pattern. For 123450 in system 0 it is
  // computed from 01200000345, whose sum of 35 gives 5, so the pattern is GLLGGL.
  const int check = upcCheck(std::to_string(system) + manufacturer + product);
  static const char* const kParity[10] = {"GGGLLL", "GGLGLL", "GGLLGL", "GGLLLG", "GLGGLL",
                                          "GLLGGL", "GLLLGG", "GLGLGL", "GLGLLG", "GLLGLG"};
  std::string glyphs(1, kUpcGuard);
  for (int i = 0; i < 6; ++i) {
    char set = kParity[check][i];
    // Number system 1 uses the mirrored pattern, so parity conveys the system as well as the check
    // digit.
    if (system == 1) set = set == 'G' ? 'L' : 'G';
    glyphs += upcGlyph(set, d[i]);
  }
  glyphs += kUpcEEndGuard;
  return {kKitOk, glyphs};
}

// ---- POSTNET ---------------------------------------------------------------

Translation postnet(std::string_view data) {
  if (!allDigits(data)) return fail(kKitDigitsOnly);
  if (data.size() != 5 && data.size() != 9 && data.size() != 11) return fail(kKitPostnetCount);
  int sum = 0;
  for (char c : data) sum += digit(c);
  std::string glyphs(1, kPostnetFrame);
  glyphs += data;
  // Brings the digit sum to a multiple of ten: 12345 sums to 15, so the check digit is 5.
  glyphs += static_cast<char>('0' + (10 - sum % 10) % 10);
  glyphs += kPostnetFrame;
  return {kKitOk, glyphs};
}

// ---- Code 128 --------------------------------------------------------------

enum CodeSet { kSetA, kSetB, kSetC };

int digitRun(std::string_view s, std::size_t from) {
  std::size_t i = from;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return static_cast<int>(i - from);
}

Translation code128(std::string_view data) {
  for (unsigned char c : data)
    if (c > 127) return fail(kKitNoSymbol);
  std::vector<int> values;
  CodeSet set;
  // Looks ahead for the first character that just one set can encode: a control character calls
  // for A, a byte from 96 up for B. Text that fits both gets B.
  auto setFor = [&](std::size_t i) {  // A or B for the character at i
    for (std::size_t j = i; j < data.size(); ++j) {
      const unsigned char c = data[j];
      if (c < 32) return kSetA;
      if (c >= 96) return kSetB;
    }
    return kSetB;
  };
  const int leadingDigits = digitRun(data, 0);
  // Set C packs two digits into one symbol character. Starting in it pays from four digits on, or
  // when the data is exactly two digits.
  if (leadingDigits >= 4 || (leadingDigits == 2 && data.size() == 2)) {
    set = kSetC;
    values.push_back(105);
  } else {
    set = setFor(0);
    values.push_back(set == kSetA ? 103 : 104);
  }
  for (std::size_t i = 0; i < data.size();) {
    const int run = digitRun(data, i);
    const bool atEnd = i + run == data.size();
    // Switching to C costs one character, so in mid-text the run must have six digits, or four at
    // the end. An odd run fails the test once: its first digit is written in A or B, and the even
    // rest is tested again on the next pass.
    if (set != kSetC && run >= 4 && run % 2 == 0 && (run >= 6 || atEnd)) {
      values.push_back(99);
      set = kSetC;
    }
    if (set == kSetC) {
      if (run >= 2) {
        values.push_back(digit(data[i]) * 10 + digit(data[i + 1]));
        i += 2;
        continue;
      }
      // Fewer than two digits are left in the run, so C can't go on. The new set is chosen from
      // the coming text, and the same pass then encodes the current character.
      set = setFor(i);
      values.push_back(set == kSetA ? 101 : 100);
    }
    const unsigned char c = data[i];
    if (set == kSetA && c >= 96) {
      values.push_back(100);
      set = kSetB;
    } else if (set == kSetB && c < 32) {
      values.push_back(101);
      set = kSetA;
    }
    // Set A puts control characters at 64 to 95 and the characters from space to '_' at 0 to 63.
    // Set B is the byte minus 32 throughout. The switches above make sure the character exists in
    // the current set.
    values.push_back(set == kSetA ? (c < 32 ? c + 64 : c - 32) : c - 32);
    ++i;
  }
  // The start value counts once, and each later value is weighted by its position from 1. For "12"
  // the values are 105 and 12, the sum 117 and the check 14. The stop value 106 goes in after the
  // check and is not part of it.
  int sum = values[0];
  for (std::size_t i = 1; i < values.size(); ++i) sum += static_cast<int>(i) * values[i];
  values.push_back(sum % 103);
  values.push_back(106);
  std::string glyphs;
  for (int v : values) glyphs += static_cast<char>(kCode128GlyphBase + v);
  return {kKitOk, glyphs};
}

}  // namespace

int32_t BC_FontTranslate(int32_t symbology, const char* data, int32_t checkOption, char* output,
                         int32_t outputSize, int32_t* resultLength) {
  registerBarcodeFaces();
  if (!data || !output || outputSize < 1) return kKitBadArgument;
  // Reading stops at 256 bytes, so unterminated data is not scanned without end, and a length of
  // 256 is enough to tell that the text is over the limit of 255.
  const std::string_view text(data, strnlen(data, 256));
  if (text.size() > 255) return kKitTooLong;
  // Comes before the symbology and option are looked at, so empty text succeeds whatever their
  // values.
  if (text.empty()) {  // translating nothing clears a caller's buffer
    output[0] = '\0';
    if (resultLength) *resultLength = 0;
    return kKitOk;
  }
  Translation t;
  switch (symbology) {
    case kKitCode39: t = code39(text, checkOption); break;
    case kKitInterleaved2of5: t = interleaved2of5(text, checkOption); break;
    case kKitCodabar: t = codabar(text, checkOption); break;
    case kKitMsiPlessey: t = msi(text, checkOption); break;
    case kKitCode93: t = code93(text, checkOption); break;
    // From here on the symbologies have fixed check rules and ignore checkOption, except for Code
    // 93, MSI and the others above that receive it.
    case kKitUpcA: t = upcA(text); break;
    case kKitUpcE: t = upcE(text); break;
    case kKitPostnet: t = postnet(text); break;
    case kKitEan8: t = ean8(text); break;
    case kKitEan13: t = ean13(text); break;
    case kKitCode128: t = code128(text); break;
    default: return kKitUnknownSymbology;
  }
  if (t.error != kKitOk) return t.error;
  // The terminating zero needs room too. A short buffer gives the same code as overlong data, and
  // on any error both output and resultLength stay as they were.
  if (t.glyphs.size() + 1 > static_cast<std::size_t>(outputSize)) return kKitTooLong;
  std::memcpy(output, t.glyphs.data(), t.glyphs.size());
  output[t.glyphs.size()] = '\0';
  if (resultLength) *resultLength = static_cast<int32_t>(t.glyphs.size());
  return kKitOk;
}

int32_t BC_FontGetFaceName(const char* family, int32_t symbology, int32_t /*style*/, int32_t /*reserved*/,
                           char* face, int32_t faceSize, int32_t* resultLength) {
  registerBarcodeFaces();
  if (!family || !face || faceSize < 1) return kKitBadArgument;
  // The match is exact, including the trailing space of kFamily.
  if (std::string_view(family) != kFamily) return kKitUnknownFamily;
  const char* name = faceName(symbology);
  if (!name) return kKitUnknownSymbology;
  const std::size_t length = std::strlen(name);
  if (length + 1 > static_cast<std::size_t>(faceSize)) return kKitTooLong;
  // length + 1 copies the terminating zero along with the name.
  std::memcpy(face, name, length + 1);
  if (resultLength) *resultLength = static_cast<int32_t>(length);
  return kKitOk;
}
