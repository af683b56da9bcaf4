// Writes an object through a real file stream and reads objects from bytes.
#pragma once

#include "foundation/ObjectStream.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

inline std::string bytesOf(zStorable& object) {
  TempDir dir;
  const std::string path = dir.file("object.bin");
  {
    ObjectStream s(path, true);
    object.persist(s);
    EXPECT_TRUE(s.close());
    EXPECT_EQ(s.errorState(), 0);
  }
  return readFileBytes(path);
}

// Reads `object` from the bytes; answers the stream's error state and how
// many bytes were left unread.
struct ReadResult {
  int32_t error;
  uint64_t left;
};
inline ReadResult readFrom(zStorable& object, const std::string& bytes) {
  ObjectStream s = ObjectStream::fromBytes(bytes);
  object.persist(s);
  return {s.errorState(), s.remaining()};
}
