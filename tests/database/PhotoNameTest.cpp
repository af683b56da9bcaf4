/*
 * Pins down the stored bytes and the lookup rules of photo names. Input is put together by hand
 * and read back, so a change to the stored form shows up here. The list tests build on a new list
 * already holding "Main Photo" under key 0, which shifts sizes and positions by one unless clear()
 * is called first.
 */
#include "database/PhotoName.h"
#include "tests/database/StreamHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(PhotoName, ReadsEveryStoredForm) {
  struct Case {
    const char* what;
    std::string bytes;
    zString source;
  };
  const Case cases[] = {
      {"oldest: name and key", ByteBuilder().str("Side").u32(4).bytes(), ""},
      {"marker, version 0", ByteBuilder().str("PHOTONAME_OBJECT").i32(0).str("Side").u32(4).bytes(), ""},
      {"version 1", ByteBuilder().str("PHOTONAME_OBJECT").i32(1).str("Side").u32(4).str("Cam A").bytes(),
       "Cam A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with wrong values, so a field the reader leaves untouched shows up. The two older
    // forms carry no source, and reading them must empty it.
    PhotoName holder("stale", 9, "stale");
    const ReadResult r = readFrom(holder, c.bytes);
    EXPECT_EQ(r.error, 0);
    // Nothing may be left over: each form has to be consumed to its last byte.
    EXPECT_EQ(r.left, 0u);
    EXPECT_EQ(holder.name, "Side");
    EXPECT_EQ(holder.key, 4);
    EXPECT_EQ(holder.source, c.source);
  }
}

TEST(PhotoNamesList, StoredFormIsCountAndReferences) {
  PhotoNamesList list;
  // Key 2 is new, so this adds a second holder, at position 1 behind the default one.
  list.setName(2, "Back");
  list.holders()[1]->source = "Scanner";
  const std::string expected = ByteBuilder()
                                   .i32(2)
                                   .firstRef(0, "PhotoName")
                                   .str("PHOTONAME_OBJECT").i32(1).str("Main Photo").u32(0).i32(0)
                                   .firstRef(1, "PhotoName")
                                   .str("PHOTONAME_OBJECT").i32(1).str("Back").u32(2).str("Scanner")
                                   .bytes();
  EXPECT_EQ(hexBytes(bytesOf(list)), hexBytes(expected));

  // Reading appends to what the list holds.
  PhotoNamesList read;
  EXPECT_EQ(readFrom(read, expected).error, 0);
  // One default holder plus two read make three: the stored "Main Photo" is not merged with the
  // one already there.
  ASSERT_EQ(read.holders().size(), 3u);
  EXPECT_EQ(read.holders()[2]->name, "Back");
  EXPECT_EQ(read.sourceOfName("Back"), zString("Scanner"));
}

TEST(PhotoNamesList, CutShortKeepsHoldersReadSoFar) {
  // The count promises two holders, but the bytes end after the second name, before its key.
  const std::string bytes = ByteBuilder()
                                .i32(2)
                                .firstRef(0, "PhotoName").str("A").u32(0)
                                .firstRef(1, "PhotoName").str("B")
                                .bytes();
  PhotoNamesList list;
  // Without this, position 0 would be the default holder and not the first one read.
  list.clear();
  EXPECT_NE(readFrom(list, bytes).error, 0);
  ASSERT_GE(list.holders().size(), 1u);
  EXPECT_EQ(list.holders()[0]->name, "A");
}

TEST(PhotoNamesList, KeysAndNames) {
  PhotoNamesList list;
  ASSERT_EQ(list.holders().size(), 1u);
  EXPECT_EQ(list.nameOfKey(0), zString("Main Photo"));
  EXPECT_EQ(list.sourceOfName("Main Photo"), zString(""));
  // Names are compared with case.
  EXPECT_EQ(list.keyOfName("main photo"), -1);

  list.setName(3, "Badge back");
  EXPECT_EQ(list.indexOfKey(3), 1);
  // The lowest unused key: with 0 and 3 taken it is 1, and after remove(0) below it is 0.
  EXPECT_EQ(list.freeKey(), 1);
  // A key already in use is renamed in place, so the size stays 2.
  list.setName(3, "Renamed");
  EXPECT_EQ(list.holders().size(), 2u);
  EXPECT_EQ(list.keyOfName("Renamed"), 3);
  EXPECT_TRUE(list.remove(0));
  EXPECT_FALSE(list.remove(0));
  EXPECT_EQ(list.freeKey(), 0);
  EXPECT_EQ(list.nameOfKey(0), std::nullopt);
  // A missing name gives no value, unlike a known name without a source, which gave an empty text
  // above.
  EXPECT_EQ(list.sourceOfName("Main Photo"), std::nullopt);
}

TEST(PhotoNamesList, WalkEndsAfterLastKey) {
  PhotoNamesList list;
  list.setName(5, "Five");
  EXPECT_EQ(list.nextKey(), -1);  // no walk yet
  // firstKey() begins the walk, and the list itself remembers the position. Once past the last
  // key, nextKey() keeps answering -1.
  EXPECT_EQ(list.firstKey(), 0);
  EXPECT_EQ(list.nextKey(), 5);
  EXPECT_EQ(list.nextKey(), -1);
  EXPECT_EQ(list.nextKey(), -1);
  list.clear();
  EXPECT_EQ(list.firstKey(), -1);
}

TEST(PhotoNamesList, FillNamesOnlyUsedKeys) {
  PhotoNamesList list;
  list.setName(1, "One");
  list.setName(2, "Two");
  std::vector<zString> names{"kept"};
  // Names are appended behind what the vector holds, and the callback decides by key: refusing key
  // 1 leaves out "One".
  list.fillNames(names, [](int32_t key) { return key != 1; });
  EXPECT_EQ(names, (std::vector<zString>{"kept", "Main Photo", "Two"}));
}

}  // namespace
