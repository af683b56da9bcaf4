// The stored forms of the growable int and string arrays that design
// records hold: uint32 count, uint32 growth step, then the elements.
#pragma once

#include "foundation/ObjectStream.h"

#include <vector>

struct IntArrayRecord {
  std::vector<int32_t> items;
  uint32_t step = 1;
  bool operator==(const IntArrayRecord&) const = default;
};

struct StringArrayRecord {
  std::vector<zString> items;
  uint32_t step = 1;
  bool operator==(const StringArrayRecord&) const = default;
};

void persistIntArray(ObjectStream& stream, IntArrayRecord& array);
void persistStringArray(ObjectStream& stream, StringArrayRecord& array);
