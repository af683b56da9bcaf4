// One area of a badge design: its kind, geometry, colours, border, font,
// merge text and the settings of its kind.
#pragma once

#include "design/Barcode.h"
#include "design/cRect.h"
#include "design/myFontSpec.h"
#include "photo/DibImage.h"
#include "platform/framework/display/Display.h"

#include <memory>
#include <vector>

class BadgeRecord;
class ClipState;
class PhotoReadAhead;

// Drawing modes of a design.
enum DrawMode : int32_t {
  kDesignView = 0,      // placeholders naming each rectangle's kind
  kAssignmentView = 1,  // merge texts with field aliases
  kBadgeView = 2,       // the current record's data
};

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
  std::unique_ptr<DibImage> picture;
  zString picturePath;
  int32_t vertical = 0;
  IntArray charAttributes;
  IntArray lineHeights;
  int32_t textPosition = 0;
  myFontSpec drawFont;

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

  // ---- record data and drawing ----
  // Prepares the rectangle for the current record (none: design mode).
  void loadRecordData(zDisplay& display, zDisplay* pictureDisplay, int32_t shownSide, BadgeRecord* record);
  // Starts reading the record's photo, when this rectangle shows one.
  void readAheadPhoto(PhotoReadAhead& readAhead, int32_t shownSide, BadgeRecord* record) const;
  void draw(zDisplay& display, int32_t mode, ClipState& clip, int32_t flag, int32_t shownSide,
            BadgeRecord* record);
  // The merge text for the record (as it stands without one).
  zString expandedMergeText(BadgeRecord* record) const;
  // Index of the first selector value equal to the expanded merge text, else 0.
  int multiIndex(BadgeRecord* record) const;
  // Reads the picture file and draws it into `q` (device pixels): 1 when drawn.
  int drawPicture(zDisplay& display, const DisplayRect& q, bool selector, bool multiBitmap, BadgeRecord* record);
  void blitPicture(zDisplay& display, const DisplayRect& q);
  // The device rectangle a picture fills: inside the border, never negative.
  DisplayRect insideBorder(zDisplay& display, const DisplayRect& q) const;
  // The rectangle fitted to the loaded picture's aspect.
  cRect photoAspectRect(bool centre) const;
  void drawShape(zDisplay& display, const DisplayRect& q);
  // Scales the points to fill `inner`.
  static void fitPoints(std::vector<DisplayPoint>& points, const DisplayRect& inner);
  // No palette screens here: nothing to realise.
  int realizePalette(zDisplay&, int) { return 0; }

  // ---- text layout ----
  void drawText(const zString& text, const cRect& rect, int32_t justify, zDisplay& display, ClipState* clip,
                bool defaultFont, bool probe);
  int wrapText(zDisplay& display, const zString& text, DisplaySize available, int32_t& lineLength, bool& fits);
  DisplaySize nextLine(zDisplay& display, zString& text, int32_t lineLength, int32_t* descent, bool probe);
  DisplaySize measureSpan(const zString& text, int32_t start, int32_t end, int32_t* descent, zDisplay& display);
  void drawSpan(DisplayPoint point, const zString& text, int32_t start, int32_t end, zDisplay& display);
  // Face "Arial", 12 point, weight 400, variable pitch, ANSI.
  static myFontSpec defaultTextFont(const zDisplay& display);

  static constexpr int32_t kMarker = -9999;
  // The stored forms, named by what each one added.
  enum StoredForm : int32_t {
    kRectUnmarked = 0,       // no marker; the first value is the kind
    kRectMarked = 1,         // marker and version; clear-background and no-border flags
    kRectUpsideDown = 2,
    kRectBorderWidth = 3,
    kRectMergeText = 4,      // one merge text instead of field, user item and fixed text
    kRectPhotoKey = 5,
    kRectRoundness = 6,      // roundness and side
    kRectGreyWash = 7,       // grey wash and backdrop tolerance
    kRectHidden = 8,         // hidden on badge and two reserved values
    kRectExtraText = 9,      // one extra text, in this form only
    kRectMultiBitmap = 11,   // multi-bitmap files and values
    kRectTransparency = 12,  // filled and border flags, transparency, shrink to fit
    kRectWithShapes = 13,
  };
  static constexpr int32_t kVersion = kRectWithShapes;

  // String ids of the kinds' names.
  static int kindNameId(int32_t kind);

 private:
  void setDefaults();
  // The picture file drawPicture reads.
  zString pictureFile(bool selector, bool multiBitmap, BadgeRecord* record) const;
  // Reads a bitmap, background or multi-bitmap file into `picture`.
  bool loadPictureFile(const zString& file, const zDisplay& display);
  void loadBarcode(zDisplay& display, BadgeRecord* record, bool messages);
  void loadPhoto(zDisplay& display, BadgeRecord* record, bool messages);
  // The record's photo file without its extension; empty when it has none.
  zString photoBase(BadgeRecord* record) const;
  // The loaded picture as a display bitmap, made once per picture.
  const DisplayBitmap& pictureBitmap();
  void setPicture(std::unique_ptr<DibImage> loaded);
  void drawContent(zDisplay& display, int32_t mode, ClipState& clip, int32_t flag, const cRect& area,
                   const DisplayRect& device, BadgeRecord* record);
  void drawPlaceholder(zDisplay& display, ClipState& clip, int stringId, const cRect& area);
  std::unique_ptr<DisplayBitmap> pictureBitmap_;
  void read(ObjectStream& stream);
  void readContentFields(ObjectStream& stream, int32_t contentKind);
  void readFrameAdditions(ObjectStream& stream, int32_t version);
  void takeClearAndNoBorder(int32_t clear, int32_t noBorder);
  void readTransparency(ObjectStream& stream, int32_t filledFlag, int32_t borderFlag);
  void setShapeDefaults();
  void readShape(ObjectStream& stream);
  void write(ObjectStream& stream);
};
