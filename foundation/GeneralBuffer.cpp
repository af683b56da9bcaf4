/*
 * Keeps a text together with a capacity of its own, which assign and append raise through
 * reserveFor and only resize can lower. The capacity is this class's count, not what the string
 * really allocated.
 */
#include "foundation/GeneralBuffer.h"

#include <algorithm>

DEFINE_STORABLE(GeneralBuffer)

GeneralBuffer::GeneralBuffer(int32_t capacity) { resize(capacity); }

GeneralBuffer GeneralBuffer::fromText(std::string_view text) {
  GeneralBuffer buffer(static_cast<int32_t>(text.size()));
  buffer.text_.assign(text);
  return buffer;
}

void GeneralBuffer::resize(int32_t capacity) {
  // A negative capacity counts as zero.
  capacity_ = std::max<int32_t>(capacity, 0);
  text_.clear();
  text_.reserve(static_cast<std::size_t>(capacity_));
}

void GeneralBuffer::reserveFor(std::size_t length) {
  if (length > static_cast<std::size_t>(capacity_)) {
    capacity_ = static_cast<int32_t>(std::min<std::size_t>(length, INT32_MAX));
    text_.reserve(length);
  }
}

void GeneralBuffer::assign(std::string_view text) {
  reserveFor(text.size());
  text_.assign(text);
}

void GeneralBuffer::append(std::string_view text) {
  reserveFor(text_.size() + text.size());
  text_.append(text);
}

void GeneralBuffer::appendChar(char c) {
  reserveFor(text_.size() + 1);
  text_ += c;
}

void GeneralBuffer::setChar(char c) {
  // Room below 2 is replaced by 257; larger room stays as it is.
  if (capacity_ < 2) resize(257);
  text_.assign(1, c);
}

void GeneralBuffer::persist(ObjectStream& stream) {
  zStorable::persist(stream);
  if (stream.isWriting()) {
    stream.writeString(text_);
    return;
  }
  zString stored;
  stream.readString(stored);
  // Goes through a local, so a failed read keeps the old text.
  if (stream.good()) assign(stored);
}
