// The persistence stream: raw little-endian values over one file, with
// objects written by value or by reference (tag, table index and, on first
// occurrence, the class name and the object's data).
#pragma once

#include "foundation/Storable.h"
#include "platform/framework/zString.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct RgbColor {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const RgbColor&) const = default;
};

struct StreamPoint {
  int32_t x = 0, y = 0;
  bool operator==(const StreamPoint&) const = default;
};

struct StreamSize {
  int32_t width = 0, height = 0;
  bool operator==(const StreamSize&) const = default;
};

class ObjectStream {
 public:
  enum ErrorState : int32_t { kGood = 0, kIoError = 2, kUnknownClass = 4 };

  enum RefTag : uint8_t { kBackReference = 0, kFirstOccurrence = 1, kNullReference = 2 };

  // Opens `path` for writing ("wb") or reading ("rb"); error state 2 when the
  // file cannot be opened.
  ObjectStream(const std::string& path, bool writing);
  // A reading stream over bytes in memory.
  static ObjectStream fromBytes(std::string bytes);
  // A writing stream into memory; bytes() answers what was written, for
  // callers that put the file in place themselves.
  static ObjectStream intoMemory();
  const std::string& bytes() const { return memory_; }

  ObjectStream(ObjectStream&& other) noexcept;
  ObjectStream(const ObjectStream&) = delete;
  ObjectStream& operator=(const ObjectStream&) = delete;
  ~ObjectStream();

  bool isWriting() const { return writing_; }
  bool isReading() const { return !writing_; }
  int32_t errorState() const { return error_; }
  bool good() const { return error_ == kGood; }
  // Makes the stream fail from here on, e.g. when a reader finds a value
  // that its format does not allow.
  void setError(ErrorState state);
  // Closes the file; answers false when the data could not be flushed.
  bool close();

  // The only two operations that touch the file.
  void writeBytes(const void* data, std::size_t n);
  void readBytes(void* data, std::size_t n);

  // Bytes not yet read; readers use it to refuse counts and lengths that the
  // rest of the file cannot hold.
  uint64_t remaining() const;
  // True when `count` items of at least `minItemBytes` each fit in the rest
  // of the file; otherwise the stream fails with state 2.
  bool expectItems(int64_t count, uint64_t minItemBytes);

  void writeInt(int32_t v);
  void readInt(int32_t& v);
  void writeUInt(uint32_t v);
  void readUInt(uint32_t& v);
  void writeLong(int32_t v) { writeInt(v); }
  void readLong(int32_t& v) { readInt(v); }
  void writeULong(uint32_t v) { writeUInt(v); }
  void readULong(uint32_t& v) { readUInt(v); }
  void writeShort(int16_t v);
  void readShort(int16_t& v);
  void writeUChar(uint8_t v);
  void readUChar(uint8_t& v);
  void writeFloat(float v);
  void readFloat(float& v);
  void writePoint(const StreamPoint& p);
  void readPoint(StreamPoint& p);
  void writeSize(const StreamSize& s);
  void readSize(StreamSize& s);
  void writeColor(const RgbColor& c);
  void readColor(RgbColor& c);

  // A zString by value: int32 count and the characters. Restoring a count of
  // 0 leaves the target as it was.
  void writeString(const zString& s);
  void readString(zString& s);
  // Either direction, by the stream's direction.
  void persistString(zString& s) { writing_ ? writeString(s) : readString(s); }

  // An object held by value: its persist, nothing else.
  void writeEmbedded(zStorable& object) { object.persist(*this); }
  void readEmbedded(zStorable& object) { object.persist(*this); }

  void writeObjectRef(const zStorable* object);
  // Reads a reference into `target`, which holds null or a default object of
  // the expected class; the caller owns what it receives. The default
  // receives the data of a class that is not registered; when it is not used
  // the stream deletes it. A reference to an object of another class than T
  // is refused (state 2, null), and so is a back reference to an object that
  // an owner already received: a damaged file must not give one object two
  // owners anywhere in the stream.
  template <class T>
  void readObjectRef(T*& target) {
    readTyped(target, kOwned);
  }
  // The same for a pointer to an object that is owned elsewhere (a link
  // back into the data already read); the object must outlive the read.
  template <class T>
  void readSharedRef(T*& target) {
    readTyped(target, kShared);
  }

  void writeClassName(const char* name);
  // The name up to its first zero byte; empty once the stream has failed.
  zString readClassName();

  // The fewest bytes an object reference takes (a null or back reference).
  static constexpr uint64_t kMinReferenceBytes = 1 + 4;
  // Deepest nesting of objects a reader follows before it gives up.
  static constexpr int kMaxDepth = 200;

 private:
  enum Ownership : bool { kShared = false, kOwned = true };
  using Accepts = bool (*)(const zStorable*);

  ObjectStream() = default;
  template <class T>
  void readTyped(T*& target, Ownership ownership) {
    zStorable* defaultObject = target;
    zStorable* result = readReference(defaultObject, ownership, [](const zStorable* o) {
      return dynamic_cast<const T*>(o) != nullptr;
    });
    if (defaultObject && result != defaultObject) delete defaultObject;
    target = static_cast<T*>(result);
  }
  zStorable* readReference(zStorable* defaultObject, Ownership ownership, Accepts accepts);
  void putTableEntry(int32_t index, zStorable* object, Ownership ownership);
  // Reading: the next bytes of the file into the buffer; false at its end.
  bool refill();
  // Writing: the buffered bytes to the file; false (state 2) when they
  // could not all be written.
  bool flush();

  // Values pass through one buffer instead of one stdio call each.
  static constexpr std::size_t kBufferSize = 64 * 1024;

  std::FILE* file_ = nullptr;
  bool writing_ = false;
  // A writing stream into memory collects its bytes here.
  bool inMemory_ = false;
  std::string memory_;
  // Reading: bytes buffer_[bufferPos_, bufferEnd_) are next; a stream over
  // memory holds all its bytes there. Writing: bufferEnd_ bytes wait.
  std::string buffer_;
  std::size_t bufferPos_ = 0;
  std::size_t bufferEnd_ = 0;
  uint64_t position_ = 0;
  uint64_t size_ = 0;
  int32_t error_ = kGood;
  int depth_ = 0;
  // Read objects by index, and whether an owner has received each: a slot
  // handed to one owner is never handed to another.
  std::vector<zStorable*> table_;
  std::vector<bool> owned_;
  std::unordered_map<const zStorable*, int32_t> written_;
  int32_t objectCount_ = 0;
};
