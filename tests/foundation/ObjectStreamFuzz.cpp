// Feeds arbitrary bytes to the object-stream reader.
#include "foundation/FontSpec.h"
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
    s.readObjectRef(link);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ObjectStream in = ObjectStream::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
  std::set<zStorable*> all;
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
  for (zStorable* object : all) delete object;
  return 0;
}
