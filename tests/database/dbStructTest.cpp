/*
 * Pins the stored layout of the field definitions across format versions, and of the user texts
 * beside them. Expected bytes are built item by item with ByteBuilder, then compared with what an
 * object writes or fed to an object that reads. The count of unread bytes matters as much as the
 * values, since a reader that takes too much or too little would misplace whatever is stored next.
 */
#include "database/dbStruct.h"
#include "tests/database/StreamHelpers.h"

#include <gtest/gtest.h>

namespace {

// Gives the two fields differing values, so that swapped or skipped items show in the bytes. Other
// tests use it as an object that already holds something.
dbStruct twoFields() {
  dbStruct s;
  s.resize(2);
  FieldDefinition& name = s.fields[0];
  name.name = "LastName";
  name.alias = "Last name";
  name.autoFillIn = 1;
  name.hasValueList = 1;
  name.valueList = {"Smith", "Jones"};
  name.length = 30;
  name.fillCharacter = '_';
  name.fixedLength = 5;
  FieldDefinition& count = s.fields[1];
  count.name = "Visits";
  count.type = FieldDefinition::kCounter;
  count.counterIncrement = 2;
  count.counterValue = 17;
  count.nullable = 0;
  count.trueLabel = "Yes";
  count.falseLabel = "No";
  count.displayOrder = 0;
  s.fields[0].displayOrder = 1;
  // One entry for each field, then four special sorts: 2 and 0 belong to the fields, and 0, -3, 0,
  // 0 follow them.
  s.sortEntries = {2, 0, 0, -3, 0, 0};
  return s;
}

TEST(dbStruct, Version10StoredForm) {
  ByteBuilder b;
  b.str("Database Field Data").u32(10).u32(2);
  b.str("LastName").str("Last name").i32(1).i32(0).i32(0).i32(0).i32(1);
  // The value list is its count, then each text behind a reference that carries its own index and
  // class name.
  b.i32(2).firstRef(0, "zString").str("Smith").firstRef(1, "zString").str("Jones");
  b.i32(1).str("True").str("False").u32(1).i32(0).u32(0).u32(0).u32(5).u8('_').i32(0).u32(30).i32(2);
  // The sixth zero is the value list's count, which is written even when the field has no list.
  b.str("Visits").str("").i32(0).i32(0).i32(0).i32(0).i32(0).i32(0);
  b.i32(0).str("Yes").str("No").u32(0).i32(2).u32(2).u32(17).u32(0).u8(0).i32(0).u32(0).i32(0);
  // Each field's own sort entry ends its record; the four special sorts come once, after the last
  // field.
  b.i32(0).i32(-3).i32(0).i32(0);

  dbStruct fields = twoFields();
  EXPECT_EQ(hexBytes(bytesOf(fields)), hexBytes(b.bytes()));
  dbStruct read;
  const ReadResult r = readFrom(read, b.bytes());
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.left, 0u);
  EXPECT_EQ(read.fields, fields.fields);
  EXPECT_EQ(read.sortEntries, fields.sortEntries);
}

TEST(dbStruct, Version7ReadsDefaultsForLaterItems) {
  ByteBuilder b;
  b.str("Database Field Data").u32(7).u32(1);
  // This version goes straight from the alarm to the type. The value list, the nullable flag and
  // the two labels are not stored, so they must come out as defaults.
  b.str("Dept").str("Department").i32(1).i32(1).i32(1).i32(1);  // alias, fill-in, lock, hidden, alarm
  b.i32(0).u32(3).u32(4).u32(0).u8(0).i32(1).u32(8).i32(-1);     // type .. sort entry
  b.i32(1).i32(0).i32(0).i32(0);
  dbStruct read;
  const ReadResult r = readFrom(read, b.bytes());
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.left, 0u);
  ASSERT_EQ(read.count(), 1);
  const FieldDefinition& f = read.fields[0];
  EXPECT_EQ(f.alias, "Department");
  EXPECT_EQ(f.alarm, 1);
  EXPECT_EQ(f.hasValueList, 0);
  EXPECT_TRUE(f.valueList.empty());
  EXPECT_EQ(f.nullable, 1);
  EXPECT_EQ(f.trueLabel, "True");
  EXPECT_EQ(f.falseLabel, "False");
  EXPECT_EQ(f.kind, FieldDefinition::kDate);
  EXPECT_EQ(f.counterIncrement, 3u);
  EXPECT_EQ(f.length, 8u);
  // The -1 closed the field's record and the other four are the special sorts, so one field gives
  // 1 + 4 = 5 entries.
  EXPECT_EQ(read.sortEntries, (std::vector<int32_t>{-1, 1, 0, 0, 0}));
}

TEST(dbStruct, OldestFormsHoldNumericFlagAndNoSpecialSorts) {
  // Version 0: no header; ten fields of name, numeric flag, length, sort.
  ByteBuilder v0;
  // The flag 5 shows that any nonzero value means numeric, not just 1. Field 9 gets length 10 + 9
  // = 19 and sort entry 1.
  for (int i = 0; i < 10; ++i) v0.str("F" + std::to_string(i)).i32(i == 3 ? 5 : 0).u32(10 + i).i32(i == 9);
  v0.i32(77);  // what follows belongs to the descriptor
  dbStruct read;
  const ReadResult r = readFrom(read, v0.bytes());
  ASSERT_EQ(r.error, 0);
  // The 4 bytes left are the 77: this form stores no special sorts, so the reader must stop after
  // the tenth field.
  EXPECT_EQ(r.left, 4u);
  ASSERT_EQ(read.count(), 10);
  EXPECT_EQ(read.versionRead, 0u);
  EXPECT_EQ(read.fields[3].type, FieldDefinition::kNumeric);
  EXPECT_EQ(read.fields[0].type, FieldDefinition::kText);
  EXPECT_EQ(read.fields[9].name, "F9");
  EXPECT_EQ(read.fields[9].length, 19u);
  // No display order is stored here, so it falls back to the field's position.
  EXPECT_EQ(read.fields[9].displayOrder, 9u);
  EXPECT_EQ(read.sortEntries[9], 1);
  // The four special sorts still get their places in memory: 10 + 4 = 14.
  EXPECT_EQ(read.sortEntries.size(), 14u);

  ByteBuilder v1;
  v1.str("Database Field Data").u32(1).u32(1).str("Amount").i32(1).u32(2).i32(0).i32(0).i32(0).i32(0).i32(4);
  // Reads into the object that still holds ten fields, so the count must also shrink to 1.
  EXPECT_EQ(readFrom(read, v1.bytes()).left, 0u);
  ASSERT_EQ(read.count(), 1);
  EXPECT_EQ(read.fields[0].type, FieldDefinition::kNumeric);
  EXPECT_EQ(read.sortEntries.back(), 4);
}

TEST(dbStruct, DamagedCountsAreRefused) {
  // Starts with two fields to show that a refused count leaves the earlier contents in place.
  dbStruct read = twoFields();
  const ReadResult r =
      readFrom(read, ByteBuilder().str("Database Field Data").u32(10).u32(0x7FFFFFF0).bytes());
  EXPECT_NE(r.error, 0);
  EXPECT_EQ(read.count(), 2);  // unchanged
}

TEST(dbStruct, ResizeAndNames) {
  dbStruct s = twoFields();
  // Resizing resets the settings and sort entries of a field that remains, though its name
  // survives.
  s.resize(1);
  EXPECT_EQ(s.fields[0].name, "LastName");  // kept within the capacity
  EXPECT_EQ(s.fields[0].autoFillIn, 0);
  EXPECT_TRUE(s.fields[0].valueList.empty());
  EXPECT_EQ(s.sortEntries, (std::vector<int32_t>{0, 0, 0, 0, 0}));
  s = twoFields();
  EXPECT_EQ(s.displayName(0), "Last name");
  // An empty alias falls back to the field's name.
  EXPECT_EQ(s.displayName(1), "Visits");
  EXPECT_EQ(s.nameFromDisplay("Last name"), "LastName");
  // The lookup minds upper and lower case, and a text that matches nothing comes back as it was
  // given.
  EXPECT_EQ(s.nameFromDisplay("last name"), "last name");
  EXPECT_EQ(s.displayFromName("LastName"), "Last name");
  EXPECT_EQ(s.displayFromName("Other"), "Other");
}

TEST(UserData, SixTextsAndSurplusSkipped) {
  UserData user;
  user.items = {"Acme", "1 Road", "Town", "ST", "12345", "Land"};
  ByteBuilder b;
  b.i32(6).str("Acme").str("1 Road").str("Town").str("ST").str("12345").str("Land");
  EXPECT_EQ(hexBytes(bytesOf(user)), hexBytes(b.bytes()));

  UserData read;
  ByteBuilder eight;
  // G and H are read and dropped, so the 4 bytes left are the 99.
  eight.i32(8).str("A").str("B").str("C").str("D").str("E").str("F").str("G").str("H").i32(99);
  const ReadResult r = readFrom(read, eight.bytes());
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.left, 4u);
  EXPECT_EQ(read.items[5], "F");
  ByteBuilder two;
  two.i32(2).str("X").str("Y");
  EXPECT_EQ(readFrom(read, two.bytes()).left, 0u);
  EXPECT_EQ(read.items[0], "X");
  // The object held C here from the read before; a shorter list must empty the items it does not
  // fill.
  EXPECT_EQ(read.items[2], "");
}

}  // namespace
