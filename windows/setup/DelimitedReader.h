// Reads a delimited text file line by line and splits each line into its
// fields. A line ends at LF, CR LF or a lone CR. Lines are read whole up to
// kLongestLine bytes; a longer line is kept as a fault and can still be
// copied out whole. A file that starts with
// a UTF-8 byte-order mark, or that is valid UTF-8 holding non-ASCII bytes,
// is taken as UTF-8 and each line converted to the program's code page;
// any other file is taken as it stands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Splits one line: a field ends at the delimiter or the line's end; a double
// quote at the very start of a field opens a quoted part in which the
// delimiter is text and "" stands for one quote; after the closing quote
// the rest up to the next delimiter is dropped. A delimiter at the end of
// the line adds no field; an empty line has none. False when a quoted part
// is not closed (the fields then hold what was split before it).
bool splitDelimitedLine(std::string_view line, char delimiter, std::vector<std::string>& fields);

class DelimitedReader {
 public:
  static constexpr std::size_t kLongestLine = 1 << 20;

  enum class LineFault { kNone, kTooLong, kNoSingleByteForm, kUnclosedQuote, kZeroByte };
  // Why the reader stopped: a system error (error() holds its number), a
  // path that names no plain file (a pipe would block for good), or a file
  // that ended before the size it had when it was counted.
  enum class Failure { kNone, kSystem, kNotPlainFile, kShortened };

  // Opens the plain file at `path`; inError() tells when that failed.
  DelimitedReader(const std::string& path, char delimiter);
  // Reads an already open file, which the reader closes.
  DelimitedReader(std::FILE* file, char delimiter);
  ~DelimitedReader();
  DelimitedReader(const DelimitedReader&) = delete;
  DelimitedReader& operator=(const DelimitedReader&) = delete;

  bool inError() const { return failure_ != Failure::kNone; }
  Failure failure() const { return failure_; }
  int error() const { return error_; }
  bool isUtf8() const { return utf8_; }

  // Back to the first line; nothing when in error.
  void rewind();
  // 0 when a line was read; nonzero at the end of the file or on a read
  // error (which sets the error state, the end does not).
  int readLine();
  // Rewinds and answers the number of lines (0 when in error).
  int64_t countLines();

  // The next field of the current line; false when it has no more.
  bool nextField(std::string& field);
  // Why the current line cannot be imported, if it cannot.
  LineFault lineFault() const { return fault_; }
  // The current line in the program's code page (empty for a line too long).
  const std::string& line() const { return line_; }
  // Writes the current line as the file holds it (without its line end),
  // then a newline; false when writing or reading it back failed.
  bool copyLineTo(std::FILE* out);

 private:
  void scan();
  void fail(Failure failure, int error = 0);
  // Appends the bytes up to the next line end to `raw_` (up to the longest
  // line); false at the end of the file or on a read error.
  bool readRawLine();
  bool fill();
  // Steps over the LF of a CR LF whose CR ended the last line.
  void skipLineFeedAfterCarriageReturn();

  std::FILE* file_ = nullptr;
  char delimiter_;
  Failure failure_ = Failure::kNone;
  int error_ = 0;
  int64_t scannedBytes_ = 0;
  bool afterCarriageReturn_ = false;
  bool utf8_ = false;
  bool bom_ = false;
  int64_t lineCount_ = 0;

  std::vector<char> buffer_;
  std::size_t bufferPos_ = 0;
  std::size_t bufferEnd_ = 0;
  int64_t bufferStart_ = 0;  // file offset of buffer_[0]
  bool atFirstLine_ = true;

  std::string raw_;
  int64_t rawStart_ = 0;   // file offset of the current line
  int64_t rawLength_ = 0;  // its bytes without the line end
  std::string line_;
  std::vector<std::string> fields_;
  std::size_t nextField_ = 0;
  LineFault fault_ = LineFault::kNone;
};
