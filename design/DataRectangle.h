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
class LoadedBadge;
struct LoadMessage;
struct LoadedRectangle;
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

  // Copies the geometry and every stored field, with a new font equal to
  // the other's.
  void assign(const DataRectangle& other);

  // Tells this rectangle from every other one the process made, a copy
  // included: a loaded badge finds the data of its rectangles by it.
  uint64_t identity() const { return identity_; }

  // cRect::hitTest, except that only a shape of divider lines answers the
  // divider codes; any other rectangle answers inside in their place.
  int hitTest(StreamPoint p, int32_t tolerance);

  int clearMergeText();
  // Each picture path found where stored or beside the design in `folder`;
  // `missing` gains the name of each one found nowhere.
  void resolveBitmapPaths(const zString& folder, std::vector<zString>& missing);
  static bool resolveBitmapPath(zString& path, const zString& folder);

  void persist(ObjectStream& stream) override;

  // ---- record data and drawing ----
  // Loads the record's data of this rectangle into `loaded`, when it lies on
  // the loaded side.
  void loadRecordData(LoadedBadge& loaded, BadgeRecord* record, zDisplay& display, zDisplay* pictureDisplay) const;
  // Starts reading the record's photo, when this rectangle shows one.
  void readAheadPhoto(PhotoReadAhead& readAhead, int32_t shownSide, BadgeRecord* record) const;
  void draw(zDisplay& display, int32_t mode, ClipState& clip, int32_t flag, int32_t shownSide,
            const LoadedBadge* loaded) const;
  // The merge text for the record (as it stands without one).
  zString expandedMergeText(BadgeRecord* record) const;
  // Index of the first selector value equal to `value` (the expanded merge
  // text), else 0.
  int multiIndex(const zString& value) const;
  // Draws the picture file into `q` (device pixels): the loaded one in the
  // badge view (`selector`), else the design's own; 1 when drawn.
  int drawPicture(zDisplay& display, const DisplayRect& q, const LoadedRectangle* part, bool selector,
                  bool multiBitmap) const;
  void blitPicture(zDisplay& display, const DisplayRect& q, const DisplayBitmap& bitmap) const;
  // The device rectangle a picture fills: inside the border, never negative.
  DisplayRect insideBorder(zDisplay& display, const DisplayRect& q) const;
  // The rectangle fitted to the aspect of a picture (none: the rectangle).
  cRect photoAspectRect(const DibImage* picture, bool centre) const;
  void drawShape(zDisplay& display, const DisplayRect& q) const;
  // Scales the points to fill `inner`.
  static void fitPoints(std::vector<DisplayPoint>& points, const DisplayRect& inner);
  // No palette screens here: nothing to realise.
  int realizePalette(zDisplay&, int) { return 0; }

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
  // Multi-bitmap file i; empty when there is none.
  zString multiFile(int i) const;
  // A bitmap, background or multi-bitmap file as drawn; null when it
  // cannot be read, and then `messages` (when given) gets what the user is
  // to be told.
  std::shared_ptr<const DisplayBitmap> readPictureFile(const zString& file, const zDisplay& display,
                                                       std::vector<LoadMessage>* messages = nullptr) const;
  void loadBarcode(LoadedBadge& loaded, BadgeRecord* record, zDisplay& display, bool messages) const;
  void loadPhoto(LoadedBadge& loaded, BadgeRecord* record, zDisplay& display, bool messages) const;
  // The record's photo file without its extension; empty when it has none.
  zString photoBase(BadgeRecord* record) const;
  void drawContent(zDisplay& display, int32_t mode, ClipState& clip, int32_t flag, const cRect& area,
                   const DisplayRect& device, const LoadedBadge* loaded) const;
  void drawPlaceholder(zDisplay& display, ClipState& clip, int stringId, const cRect& area) const;
  // Lays a text out in the area and draws it (TextLayout).
  void showText(const zString& text, const cRect& area, zDisplay& display, ClipState& clip, bool defaultFont,
                bool probe) const;
  uint64_t identity_ = nextIdentity();
  static uint64_t nextIdentity();
  void read(ObjectStream& stream);
  void readContentFields(ObjectStream& stream, int32_t contentKind);
  void readFrameAdditions(ObjectStream& stream, int32_t version);
  void takeClearAndNoBorder(int32_t clear, int32_t noBorder);
  void readTransparency(ObjectStream& stream, int32_t filledFlag, int32_t borderFlag);
  void setShapeDefaults();
  void readShape(ObjectStream& stream);
  void write(ObjectStream& stream);
};
