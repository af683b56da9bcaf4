// Reads descriptor bodies of every known version from arbitrary bytes.
#include "database/dbData.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Picks a descriptor version from the first byte, feeds the remaining bytes to persist and ignores
// the result, so just a crash or sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const uint32_t versions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5000, 5001, 5002,
                                      5003, 5004, 5005, 5006, 5007, 5008, 5009, 5010};
  if (size < 1) return 0;
  dbData db;
  db.reset();
  db.descriptor().setFileVersion(versions[data[0] % std::size(versions)]);
  // Needs version 0 and the top bit: byte 132 (0x84, 132 % 22 = 0) qualifies.
  db.descriptor().setOldLayout(db.descriptor().fileVersion() == 0 && (data[0] & 0x80));
  ObjectStream s = ObjectStream::fromBytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  db.persist(s);
  return 0;
}
