/*
 * Builds, copies, edits, searches and stores a badge design. A Card owns its two backgrounds and
 * the rectangles in its list, so copying is deep and pointers into a Card die when it is assigned
 * to. List order is drawing order, which is why searches by point run from the end, where the
 * topmost rectangle stands; these and nextRectangle see only the side that showBack names.
 * Template files go through persist, and loadDesignFile then finds the pictures and clears the
 * photo keys before it hands the design over.
 */
#include "design/Card.h"

#include "foundation/StorableList.h"
#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

DEFINE_STORABLE(Card)

namespace {


// Indexed by card type, so the order must follow CardType.
constexpr int kCardTypeNames[kCardTypeCount] = {
    ids::str::kVerticalCreditCard,  ids::str::kHorizontalCreditCard, ids::str::kVerticalIbmCard,
    ids::str::kHorizontalIbmCard,   ids::str::kVerticalAllPhotoCard, ids::str::kHorizontalAllPhotoCard,
    ids::str::kUserSizeBadge,       ids::str::kVerticalCr100Card,    ids::str::kHorizontalCr100Card};

}  // namespace

CardSizeTable& cardSizeTable() {
  // Built on the first call. A later change to an entry reaches only Cards constructed afterwards,
  // since each holds its own copy.
  static CardSizeTable table = {{{213, 338}, {338, 213}, {233, 325}, {325, 233}, {175, 275}, {275, 175},
                                 {338, 213}, {263, 388}, {388, 263}}};
  return table;
}

Card::Card() : sizes(cardSizeTable()) {}

Card::Card(int32_t type, const CustomSizeDialog& askCustomSize) : sizes(cardSizeTable()), cardType(type) {
  if (type == kUserSizeBadge) {
    StreamSize custom = cardSizeTable()[kUserSizeBadge];
    if (askCustomSize && askCustomSize(custom)) sizes[kUserSizeBadge] = custom;
  }
  // Must follow the custom size question, because size() reads the answer from sizes.
  front = new DataRectangle(kKindBackground, StreamPoint{0, 0}, size(), 0, 10);
  front->backgroundColour = {255, 255, 255, 0};
  back = new DataRectangle(*front);
  back->backgroundColour = {255, 255, 255, 255};
  back->side = 1;
}

Card::Card(const Card& other) : zStorable(), sizes(other.sizes) { assign(other); }

Card::~Card() { deleteContents(); }

void Card::deleteContents() {
  delete front;
  delete back;
  front = back = nullptr;
  for (DataRectangle* r : rectangles) delete r;
  rectangles.clear();
}

// Leaves `loaded` as it was; the other plain fields are copied along with the rectangles.
void Card::assign(const Card& o) {
  if (this == &o) return;  // deleting first would free what is copied
  deleteContents();
  front = o.front ? new DataRectangle(*o.front) : nullptr;
  back = o.back ? new DataRectangle(*o.back) : nullptr;
  rectangles.reserve(o.rectangles.size());
  for (const DataRectangle* r : o.rectangles) rectangles.push_back(new DataRectangle(*r));
  cardType = o.cardType;
  modified = o.modified;
  showBack = o.showBack;
  sizes = o.sizes;
}

StreamSize Card::size() const {
  return cardType >= 0 && cardType < kCardTypeCount ? sizes[static_cast<std::size_t>(cardType)] : StreamSize{};
}

int Card::cardTypeNameId(int32_t type) {
  return type >= 0 && type < kCardTypeCount ? kCardTypeNames[type] : 0;
}

zString Card::cardTypeName() const {
  const int id = cardTypeNameId(cardType);
  return id ? fw::loadString(id) : zString();
}

// The Card takes over `rect` but does not delete the background it replaces; that one stays the
// caller's concern.
void Card::setBackground(DataRectangle* rect, int backFlag) { (backFlag ? back : front) = rect; }

// Deletes the rectangle too, so the caller's pointer is dead afterwards. One not in the list, such
// as a background, is left alone.
void Card::removeRectangle(DataRectangle* rect) {
  auto it = std::find(rectangles.begin(), rectangles.end(), rect);
  if (it == rectangles.end()) return;
  rectangles.erase(it);
  delete rect;
}

// The others keep their order: raising B in A B C D gives A C D B.
void Card::bringToTop(DataRectangle* rect) {
  auto it = std::find(rectangles.begin(), rectangles.end(), rect);
  if (it != rectangles.end()) std::rotate(it, it + 1, rectangles.end());
}

// The mirror case: lowering C in A B C D gives C A B D.
void Card::sendToBack(DataRectangle* rect) {
  auto it = std::find(rectangles.begin(), rectangles.end(), rect);
  if (it != rectangles.end()) std::rotate(rectangles.begin(), it, it + 1);
}

// The topmost match wins, and points on an edge count as inside.
DataRectangle* Card::rectangleAt(StreamPoint p, int textOnly) const {
  for (auto it = rectangles.rbegin(); it != rectangles.rend(); ++it) {
    DataRectangle* r = *it;
    if (!shownSide(r)) continue;
    if (textOnly && r->kind != kKindText && r->kind != kKindBarcode && r->kind != 5 && r->kind != kKindMultiBitmap)
      continue;
    if (p.x >= r->left && p.x <= r->right && p.y >= r->top && p.y <= r->bottom) return r;
  }
  return nullptr;
}

// `code` is written only on a hit, so after a null answer it still holds the caller's value.
DataRectangle* Card::hitRectangle(StreamPoint p, int& code, int32_t tolerance) const {
  for (auto it = rectangles.rbegin(); it != rectangles.rend(); ++it) {
    DataRectangle* r = *it;
    if (!shownSide(r)) continue;
    const int c = r->hitTest(p, tolerance);
    if (c != kHitOutside) {
      code = c;
      return r;
    }
  }
  return nullptr;
}

// Steps through the shown side and wraps round: with A and C shown and B on the other side, C
// follows A and A follows C. Without a current rectangle it answers the first shown one, or the
// last when going backwards. A current one that is not in the list gives null.
DataRectangle* Card::nextRectangle(const DataRectangle* current, int forward) const {
  std::vector<DataRectangle*> walk;
  // The current rectangle joins the walk even when its side is hidden, so there is a place to step
  // from.
  for (DataRectangle* r : rectangles)
    if (shownSide(r) || r == current) walk.push_back(r);
  if (!forward) std::reverse(walk.begin(), walk.end());
  auto shown = [&](const DataRectangle* r) { return shownSide(r); };
  if (!current) {
    auto it = std::find_if(walk.begin(), walk.end(), shown);
    return it == walk.end() ? nullptr : *it;
  }
  auto at = std::find(walk.begin(), walk.end(), current);
  if (at == walk.end()) return nullptr;
  auto it = std::find_if(at + 1, walk.end(), shown);
  if (it != walk.end()) return *it;
  // The range includes the current rectangle, so the only one shown is its own successor.
  it = std::find_if(walk.begin(), at + 1, shown);
  return it == at + 1 ? nullptr : *it;
}

// Covers the listed rectangles of both sides, not the backgrounds.
void Card::boundingBox(cRect& out) const {
  if (rectangles.empty()) {
    out.left = out.top = out.right = out.bottom = 0;
    return;
  }
  out.left = out.top = INT32_MAX;
  out.right = out.bottom = INT32_MIN;
  for (const DataRectangle* r : rectangles) {
    out.left = std::min(out.left, r->left);
    out.top = std::min(out.top, r->top);
    out.right = std::max(out.right, r->right);
    out.bottom = std::max(out.bottom, r->bottom);
  }
}

void Card::offsetRectangles(int32_t dx, int32_t dy) {
  for (DataRectangle* r : rectangles) {
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
  }
}

DataRectangle* Card::findRectangleOfKind(int32_t kind) const {
  for (DataRectangle* r : rectangles)
    if (r->kind == kind) return r;
  return nullptr;
}

DataRectangle* Card::findPhotoRectangle(uint32_t key) const {
  for (DataRectangle* r : rectangles)
    if (r->kind == kKindPhoto && r->photoKey == key) return r;
  return nullptr;
}

int Card::usesPhotoKey(uint32_t key) const { return findPhotoRectangle(key) ? 1 : 0; }

int Card::clearMergeTexts() {
  int cleared = 0;
  // The |= calls every rectangle; a short-circuiting || would stop clearing after the first
  // success.
  for (DataRectangle* r : rectangles) cleared |= r->clearMergeText();
  return cleared;
}

void Card::clearPhotoKeys() {
  for (DataRectangle* r : rectangles) r->photoKey = 0;
}

std::vector<zString> Card::resolveBitmapPaths(const zString& folder) {
  std::vector<zString> missing;
  if (front) front->resolveBitmapPaths(folder, missing);
  if (back) back->resolveBitmapPaths(folder, missing);
  for (DataRectangle* r : rectangles)
    if (r->kind == kKindBitmap || r->kind == kKindMultiBitmap) r->resolveBitmapPaths(folder, missing);
  return missing;
}

void Card::persist(ObjectStream& stream) {
  zStorable::persist(stream);
  if (stream.isWriting()) {
    stream.writeString(kHeader);
    stream.writeInt(kVersion);
    stream.writeInt(cardType);
    if (cardType == kUserSizeBadge) {
      stream.writeInt(sizes[kUserSizeBadge].width);
      stream.writeInt(sizes[kUserSizeBadge].height);
    }
    persistObjectList(stream, rectangles);
    stream.writeObjectRef(front);
    stream.writeObjectRef(back);
    return;
  }
  zString header;
  stream.readString(header);
  // Tells loadDesignFile that the object was really filled from a stream.
  loaded = 1;
  int32_t version = kCardFrontOnly;
  // The first form is known by its header alone and has no number to read; reading one would
  // swallow the card type.
  if (header != kHeaderVersion1) stream.readInt(version);
  if (version > kVersion) {
    stream.setError(ObjectStream::kIoError);  // newer than this program
    return;
  }
  stream.readInt(cardType);
  // Checked before the type is used, as it indexes the size table.
  if (cardType < 0 || cardType >= kCardTypeCount) {
    stream.setError(ObjectStream::kIoError);  // no size exists for it
    return;
  }
  if (cardType == kUserSizeBadge) {
    stream.readInt(sizes[kUserSizeBadge].width);
    stream.readInt(sizes[kUserSizeBadge].height);
  }
  persistObjectList(stream, rectangles);
  DataRectangle* readFront = nullptr;
  stream.readObjectRef(readFront);
  delete front;
  front = readFront;
  DataRectangle* readBack = nullptr;
  // The first form stored one background, so the back becomes a copy of the front, marked as side
  // 1.
  if (version == kCardFrontOnly) {
    if (front) {
      readBack = new DataRectangle(*front);
      readBack->side = 1;
    }
  } else {
    stream.readObjectRef(readBack);
  }
  delete back;
  back = readBack;
  // A damaged file may hold null references; the stream has already refused
  // any object named twice.
  std::erase(rectangles, nullptr);
}

std::unique_ptr<Card> Card::loadDesignFile(const zString& path, FileProblems* problems) {
  zStorable* object = nullptr;
  int32_t state;
  {
    ObjectStream stream(path, false);
    if (stream.good()) stream.readObjectRef(object);
    state = stream.errorState();
    stream.close();
  }
  // Takes ownership before the error check, so that an object read only in part is freed on each
  // early return.
  std::unique_ptr<zStorable> read(object);
  if (state == ObjectStream::kIoError || state == ObjectStream::kUnknownClass) {
    if (problems) problems->unreadable = true;
    return nullptr;
  }
  auto* card = dynamic_cast<Card*>(read.get());
  // An object of another class, or none, gives null without setting `unreadable`.
  if (!card || !card->loaded) return nullptr;
  // Ownership moves to `design`; without the release both pointers would delete the Card.
  read.release();
  std::unique_ptr<Card> design(card);
  // Pictures are also sought beside the template: "/a/b.x" gives "/a/", while a bare file name
  // leaves the folder empty.
  zString folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::vector<zString> missing = design->resolveBitmapPaths(folder);
  if (problems) problems->missingPictures = std::move(missing);
  design->clearPhotoKeys();
  return design;
}

bool Card::saveDesignFile(const zString& path) const {
  // Replaced only when whole: a full disk keeps the template as it was.
  constexpr unsigned kTemplateMode = 0644;
  // The design is serialised in memory first, so a failure there never touches the file.
  ObjectStream stream = ObjectStream::intoMemory();
  stream.writeObjectRef(this);
  return stream.good() && win::replaceFile(path, stream.bytes(), kTemplateMode);
}
