// Feeds arbitrary bytes to the stored criteria reader, then turns what it
// read into the run's table and a condition.
#include "database/Criteria.h"
#include "database/dbData.h"
#include "foundation/ObjectStream.h"
#include "tests/database/DescriptorSetup.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static dbData* db = [] {
    auto* made = new dbData;
    made->reset(2);
    changeFields(made->descriptor(), [](dbStruct& fields) { fields.fields[1].type = FieldDefinition::kNumeric; });
    return made;
  }();
  ObjectStream in = ObjectStream::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
  CritState* state = nullptr;
  in.readObjectRef(state);
  if (state) {
    CriteriaTable table;
    state->copyInto(table);
    if (table.count > CriteriaTable::kRows) __builtin_trap();
    buildCondition(db->descriptor(), table);
    parenthesesMatch(table);
  }
  delete state;
  return 0;
}
