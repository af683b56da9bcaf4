/*
 * Checks that a data source keeps its values when stored and read again, while its user id and
 * password do not appear as plain text in the bytes. storedBytes writes through a real file and
 * returns the raw bytes, and readBack turns bytes into an object. The round trip chains the two;
 * the other tests build bytes by hand for an older layout and for a damaged one.
 */
#include "database/SQLDataSourceName.h"
#include "foundation/ObjectStream.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

std::string storedBytes(SQLDataSourceName& source) {
  TempDir dir;
  const std::string path = dir.file("source.bin");
  {
    // The inner block ends the stream before the file is opened for reading.
    ObjectStream out(path, true);
    out.writeEmbedded(source);
    EXPECT_TRUE(out.close());
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

SQLDataSourceName readBack(const std::string& bytes, int32_t* error = nullptr) {
  ObjectStream in = ObjectStream::fromBytes(bytes);
  // Starts from stale values, so a field the reader leaves untouched fails the tests that expect
  // an empty text.
  SQLDataSourceName source("stale", 1, "stale", "stale");
  in.readEmbedded(source);
  if (error) *error = in.errorState();
  return source;
}

TEST(SQLDataSourceName, RoundTripsWithoutPasswordInClear) {
  struct Case {
    std::string name;
    int32_t type;
    std::string user, password;
  };
  const Case cases[] = {
      {"Badging Standard Database", 0, "SCOTT", "TIGER"},
      {"/data/badges.dsn", 1, "", "TIGER"},  // no user id: the password is still scrambled
      {"x", 0, "SCOTT", ""},
      {"x", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "/" + c.user + "/" + c.password);
    SQLDataSourceName source(c.name, c.type, c.user, c.password);
    const std::string bytes = storedBytes(source);
    // An empty text is found at position 0 of any string, so only non-empty ones are searched for.
    if (!c.password.empty()) EXPECT_EQ(bytes.find(c.password), std::string::npos);
    if (!c.user.empty()) EXPECT_EQ(bytes.find(c.user), std::string::npos);

    // Layout around the scrambled text: name, marker, user id length, text, type.
    const std::string head = ByteBuilder()
                                 .str(c.name)
                                 .i32(-1)
                                 .i32(static_cast<int32_t>(c.user.size()))
                                 .i32(static_cast<int32_t>(c.user.size() + c.password.size()))
                                 .bytes();
    // The final 4 bytes are the type. SCOTT and TIGER give 5 + 5 = 10 bytes of text, with the 5
    // stored ahead of it marking where the user id ends.
    ASSERT_EQ(bytes.size(), head.size() + c.user.size() + c.password.size() + 4);
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), ByteBuilder().i32(c.type).bytes());

    int32_t error = -1;
    const SQLDataSourceName back = readBack(bytes, &error);
    EXPECT_EQ(error, ObjectStream::kGood);
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.type, c.type);
    EXPECT_EQ(back.userId, c.user);
    EXPECT_EQ(back.password, c.password);
  }
}

TEST(SQLDataSourceName, ReadsOlderFormWithoutCredentials) {
  // The number after the name is 1, not the marker -1, so it is the type itself and no credentials
  // follow.
  const SQLDataSourceName back = readBack(ByteBuilder().str("Old Source").i32(1).bytes());
  EXPECT_EQ(back.name, "Old Source");
  EXPECT_EQ(back.type, 1);
  EXPECT_EQ(back.userId, "");
  EXPECT_EQ(back.password, "");
}

// The user id claims 9 characters of a text that holds 3, so the split point lies past its end.
TEST(SQLDataSourceName, RefusesUserIdLongerThanText) {
  int32_t error = 0;
  const SQLDataSourceName back =
      readBack(ByteBuilder().str("x").i32(-1).i32(9).str("abc").i32(0).bytes(), &error);
  EXPECT_EQ(error, ObjectStream::kIoError);
  EXPECT_EQ(back.password, "");
}

}  // namespace
