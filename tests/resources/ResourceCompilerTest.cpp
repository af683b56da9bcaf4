#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Runs the resource compiler on one string file; answers its exit status
// and leaves the generated source in `generated`.
int compileStrings(const TempDir& dir, const std::string& utf8, std::string& generated) {
  std::filesystem::create_directories(dir.path() / "strings");
  std::string file = dir.file("strings/test.txt");
  std::ofstream(file, std::ios::binary) << utf8;
  std::string out = dir.file("out.cpp");
  std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + MARQ_RC_PATH + " " + out + " " +
                        dir.path().string() + " " + file + " 2>" + dir.file("errors.txt");
  int status = std::system(command.c_str());
  std::ifstream in(out, std::ios::binary);
  generated.assign(std::istreambuf_iterator<char>(in), {});
  return status;
}

TEST(ResourceCompiler, ConvertsStringsToWindows1252) {
  TempDir dir;
  std::string generated;
  // € is 0x80 and ‹ 0x8B in Windows-1252; \t is an escape
  ASSERT_EQ(compileStrings(dir, "# comment\n7\tPrice \xE2\x82\xAC 5 \xE2\x80\xB9x\\ty\n", generated), 0);
  EXPECT_NE(generated.find(R"({7, "Price \200 5 \213x\011y", 14})"), std::string::npos) << generated;
}

TEST(ResourceCompiler, RefusesWhatWindows1252CannotHoldAndRepeatedIds) {
  TempDir dir;
  std::string generated;
  EXPECT_NE(compileStrings(dir, "8\tM\xC4\x81ori\n", generated), 0) << "U+0101 has no Windows-1252 byte";
  EXPECT_NE(compileStrings(dir, "9\tone\n9\ttwo\n", generated), 0);
  EXPECT_NE(compileStrings(dir, "10\tbad \\q escape\n", generated), 0);
  EXPECT_NE(compileStrings(dir, "x\tno id\n", generated), 0);
}

}  // namespace
