// One area of a badge design: its kind, geometry, colours, border, font,
// merge text and the settings of its kind.
#pragma once

#include "design/Barcode.h"
#include "design/cRect.h"
#include "design/myFontSpec.h"
#include "platform/framework/display/Display.h"

#include <memory>

enum RectangleKind : int32_t {
  kKindBackground = -1,
  kKindText = 0,
  kKindBarcode = 1,
  kKindBitmap = 2,
  kKindPhoto = 3,
  kKindSignature = 4,
  kKindMultiBitmap = 7,
  kKindShape = 8,
};

class DataRectangle : public cRect {
  DECLARE_STORABLE(DataRectangle)

 public:
  DataRectangle();
  DataRectangle(int32_t kind, StreamPoint topLeft, StreamPoint bottomRight, int32_t rounded, uint32_t roundness);
  DataRectangle(int32_t kind, StreamPoint topLeft, StreamSize size, int32_t rounded, uint32_t roundness);
  DataRectangle(const DataRectangle& other);
  DataRectangle& operator=(const DataRectangle& other) {
    assign(other);
    return *this;
  }
  ~DataRectangle() override;

  // Stored fields, in declaration order.
  int32_t kind = 0;
  int32_t shape = 0;
  int32_t shapeVariant = 0;
  DisplayColor verticalLineColour{0, 0, 255, 0};
  DisplayColor horizontalLineColour{0, 0, 255, 0};
  uint32_t verticalLineWidth = 1;
  uint32_t horizontalLineWidth = 1;
  uint32_t points = 5;
  uint32_t startAngle = 0;
  int32_t stretchShape = 0;
  uint32_t starDepth = 50;
  std::unique_ptr<myFontSpec> font;
  DisplayColor textColour{0, 0, 0, 0};
  DisplayColor backgroundColour{255, 255, 255, 255};
  DisplayColor borderColour{0, 0, 255, 0};
  DisplayColor replacementColour{255, 255, 255, 255};
  int32_t hasBorder = 0;
  uint32_t borderWidth = 1;
  zString mergeText;
  int32_t rounded = 0;
  int32_t hiddenOnBadge = 0;
  int32_t reserved1 = 0;
  uint32_t roundness = 10;
  int32_t filled = 1;
  int32_t transparent = 0;
  int32_t reserved2 = 0;
  int32_t transparentFromCorner = 1;
  DisplayColor transparentColour{0, 0, 0, 0};
  int32_t shrinkToFit = 0;
  int16_t greyWash = -1;
  int16_t backdropTolerance = -1;
  int32_t upsideDown = 0;
  BarcodeData barcode{0, 0, 2, 1};
  int32_t side = 0;
  int32_t justification = 0;
  StringArray multiValues{1};
  StringArray multiFiles{1};
  zString bitmapPath;
  uint32_t photoKey = 0;

  // Run-time members: not stored.
  std::unique_ptr<BarcodePainter> barcodePainter;
  std::unique_ptr<DisplayBitmap> picture;
  zString picturePath;
  int32_t vertical = 0;
  IntArray charAttributes;
  IntArray lineHeights;
  int32_t textPosition = 0;
  const DisplayFont* drawFont = nullptr;

  // Copies the geometry and every stored field; a new font and painter
  // equal to the other's. Run-time members other than the painter stay.
  void assign(const DataRectangle& other);

  // cRect::hitTest, except that only a shape of divider lines answers the
  // divider codes; any other rectangle answers inside in their place.
  int hitTest(StreamPoint p, int32_t tolerance);

  int clearMergeText();
  void resolveBitmapPaths(const zString& folder);
  static void resolveBitmapPath(zString& path, const zString& folder);

  void persist(ObjectStream& stream) override;

  static constexpr int32_t kMarker = -9999;
  static constexpr int32_t kVersion = 13;

  // String ids of the kinds' names.
  static int kindNameId(int32_t kind);

 private:
  void setDefaults();
  void read(ObjectStream& stream);
  void write(ObjectStream& stream);
};
