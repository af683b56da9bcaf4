#include "design/Barcode.h"

#include "design/DesignServices.h"
#include "platform/barcode/BarcodeKit.h"
#include "platform/framework/display/Display.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

DEFINE_STORABLE(BarcodeData)

namespace {

const SymbologyInfo kSymbologies[kSymbologyCount] = {
    {"Code 3 of 9", kKitCode39, 1, true},
    {"Extended Code 3 of 9", kKitCode39, 1, false},
    {"Interleaved 2 of 5", kKitInterleaved2of5, 1, false},
    {"Code 93", kKitCode93, 1, true},
    {"Extended Code 93", kKitCode93, 1, false},
    {"UPCA", kKitUpcA, 0, false},
    {"UPCE", kKitUpcE, 0, false},
    {"EAN 13", kKitEan13, 0, false},
    {"EAN 8", kKitEan8, 0, false},
    {"Code 128", kKitCode128, 0, false},
    {"Codabar", kKitCodabar, 1, false},
    {"MSI Plessey", kKitMsiPlessey, 2, false},
    {"POSTNET", kKitPostnet, 0, false},
};

constexpr int kNoChecksumText = 25192;
constexpr int kChecksumText = 25193;

// Symbology numbers of the forms before marker -3.
int32_t convertOldSymbology(int32_t s) {
  switch (s) {
    case 7: case 8: return 6;
    case 9: return 7;
    case 10: return 8;
    case 11: case 12: case 13: case 14: case 17: return 9;
    case 15: return 10;
    case 16: return 11;
    case 18: return 12;
    default: return s;
  }
}

// Upper-cases the data, then refuses anything but A-Z and 0-9.
bool isPlainAlphanumeric(zString& data) {
  for (char& c : data) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::all_of(data.begin(), data.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The design measure of a display at 100 % zoom.
int32_t toDeviceX(const zDisplay& d, int32_t v) { return d.designToPixelsX(v); }
int32_t toDeviceY(const zDisplay& d, int32_t v) { return d.designToPixelsY(v); }
int32_t onePixelInDesignUnits(int32_t pixelsPerInch) { return pixelsPerInch > 0 ? 100 / pixelsPerInch : 0; }

}  // namespace

const int32_t barcodeFontWidths[kSymbologyCount][3] = {
    {720, 450, 250}, {720, 450, 250}, {220, 150, 70}, {170, 110, 65}, {170, 110, 65},
    {200, 120, 65},  {200, 120, 65},  {200, 120, 65}, {200, 120, 65}, {260, 160, 90},
    {260, 160, 85},  {130, 80, 45},   {240, 180, 120}};

const int32_t barcodeBearings[kSymbologyCount][3] = {
    {32, 20, 13}, {32, 20, 13}, {29, 20, 9}, {28, 18, 9}, {28, 18, 9}, {0, 0, 0}, {0, 0, 0},
    {20, 18, 9},  {20, 18, 9},  {29, 17, 9}, {29, 18, 9}, {17, 9, 7},  {0, 0, 0}};

const SymbologyInfo& symbologyInfo(int32_t symbology) { return kSymbologies[symbology]; }

BarcodeData::BarcodeData() : BarcodeData(0, 0, 2, 1) {}

BarcodeData::BarcodeData(int32_t symbologyNumber, int32_t check, int32_t densityValue, int32_t styleValue)
    : noChecksumText(designString(kNoChecksumText)),
      checksumText(designString(kChecksumText)),
      checkOption(check),
      symbology(symbologyNumber),
      density(densityValue),
      style(styleValue) {}

int BarcodeData::validate(int32_t symbologyNumber, zString& text) {
  if (symbologyNumber < 0 || symbologyNumber >= kSymbologyCount) return 0;
  if (!kSymbologies[symbologyNumber].plainAlphanumeric) return 0;
  return isPlainAlphanumeric(text) ? 0 : 1;
}

void BarcodeData::persist(ObjectStream& stream) {
  zStorable::persist(stream);
  if (stream.isWriting()) {
    stream.writeInt(kMarker);
    stream.writeInt(symbology);
    stream.writeInt(checkOption);
    stream.writeInt(density);
    stream.writeInt(0);
    stream.writeUInt(quietZone);
    return;
  }
  int32_t marker = 0;
  stream.readInt(marker);
  const bool oldest = marker >= 0;
  int32_t readSymbology = marker;
  if (!oldest) stream.readInt(readSymbology);
  if (oldest || marker == -1 || marker == -2) readSymbology = convertOldSymbology(readSymbology);
  int32_t option = 0;
  stream.readInt(option);
  if (readSymbology == kCode128 && option == 1) option = 0;
  // Option 2 exists only for the three-option symbology; elsewhere it was
  // the check option 1 of an older form.
  const bool threeOptions = readSymbology >= 0 && readSymbology < kSymbologyCount &&
                            kSymbologies[readSymbology].checkKind == 2;
  if (option == 2 && !threeOptions) option = 1;
  int32_t readDensity = 2;
  stream.readInt(readDensity);
  uint32_t zone = 25;
  if (marker == -1 || marker == -2 || marker == -3) {
    int32_t reserved = 0;
    stream.readInt(reserved);
    if (marker != -1) stream.readUInt(zone);
  }
  if (!stream.good()) return;
  symbology = readSymbology;
  checkOption = option;
  density = readDensity;
  quietZone = zone;
}

// ---- painter ---------------------------------------------------------------

BarcodePainter::BarcodePainter(const BarcodeData* barcodeSettings, zDisplay* ownDisplay)
    : settings(barcodeSettings), display(ownDisplay) {}

BarcodePainter::BarcodePainter(const BarcodePainter& other)
    : settings(other.settings), display(other.display), upsideDown(other.upsideDown), factor(other.factor) {}

int BarcodePainter::translate(zDisplay* d, const zString& text, const cRect& rect) {
  const std::size_t n = std::min<std::size_t>(text.size(), sizeof data - 1);
  std::memcpy(data, text.data(), n);
  data[n] = '\0';
  return drawBarcode(d, rect, 0);
}

int BarcodePainter::draw(zDisplay* d, const cRect& rect, int drawFlag) {
  return drawBarcode(d ? d : display, rect, drawFlag);
}

int BarcodePainter::drawBarcode(zDisplay* d, const cRect& r, int drawFlag) {
  error = kBarcodeOk;
  if (data[0] == '\0') return 0;
  if (!d) d = display;
  if (!d || !settings) return 1;
  const int32_t symbology = settings->symbology;
  const int32_t density = settings->density;
  // Values a damaged file may hold that no table has a row for.
  if (symbology < 0 || symbology >= kSymbologyCount || density < 0 || density > 2) {
    error = kBarcodeUnknownSymbology;
    return 1;
  }
  zString text(data);
  if (BarcodeData::validate(symbology, text)) {
    error = kBarcodeIllegalCharacter;
    return 1;
  }
  std::memcpy(data, text.c_str(), text.size() + 1);
  const int32_t kit = kSymbologies[symbology].kitNumber;
  int32_t length = 0;
  kitResult = BC_FontTranslate(kit, data, settings->checkOption, fontCharacters, sizeof fontCharacters, &length);
  if (kitResult != 0) {
    error = kitResult;
    return 1;
  }
  kitResult = BC_FontGetFaceName("WASP ", kit, 1, 0, faceName, sizeof faceName, &length);
  if (kitResult != 0) {
    error = kitResult;
    return 1;
  }
  const bool window = d->kind() == zDisplay::kWindow;
  if (window && !d->faceExists(faceName)) {
    error = kBarcodeFontMissing;
    return 1;
  }

  d->lock();
  const bool vertical = r.width() < r.height();
  const int32_t px = onePixelInDesignUnits(d->pixelsPerInchX());
  const int32_t py = onePixelInDesignUnits(d->pixelsPerInchY());
  const int32_t extent = vertical ? r.width() - 2 * px : r.height() - 2 * py;
  const int32_t fontHeight = (extent * 72 / 10 + 5) / 10 * 10;
  const int32_t* widths = barcodeFontWidths[symbology];
  const int a = density == 0 ? 0 : 1, b = density == 0 ? 1 : 2;
  const int32_t fontWidth =
      widths[density] - static_cast<int32_t>(std::trunc((1.0 - factor) * (widths[a] - widths[b])));
  layout = {};
  layout.vertical = vertical;
  layout.fontHeight = fontHeight;
  layout.fontWidth = fontWidth;

  LogFont lf;
  lf.height = -d->pointsToPixelsY(fontHeight);
  lf.width = d->pointsToPixelsX(fontWidth);
  lf.weight = 400;
  lf.pitchAndFamily = 2;  // variable pitch
  lf.charSet = 0;         // ANSI
  lf.escapement = lf.orientation = vertical ? (upsideDown ? 2700 : 900) : (upsideDown ? 1800 : 0);
  std::strncpy(lf.faceName, faceName, sizeof lf.faceName - 1);
  const auto font = d->createFont(lf);
  if (font->actualFaceName() != faceName) {
    error = kBarcodeFontMissing;
    d->unlock();
    return 1;
  }
  const DisplayFont* previous = d->selectFont(font.get());
  const int32_t bearing = barcodeBearings[symbology][density];
  const int32_t w = d->textExtent(fontCharacters).cx - 2 * bearing;
  layout.codeLength = w;
  const int32_t q = window ? (vertical ? toDeviceY(*d, static_cast<int32_t>(settings->quietZone))
                                       : toDeviceX(*d, static_cast<int32_t>(settings->quietZone)))
                           : 0;
  cRect device(toDeviceX(*d, r.left), toDeviceY(*d, r.top), toDeviceX(*d, r.right), toDeviceY(*d, r.bottom));
  const int32_t along = vertical ? device.height() : device.width();
  if (window && along < w + 2 * q) {
    error = kBarcodeTooSmall;
    d->selectFont(previous);
    d->unlock();
    return 1;
  }
  const int32_t g = (along - w) / 2;
  if (vertical) {
    if (upsideDown)
      device.top += g;
    else
      device.bottom -= g;
    device.left += px;
    device.right -= px;
  } else {
    if (upsideDown)
      device.right -= g;
    else
      device.left += g;
    device.top += py;
    device.bottom -= py;
  }
  // The text starts one bearing before the bars in its own direction, so the
  // bars begin on the rectangle's edge in every orientation.
  if (vertical) {
    layout.textX = upsideDown ? device.right : device.left;
    layout.textY = upsideDown ? device.top - bearing : device.bottom + bearing;
  } else {
    layout.textX = upsideDown ? device.right + bearing : device.left - bearing;
    layout.textY = upsideDown ? device.bottom : device.top;
  }
  if (drawFlag) {
    const DisplayColor savedColor = d->textColor();
    d->setTextColor({0, 0, 0, 0});
    d->setTransparentBackground(true);
    d->textOut(layout.textX, layout.textY, fontCharacters);
    d->setTextColor(savedColor);
  }
  d->selectFont(previous);
  d->unlock();
  error = kBarcodeOk;
  return 0;
}
