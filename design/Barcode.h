// Bar-code settings of a rectangle and the object that sizes and draws the
// bar code through the bar-code kit and its faces.
#pragma once

#include "design/cRect.h"
#include "foundation/ObjectStream.h"

class zDisplay;

enum BarcodeSymbology : int32_t {
  kCode39 = 0,
  kCode39Extended = 1,
  kInterleaved2of5 = 2,
  kCode93 = 3,
  kCode93Extended = 4,
  kUpcA = 5,
  kUpcE = 6,
  kEan13 = 7,
  kEan8 = 8,
  kCode128 = 9,
  kCodabar = 10,
  kMsiPlessey = 11,
  kPostnet = 12,
  kSymbologyCount = 13,
};

struct SymbologyInfo {
  const char* name;
  int32_t kitNumber;
  int32_t checkKind;  // 0 none, 1 no check / check, 2 the three MSI options
  bool plainAlphanumeric;
};

const SymbologyInfo& symbologyInfo(int32_t symbology);  // symbology 0-12

// Font widths (tenths of a point) and side bearings (device pixels) by
// symbology and density (low, medium, high).
extern const int32_t barcodeFontWidths[kSymbologyCount][3];
extern const int32_t barcodeBearings[kSymbologyCount][3];

class BarcodeData : public zStorable {
  DECLARE_STORABLE(BarcodeData)

 public:
  BarcodeData();
  BarcodeData(int32_t symbology, int32_t checkOption, int32_t density, int32_t style);

  zString noChecksumText;
  zString checksumText;
  int32_t checkOption = 0;
  int32_t symbology = 0;
  int32_t density = 2;  // 0 low, 1 medium, 2 high
  int32_t style = 1;    // not stored
  uint32_t quietZone = 25;

  void persist(ObjectStream& stream) override;

  // 1 when the symbology's validator refuses the data; a validator may
  // first change the data (upper case).
  static int validate(int32_t symbology, zString& data);

  bool sameSettings(const BarcodeData& o) const {
    return checkOption == o.checkOption && symbology == o.symbology && density == o.density &&
           quietZone == o.quietZone;
  }

  static constexpr int32_t kMarker = -3;
};

enum BarcodeError : int32_t {
  kBarcodeOk = 0,
  kBarcodeTooSmall = 1,
  kBarcodeFontMissing = 2,
  kBarcodeIllegalCharacter = 32505,
  kBarcodeUnknownSymbology = 32509,
};

class BarcodePainter {
 public:
  BarcodePainter(const BarcodeData* settings, zDisplay* display);
  // The other painter's settings and display, with empty buffers.
  BarcodePainter(const BarcodePainter& other);
  BarcodePainter& operator=(const BarcodePainter&) = delete;

  // Copies the data (at most 255 characters) and sizes the bar code
  // without drawing.
  int translate(zDisplay* display, const zString& data, const cRect& rect);
  int draw(zDisplay* display, const cRect& rect, int drawFlag);

  const BarcodeData* settings;
  int32_t error = 0;
  zDisplay* display;
  int32_t kitResult = 0;
  char fontCharacters[256] = {};
  char faceName[256] = {};
  char data[256] = {};
  int32_t upsideDown = 0;
  // The database's bar-code factor, 1.0 to 1.9: larger values widen the font.
  float factor = 1.0f;

  // What the last sizing chose (tenths of a point; device pixels).
  struct Layout {
    bool vertical = false;
    int32_t fontHeight = 0, fontWidth = 0;
    int32_t codeLength = 0;  // measured text less both bearings
    int32_t textX = 0, textY = 0;
  } layout;

 private:
  int drawBarcode(zDisplay* display, const cRect& rect, int drawFlag);
};
