// The bar-code font kit: turns data into the characters of a bar-code face
// (check characters, start and stop characters, code sets) and names the
// face. Each call answers 0 or an error code that is also a string id.
#pragma once

#include <cstdint>

// Kit symbology numbers.
enum BarcodeKitSymbology : int32_t {
  kKitCode39 = 1,  // with full-ASCII pairs for characters outside the basic set
  kKitInterleaved2of5 = 2,
  kKitCodabar = 3,
  kKitMsiPlessey = 4,
  kKitCode93 = 5,  // with full-ASCII shift pairs
  kKitUpcA = 6,
  kKitUpcE = 7,
  kKitPostnet = 8,
  kKitEan8 = 9,
  kKitEan13 = 10,
  kKitCode128 = 11,
};

// Answers of the kit (string ids of the string table).
enum BarcodeKitError : int32_t {
  kKitOk = 0,
  kKitUpcACount = 32500,
  kKitUpcECount = 32501,
  kKitEan13Count = 32502,
  kKitEan8Count = 32503,
  kKitDigitsOnly = 32504,
  kKitPostnetCount = 32506,
  kKitUpcENumberSystem = 32507,
  kKitCodabarStartStop = 32508,
  kKitUnknownSymbology = 32509,
  kKitTooLong = 32510,
  kKitBadArgument = 32511,
  kKitCheckOption = 32513,
  kKitNoSymbol = 32514,
  kKitUnknownFamily = 32515,
};

// Translates zero-terminated `data` with `checkOption` (kinds of Code 39,
// Interleaved 2 of 5, Code 93, Codabar: 0 none, 1 check character; MSI:
// 0 one modulus 10, 1 two modulus 10, 2 modulus 11 then modulus 10) into
// `output` (at most `outputSize` bytes with the terminating zero);
// `resultLength` receives the length without it.
int32_t BC_FontTranslate(int32_t symbology, const char* data, int32_t checkOption, char* output,
                         int32_t outputSize, int32_t* resultLength);

// Names the face of `family` ("WASP ") for the symbology. `style` and
// `reserved` are kept for the calling convention (1 and 0).
int32_t BC_FontGetFaceName(const char* family, int32_t symbology, int32_t style, int32_t reserved, char* face,
                           int32_t faceSize, int32_t* resultLength);

// Registers the faces with the displays; the two calls above do it too.
void registerBarcodeFaces();
