/*
 * Compares what an object stream writes with bytes put together by hand, and feeds hand-made
 * bytes, intact and damaged, to a reading stream. The first occurrence of an object carries an
 * index, its class name and its body; later references carry the index alone, which the reader
 * looks up among the objects already met. Errors stick: state 2 stands for failed opens and bad
 * data, 4 for an unknown class without a default object, and later reads leave their targets
 * alone. Objects read are freed by the tests, each once.
 */
#include "foundation/Arrays.h"
#include "foundation/Filename.h"
#include "foundation/FontSpec.h"
#include "foundation/GeneralBuffer.h"
#include "foundation/ObjectStream.h"
#include "foundation/StorableList.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

// A small storable class for the tests: a value, a name and a reference.
class Node : public zStorable {
  DECLARE_STORABLE(Node)

 public:
  int32_t value = 0;
  zString name;
  // Not owned: Node never frees it, and it may point back at the node itself.
  zStorable* link = nullptr;

  // One method serves both directions. The bytes carry no field names, so the reads must follow
  // the order and types of the writes.
  void persist(ObjectStream& s) override {
    zStorable::persist(s);
    if (s.isWriting()) {
      s.writeInt(value);
      s.writeString(name);
      s.writeObjectRef(link);
    } else {
      s.readInt(value);
      s.readString(name);
      // A link may name an object that already has an owner, even this node; readObjectRef would
      // refuse that with state 2.
      s.readSharedRef(link);
    }
  }
};
// Registers the class by name, which lets a stream create a Node when it meets "Node" in the data.
DEFINE_STORABLE(Node)

// Another registered class, for references of the wrong class.
class Other : public zStorable {
  DECLARE_STORABLE(Other)
};
DEFINE_STORABLE(Other)

// A class that is never registered: files may name classes we do not know.
class Unregistered : public Node {
 public:
  // The writer takes the class name from this record, while the body is still that of Node. The
  // record is never put into the registry, so a reader finds no class of that name. It is static
  // because a reference to it is returned.
  const StorableClass& classRecord() const override {
    static StorableClass record{0, "NotKnownHere", 0, nullptr, nullptr};
    return record;
  }
};

class ObjectStreamTest : public ::testing::Test {
 protected:
  // Runs body on a stream that writes out.bin and returns the file's bytes. Each call replaces the
  // file of the call before.
  std::string write(const std::function<void(ObjectStream&)>& body) {
    const std::string path = dir.file("out.bin");
    {
      // The inner scope destroys the stream before the file is read, so that bytes still in its
      // buffer are written out.
      ObjectStream s(path, true);
      body(s);
      EXPECT_EQ(s.errorState(), 0);
    }
    return readFileBytes(path);
  }
  TempDir dir;
};

TEST_F(ObjectStreamTest, ReferencesAreWrittenAsTheFormatSays) {
  Node a;
  a.value = 7;
  a.name = "Ab";
  Node self;
  self.link = &self;

  struct Case {
    const char* what;
    std::function<void(ObjectStream&)> write;
    ByteBuilder expected;
  };
  // An object gets its index before its body is written, which is why the self reference can end
  // in a back reference to 0 instead of recursing. A null is tag 2 with index -1 and uses up no
  // index, so the object after it is still number 0. The length of a class name counts its closing
  // zero: 5 for "Card".
  const Case cases[] = {
      {"null first", [](ObjectStream& s) { s.writeObjectRef(nullptr); }, ByteBuilder().raw({2, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"first occurrence then back reference",
       [&](ObjectStream& s) { s.writeObjectRef(&a); s.writeObjectRef(&a); },
       ByteBuilder().firstRef(0, "Node").i32(7).str("Ab").nullRef().backRef(0)},
      {"null leaves the numbering alone",
       [&](ObjectStream& s) { s.writeObjectRef(nullptr); s.writeObjectRef(&a); },
       ByteBuilder().nullRef().firstRef(0, "Node").i32(7).str("Ab").nullRef()},
      {"self reference", [&](ObjectStream& s) { s.writeObjectRef(&self); },
       ByteBuilder().firstRef(0, "Node").i32(0).i32(0).backRef(0)},
      {"empty string", [](ObjectStream& s) { s.writeString(""); }, ByteBuilder().i32(0)},
      {"class name", [](ObjectStream& s) { s.writeClassName("Card"); },
       ByteBuilder().i32(5).raw("Card").u8(0)},
      {"primitives",
       [](ObjectStream& s) {
         s.writeShort(-2);
         s.writeUChar(0xAB);
         s.writeFloat(1.5f);
         s.writePoint({3, -4});
         s.writeSize({640, 480});
         s.writeColor({1, 2, 3});
         s.writeUInt(0xFFFFFFFEu);
       },
       ByteBuilder().i16(-2).u8(0xAB).f32(1.5f).i32(3).i32(-4).i32(640).i32(480).rgb(1, 2, 3).u32(0xFFFFFFFEu)},
  };
  for (const Case& c : cases) EXPECT_EQ(hexBytes(write(c.write)), hexBytes(c.expected.bytes())) << c.what;
}

TEST_F(ObjectStreamTest, SharedAndSelfReferencesReadBackAsOneObject) {
  const std::string path = dir.file("in.bin");
  // Node 0 is referred to from inside its own body, so the reader must enter it in the table
  // before reading its fields.
  ByteBuilder()
      .firstRef(0, "Node").i32(5).str("x").backRef(0)  // points to itself
      .backRef(0)
      .firstRef(1, "Node").i32(6).str("").backRef(0)
      .writeTo(path);
  ObjectStream s(path, false);
  Node *first = nullptr, *again = nullptr, *second = nullptr;
  s.readObjectRef(first);
  s.readSharedRef(again);
  s.readObjectRef(second);
  ASSERT_EQ(s.errorState(), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->link, first);
  EXPECT_EQ(again, first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->link, first);
  EXPECT_EQ(second->value, 6);
  EXPECT_EQ(first->name, "x");
  delete first;
  delete second;
}

// A back reference never gives an object a second owner: owners read with
// readObjectRef, links into data already read with readSharedRef.
TEST(ObjectStreamOwnership, AnObjectHasOneOwner) {
  enum Read { kOwner, kLink };
  struct Case {
    const char* what;
    std::vector<Read> reads;  // of: first occurrence, then two back references
    int32_t state;
    int handedOut;  // references that read as the node
  };
  // In the last case the link is handed out without an owner, the next read becomes the owner and
  // the third is refused: two references given, state 2.
  const Case cases[] = {
      {"two owners", {kOwner, kOwner}, 2, 1},
      {"owner and links", {kOwner, kLink, kLink}, 0, 3},
      {"a link, then its owner, then a second owner", {kLink, kOwner, kOwner}, 2, 2},
  };
  for (const Case& c : cases) {
    ObjectStream in = ObjectStream::fromBytes(
        ByteBuilder().firstRef(0, "Node").i32(1).str("").nullRef().backRef(0).backRef(0).bytes());
    Node* node = nullptr;
    int handedOut = 0;
    for (Read read : c.reads) {
      Node* target = nullptr;
      read == kOwner ? in.readObjectRef(target) : in.readSharedRef(target);
      if (target) node = target, ++handedOut;
    }
    EXPECT_EQ(in.errorState(), c.state) << c.what;
    EXPECT_EQ(handedOut, c.handedOut) << c.what;
    delete node;
  }
}

TEST(ObjectStreamOwnership, AnObjectCannotOwnItself) {
  // A node whose owned link is a back reference to the node itself.
  class Holder : public Node {
   public:
    // Reads the fields in Node's order but takes the link with readObjectRef, which claims
    // ownership. There is no writing branch because this class is only read.
    void persist(ObjectStream& s) override {
      s.readInt(value);
      s.readString(name);
      Node* owned = nullptr;
      s.readObjectRef(owned);
      link = owned;
    }
  };
  // The class name is 12 letters and a closing zero, hence the length 13. The final back reference
  // names index 0, the holder being read.
  ObjectStream in = ObjectStream::fromBytes(ByteBuilder().u8(1).i32(0).i32(13).raw("NotKnownHere").u8(0)
                                                .i32(1).str("").backRef(0).bytes());
  Node* target = new Holder;  // an unknown class reads into the caller's object
  in.readObjectRef(target);
  EXPECT_EQ(in.errorState(), 2);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->link, nullptr);
  delete target;
}

// Files larger than the stream's buffer: values that straddle a block and
// a string longer than one read back whole, and the file is exactly the bytes.
TEST_F(ObjectStreamTest, LargeFilesPassThroughTheBufferWhole) {
  const zString longText(70'000, 'q');
  ByteBuilder expected;
  const std::string bytes = write([&](ObjectStream& s) {
    // One leading byte puts the integers at offsets 1, 5, 9 and so on, so one of them crosses each
    // block end that lies at a multiple of four among them.
    s.writeUChar(7);
    for (int32_t i = 0; i < 40'000; ++i) s.writeInt(i);
    s.writeString(longText);
    s.writeShort(-9);
  });
  expected.u8(7);
  for (int32_t i = 0; i < 40'000; ++i) expected.i32(i);
  expected.str(longText).i16(-9);
  ASSERT_EQ(bytes, expected.bytes());

  const std::string path = dir.file("out.bin");
  ObjectStream in(path, false);
  uint8_t first = 0;
  in.readUChar(first);
  int32_t wrong = 0;
  for (int32_t i = 0; i < 40'000; ++i) {
    // No written value is -1, so a read that leaves v alone counts as wrong.
    int32_t v = -1;
    in.readInt(v);
    wrong += v != i;
  }
  zString text;
  in.readString(text);
  int16_t last = 0;
  in.readShort(last);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(text, longText);
  EXPECT_EQ(last, -9);
  EXPECT_EQ(in.remaining(), 0u);
  in.readShort(last);  // past the end
  EXPECT_EQ(in.errorState(), 2);
}

TEST_F(ObjectStreamTest, EmptyStringLeavesTheTargetsText) {
  ObjectStream s = ObjectStream::fromBytes(ByteBuilder().i32(0).bytes());
  // Length 0 does not clear the target. Writing an empty string and reading it into an object that
  // already has text therefore does not restore the empty text.
  zString text = "kept";
  s.readString(text);
  EXPECT_EQ(s.errorState(), 0);
  EXPECT_EQ(text, "kept");
}

TEST_F(ObjectStreamTest, StorableListIsACountAndReferences) {
  Node a, b;
  a.value = 1;
  b.value = 2;
  StorableList list;
  list.append(&a);
  list.append(&b);
  list.prepend(&a);  // the same object twice: the second is a back reference
  const std::string bytes = write([&](ObjectStream& s) { list.persist(s); });
  // The order is a, a, b. Indexes follow the order of first writing, so b gets 1 though it is the
  // third element.
  const ByteBuilder expected = ByteBuilder()
                                   .i32(3)
                                   .firstRef(0, "Node").i32(1).str("").nullRef()
                                   .backRef(0)
                                   .firstRef(1, "Node").i32(2).str("").nullRef();
  EXPECT_EQ(hexBytes(bytes), hexBytes(expected.bytes()));

  ObjectStream in = ObjectStream::fromBytes(bytes);
  StorableList back;
  back.persist(in);
  ASSERT_EQ(in.errorState(), 0);
  ASSERT_EQ(back.count(), 3u);
  StorableListIter it(back);
  auto* x = dynamic_cast<Node*>(it.next());
  auto* y = dynamic_cast<Node*>(it.next());
  auto* z = dynamic_cast<Node*>(it.next());
  EXPECT_EQ(it.next(), nullptr);
  ASSERT_TRUE(x && y && z);
  EXPECT_EQ(x, y);
  EXPECT_EQ(z->value, 2);

  // Writing what was read gives the same bytes.
  EXPECT_EQ(write([&](ObjectStream& s) { back.persist(s); }), bytes);
  delete x;
  delete z;
}

TEST_F(ObjectStreamTest, FontSpecRecordIs62Bytes) {
  zFontSpec font;
  font.height = -37;
  font.width = 12;
  font.escapement = 900;
  font.orientation = 900;
  font.weight = 700;
  font.italic = 1;
  font.underline = 0;
  font.strikeOut = 1;
  font.charSet = 0;
  font.outPrecision = 3;
  font.clipPrecision = 2;
  font.quality = 1;
  font.pitchAndFamily = 0x22;
  std::strcpy(font.faceName, "Arial");
  font.pointSize = 120;
  // Five 32-bit numbers, eight single bytes, a face name padded to 32 bytes and one 16-bit number:
  // 20 + 8 + 32 + 2 = 62.
  const ByteBuilder expected = ByteBuilder()
                                   .i32(-37).i32(12).i32(900).i32(900).i32(700)
                                   .raw({1, 0, 1, 0, 3, 2, 1, 0x22})
                                   .fixed("Arial", 32)
                                   .i16(120);
  // An embedded object is its body alone, with no tag, index or class name before it.
  const std::string bytes = write([&](ObjectStream& s) { s.writeEmbedded(font); });
  ASSERT_EQ(bytes.size(), 62u);
  EXPECT_EQ(hexBytes(bytes), hexBytes(expected.bytes()));

  ObjectStream in = ObjectStream::fromBytes(bytes);
  zFontSpec back;
  in.readEmbedded(back);
  EXPECT_EQ(in.errorState(), 0);
  EXPECT_STREQ(back.faceName, "Arial");
  EXPECT_EQ(back.weight, 700);
  EXPECT_EQ(back.pitchAndFamily, 0x22);
  EXPECT_EQ(write([&](ObjectStream& s) { s.writeEmbedded(back); }), bytes);
}

TEST(FontSpec, PointSizeGivesTheDisplayHeight) {
  zFontSpec font;
  font.height = -10;
  font.width = 5;
  EXPECT_EQ(font.heightForDisplay(96), -10);
  EXPECT_EQ(font.widthForDisplay(), 5);
  // From here on the height comes from the point size, in tenths of a point, and the display's
  // dots per inch; the stored height and width no longer count. 120*96/72 is 160, plus 5 for
  // rounding is 165, divided by 10 is 16, and the result is negated.
  font.pointSize = 120;  // 12 pt
  EXPECT_EQ(font.heightForDisplay(96), -16);   // (120*96/72 + 5) / 10
  EXPECT_EQ(font.heightForDisplay(300), -50);  // (500 + 5) / 10
  EXPECT_EQ(font.widthForDisplay(), 0);
}

TEST_F(ObjectStreamTest, UnknownClassUsesTheDefaultObjectOrFails) {
  Unregistered foreign;
  foreign.value = 42;
  foreign.name = "kept";
  // The 99 behind the object shows later whether the reader stopped exactly at the object's end.
  const std::string bytes = write([&](ObjectStream& s) { s.writeObjectRef(&foreign); s.writeInt(99); });
  {
    ObjectStream in = ObjectStream::fromBytes(bytes);
    Node* target = new Node;
    Node* const defaultObject = target;
    in.readObjectRef(target);
    EXPECT_EQ(in.errorState(), 0);
    EXPECT_EQ(target, defaultObject);
    EXPECT_EQ(target->value, 42);
    int32_t after = 0;
    in.readInt(after);
    EXPECT_EQ(after, 99);
    delete target;
  }
  {
    ObjectStream in = ObjectStream::fromBytes(bytes);
    // Without a default object nothing knows how to read the body, and the data gives no length by
    // which to skip it, so the stream stops for good.
    Node* target = nullptr;
    in.readObjectRef(target);
    EXPECT_EQ(in.errorState(), 4);
    EXPECT_EQ(target, nullptr);
    int32_t after = -1;
    in.readInt(after);  // the rest of the file is not read
    EXPECT_EQ(after, -1);
    EXPECT_EQ(in.readClassName(), "");
  }
}

TEST_F(ObjectStreamTest, ARegisteredClassReplacesTheDefaultObject) {
  Node n;
  n.value = 3;
  const std::string bytes = write([&](ObjectStream& s) { s.writeObjectRef(&n); });
  ObjectStream in = ObjectStream::fromBytes(bytes);
  Node* target = new Node;  // the stream disposes of the unused default
  // Node is registered, so target comes back pointing to a new object; a copy of the old pointer
  // would dangle.
  in.readObjectRef(target);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->value, 3);
  delete target;
}

TEST_F(ObjectStreamTest, OpenFailureAndShortReadsAreSticky) {
  ObjectStream missing(dir.file("no/such/file"), false);
  EXPECT_EQ(missing.errorState(), 2);
  ObjectStream unwritable(dir.file("no/such/file"), true);
  EXPECT_EQ(unwritable.errorState(), 2);

  // Five bytes: the first integer takes four and the second finds one. The starting values 77 and
  // 78 make an untouched target visible.
  ObjectStream in = ObjectStream::fromBytes(ByteBuilder().i32(1).u8(9).bytes());
  int32_t a = 0, b = 77, c = 78;
  in.readInt(a);
  in.readInt(b);  // only one byte left
  EXPECT_EQ(in.errorState(), 2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 77);
  in.readInt(c);
  EXPECT_EQ(c, 78);
}

// A pipe, a folder or a device in a file's place is no file: the stream
// fails at once instead of waiting for a writer or reader that never comes.
TEST_F(ObjectStreamTest, OnlyPlainFilesAreOpened) {
  const std::string pipe = dir.file("design.ctm");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_directories(dir.file("folder.idc"));
  alarm(20);  // a blocked open ends the test program instead of hanging it
  for (const std::string& path : {pipe, dir.file("folder.idc"), std::string("/dev/zero")}) {
    // Opening a pipe normally blocks until its other end is opened too, for reading as for
    // writing, so both directions are tried.
    EXPECT_EQ(ObjectStream(path, false).errorState(), 2) << path;
    if (path != "/dev/zero") EXPECT_EQ(ObjectStream(path, true).errorState(), 2) << path;
  }
  // Cancels the pending alarm, which would otherwise end the program during a later test.
  alarm(0);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "left as it was";
}

// Damaged input: every case ends in an error state, leaves its targets
// alone, and allocates nothing larger than the file could hold.
TEST(ObjectStreamDamage, DamagedInputEndsInAnErrorState) {
  struct Case {
    const char* what;
    ByteBuilder bytes;
    int32_t expectedState;
  };
  // Behind the two bad first indexes the name and body are complete, so only the index can cause
  // the failure. Other is registered but not derived from Node, which is why it gives 2 and not
  // the 4 of an unknown class.
  const Case cases[] = {
      {"truncated object", ByteBuilder().firstRef(0, "Node").i32(5), 2},
      {"truncated class name", ByteBuilder().u8(1).i32(0).i32(20).raw("No"), 2},
      {"negative string length", ByteBuilder().firstRef(0, "Node").i32(1).i32(-5), 2},
      {"huge string length", ByteBuilder().firstRef(0, "Node").i32(1).i32(0x7FFFFFFF).raw("abc"), 2},
      {"negative name length", ByteBuilder().u8(1).i32(0).i32(-1), 2},
      {"zero name length", ByteBuilder().u8(1).i32(0).i32(0), 2},
      {"huge name length", ByteBuilder().u8(1).i32(0).i32(0x40000000).raw("Node"), 2},
      {"negative first index", ByteBuilder().firstRef(-3, "Node").i32(1).str("").nullRef(), 2},
      {"huge first index", ByteBuilder().firstRef(0x7FFFFFF0, "Node").i32(1).str("").nullRef(), 2},
      {"wrong class by first occurrence", ByteBuilder().firstRef(0, "Other"), 2},
      {"unknown class without default", ByteBuilder().firstRef(0, "Nobody").i32(1), 4},
      {"empty file", ByteBuilder(), 2},
  };
  for (const Case& c : cases) {
    ObjectStream in = ObjectStream::fromBytes(c.bytes.bytes());
    Node* target = nullptr;
    in.readObjectRef(target);
    // A list of nodes after the damage reads nothing more.
    std::vector<Node*> more;
    // Must leave the state as it is: the first error decides, so a 4 is not turned into a 2.
    persistObjectList(in, more);
    EXPECT_EQ(in.errorState(), c.expectedState) << c.what;
    EXPECT_TRUE(more.empty()) << c.what;
    if (target) {
      // a partly read node belongs to the caller; its link may be itself
      if (target->link != target) delete target->link;
      delete target;
    }
  }
}

TEST(ObjectStreamDamage, ABackReferenceToAnotherClassIsRefused) {
  // The first node links to an Other at index 1; a node reference to index 1
  // must not hand that Other to a caller that expects a node.
  ObjectStream in = ObjectStream::fromBytes(
      ByteBuilder().firstRef(0, "Node").i32(1).str("").firstRef(1, "Other").backRef(1).bytes());
  Node* first = nullptr;
  Node* wrong = nullptr;
  in.readObjectRef(first);
  ASSERT_EQ(in.errorState(), 0);
  ASSERT_NE(first, nullptr);
  // The same object was accepted as the first node's link, which is read as a zStorable; here the
  // caller's pointer type asks for a Node.
  in.readObjectRef(wrong);
  EXPECT_EQ(in.errorState(), 2);
  EXPECT_EQ(wrong, nullptr);
  delete first->link;
  delete first;
}

TEST(ObjectStreamDamage, NegativeAndHugeBackReferencesReadAsNull) {
  // Index -1 is how a null is written, and 0x7FFFFFFF lies far beyond the table. None of the three
  // references sets an error, so a null target alone does not tell damage from a real null.
  ObjectStream in = ObjectStream::fromBytes(ByteBuilder().backRef(-1).backRef(0x7FFFFFFF).u8(7).i32(0).bytes());
  Node *a = nullptr, *b = nullptr, *c = nullptr;
  in.readObjectRef(a);
  in.readObjectRef(b);
  in.readObjectRef(c);  // unknown tag
  EXPECT_EQ(in.errorState(), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(c, nullptr);
}

TEST(ObjectStreamDamage, HugeListCountsAreRefused) {
  // The count of 3 is plausible in itself, but a single reference follows it, so at most one
  // element may be kept.
  for (int32_t count : {-1, 0x7FFFFFFF, 3}) {
    ObjectStream in = ObjectStream::fromBytes(ByteBuilder().i32(count).nullRef().bytes());
    StorableList list;
    list.persist(in);
    EXPECT_EQ(in.errorState(), 2) << count;
    EXPECT_LE(list.count(), 1u);
  }
}

// Arrays and the records built on strings: counts and lengths from the file
// are bounded by what is left of it before anything is allocated.
TEST(ObjectStreamDamage, HugeArrayCountsAndBrokenRecordsAreRefused) {
  struct Case {
    const char* what;
    ByteBuilder bytes;
    std::function<std::size_t(ObjectStream&)> read;  // answers what was kept
  };
  const auto ints = [](ObjectStream& s) {
    IntArray a(1, -1);
    readIntArray(s, a);
    return std::size_t{a.count()};
  };
  const auto strings = [](ObjectStream& s) {
    StringArray a(1, "");
    readStringArray(s, a);
    return std::size_t{a.count()};
  };
  // 0xFFFFFFFF would be -1 if taken as signed, and must not slip past the limit that way. In the
  // truncated elements a count of 3 needs 12 bytes, but 8 are left.
  const Case cases[] = {
      {"huge int count", ByteBuilder().u32(0x7FFFFFFF).u32(1).i32(5), ints},
      {"int count beyond 31 bits", ByteBuilder().u32(0xFFFFFFFF).u32(1).i32(5), ints},
      {"truncated int elements", ByteBuilder().u32(3).u32(1).i32(1).i32(2), ints},
      {"truncated int header", ByteBuilder().u32(3).u8(1), ints},
      {"huge string count", ByteBuilder().u32(0x40000000).u32(1).str("a"), strings},
      {"huge string length", ByteBuilder().u32(1).u32(1).i32(0x7FFFFFFF).raw("abc"), strings},
      {"negative string length", ByteBuilder().u32(1).u32(1).i32(-4), strings},
      {"negative buffer length",
       ByteBuilder().i32(-1),
       [](ObjectStream& s) {
         GeneralBuffer b;
         s.readEmbedded(b);
         return b.length();
       }},
      {"truncated file name",
       ByteBuilder().str("C:").str("\\Data\\"),
       [](ObjectStream& s) {
         Filename f;
         s.readEmbedded(f);
         return f.fullPath().size();
       }},
  };
  for (const Case& c : cases) {
    ObjectStream in = ObjectStream::fromBytes(c.bytes.bytes());
    const std::size_t kept = c.read(in);
    EXPECT_EQ(in.errorState(), 2) << c.what;
    EXPECT_LE(kept, c.bytes.size()) << c.what;
  }
}

TEST(ObjectStreamDamage, DeepNestingStops) {
  ByteBuilder bytes;
  // Each link is the first occurrence of the next node, so reading nests one level per node.
  // Without a limit, data like this could use up the call stack.
  for (int i = 0; i < ObjectStream::kMaxDepth + 10; ++i) bytes.firstRef(i, "Node").i32(i).str("");
  ObjectStream in = ObjectStream::fromBytes(bytes.bytes());
  Node* root = nullptr;
  in.readObjectRef(root);
  EXPECT_EQ(in.errorState(), 2);
  // Walks the chain instead of recursing. The cast holds because the data names no class but Node,
  // and the innermost link is null.
  while (root) {
    Node* next = static_cast<Node*>(root->link);
    delete root;
    root = next;
  }
}

TEST(StorableRegistry, ClassesAreFoundByExactName) {
  EXPECT_NE(findStorableClass("Node"), nullptr);
  EXPECT_NE(findStorableClass("zFontSpec"), nullptr);
  EXPECT_NE(findStorableClass("zStorable"), nullptr);
  EXPECT_EQ(findStorableClass("node"), nullptr);
  // Numbers run from the first registered upward; the head is the newest.
  int32_t previous = INT32_MAX;
  for (const StorableClass* c = storableRegistryHead(); c; c = c->next) {
    EXPECT_LT(c->number, previous);
    previous = c->number;
  }
  // After the loop this is the oldest record's number; an empty registry would leave INT32_MAX.
  EXPECT_EQ(previous, 1);
}

}  // namespace
