// The storable base class and the registry of storable classes: the reader
// of an object stream creates objects by the class name stored in the file.
#pragma once

#include <cstdint>
#include <string_view>

class ObjectStream;
class zStorable;

struct StorableClass {
  int32_t number = 0;          // 1 for the first class registered; never stored
  const char* name = "";       // the exact text written to files
  int32_t size = 0;
  zStorable* (*create)() = nullptr;
  StorableClass* next = nullptr;
};

// Links the record at the head of the registry and numbers it. Runs during
// static initialisation, once per class.
void registerStorableClass(StorableClass& record);

// The most recently registered class; the list runs back to the first.
const StorableClass* storableRegistryHead();

// The first record, from the head, whose name equals `name` exactly.
const StorableClass* findStorableClass(std::string_view name);

class zStorable {
 public:
  virtual const StorableClass& classRecord() const;
  // Stores into or restores from the stream, by the stream's direction.
  // A derived persist calls its base's persist first.
  virtual void persist(ObjectStream& stream);
  virtual ~zStorable();

  static StorableClass& storableClass();
};

// Registers a record during static initialisation.
struct StorableRegistrar {
  explicit StorableRegistrar(StorableClass& record) { registerStorableClass(record); }
};

// In the class body: the class record and its accessor.
#define DECLARE_STORABLE(Cls)                          \
 public:                                               \
  const StorableClass& classRecord() const override;  \
  static StorableClass& storableClass();

// In the class's source file: the record, registered before main runs.
#define DEFINE_STORABLE(Cls)                                                        \
  StorableClass& Cls::storableClass() {                                             \
    static StorableClass record{0, #Cls, static_cast<int32_t>(sizeof(Cls)),         \
                                []() -> zStorable* { return new Cls; }, nullptr};   \
    return record;                                                                  \
  }                                                                                 \
  const StorableClass& Cls::classRecord() const { return storableClass(); }        \
  namespace {                                                                       \
  const StorableRegistrar registrar_##Cls(Cls::storableClass());                    \
  }
