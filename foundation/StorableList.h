// A list of storable objects, stored as an int32 count followed by one object
// reference per element. The list owns its nodes, not its elements, so its
// elements are read as shared references.
#pragma once

#include "foundation/ObjectStream.h"

#include <list>
#include <vector>

class StorableList {
 public:
  int append(zStorable* element);
  int prepend(zStorable* element);
  zStorable* removeFirst();
  zStorable* first() const;
  std::size_t count() const { return elements_.size(); }
  void persist(ObjectStream& stream);

  using const_iterator = std::list<zStorable*>::const_iterator;
  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }

 private:
  std::list<zStorable*> elements_;
};

// Answers the elements from the first to the last, then null.
class StorableListIter {
 public:
  explicit StorableListIter(const StorableList& list) : it_(list.begin()), end_(list.end()) {}
  zStorable* next() { return it_ == end_ ? nullptr : *it_++; }

 private:
  StorableList::const_iterator it_, end_;
};

// The same stored form for a typed list of owned objects (a design's
// rectangles, a database's holders): the count, then each element by
// reference; restoring appends every element read, null ones too. The list
// owns what it reads: an element that has an owner already fails the read.
template <class T>
void persistObjectList(ObjectStream& stream, std::vector<T*>& elements) {
  if (stream.isWriting()) {
    stream.writeInt(static_cast<int32_t>(elements.size()));
    for (const T* element : elements) stream.writeObjectRef(element);
    return;
  }
  int32_t count = 0;
  stream.readInt(count);
  if (!stream.expectItems(count, ObjectStream::kMinReferenceBytes)) return;
  for (int32_t i = 0; i < count && stream.good(); ++i) {
    T* element = nullptr;
    stream.readObjectRef(element);
    elements.push_back(element);
  }
}
