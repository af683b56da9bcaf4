/*
 * Turns text into a bar code drawn as characters of a bar-code font, and stores the settings that
 * choose its look. BarcodePainter::translate fills the painter's data buffer and sizes without
 * drawing; draw works from that same buffer, so translate comes first. Both run drawBarcode, which
 * validates the data, lets the kit translate it and name the face, derives the font size, checks
 * the fit and places the text. A failure answers 1, with its reason in error where one is known.
 */
#include "design/Barcode.h"

#include "design/DisplayZoom.h"
#include "platform/barcode/BarcodeKit.h"
#include "platform/framework/Resources.h"
#include "platform/framework/display/Display.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

DEFINE_STORABLE(BarcodeData)

namespace {

// The row index is the symbology number that persist stores, so rows must keep the order of
// BarcodeSymbology. An extended form shares its kit number with the plain one; only the plain one
// restricts its characters.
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

// Symbology numbers of the forms before marker -3.
int32_t convertOldSymbology(int32_t s) {
  // Old 7 and 8 both become 6, which shifts 9 to 7 and 10 to 8. Numbers 0 to 6 and unknown ones
  // pass unchanged; drawBarcode refuses those outside the table.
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
  // The cast matters because toupper is undefined for a negative char.
  for (char& c : data) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::all_of(data.begin(), data.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}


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

// The two label texts come from the string resources here; persist neither writes nor reads them.
BarcodeData::BarcodeData(int32_t symbologyNumber, int32_t check, int32_t densityValue, int32_t styleValue)
    : noChecksumText(fw::loadString(ids::str::kNoChecksum)),
      checksumText(fw::loadString(ids::str::kChecksum)),
      checkOption(check),
      symbology(symbologyNumber),
      density(densityValue),
      style(styleValue) {}

// Answers 0 for an unknown symbology or one without a restriction, leaving the text alone. For
// Code 3 of 9, "ab-1" is refused for its hyphen, but has already become "AB-1".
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
  // The first integer is a negative form marker or, in the oldest form, the symbology itself: a
  // leading 9 is an old number and converts to 7, EAN 13.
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
  // Forms that store no quiet zone get the same 25 as a new object.
  uint32_t zone = 25;
  if (marker == -1 || marker == -2 || marker == -3) {
    int32_t reserved = 0;
    stream.readInt(reserved);
    if (marker != -1) stream.readUInt(zone);
  }
  // The members are set only after every read succeeded, so a broken stream leaves the former
  // settings whole.
  if (!stream.good()) return;
  symbology = readSymbology;
  checkOption = option;
  density = readDensity;
  quietZone = zone;
}

// ---- painter ---------------------------------------------------------------

BarcodePainter::BarcodePainter(const BarcodeData* barcodeSettings, zDisplay* ownDisplay)
    : settings(barcodeSettings), display(ownDisplay) {}

// Settings and display are shared pointers to objects that must outlive the copy as well. Its data
// is empty, so draw does nothing until translate is called.
BarcodePainter::BarcodePainter(const BarcodePainter& other)
    : settings(other.settings), display(other.display), upsideDown(other.upsideDown), factor(other.factor) {}

int BarcodePainter::translate(zDisplay* d, const zString& text, const cRect& rect) {
  // One byte stays free for the closing zero: of 300 characters, 255 are kept.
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
  // Nothing to encode counts as success, and layout keeps what the last sizing chose.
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
  // Validation may have upper-cased the text, so it goes back for the kit and a later draw. The
  // length is unchanged and therefore fits.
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
  // The early face test, the quiet zone and the too-small test apply to windows only.
  const bool window = d->kind() == zDisplay::kWindow;
  if (window && !d->faceExists(faceName)) {
    error = kBarcodeFontMissing;
    return 1;
  }

  // Each return below must unlock the display, and once the font is selected it must first put the
  // previous one back.
  d->lock();
  // A square rectangle counts as horizontal.
  const bool vertical = r.width() < r.height();
  ZoomDisplay zoom(zoomDeviceOf(*d));
  const ZoomPoint onePixel = zoom.toDesignUnits({1, 1});
  const int32_t px = onePixel.x, py = onePixel.y;
  // 64 bits: a rectangle of a damaged file may be as large as an int holds.
  const int64_t extent = vertical ? int64_t{r.width()} - 2 * px : int64_t{r.height()} - 2 * py;
  // Converts hundredths of an inch to tenths of a point, rounded to whole points: an extent of 48
  // gives 345, then 350, which is 35 points.
  const auto fontHeight =
      static_cast<int32_t>(std::clamp<int64_t>((extent * 72 / 10 + 5) / 10 * 10, INT32_MIN / 2, INT32_MAX / 2));
  const int32_t* widths = barcodeFontWidths[symbology];
  // The factor widens the font by a share of the step between two neighbouring densities. Code 3
  // of 9 at high density with factor 1.5 gives 250 + 0.5 * (450 - 250) = 350; factor 1.0 leaves
  // 250.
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
  // Tenths of a degree, counter-clockwise: 900 reads upwards, 2700 downwards and 1800 upside down.
  lf.escapement = lf.orientation = vertical ? (upsideDown ? 2700 : 900) : (upsideDown ? 1800 : 0);
  std::memcpy(lf.faceName, faceName, strnlen(faceName, sizeof lf.faceName - 1));
  const auto font = d->createFont(lf);
  // The system may substitute another face, which would print ordinary letters instead of bars, so
  // the name is compared before anything is selected.
  if (font->actualFaceName() != faceName) {
    error = kBarcodeFontMissing;
    d->unlock();
    return 1;
  }
  const DisplayFont* previous = d->selectFont(font.get());
  const int32_t bearing = barcodeBearings[symbology][density];
  const int32_t w = d->textExtent(fontCharacters).cx - 2 * bearing;
  layout.codeLength = w;
  const auto zone = static_cast<int32_t>(settings->quietZone);
  const ZoomPoint quiet = zoom.toDevicePoint({zone, zone});
  const int32_t q = window ? (vertical ? quiet.y : quiet.x) : 0;
  const ZoomRect corners = zoom.toDeviceRect({{r.left, r.top}, {r.right, r.bottom}});
  cRect device(corners.topLeft.x, corners.topLeft.y, corners.bottomRight.x, corners.bottomRight.y);
  const int64_t along = vertical ? device.height() : device.width();
  // With a code of 300 pixels and a quiet zone of 24, the rectangle needs 348 pixels along the
  // code.
  if (window && along < int64_t{w} + 2 * int64_t{q}) {
    error = kBarcodeTooSmall;
    d->selectFont(previous);
    d->unlock();
    return 1;
  }
  // The spare room at each end. Horizontally, with left 100, 340 pixels along and a code of 300, g
  // is 20 and left becomes 120; a bearing of 13 then puts textX at 107. Outside a window a code
  // longer than the rectangle makes g negative, so it sticks out equally at both ends.
  const int64_t g = (along - w) / 2;
  // Edges in 64 bits, saturated when stored: no overflow whatever the file.
  int64_t left = device.left, top = device.top, right = device.right, bottom = device.bottom;
  if (vertical) {
    (upsideDown ? top : bottom) += upsideDown ? g : -g;
    left += px;
    right -= px;
  } else {
    (upsideDown ? right : left) += upsideDown ? -g : g;
    top += py;
    bottom -= py;
  }
  // The text starts one bearing before the bars in its own direction, so the
  // bars begin on the rectangle's edge in every orientation.
  int64_t x = 0, y = 0;
  if (vertical) {
    x = upsideDown ? right : left;
    y = upsideDown ? top - bearing : bottom + bearing;
  } else {
    x = upsideDown ? right + bearing : left - bearing;
    y = upsideDown ? bottom : top;
  }
  layout.textX = static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
  layout.textY = static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
  // A call that only sizes skips this; layout is already filled.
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
