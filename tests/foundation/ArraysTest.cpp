/*
 * Checks the growing arrays and the text buffer, first in memory and then in their stored form.
 * The storage tests build the expected bytes by hand, read them through an object stream, write
 * the result to a temporary file and compare the bytes again. Reading and writing are thus each
 * held to the format, and not merely to each other.
 */
#include "foundation/Arrays.h"
#include "foundation/GeneralBuffer.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives the bytes that the body writes to a stream. The inner scope destroys the stream before the
// file is read back, and the bytes are returned by value because the directory object ends with
// this function.
std::string written(const std::function<void(ObjectStream&)>& body) {
  TempDir dir;
  {
    ObjectStream out(dir.file("a.bin"), true);
    body(out);
    EXPECT_EQ(out.errorState(), 0);
  }
  return readFileBytes(dir.file("a.bin"));
}

// The new count is the larger of count + step and index + 1. With 10 elements, step 10 and index
// 25 that is max(20, 26) = 26.
TEST(Arrays, AccessBeyondTheEndGrowsByTheLargerOfIndexAndStep) {
  struct Case {
    uint32_t count, step, index, expectedCount;
  };
  const Case cases[] = {
      {0, 10, 3, 10},   // the step wins
      {10, 10, 25, 26},  // the index wins
      {4, 1, 4, 5},
      {0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    IntArray a(c.step, -1);
    // growTo takes an index, not a count, so the last wanted index is passed; a count of 0 would
    // wrap around and is left out.
    if (c.count) a.growTo(c.count - 1);
    ASSERT_EQ(a.count(), c.count);
    a[c.index] = 7;
    EXPECT_EQ(a.count(), c.expectedCount) << c.count << "/" << c.step << "/" << c.index;
    for (uint32_t i = 0; i < a.count(); ++i) EXPECT_EQ(a.at(i), i == c.index ? 7 : -1);
  }
}

TEST(Arrays, AGrowthThatCannotBeHadFallsOnAScratchDefault) {
  IntArray a(10, -1);
  a[2] = 5;
  // The write must go somewhere, since operator[] returns a reference, but it may change neither
  // the count nor the default that later slots are filled with.
  a[UINT32_MAX] = 99;  // more elements than a count can hold
  EXPECT_EQ(a.count(), 10u);
  EXPECT_EQ(a.defaultElement(), -1);
  // Grows from 10 to max(20, 12) = 20 elements, so slot 10 is newly filled.
  a[11] = 1;
  EXPECT_EQ(a.at(10), -1);  // new slots still get the real default
  EXPECT_EQ(a.at(2), 5);
}

TEST(Arrays, AssignCopiesEverything) {
  StringArray a(3, "none");
  a[1] = "x";
  StringArray b;
  b.assign(a);
  EXPECT_EQ(b.count(), 3u);
  EXPECT_EQ(b.step(), 3u);
  EXPECT_EQ(b.at(0), "none");
  EXPECT_EQ(b.at(1), "x");
  // Index 9 lies past the three elements, so this shows that the default was copied too.
  EXPECT_EQ(b.at(9), "none");
}

TEST(Arrays, IntArrayOfThreeWithStepFive) {
  // Filled with step 3 so that it holds exactly three elements.
  IntArray exact(3, 0);
  exact[0] = 1;
  exact[1] = -2;
  exact[2] = 0x01020304;
  // Changes only the step; the count stays at 3, so the stored count and step differ and cannot be
  // mistaken for each other.
  exact.setStep(5);
  const ByteBuilder expected = ByteBuilder().u32(3).u32(5).i32(1).i32(-2).i32(0x01020304);
  const std::string bytes = written([&](ObjectStream& s) { writeIntArray(s, exact); });
  EXPECT_EQ(hexBytes(bytes), hexBytes(expected.bytes()));

  ObjectStream in = ObjectStream::fromBytes(bytes);
  // Starts with another step and default, so that the values checked below must come from the
  // stream.
  IntArray back(1, 9);
  readIntArray(in, back);
  ASSERT_EQ(in.errorState(), 0);
  EXPECT_EQ(back.count(), 3u);
  EXPECT_EQ(back.step(), 5u);
  EXPECT_EQ(back.at(1), -2);
  EXPECT_EQ(back.at(2), 0x01020304);
  EXPECT_EQ(written([&](ObjectStream& s) { writeIntArray(s, back); }), bytes);
}

TEST(Arrays, StringArrayStoresRecordsAndEmptyOnesReadAsTheDefault) {
  const ByteBuilder stored = ByteBuilder().u32(3).u32(1).str("front").str("").str("back");
  ObjectStream in = ObjectStream::fromBytes(stored.bytes());
  StringArray a(1, "(none)");
  readStringArray(in, a);
  ASSERT_EQ(in.errorState(), 0);
  EXPECT_EQ(a.count(), 3u);
  EXPECT_EQ(a.step(), 1u);
  EXPECT_EQ(a.at(0), "front");
  EXPECT_EQ(a.at(1), "(none)");
  EXPECT_EQ(a.at(2), "back");

  // The slot holds the default after reading; emptying it again restores the stored record.
  a[1] = "";
  EXPECT_EQ(hexBytes(written([&](ObjectStream& s) { persistStringArray(s, a); })), hexBytes(stored.bytes()));
}

// Capacity counts characters without a terminator: 4 grows to 8 for the eight letters.
TEST(GeneralBuffers, GrowToKeepTheWholeText) {
  GeneralBuffer b(4);
  b.assign("abc");
  b.append("defgh");
  EXPECT_EQ(b.text(), "abcdefgh");
  EXPECT_EQ(b.capacity(), 8);
  b.appendChar('!');
  EXPECT_EQ(b.text(), "abcdefgh!");
  b.setChar('Z');
  EXPECT_EQ(b.text(), "Z");

  GeneralBuffer small(0);
  small.setChar('q');  // room for 257 characters is made
  EXPECT_EQ(small.capacity(), 257);
  // Resizing drops the text, even though the single character would fit.
  small.resize(10);
  EXPECT_EQ(small.text(), "");

  EXPECT_EQ(GeneralBuffer::fromText("exact").capacity(), 5);
  EXPECT_EQ(GeneralBuffer().capacity(), 256);
}

TEST(GeneralBuffers, StoredAsAStringRecord) {
  const ByteBuilder bytes = ByteBuilder().firstRef(0, "GeneralBuffer").str("Badge Program");
  ObjectStream in = ObjectStream::fromBytes(bytes.bytes());
  // Reading the reference creates the object, and the test owns it and deletes it at the end.
  GeneralBuffer* b = nullptr;
  in.readObjectRef(b);
  ASSERT_EQ(in.errorState(), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text(), "Badge Program");
  EXPECT_EQ(hexBytes(written([&](ObjectStream& s) { s.writeObjectRef(b); })), hexBytes(bytes.bytes()));
  delete b;

  // An embedded object has no reference in front, only its string record. The 15 characters do not
  // fit the capacity of 2, so reading must enlarge the buffer.
  GeneralBuffer tiny(2);
  ObjectStream embedded = ObjectStream::fromBytes(ByteBuilder().str("longer than two").bytes());
  embedded.readEmbedded(tiny);
  EXPECT_EQ(tiny.text(), "longer than two");
  EXPECT_GE(tiny.capacity(), 15);
}

}  // namespace
