/*
 * Runs SplayCoder on files in temporary folders and checks exact coded bytes, lossless round
 * trips, the size of repetitive data, and failures on damaged or missing files. encodeBytes leaves
 * its result in the folder as "coded", which the round trip then decodes from disk, while the cut
 * test writes shortened copies of the returned bytes. Encode and decode return 0 on success and 1
 * for the failures tested.
 */
#include "photo/SplayCoder.h"

#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string encodeBytes(const TempDir& dir, const std::string& bytes) {
  ByteBuilder().raw(bytes).writeTo(dir.file("plain"));
  EXPECT_EQ(SplayCoder(false).encode(dir.file("plain"), dir.file("coded")), 0);
  return readFileBytes(dir.file("coded"));
}

TEST(SplayCoder, KnownCodedFiles) {
  TempDir dir;
  EXPECT_EQ(hexBytes(encodeBytes(dir, "")), "55 AA 02 FF 00 00 00 00 00 01");
  // The count is given explicitly because a "\0" literal would convert to an empty string.
  EXPECT_EQ(hexBytes(encodeBytes(dir, std::string(1, '\0'))), "55 AA 02 FF 01 00 00 00 80 27");
}

TEST(SplayCoder, RoundTripsAreByteIdentical) {
  std::mt19937 random(7);
  auto randomBytes = [&](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "\xC5"},
      {"one buffer", randomBytes(16384)},
      {"one buffer and a byte", randomBytes(16385)},
      {"large random", randomBytes(1 << 20)},
      {"one value repeated", std::string(100000, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string coded = encodeBytes(dir, c.bytes);
    ASSERT_GE(coded.size(), 8u);
    // Bytes 4 to 7 hold the plain length, low byte first: 16385 is stored as 01 40 00 00.
    EXPECT_EQ(coded.substr(4, 4), ByteBuilder().u32(static_cast<uint32_t>(c.bytes.size())).bytes());
    ASSERT_EQ(SplayCoder(false).decode(dir.file("coded"), dir.file("decoded")), 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to a megabyte of binary data.
    EXPECT_TRUE(readFileBytes(dir.file("decoded")) == c.bytes);
  }
}

TEST(SplayCoder, RepeatedValueGetsShorterCodes) {
  TempDir dir;
  // Splaying brings the repeated byte near the root: far below 8 bits each.
  EXPECT_LT(encodeBytes(dir, std::string(100000, 'A')).size(), 100000u / 4);
}

TEST(SplayCoder, WrongMagicIsRefusedWithEmptyOutput) {
  TempDir dir;
  // Apart from FE in place of FF, this is the valid coding of an empty file, so only the magic can
  // cause the refusal.
  ByteBuilder().raw({0x55, 0xAA, 0x02, 0xFE}).u32(0).raw({0x00, 0x01}).writeTo(dir.file("coded"));
  EXPECT_EQ(SplayCoder(false).decode(dir.file("coded"), dir.file("out")), 1);
  EXPECT_EQ(readFileBytes(dir.file("out")), "");
}

TEST(SplayCoder, CutStreamsFail) {
  TempDir dir;
  std::mt19937 random(3);
  std::string plain(5000, '\0');
  for (char& c : plain) c = static_cast<char>(random() % 7);
  std::string coded = encodeBytes(dir, plain);
  // The cuts leave nothing, the magic alone, the whole header without codes, one code byte, half
  // the file, and all but the last byte.
  for (std::size_t keep : {std::size_t{0}, std::size_t{4}, std::size_t{8}, std::size_t{9}, coded.size() / 2,
                           coded.size() - 1}) {
    SCOPED_TRACE(keep);
    ByteBuilder().raw(coded.substr(0, keep)).writeTo(dir.file("cut"));
    EXPECT_EQ(SplayCoder(false).decode(dir.file("cut"), dir.file("out")), 1);
  }
}

TEST(SplayCoder, MissingFilesFail) {
  TempDir dir;
  EXPECT_EQ(SplayCoder(false).encode(dir.file("none"), dir.file("coded")), 1);
  EXPECT_EQ(SplayCoder(false).decode(dir.file("none"), dir.file("out")), 1);
  ByteBuilder().raw("x").writeTo(dir.file("plain"));
  EXPECT_EQ(SplayCoder(false).encode(dir.file("plain"), dir.file("no/such/folder")), 1);
}

}  // namespace
