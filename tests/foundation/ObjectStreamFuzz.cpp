// Feeds arbitrary bytes to the object-stream reader.
#include "foundation/Arrays.h"
#include "foundation/Filename.h"
#include "foundation/FontSpec.h"
#include "foundation/GeneralBuffer.h"
#include "foundation/ObjectStream.h"
#include "foundation/StorableList.h"

#include <set>
#include <string>
#include <vector>

namespace {

class FuzzNode : public zStorable {
  DECLARE_STORABLE(FuzzNode)

 public:
  int32_t value = 0;
  zString name;
  zStorable* link = nullptr;
  zFontSpec font;

  void persist(ObjectStream& s) override {
    zStorable::persist(s);
    s.readInt(value);
    s.readString(name);
    s.readSharedRef(link);
    s.readEmbedded(font);
  }
};
DEFINE_STORABLE(FuzzNode)

// Objects read belong to the reader; free each one once, following links.
void collect(zStorable* object, std::set<zStorable*>& all) {
  while (object && all.insert(object).second) {
    auto* node = dynamic_cast<FuzzNode*>(object);
    object = node ? node->link : nullptr;
  }
}

// The records of the foundation that files hold: a file name and a buffer
// by reference and by value, and both kinds of array.
void readFoundationRecords(ObjectStream& in, std::set<zStorable*>& all) {
  Filename* name = nullptr;
  in.readObjectRef(name);
  collect(name, all);
  GeneralBuffer* buffer = nullptr;
  in.readObjectRef(buffer);
  collect(buffer, all);
  Filename embeddedName;
  in.readEmbedded(embeddedName);
  GeneralBuffer embeddedBuffer(4);
  in.readEmbedded(embeddedBuffer);
  IntArray ints(1, -1);
  readIntArray(in, ints);
  StringArray strings(1, "default");
  readStringArray(in, strings);
}

void readObjects(ObjectStream& in, std::set<zStorable*>& all) {
  for (int i = 0; i < 4 && in.good(); ++i) {
    FuzzNode* node = i == 0 ? new FuzzNode : nullptr;  // once with a default object
    in.readObjectRef(node);
    collect(node, all);
  }
  StorableList list;
  list.persist(in);
  for (zStorable* element : list) collect(element, all);
  std::vector<FuzzNode*> nodes;
  persistObjectList(in, nodes);
  for (FuzzNode* node : nodes) collect(node, all);
}

}  // namespace

// The first byte chooses which readers go first, so that each is reached
// from the start of the data.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool recordsFirst = data[0] & 1;
  ObjectStream in = ObjectStream::fromBytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  // Objects read stay alive until the stream is done: its table points
  // at them for back references.
  std::set<zStorable*> all;
  if (recordsFirst) readFoundationRecords(in, all);
  readObjects(in, all);
  if (!recordsFirst) readFoundationRecords(in, all);
  for (zStorable* object : all) delete object;
  return 0;
}
