// Custom card size files: the bytes written, and a reader that takes a size
// only from a whole, sound record of its own version.
#include "design/CustomSizeFile.h"

#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// At 34 characters, the header alone is longer than the 20-byte limit set in
// AFailedWriteKeepsTheOldFile, so that write cannot finish.
constexpr const char* kHeader = "Marquellinor Custom Card Size File";

// Builds the expected record independently of bytesOf, so writer and reader are each checked
// against the same layout. Passing another version gives a record that is sound in all but that
// field.
std::string sizeFile(float width, float height, int32_t version = 1) {
  return ByteBuilder().str(kHeader).i32(version).f32(width).f32(height).bytes();
}

TEST(CustomSizeFile, WritesHeaderVersionAndBothSizesInInches) {
  EXPECT_EQ(hexBytes(sizefile::bytesOf({3.38f, 2.13f})), hexBytes(sizeFile(3.38f, 2.13f)));

  CustomCardSize read;
  ASSERT_EQ(sizefile::fromBytes(sizeFile(3.38f, 2.13f), read), sizefile::Read::kLoaded);
  // Exact comparison is right here: the float is stored as its own four bytes, so 3.38f comes back
  // bit for bit.
  EXPECT_EQ(read.width, 3.38f);
  EXPECT_EQ(read.height, 2.13f);

  CustomCardSize seed;
  EXPECT_EQ(sizefile::fromFile(MARQ_SIZE_SEED, seed), sizefile::Read::kLoaded) << "the fuzz seed is sound";
}

TEST(CustomSizeFile, AnUnsoundRecordLeavesTheSizeAsItWas) {
  // The cases spoil one value at a time. In "zero" the width 1.5 is good and only the height is
  // bad, so a reader that stored the width before checking the height would fail.
  const std::string whole = sizeFile(1.5f, 2.5f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"other header", ByteBuilder().str("Marquellinor Card Design File").i32(1).f32(1.5f).f32(2.5f).bytes()},
      {"height missing", whole.substr(0, whole.size() - 4)},
      {"height cut short", whole.substr(0, whole.size() - 1)},
      {"not a number", sizeFile(nan, 2.5f)},
      {"infinite", sizeFile(1.5f, infinity)},
      {"zero", sizeFile(1.5f, 0.0f)},
      {"negative", sizeFile(-1.5f, 2.5f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // 4 by 3 occurs in none of the records, so even a half-taken size shows.
    CustomCardSize size{4.0f, 3.0f};
    EXPECT_EQ(sizefile::fromBytes(c.bytes, size), sizefile::Read::kInvalid);
    EXPECT_EQ(size.width, 4.0f);
    EXPECT_EQ(size.height, 3.0f);
  }
}

TEST(CustomSizeFile, AnotherVersionIsToldApartAndNotRead) {
  CustomCardSize size{4.0f, 3.0f};
  EXPECT_EQ(sizefile::fromBytes(sizeFile(1.5f, 2.5f, 2), size), sizefile::Read::kOtherVersion);
  EXPECT_EQ(size.width, 4.0f);
  EXPECT_EQ(size.height, 3.0f);
  // Two bytes past the header is half of the four-byte version. The reader must call that invalid,
  // not another version.
  const std::string cutShort = sizeFile(1.5f, 2.5f).substr(0, ByteBuilder().str(kHeader).bytes().size() + 2);
  EXPECT_EQ(sizefile::fromBytes(cutShort, size), sizefile::Read::kInvalid) << "no whole version";
}

TEST(CustomSizeFile, AMissingFileCannotBeOpened) {
  TempDir dir;
  CustomCardSize size{4.0f, 3.0f};
  EXPECT_EQ(sizefile::fromFile(dir.file("none.siz"), size), sizefile::Read::kCannotOpen);
  EXPECT_EQ(size.width, 4.0f);
}

// A write cut short by a file-size limit (or a full disk) reports failure
// and leaves the old file whole.
TEST(CustomSizeFile, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("kept.siz");
  const std::string old = sizeFile(1.5f, 2.5f);
  ByteBuilder().raw(old).writeTo(path);
  // The limit is set in a child process, so it cannot hinder the later writes of the test program.
  const pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
    // toFile can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{20, 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Exit code 0 means toFile returned false, as wanted. _exit skips the exit handlers and
    // buffered output inherited from the parent.
    _exit(sizefile::toFile(path, {3.38f, 2.13f}) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write reported success";
  EXPECT_EQ(readFileBytes(path), old);
  // One entry means that the failed write left no partial file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

  ASSERT_TRUE(sizefile::toFile(path, {3.38f, 2.13f}));
  EXPECT_EQ(readFileBytes(path), sizeFile(3.38f, 2.13f));
}

}  // namespace
