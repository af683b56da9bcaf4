/*
 * Stores and restores an int or a string array through one function each, the stream's mode
 * choosing the direction. Both branches must keep the same order of count, step and elements. A
 * read fills local variables first, so one that fails leaves the caller's array as it was.
 */
#include "design/DesignArrays.h"

void persistIntArray(ObjectStream& stream, IntArrayRecord& array) {
  if (stream.isWriting()) {
    stream.writeUInt(static_cast<uint32_t>(array.items.size()));
    stream.writeUInt(array.step);
    for (int32_t v : array.items) stream.writeInt(v);
    return;
  }
  uint32_t count = 0, step = 0;
  stream.readUInt(count);
  stream.readUInt(step);
  // Must come before the vector is made: a count the stream refuses must not size an allocation.
  if (!stream.expectItems(count, 4)) return;
  std::vector<int32_t> items(count, 0);
  for (int32_t& v : items) stream.readInt(v);
  if (!stream.good()) return;
  array.items = std::move(items);
  array.step = step;
}

void persistStringArray(ObjectStream& stream, StringArrayRecord& array) {
  if (stream.isWriting()) {
    stream.writeUInt(static_cast<uint32_t>(array.items.size()));
    stream.writeUInt(array.step);
    for (zString& s : array.items) stream.writeString(s);
    return;
  }
  uint32_t count = 0, step = 0;
  stream.readUInt(count);
  stream.readUInt(step);
  if (!stream.expectItems(count, 4)) return;
  std::vector<zString> items(count);
  for (zString& s : items) stream.readString(s);
  if (!stream.good()) return;
  array.items = std::move(items);
  array.step = step;
}
