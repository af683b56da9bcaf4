/*
 * Keeps object pointers in a std::list and writes or reads them by the stream's direction. Reading
 * appends to what the list already holds, so restoring into a filled list keeps the old elements
 * in front.
 */
#include "foundation/StorableList.h"

#include <new>

int StorableList::append(zStorable* element) {
  try {
    elements_.push_back(element);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

int StorableList::prepend(zStorable* element) {
  try {
    elements_.push_front(element);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

// Null means an empty list or a stored null element; count() tells the two apart.
zStorable* StorableList::removeFirst() {
  if (elements_.empty()) return nullptr;
  zStorable* element = elements_.front();
  elements_.pop_front();
  return element;
}

zStorable* StorableList::first() const { return elements_.empty() ? nullptr : elements_.front(); }

void StorableList::persist(ObjectStream& stream) {
  if (stream.isWriting()) {
    stream.writeInt(static_cast<int32_t>(elements_.size()));
    for (const zStorable* element : elements_) stream.writeObjectRef(element);
    return;
  }
  int32_t count = 0;
  stream.readInt(count);
  // The count comes from the stream, so it is checked before the loop relies on it.
  if (!stream.expectItems(count, ObjectStream::kMinReferenceBytes)) return;
  for (int32_t i = 0; i < count && stream.good(); ++i) {
    zStorable* element = nullptr;
    stream.readSharedRef(element);
    append(element);
  }
}
