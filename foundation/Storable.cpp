/*
 * Keeps a linked list of class records, through which a class name found in a stream leads to a
 * new object. New records go to the head, so a search meets the latest first.
 */
#include "foundation/Storable.h"

#include <cstring>

namespace {

// A static inside a function exists from the first call on, so start-up registration works in
// whatever order the source files are initialised.
StorableClass*& registryHead() {
  static StorableClass* head = nullptr;
  return head;
}

int32_t& registeredCount() {
  static int32_t count = 0;
  return count;
}

}  // namespace

void registerStorableClass(StorableClass& record) {
  record.number = ++registeredCount();
  record.next = registryHead();
  registryHead() = &record;
}

const StorableClass* storableRegistryHead() { return registryHead(); }

const StorableClass* findStorableClass(std::string_view name) {
  for (const StorableClass* c = registryHead(); c; c = c->next)
    if (name == c->name) return c;
  return nullptr;
}

StorableClass& zStorable::storableClass() {
  static StorableClass record{0, "zStorable", static_cast<int32_t>(sizeof(zStorable)),
                              []() -> zStorable* { return new zStorable; }, nullptr};
  return record;
}

const StorableClass& zStorable::classRecord() const { return storableClass(); }

void zStorable::persist(ObjectStream&) {}

zStorable::~zStorable() = default;

namespace {
const StorableRegistrar registrar_zStorable(zStorable::storableClass());
}
