/*
 * Moves values and object graphs between memory and a file or byte string, in one direction per
 * stream. Values pass through writeBytes or readBytes, which keep the position and the error
 * state; after an error later transfers do nothing, so callers may check once after a series of
 * calls. Objects go by reference through writeObjectRef and readReference: the first meeting
 * carries class name and data, later ones just an index. Reading must repeat the order of writing,
 * since the bytes hold no field names.
 */
#include "foundation/ObjectStream.h"
#include "foundation/PlainFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

static_assert(std::endian::native == std::endian::little,
              "the stream writes the machine's bytes as little-endian values");

namespace {

// The smallest first occurrence: tag, index, name length and a one-byte name.
constexpr uint64_t kMinFirstOccurrenceBytes = 1 + 4 + 4 + 1;
constexpr int32_t kMaxClassNameLength = 256;

}  // namespace

ObjectStream::ObjectStream(const std::string& path, bool writing) : writing_(writing) {
  file_ = openPlainFile(path, writing);
  if (!file_) {
    error_ = kIoError;
    return;
  }
  // The stream buffers whole blocks itself.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  buffer_.resize(kBufferSize);
  if (!writing) {
    struct stat info {};
    if (fstat(fileno(file_), &info) == 0)
      size_ = static_cast<uint64_t>(info.st_size);
    else
      error_ = kIoError;
  }
}

ObjectStream ObjectStream::fromBytes(std::string bytes) {
  ObjectStream stream;
  // The size is taken before the move, which may empty the string. With no file behind the stream,
  // refill fails and leaves these bytes in place.
  stream.size_ = bytes.size();
  stream.bufferEnd_ = bytes.size();
  stream.buffer_ = std::move(bytes);
  return stream;
}

ObjectStream ObjectStream::intoMemory() {
  ObjectStream stream;
  stream.inMemory_ = true;
  stream.writing_ = true;
  return stream;
}

ObjectStream::ObjectStream(ObjectStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      writing_(other.writing_),
      inMemory_(other.inMemory_),
      memory_(std::move(other.memory_)),
      buffer_(std::move(other.buffer_)),
      bufferPos_(std::exchange(other.bufferPos_, 0)),
      bufferEnd_(std::exchange(other.bufferEnd_, 0)),
      position_(other.position_),
      size_(other.size_),
      error_(other.error_),
      depth_(other.depth_),
      table_(std::move(other.table_)),
      owned_(std::move(other.owned_)),
      written_(std::move(other.written_)),
      objectCount_(other.objectCount_) {}

// The result is lost here, so a writer that must know whether the last block reached the file
// calls close itself.
ObjectStream::~ObjectStream() { close(); }

bool ObjectStream::close() {
  if (!file_) return true;
  bool ok = !writing_ || flush();
  // fclose stands first in the expression so that the file is closed even when the flush failed.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (!ok && writing_ && error_ == kGood) error_ = kIoError;
  return ok;
}

void ObjectStream::setError(ErrorState state) {
  if (error_ == kGood) error_ = state;
}

bool ObjectStream::flush() {
  // Cleared before the write, so a block that failed is not written again on close.
  const std::size_t pending = std::exchange(bufferEnd_, 0);
  if (pending == 0) return true;
  if (std::fwrite(buffer_.data(), 1, pending, file_) == pending) return true;
  error_ = kIoError;
  return false;
}

bool ObjectStream::refill() {
  bufferPos_ = bufferEnd_ = 0;
  if (!file_) return false;
  bufferEnd_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return bufferEnd_ > 0;
}

void ObjectStream::writeBytes(const void* data, std::size_t n) {
  if (error_ != kGood || n == 0) return;
  if (writing_ && inMemory_) {
    memory_.append(static_cast<const char*>(data), n);
    position_ += n;
    return;
  }
  if (!writing_ || !file_) {
    error_ = kIoError;
    return;
  }
  // Waiting bytes leave first when the new ones do not fit: with 65530 of 65536 used, 10 more
  // bytes cause a flush and then start at offset 0.
  if (n > buffer_.size() - bufferEnd_ && !flush()) return;
  // The buffer is empty by now, so writing straight to the file keeps the bytes in order.
  if (n >= buffer_.size()) {
    if (std::fwrite(data, 1, n, file_) != n) {
      error_ = kIoError;
      return;
    }
  } else {
    std::memcpy(buffer_.data() + bufferEnd_, data, n);
    bufferEnd_ += n;
  }
  position_ += n;
}

void ObjectStream::readBytes(void* data, std::size_t n) {
  if (error_ != kGood || n == 0) return;
  // Checked before any copying, so a request larger than the rest fails as a whole and position_
  // stays.
  if (writing_ || n > remaining()) {
    error_ = kIoError;
    return;
  }
  auto* out = static_cast<char*>(data);
  for (std::size_t done = 0; done < n;) {
    if (bufferPos_ == bufferEnd_ && !refill()) {
      error_ = kIoError;  // the file ended before the size it had when opened
      return;
    }
    const std::size_t take = std::min(n - done, bufferEnd_ - bufferPos_);
    std::memcpy(out + done, buffer_.data() + bufferPos_, take);
    bufferPos_ += take;
    done += take;
  }
  position_ += n;
}

uint64_t ObjectStream::remaining() const { return size_ > position_ ? size_ - position_ : 0; }

bool ObjectStream::expectItems(int64_t count, uint64_t minItemBytes) {
  if (error_ != kGood) return false;
  // Dividing avoids the overflow a product could have. With 100 bytes left and 8 per item, 12
  // items pass and 13 fail; a minimum of 0 leaves only the check for a negative count.
  if (count < 0 || (minItemBytes > 0 && static_cast<uint64_t>(count) > remaining() / minItemBytes)) {
    error_ = kIoError;
    return false;
  }
  return true;
}

// Each value is read into a temporary first so that a failed read leaves the
// target unchanged.
#define MARQ_STREAM_PRIMITIVE(Name, Type)                   \
  void ObjectStream::write##Name(Type v) { writeBytes(&v, sizeof v); } \
  void ObjectStream::read##Name(Type& v) {                  \
    Type value{};                                           \
    readBytes(&value, sizeof value);                        \
    if (error_ == kGood) v = value;                         \
  }

MARQ_STREAM_PRIMITIVE(Int, int32_t)
MARQ_STREAM_PRIMITIVE(UInt, uint32_t)
MARQ_STREAM_PRIMITIVE(Short, int16_t)
MARQ_STREAM_PRIMITIVE(UChar, uint8_t)
MARQ_STREAM_PRIMITIVE(Float, float)
#undef MARQ_STREAM_PRIMITIVE

void ObjectStream::writePoint(const StreamPoint& p) {
  writeInt(p.x);
  writeInt(p.y);
}

void ObjectStream::readPoint(StreamPoint& p) {
  StreamPoint value;
  readInt(value.x);
  readInt(value.y);
  if (error_ == kGood) p = value;
}

void ObjectStream::writeSize(const StreamSize& s) {
  writeInt(s.width);
  writeInt(s.height);
}

void ObjectStream::readSize(StreamSize& s) {
  StreamSize value;
  readInt(value.width);
  readInt(value.height);
  if (error_ == kGood) s = value;
}

void ObjectStream::writeColor(const RgbColor& c) {
  const uint8_t bytes[3] = {c.red, c.green, c.blue};
  writeBytes(bytes, 3);
}

void ObjectStream::readColor(RgbColor& c) {
  uint8_t bytes[3] = {};
  readBytes(bytes, 3);
  if (error_ == kGood) c = {bytes[0], bytes[1], bytes[2]};
}

void ObjectStream::writeString(const zString& s) {
  writeInt(static_cast<int32_t>(s.size()));
  writeBytes(s.data(), s.size());
}

void ObjectStream::readString(zString& s) {
  int32_t count = 0;
  readInt(count);
  if (error_ != kGood || count == 0) return;
  // Refuses a damaged count before memory is reserved for it.
  if (!expectItems(count, 1)) return;
  zString text(static_cast<std::size_t>(count), '\0');
  readBytes(text.data(), text.size());
  if (error_ == kGood) s = std::move(text);
}

void ObjectStream::writeClassName(const char* name) {
  const auto length = static_cast<int32_t>(std::strlen(name));
  // The count includes the closing zero: a four-letter name gives 5 and five bytes.
  writeInt(length + 1);
  writeBytes(name, static_cast<std::size_t>(length) + 1);
}

zString ObjectStream::readClassName() {
  int32_t length = 0;
  readInt(length);
  if (error_ != kGood) return {};
  if (length < 1 || length > kMaxClassNameLength || !expectItems(length, 1)) {
    setError(kIoError);
    return {};
  }
  zString bytes(static_cast<std::size_t>(length), '\0');
  readBytes(bytes.data(), bytes.size());
  if (error_ != kGood) return {};
  // Cuts at the first zero; when the bytes hold none, the string's own terminator ends the scan.
  bytes.resize(std::strlen(bytes.c_str()));
  return bytes;
}

// Objects are known by address, so each must stay alive until writing ends; a new object at a
// freed address would come out as a back reference. If A holds B and B points to A, the output is
// tag 1 index 0, tag 1 index 1, then tag 0 index 0.
void ObjectStream::writeObjectRef(const zStorable* object) {
  if (!object) {
    writeUChar(kNullReference);
    writeInt(-1);
    return;
  }
  if (auto it = written_.find(object); it != written_.end()) {
    writeUChar(kBackReference);
    writeInt(it->second);
    return;
  }
  const int32_t index = objectCount_++;
  // Entered before persist runs, or a cycle would recurse without end.
  written_.emplace(object, index);
  writeUChar(kFirstOccurrence);
  writeInt(index);
  writeClassName(object->classRecord().name);
  // Persist serves both directions and so is not const.
  const_cast<zStorable*>(object)->persist(*this);
}

void ObjectStream::putTableEntry(int32_t index, zStorable* object, Ownership ownership) {
  const auto slot = static_cast<std::size_t>(index);
  if (slot >= table_.size()) {
    // Grow by at least 100 slots, but never past what the file could name.
    const std::size_t limit = static_cast<std::size_t>(size_ / kMinFirstOccurrenceBytes) + 1;
    // A 50-byte file has limit 6, so index 0 makes a table of 6 slots instead of 100.
    table_.resize(std::max(slot + 1, std::min(table_.size() + 100, limit)), nullptr);
    owned_.resize(table_.size(), false);
  }
  table_[slot] = object;
  owned_[slot] = ownership == kOwned;
}

zStorable* ObjectStream::readReference(zStorable* defaultObject, Ownership ownership, Accepts accepts) {
  uint8_t tag = 0;
  int32_t index = 0;
  readUChar(tag);
  readInt(index);
  if (error_ != kGood) return nullptr;

  if (tag == kBackReference) {
    if (index < 0 || static_cast<std::size_t>(index) >= table_.size()) return nullptr;
    const auto slot = static_cast<std::size_t>(index);
    // An owned object may already be gone; it is refused before it is touched.
    if (ownership == kOwned && owned_[slot]) {
      setError(kIoError);
      return nullptr;
    }
    zStorable* object = table_[slot];
    if (object && !accepts(object)) {
      setError(kIoError);
      return nullptr;
    }
    // An object first read as shared can still gain one owner here; the next owned reference to
    // the slot is then refused.
    if (object && ownership == kOwned) owned_[slot] = true;
    return object;
  }
  if (tag != kFirstOccurrence) return nullptr;

  const zString name = readClassName();
  if (error_ != kGood) return nullptr;
  // Every object before this one took at least one first occurrence's bytes.
  if (index < 0 || static_cast<uint64_t>(index) > size_ / kMinFirstOccurrenceBytes) {
    setError(kIoError);
    return nullptr;
  }
  zStorable* object = nullptr;
  if (const StorableClass* record = findStorableClass(name)) {
    object = record->create();
    if (!accepts(object)) {
      delete object;
      setError(kIoError);
      return nullptr;
    }
  } else if (defaultObject) {
    object = defaultObject;
  } else {
    setError(kUnknownClass);
    return nullptr;
  }
  if (depth_ >= kMaxDepth) {
    // The default object is left alone, because readTyped deletes it when the result is null;
    // deleting it here too would free it twice.
    if (object != defaultObject) delete object;
    setError(kIoError);
    return nullptr;
  }
  // Stored before persist, so that data inside the object can refer back to it.
  putTableEntry(index, object, ownership);
  ++depth_;
  object->persist(*this);
  --depth_;
  // The object is returned even when its persist failed, so a caller must check the error state as
  // well as the pointer.
  return object;
}
