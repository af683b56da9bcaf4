/*
 * Keeps a list of photo holders, each with a key, a name and a source, and reads and writes it.
 * The list owns its holders: copying clones them, and clearing or removing deletes them. Lookups
 * search from the front, so the first match wins when a name occurs twice. `firstKey` and
 * `nextKey` share one position, `walk_`, so only one walk can run at a time.
 */
#include "database/PhotoName.h"

#include "platform/framework/Resources.h"
#include "foundation/StorableList.h"
#include "resources/Ids.h"

#include <algorithm>

DEFINE_STORABLE(PhotoName)
DEFINE_STORABLE(PhotoNamesList)

namespace {
constexpr const char* kMarker = "PHOTONAME_OBJECT";

// The stored forms. The oldest, with or without the marker, is only the
// name and the key.
enum PhotoNameForm : int32_t {
  kNameAndKeyForm = 0,
  kSourceForm = 1,  // the capture source
};
static_assert(kSourceForm == PhotoName::kVersion, "the newest form is the one written");
}  // namespace

void PhotoName::persist(ObjectStream& s) {
  zStorable::persist(s);
  if (s.isWriting()) {
    s.writeString(kMarker);
    s.writeInt(kVersion);
    s.writeString(name);
    // The cast is undone on reading, so a negative key survives: -1 is stored as 4294967295 and
    // comes back as -1.
    s.writeUInt(static_cast<uint32_t>(key));
    s.writeString(source);
    return;
  }
  int32_t version = kNameAndKeyForm;
  zString first;
  s.readString(first);
  // Without the marker, the text just read is already the name and the version stays 0.
  if (first == kMarker) {
    s.readInt(version);
    // An empty stored name leaves the target untouched, and the marker would become the name.
    first.clear();
    s.readString(first);
  }
  name = first;
  uint32_t storedKey = 0;
  s.readUInt(storedKey);
  key = static_cast<int32_t>(storedKey);
  source.clear();
  if (version >= kSourceForm) s.readString(source);
}

PhotoNamesList::PhotoNamesList() { reset(); }

PhotoNamesList::~PhotoNamesList() { clear(); }

PhotoNamesList::PhotoNamesList(const PhotoNamesList& other) : zStorable(other) { *this = other; }

PhotoNamesList& PhotoNamesList::operator=(const PhotoNamesList& other) {
  // Without this test, `clear` would delete the very holders about to be copied.
  if (this == &other) return *this;
  clear();
  for (const PhotoName* holder : other.holders_)
    holders_.push_back(holder ? new PhotoName(*holder) : nullptr);
  return *this;
}

void PhotoNamesList::persist(ObjectStream& s) {
  zStorable::persist(s);
  walk_.reset();
  persistObjectList(s, holders_);
  // A damaged file may hold null references; the list keeps holders only.
  std::erase(holders_, nullptr);
}

void PhotoNamesList::clear() {
  for (PhotoName* holder : holders_) delete holder;
  holders_.clear();
  walk_.reset();
}

void PhotoNamesList::reset() {
  clear();
  // A reset list is not empty: it holds the main photo under key 0.
  holders_.push_back(new PhotoName(fw::loadString(ids::str::kMainPhotoText), 0));
}

void PhotoNamesList::setName(int32_t key, const zString& name) {
  for (PhotoName* holder : holders_) {
    if (holder->key == key) {
      holder->name = name;
      return;
    }
  }
  // Added at the end, so a walk in progress keeps its position.
  holders_.push_back(new PhotoName(name, key));
}

bool PhotoNamesList::remove(int32_t key) {
  const int32_t index = indexOfKey(key);
  if (index < 0) return false;
  delete holders_[static_cast<std::size_t>(index)];
  holders_.erase(holders_.begin() + index);
  // Later holders have moved down one place, so the walk must start again with `firstKey`.
  walk_.reset();
  return true;
}

std::optional<zString> PhotoNamesList::nameOfKey(int32_t key) const {
  const int32_t index = indexOfKey(key);
  if (index < 0) return std::nullopt;
  return holders_[static_cast<std::size_t>(index)]->name;
}

int32_t PhotoNamesList::keyOfName(const zString& name) const {
  for (const PhotoName* holder : holders_)
    if (holder->name == name) return holder->key;
  return -1;
}

std::optional<zString> PhotoNamesList::sourceOfName(const zString& name) const {
  for (const PhotoName* holder : holders_)
    if (holder->name == name) return holder->source;
  return std::nullopt;
}

int32_t PhotoNamesList::indexOfKey(int32_t key) const {
  for (std::size_t i = 0; i < holders_.size(); ++i)
    if (holders_[i]->key == key) return static_cast<int32_t>(i);
  return -1;
}

// The smallest key not in use: with 0, 1 and 3 taken it gives 2.
int32_t PhotoNamesList::freeKey() const {
  int32_t key = 0;
  while (indexOfKey(key) >= 0) ++key;
  return key;
}

int32_t PhotoNamesList::firstKey() {
  walk_.reset();
  if (holders_.empty()) return -1;
  walk_ = 0;
  return holders_.front()->key;
}

// With keys 0 and 4, `firstKey` gives 0, then this gives 4 and -1, and stays at -1 until
// `firstKey` is called again.
int32_t PhotoNamesList::nextKey() {
  if (!walk_) return -1;
  const std::size_t next = *walk_ + 1;
  if (next >= holders_.size()) {
    walk_.reset();
    return -1;
  }
  walk_ = next;
  return holders_[next]->key;
}

// Appends to `names` without clearing it; an empty `keyUsed` lets every holder through.
void PhotoNamesList::fillNames(std::vector<zString>& names,
                               const std::function<bool(int32_t)>& keyUsed) const {
  for (const PhotoName* holder : holders_)
    if (!keyUsed || keyUsed(holder->key)) names.push_back(holder->name);
}
