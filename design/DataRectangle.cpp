/*
 * Keeps one badge area's settings: copies them, finds its picture files and stores them in a
 * versioned stream. Writing uses the newest form, while reading accepts each older one, and the
 * helpers called by read either take a group of fields from the stream or fill in what that form
 * lacked. The stream has no field names, so the order of calls is the format: a step moved in
 * write or read makes later values land in the wrong fields.
 */
#include "design/DataRectangle.h"

#include "foundation/Filename.h"
#include "resources/Ids.h"

DEFINE_STORABLE(DataRectangle)

namespace {

// Field markers of merge texts: database fields and user information items.
constexpr char kFieldOpen = static_cast<char>(171), kFieldClose = static_cast<char>(187);
constexpr char kUserOpen = static_cast<char>(139), kUserClose = static_cast<char>(155);

// Captions of the user information items of the oldest rectangle forms.
zString userDataCaption(int32_t index) {
  // The position is the stored item number, so the order must not change: item 2 is "City". A
  // number outside 0 to 5 gives an empty caption, which readContentFields turns into an empty
  // merge text.
  static const char* const kCaptions[] = {"Company", "Street", "City", "State", "Post Code", "Country"};
  return index >= 0 && index < 6 ? zString(kCaptions[index]) : zString();
}

// Only three components are stored; the fourth byte is dropped here and comes back as 0 in
// readColour.
void writeColour(ObjectStream& s, const DisplayColor& c) { s.writeColor({c.red, c.green, c.blue}); }

// A failed read leaves the colour as it was, because the result is taken over only while the
// stream is good.
void readColour(ObjectStream& s, DisplayColor& c) {
  RgbColor rgb{c.red, c.green, c.blue};
  s.readColor(rgb);
  if (s.good()) c = {rgb.red, rgb.green, rgb.blue, 0};
}

}  // namespace

DataRectangle::DataRectangle() = default;

DataRectangle::DataRectangle(int32_t rectKind, StreamPoint topLeft, StreamPoint bottomRight, int32_t isRounded,
                             uint32_t roundnessPercent)
    : cRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y),
      kind(rectKind),
      rounded(isRounded),
      roundness(roundnessPercent) {}

DataRectangle::DataRectangle(int32_t rectKind, StreamPoint topLeft, StreamSize size, int32_t isRounded,
                             uint32_t roundnessPercent)
    : DataRectangle(rectKind, topLeft, StreamPoint{topLeft.x + size.width, topLeft.y + size.height}, isRounded,
                    roundnessPercent) {}

// The base starts empty and assign fills it. identity_ is not copied, so its initialiser gives the
// copy a number of its own.
DataRectangle::DataRectangle(const DataRectangle& other) : cRect() { assign(other); }

DataRectangle::~DataRectangle() = default;

// Members are copied by hand, so a new stored field must be added here too or copies lose it.
// identity_ is left out deliberately: assigning changes what a rectangle holds, not which one it
// is.
void DataRectangle::assign(const DataRectangle& o) {
  if (this == &o) return;
  cRect::assign(o);
  kind = o.kind;
  shape = o.shape;
  shapeVariant = o.shapeVariant;
  verticalLineColour = o.verticalLineColour;
  horizontalLineColour = o.horizontalLineColour;
  verticalLineWidth = o.verticalLineWidth;
  horizontalLineWidth = o.horizontalLineWidth;
  points = o.points;
  startAngle = o.startAngle;
  stretchShape = o.stretchShape;
  starDepth = o.starDepth;
  // The font is owned by one rectangle, so the copy gets its own object; when the other has none,
  // the present font is released.
  font = o.font ? std::make_unique<myFontSpec>(*o.font) : nullptr;
  textColour = o.textColour;
  backgroundColour = o.backgroundColour;
  borderColour = o.borderColour;
  replacementColour = o.replacementColour;
  hasBorder = o.hasBorder;
  borderWidth = o.borderWidth;
  mergeText = o.mergeText;
  rounded = o.rounded;
  hiddenOnBadge = o.hiddenOnBadge;
  reserved1 = o.reserved1;
  roundness = o.roundness;
  filled = o.filled;
  transparent = o.transparent;
  reserved2 = o.reserved2;
  transparentFromCorner = o.transparentFromCorner;
  transparentColour = o.transparentColour;
  shrinkToFit = o.shrinkToFit;
  greyWash = o.greyWash;
  backdropTolerance = o.backdropTolerance;
  upsideDown = o.upsideDown;
  barcode = o.barcode;
  side = o.side;
  justification = o.justification;
  multiValues.assign(o.multiValues);
  multiFiles.assign(o.multiFiles);
  bitmapPath = o.bitmapPath;
  photoKey = o.photoKey;
}

int DataRectangle::hitTest(StreamPoint p, int32_t tolerance) {
  const int code = cRect::hitTest(p, tolerance);
  if ((code == kHitColumnDivider || code == kHitRowDivider) && !(kind == kKindShape && shape == 8))
    return kHitInside;
  return code;
}

// The result tells whether the kind carries a merge text, not whether there was anything to clear:
// an already empty text still gives 1.
int DataRectangle::clearMergeText() {
  if (kind != kKindText && kind != kKindBarcode) return 0;
  mergeText.clear();
  return 1;
}

// Stored paths may come from Windows: both separators split them and files
// are found without regard to case (taking the spelling on disk).
bool DataRectangle::resolveBitmapPath(zString& path, const zString& folder) {
  // No path means no picture was chosen, which counts as resolved and so is not listed as missing.
  if (path.empty()) return true;
  Filename stored(path);
  // The stored place wins over the design's folder. The path is rewritten only after a file was
  // found, so a failure keeps it for a later try.
  if (stored.locateExisting()) {
    path = stored.fullPath();
    return true;
  }
  Filename beside;
  beside.setFolder(folder);
  beside.setNameExt(stored.nameExt());
  if (!beside.locateExisting()) return false;
  path = beside.fullPath();
  return true;
}

void DataRectangle::resolveBitmapPaths(const zString& folder, std::vector<zString>& missing) {
  const auto resolve = [&](zString& path) {
    if (!resolveBitmapPath(path, folder)) missing.push_back(Filename(path).nameExt());
  };
  if (kind == kKindBitmap || kind == kKindBackground) {
    resolve(bitmapPath);
  } else if (kind == kKindMultiBitmap) {
    // Each entry is updated in place, and several missing files add one name each.
    for (uint32_t i = 0; i < multiFiles.count(); ++i) resolve(multiFiles[i]);
  }
}

int DataRectangle::kindNameId(int32_t k) {
  // The ids must run in the order of the kinds: background (-1) is one below kTextKind and
  // signature (4) is four above it. Multi-bitmap (7) and shape (8) lie outside the run and give 0.
  if (k >= kKindBackground && k <= kKindSignature) return ids::str::kTextKind + k;
  return 0;
}

void DataRectangle::persist(ObjectStream& stream) {
  cRect::persist(stream);
  if (stream.isWriting())
    write(stream);
  else
    read(stream);
}

// The order here must match what read takes for kVersion. A new field needs a higher version and a
// default in read for the older forms.
void DataRectangle::write(ObjectStream& s) {
  s.writeInt(kMarker);
  s.writeInt(kVersion);
  s.writeInt(kind);
  s.writeInt(font ? 1 : 0);
  if (font) s.writeObjectRef(font.get());
  writeColour(s, textColour);
  writeColour(s, backgroundColour);
  writeColour(s, borderColour);
  s.writeString(mergeText);
  s.writeInt(rounded);
  barcode.persist(s);
  s.writeString(bitmapPath);
  writeStringArray(s, multiFiles);
  writeStringArray(s, multiValues);
  s.writeInt(justification);
  // These two flags stand where older forms kept the clear-background and no-border flags, so read
  // fetches both pairs at the same place and interprets them afterwards.
  s.writeInt(filled);
  s.writeInt(hasBorder);
  s.writeInt(upsideDown);
  s.writeUInt(borderWidth);
  s.writeUInt(photoKey);
  s.writeUInt(roundness);
  s.writeInt(side);
  s.writeShort(greyWash);
  s.writeShort(backdropTolerance);
  s.writeInt(hiddenOnBadge);
  s.writeInt(reserved1);
  // Fills the place of the third value of the kRectHidden group, which readFrameAdditions reads
  // and drops.
  s.writeInt(0);
  writeColour(s, replacementColour);
  s.writeInt(transparent);
  s.writeInt(transparentFromCorner);
  writeColour(s, transparentColour);
  s.writeInt(reserved2);
  s.writeInt(shrinkToFit);
  s.writeInt(shape);
  s.writeInt(shapeVariant);
  writeColour(s, verticalLineColour);
  writeColour(s, horizontalLineColour);
  s.writeUInt(verticalLineWidth);
  s.writeUInt(horizontalLineWidth);
  s.writeUInt(points);
  s.writeUInt(startAngle);
  s.writeInt(stretchShape);
  s.writeUInt(starDepth);
}

void DataRectangle::read(ObjectStream& s) {
  // The first value is either the marker or, in the unmarked form, the kind itself. A leading 3
  // thus means a photo of version 0, while -9999 is no kind and announces a version and then the
  // kind.
  int32_t first = 0, version = kRectUnmarked;
  s.readInt(first);
  if (first == kMarker) {
    s.readInt(version);
    s.readInt(kind);
  } else {
    kind = first;
  }
  // A newer form than this program writes is not read as if it were ours.
  if (version > kVersion || version < 0) {
    // The error stops the caller from trusting the rest of the stream, whose position no longer
    // fits. Geometry and kind have already been replaced by then.
    s.setError(ObjectStream::kIoError);
    return;
  }
  int32_t contentKind = 0;
  if (version < kRectMergeText) s.readInt(contentKind);
  int32_t hasFont = 0;
  s.readInt(hasFont);
  if (hasFont != 0 && s.good()) {
    myFontSpec* read = nullptr;
    s.readObjectRef(read);
    font.reset(read);
  }
  readColour(s, textColour);
  readColour(s, backgroundColour);
  readColour(s, borderColour);
  if (version < kRectMergeText)
    readContentFields(s, contentKind);
  else
    s.readString(mergeText);
  s.readInt(rounded);
  barcode.persist(s);
  s.readString(bitmapPath);
  if (version >= kRectMultiBitmap) {
    readStringArray(s, multiFiles);
    readStringArray(s, multiValues);
  }
  s.readInt(justification);

  // Both stay 0 for the unmarked form, which takeClearAndNoBorder turns into a filled rectangle
  // with a border.
  int32_t c = 0, n = 0;
  if (version >= kRectMarked) {
    s.readInt(c);
    s.readInt(n);
  }
  // Has to come before setShapeDefaults, which copies the border width set here.
  readFrameAdditions(s, version);
  if (version < kRectTransparency)
    takeClearAndNoBorder(c, n);
  else
    readTransparency(s, c, n);
  if (version < kRectWithShapes)
    setShapeDefaults();
  else
    readShape(s);
}

// The forms before kRectMergeText kept a field name, a user information item
// and a fixed text, and the content kind chose among them.
void DataRectangle::readContentFields(ObjectStream& s, int32_t contentKind) {
  int32_t userItem = 0;
  zString fixedText, fieldName;
  s.readInt(userItem);
  s.readString(fixedText);
  s.readString(fieldName);
  // Kinds other than text and barcode keep the bare field name, without markers. The kind must
  // therefore be known before this runs.
  mergeText = fieldName;
  if (kind == kKindText || kind == kKindBarcode) {
    if (contentKind == 0) {
      // A field called Name becomes Name between the bytes 171 and 187; an empty name gives an
      // empty text rather than a pair of markers around nothing.
      mergeText = fieldName.empty() ? zString() : kFieldOpen + fieldName + kFieldClose;
    } else if (contentKind == 1) {
      const zString caption = userDataCaption(userItem);
      mergeText = caption.empty() ? zString() : kUserOpen + caption + kUserClose;
    } else {
      mergeText = fixedText;
    }
  }
}

// What the forms from kRectUpsideDown to kRectExtraText added one by one.
void DataRectangle::readFrameAdditions(ObjectStream& s, int32_t version) {
  // Defaults come first, so a reused object keeps nothing old and each form overwrites only what
  // it stored. Version 5, for example, reads upsideDown, borderWidth and photoKey, and keeps
  // roundness 10 and side 0.
  upsideDown = 0;
  borderWidth = 1;
  photoKey = 0;
  roundness = 10;
  side = 0;
  greyWash = backdropTolerance = -1;
  hiddenOnBadge = reserved1 = 0;
  if (version >= kRectUpsideDown) s.readInt(upsideDown);
  if (version >= kRectBorderWidth) s.readUInt(borderWidth);
  if (version >= kRectPhotoKey) s.readUInt(photoKey);
  if (version >= kRectRoundness) {
    s.readUInt(roundness);
    s.readInt(side);
  }
  if (version >= kRectGreyWash) {
    s.readShort(greyWash);
    s.readShort(backdropTolerance);
  }
  if (version >= kRectHidden) {
    int32_t ignored = 0;
    s.readInt(hiddenOnBadge);
    s.readInt(reserved1);
    s.readInt(ignored);
  }
  // Equality matters here: later forms no longer hold this text, and reading it from them would
  // swallow the next field. The value is dropped, but must be read to move the stream on.
  if (version == kRectExtraText) {
    zString extra;
    s.readString(extra);
  }
}

// Before kRectTransparency the first pair was a clear-background flag and a
// no-border flag.
void DataRectangle::takeClearAndNoBorder(int32_t clear, int32_t noBorder) {
  reserved2 = clear;
  filled = clear == 0 ? 1 : 0;
  // A clear background rules out the border whatever the second flag says: (1, 0) gives no fill
  // and no border, (0, 0) gives both, and (0, 1) a fill alone.
  hasBorder = clear != 0 ? 0 : (noBorder == 0 ? 1 : 0);
  // Relies on the background colour having been read already.
  replacementColour = backgroundColour;
  transparent = 0;
  transparentFromCorner = 1;
  transparentColour = {0, 0, 0, 0};
  shrinkToFit = 0;
}

void DataRectangle::readTransparency(ObjectStream& s, int32_t filledFlag, int32_t borderFlag) {
  filled = filledFlag;
  hasBorder = borderFlag;
  readColour(s, replacementColour);
  s.readInt(transparent);
  s.readInt(transparentFromCorner);
  readColour(s, transparentColour);
  s.readInt(reserved2);
  s.readInt(shrinkToFit);
}

void DataRectangle::setShapeDefaults() {
  shape = shapeVariant = 0;
  // Divider lines take the look of the border, so the border's colour and width must be settled
  // before this call.
  verticalLineColour = horizontalLineColour = borderColour;
  verticalLineWidth = horizontalLineWidth = borderWidth;
  points = 5;
  startAngle = 0;
  stretchShape = 0;
  starDepth = 50;
}

// Takes the last ten values in the order write puts them.
void DataRectangle::readShape(ObjectStream& s) {
  s.readInt(shape);
  s.readInt(shapeVariant);
  readColour(s, verticalLineColour);
  readColour(s, horizontalLineColour);
  s.readUInt(verticalLineWidth);
  s.readUInt(horizontalLineWidth);
  s.readUInt(points);
  s.readUInt(startAngle);
  s.readInt(stretchShape);
  s.readUInt(starDepth);
}
