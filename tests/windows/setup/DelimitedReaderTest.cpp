// The delimited reader on text files written by the tests: how lines are
// split into fields, how line ends, long lines and UTF-8 files are taken,
// and the import field list's growth.
#include "windows/setup/DelimitedReader.h"
#include "windows/setup/ImportFieldList.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

struct SplitCase {
  const char* line;
  char delimiter;
  Fields fields;
  bool closed;
};

TEST(DelimitedSplit, FieldsOfOneLine) {
  const SplitCase cases[] = {
      {"a,\"b,c\",d", ',', {"a", "b,c", "d"}, true},
      {"a,,b", ',', {"a", "", "b"}, true},
      {"a,b,", ',', {"a", "b"}, true},
      {"", ',', {}, true},
      {",", ',', {""}, true},
      {"\"quoted\"rest,next", ',', {"quoted", "next"}, true},
      {"\"say \"\"hi\"\"\",x", ',', {"say \"hi\"", "x"}, true},
      {"\"\",x", ',', {"", "x"}, true},
      // A quote inside a field is text: only one at the start opens a part.
      {"5\" disk,x", ',', {"5\" disk", "x"}, true},
      {"a\tb;c\t", '\t', {"a", "b;c"}, true},
      {"a,\"open,b", ',', {"a"}, false},
      {"\"ends with doubled \"\"", ',', {}, false},
      {"a\"b\"c", '"', {"a", "b", "c"}, true},
  };
  for (const SplitCase& c : cases) {
    Fields fields{"stale"};
    EXPECT_EQ(splitDelimitedLine(c.line, c.delimiter, fields), c.closed) << c.line;
    EXPECT_EQ(fields, c.fields) << c.line;
  }
}

class DelimitedReaderTest : public ::testing::Test {
 protected:
  std::string write(const std::string& bytes, const std::string& name = "in.csv") {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Every line's fields; a faulty line as its fault's number.
  std::vector<Fields> readAll(DelimitedReader& reader) {
    std::vector<Fields> lines;
    while (reader.readLine() == 0) {
      Fields fields;
      if (reader.lineFault() != DelimitedReader::LineFault::kNone)
        fields.push_back("fault " + std::to_string(static_cast<int>(reader.lineFault())));
      for (std::string f; reader.nextField(f);) fields.push_back(f);
      lines.push_back(fields);
    }
    return lines;
  }
  TempDir dir;
};

TEST_F(DelimitedReaderTest, LineEndsAndCount) {
  DelimitedReader reader(write("a,b\r\nc\r\n\nlast,x"), ',');
  ASSERT_FALSE(reader.inError());
  EXPECT_EQ(reader.countLines(), 4);
  EXPECT_EQ(readAll(reader), (std::vector<Fields>{{"a", "b"}, {"c"}, {}, {"last", "x"}}));
  EXPECT_NE(reader.readLine(), 0);
  EXPECT_FALSE(reader.inError()) << "the end is no error";
  reader.rewind();
  ASSERT_EQ(reader.readLine(), 0);
  EXPECT_EQ(reader.line(), "a,b");

  DelimitedReader empty(write("", "empty.csv"), ',');
  EXPECT_EQ(empty.countLines(), 0);
  EXPECT_NE(empty.readLine(), 0);

  // A lone CR ends a line too, as in files of old Macintosh programs.
  DelimitedReader mac(write("a,b\rc\r\rlast\r", "mac.csv"), ',');
  EXPECT_EQ(mac.countLines(), 4);
  EXPECT_EQ(readAll(mac), (std::vector<Fields>{{"a", "b"}, {"c"}, {}, {"last"}}));
}

TEST_F(DelimitedReaderTest, MissingFileIsAnError) {
  DelimitedReader reader(dir.file("none.csv"), ',');
  EXPECT_TRUE(reader.inError());
  EXPECT_EQ(reader.error(), ENOENT);
  EXPECT_EQ(reader.countLines(), 0);
  EXPECT_NE(reader.readLine(), 0);
}

// A line is never split: one of 40,000 characters is one line, and one
// beyond the longest line is a fault that is still copied out whole.
TEST_F(DelimitedReaderTest, LongLinesStayWhole) {
  const std::string wide(40000, 'w');
  const std::string huge = "h," + std::string(DelimitedReader::kLongestLine, 'h');
  DelimitedReader reader(write("x," + wide + "\n" + huge + "\r\nend\n"), ',');
  EXPECT_EQ(reader.countLines(), 3);
  ASSERT_EQ(reader.readLine(), 0);
  std::string field;
  ASSERT_TRUE(reader.nextField(field) && reader.nextField(field));
  EXPECT_EQ(field, wide);

  ASSERT_EQ(reader.readLine(), 0);
  EXPECT_EQ(reader.lineFault(), DelimitedReader::LineFault::kTooLong);
  EXPECT_FALSE(reader.nextField(field));
  const std::string copy = dir.file("copy");
  std::FILE* out = std::fopen(copy.c_str(), "wb");
  ASSERT_TRUE(reader.copyLineTo(out));
  std::fclose(out);
  std::ifstream in(copy, std::ios::binary);
  const std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(copied == huge + "\n") << "copied " << copied.size() << " bytes";

  ASSERT_EQ(reader.readLine(), 0) << "reading goes on after the long line";
  EXPECT_EQ(reader.line(), "end");
}

// UTF-8 files come to the program's code page; other files stand as they are.
TEST_F(DelimitedReaderTest, Utf8FilesAreConverted) {
  struct Case {
    std::string bytes;
    std::vector<Fields> lines;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBFM\xC3\xBCller,Jos\xC3\xA9\n", {{"M\xFCller", "Jos\xE9"}}},
      {"M\xC3\xBCller,\xE2\x82\xAC" "5\n", {{"M\xFCller", "\x80" "5"}}},
      {"plain,ascii\n", {{"plain", "ascii"}}},
      // Not UTF-8: the bytes are already the code page's.
      {"M\xFCller,x\n", {{"M\xFCller", "x"}}},
      // A character the code page lacks rejects its line only.
      {"\xE4\xB8\xAD,x\nok,y\n", {{"fault 2"}, {"ok", "y"}}},
      {"\xEF\xBB\xBF\"q\"\n", {{"q"}}},
  };
  for (const Case& c : cases) {
    DelimitedReader reader(write(c.bytes), ',');
    EXPECT_EQ(readAll(reader), c.lines) << c.bytes;
  }
}

TEST_F(DelimitedReaderTest, UnclosedQuoteAndZeroByteAreLineFaults) {
  DelimitedReader reader(write(std::string("a,\"b\nA\0nn,x\nc\n", 13)), ',');
  EXPECT_EQ(readAll(reader), (std::vector<Fields>{{"fault 3"}, {"fault 4"}, {"c"}}));
}

// Only a plain file is read: a pipe would wait for a writer for good.
TEST_F(DelimitedReaderTest, APipeIsNoTextFile) {
  const std::string pipe = dir.file("pipe.csv");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  alarm(20);  // a blocked open ends the test program instead of hanging it
  DelimitedReader reader(pipe, ',');
  alarm(0);
  EXPECT_TRUE(reader.inError());
  EXPECT_EQ(reader.failure(), DelimitedReader::Failure::kNotPlainFile);
  EXPECT_NE(reader.readLine(), 0);
}

// A file cut while it is read: the lines before the cut are read, the piece
// of a line at the cut is not, and the reader says the file got shorter.
TEST_F(DelimitedReaderTest, AFileCutWhileReadIsAnError) {
  const std::string path = write("one,1\ntwo,2\nthree,3\n");
  DelimitedReader reader(path, ',');
  ASSERT_EQ(reader.countLines(), 3);
  std::filesystem::resize_file(path, 9);  // "one,1\ntwo"
  EXPECT_EQ(readAll(reader), (std::vector<Fields>{{"one", "1"}}));
  EXPECT_TRUE(reader.inError());
  EXPECT_EQ(reader.failure(), DelimitedReader::Failure::kShortened);
}

TEST(ImportFieldListTest, ReadingBeyondTheEndGrows) {
  ImportField defaults;
  defaults.width = 12;
  ImportFieldList list(5, defaults);
  EXPECT_EQ(list.entry(3).width, 12) << "a look beyond the end grows nothing";
  EXPECT_EQ(list.count(), 0);
  list.at(1).skip = 1;
  EXPECT_EQ(list.count(), 5) << "by the step";
  list.at(11).role = ImportField::kPhotoFile;
  EXPECT_EQ(list.count(), 12) << "to the index when the step is not enough";
  EXPECT_EQ(list.at(1).skip, 1);
  EXPECT_EQ(list.at(7), defaults);
}

}  // namespace
