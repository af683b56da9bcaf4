/*
 * Reads a delimited text file line by line and hands out the fields of each line as single-byte
 * text. Both constructors run a full pass over the file first, which settles the line count, the
 * byte count and the encoding, then go back to the start. After that each readLine takes one raw
 * line, checks and converts it and splits it, nextField walks the result, and copyLineTo can write
 * the same line out again until the next readLine replaces it. A bad line sets only a fault for
 * that line, while a failure of the file itself is kept and stops further reading.
 */
#include "windows/setup/DelimitedReader.h"

#include "foundation/PlainFile.h"
#include "platform/codepage/Cp1252.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Well-formed UTF-8 checked byte by byte, so that a file can be judged in
// pieces (shortest forms only, no surrogates, nothing above U+10FFFF).
class Utf8Check {
 public:
  // Takes the next byte of the file; the state between calls lets a character straddle two
  // buffers. The narrowed range applies to the first following byte only: E0 must be followed by
  // A0 to BF, and the byte after that may again be 80 to BF.
  void add(unsigned char b) {
    if (!valid_) return;
    if (need_ > 0) {
      if (b < low_ || b > high_) {
        valid_ = false;
        return;
      }
      --need_;
      low_ = 0x80;
      high_ = 0xBF;
      return;
    }
    if (b < 0x80) return;
    nonAscii_ = true;
    if (b >= 0xC2 && b <= 0xDF) expect(1, 0x80, 0xBF);
    else if (b == 0xE0) expect(2, 0xA0, 0xBF);
    else if (b == 0xED) expect(2, 0x80, 0x9F);
    else if (b >= 0xE1 && b <= 0xEF) expect(2, 0x80, 0xBF);
    else if (b == 0xF0) expect(3, 0x90, 0xBF);
    else if (b >= 0xF1 && b <= 0xF3) expect(3, 0x80, 0xBF);
    else if (b == 0xF4) expect(3, 0x80, 0x8F);
    else valid_ = false;
  }
  // Pure ASCII answers false, since it reads the same either way and needs no conversion. A
  // character still waiting for bytes at the end of the file makes the text invalid.
  bool validWithNonAscii() const { return valid_ && need_ == 0 && nonAscii_; }

 private:
  void expect(int need, unsigned char low, unsigned char high) {
    need_ = need;
    low_ = low;
    high_ = high;
  }
  bool valid_ = true;
  bool nonAscii_ = false;
  int need_ = 0;
  unsigned char low_ = 0x80, high_ = 0xBF;
};

}  // namespace

// Splits one line without its line end. A doubled quote inside a quoted field stands for one
// quote: "a ""b""",c gives a "b" and c. Text between a closing quote and the next delimiter is
// dropped. An empty line gives no fields, and a delimiter at the very end adds no empty field
// after it.
bool splitDelimitedLine(std::string_view line, char delimiter, std::vector<std::string>& fields) {
  fields.clear();
  // With the quote as delimiter no field can be quoted.
  const bool quoting = delimiter != '"';
  std::size_t pos = 0;
  const std::size_t n = line.size();
  while (pos < n) {
    std::string& field = fields.emplace_back();
    std::size_t end;
    if (quoting && line[pos] == '"') {
      ++pos;
      bool closed = false;
      for (std::size_t quote; (quote = line.find('"', pos)) != std::string_view::npos;) {
        field.append(line, pos, quote - pos);
        pos = quote + 1;
        if (pos < n && line[pos] == '"') {
          field += '"';
          ++pos;
        } else {
          closed = true;
          break;
        }
      }
      // The unfinished field is removed, but the fields before it stay in the list.
      if (!closed) {
        fields.pop_back();
        return false;
      }
      end = line.find(delimiter, pos);
    } else {
      end = line.find(delimiter, pos);
      field.assign(line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    }
    pos = end == std::string_view::npos ? n : end + 1;
  }
  return true;
}

DelimitedReader::DelimitedReader(const std::string& path, char delimiter) : delimiter_(delimiter) {
  // Cleared so that an error number left by an earlier call is not taken for the reason of this
  // one.
  errno = 0;
  file_ = openPlainFile(path, false);
  if (!file_) {
    if (errno == EINVAL)
      fail(Failure::kNotPlainFile);
    else
      fail(Failure::kSystem, errno ? errno : ENOENT);
    return;
  }
  buffer_.resize(kBufferBytes);
  scan();
}

// Takes over the stream: the destructor closes it.
DelimitedReader::DelimitedReader(std::FILE* file, char delimiter) : file_(file), delimiter_(delimiter) {
  if (!file_) {
    fail(Failure::kSystem, errno ? errno : ENOENT);
    return;
  }
  buffer_.resize(kBufferBytes);
  scan();
}

DelimitedReader::~DelimitedReader() {
  if (file_) std::fclose(file_);
}

void DelimitedReader::scan() {
  // One pass before the first line: the line count, the size (a file that
  // ends sooner when read was cut meanwhile), and whether the file is
  // UTF-8, which decides how every line is taken.
  Utf8Check check;
  int64_t lineEnds = 0;
  bool carriageReturn = false;
  // Starting as a line end makes an empty file count zero lines.
  char last = '\n';
  bool first = true;
  while (fill()) {
    const std::string_view chunk(buffer_.data(), bufferEnd_);
    if (first) bom_ = chunk.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    first = false;
    // For "a\r\nb\rc" the first CR counts one, its LF nothing and the second CR one more; the
    // unended "c" is added after the loop, which makes three lines. The CR flag is kept across
    // buffers, so a split CR LF still counts once.
    for (const char c : chunk) {
      // CR LF is one line end, a lone CR one too.
      if (c == '\n' ? !carriageReturn : c == '\r') ++lineEnds;
      carriageReturn = c == '\r';
      check.add(static_cast<unsigned char>(c));
    }
    last = chunk.back();
    bufferPos_ = bufferEnd_;
  }
  if (inError()) return;
  scannedBytes_ = bufferStart_ + static_cast<int64_t>(bufferEnd_);
  lineCount_ = lineEnds + (last != '\n' && last != '\r' ? 1 : 0);
  utf8_ = bom_ || check.validWithNonAscii();
  rewind();
}

void DelimitedReader::fail(Failure failure, int error) {
  failure_ = failure;
  error_ = error;
}

// Loads the next piece of the file, keeping bufferStart_ + bufferPos_ equal to the file offset of
// the next unread byte. False means the end or a failure; inError() tells which.
bool DelimitedReader::fill() {
  if (inError()) return false;
  bufferStart_ += static_cast<int64_t>(bufferEnd_);
  bufferPos_ = bufferEnd_ = 0;
  errno = 0;
  bufferEnd_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (bufferEnd_ == 0 && std::ferror(file_)) fail(Failure::kSystem, errno ? errno : EIO);
  return bufferEnd_ > 0;
}

// Back to the first line with empty buffers. What the first pass found out stays valid and is not
// worked out again.
void DelimitedReader::rewind() {
  if (inError()) return;
  if (fseeko(file_, 0, SEEK_SET) != 0) {
    fail(Failure::kSystem, errno ? errno : EIO);
    return;
  }
  std::clearerr(file_);
  bufferStart_ = 0;
  bufferPos_ = bufferEnd_ = 0;
  atFirstLine_ = true;
  afterCarriageReturn_ = false;
  raw_.clear();
  line_.clear();
  fields_.clear();
  nextField_ = 0;
  fault_ = LineFault::kNone;
}

// Moves the reader back to the first line, so a call in the middle of reading loses the place.
int64_t DelimitedReader::countLines() {
  rewind();
  return inError() ? 0 : lineCount_;
}

// The LF of a CR LF may lie in a buffer not yet loaded, so it is skipped when the next line is
// asked for.
void DelimitedReader::skipLineFeedAfterCarriageReturn() {
  if (!afterCarriageReturn_) return;
  if (bufferPos_ == bufferEnd_ && !fill()) return;
  afterCarriageReturn_ = false;
  if (buffer_[bufferPos_] == '\n') ++bufferPos_;
}

bool DelimitedReader::readRawLine() {
  raw_.clear();
  skipLineFeedAfterCarriageReturn();
  // Taken after the skipped LF, so that the offset is that of the line's own first byte.
  rawStart_ = bufferStart_ + static_cast<int64_t>(bufferPos_);
  int64_t total = 0;
  bool any = false;
  for (;;) {
    if (bufferPos_ == bufferEnd_ && !fill()) {
      if (inError()) return false;
      // Fewer bytes than counted: the file was cut while it was read, and
      // its last line here may be a piece of one.
      if (bufferStart_ < scannedBytes_) {
        fail(Failure::kShortened);
        return false;
      }
      if (!any) return false;
      break;
    }
    any = true;
    const char* start = buffer_.data() + bufferPos_;
    const std::size_t available = bufferEnd_ - bufferPos_;
    const auto* end = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t beforeNewline = end ? static_cast<std::size_t>(end - start) : available;
    if (const auto* cr = static_cast<const char*>(std::memchr(start, '\r', beforeNewline))) end = cr;
    const std::size_t taken = end ? static_cast<std::size_t>(end - start) : available;
    // One byte beyond the longest line tells a line too long.
    const std::size_t room = kLongestLine + 1 > raw_.size() ? kLongestLine + 1 - raw_.size() : 0;
    // Text past the limit is not stored, yet total counts it, so memory stays bounded while the
    // true length is known.
    raw_.append(start, std::min(taken, room));
    total += static_cast<int64_t>(taken);
    bufferPos_ += taken;
    if (end) {
      afterCarriageReturn_ = *end == '\r';
      ++bufferPos_;
      break;
    }
  }
  rawLength_ = total;
  return true;
}

// Answers 0 for every line taken, faulty ones included, and 1 at the end or on a failure.
int DelimitedReader::readLine() {
  fields_.clear();
  nextField_ = 0;
  line_.clear();
  fault_ = LineFault::kNone;
  if (inError() || !readRawLine()) return 1;
  // The offset and length move along with the text, so a line copied from the file also starts
  // after the mark.
  if (atFirstLine_ && bom_ && std::string_view(raw_).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    raw_.erase(0, kByteOrderMark.size());
    rawStart_ += static_cast<int64_t>(kByteOrderMark.size());
    rawLength_ -= static_cast<int64_t>(kByteOrderMark.size());
  }
  atFirstLine_ = false;
  if (rawLength_ > static_cast<int64_t>(kLongestLine)) {
    fault_ = LineFault::kTooLong;
    raw_.clear();
    return 0;
  }
  // A zero byte would cut the value where the database takes it as text.
  if (raw_.find('\0') != std::string::npos) {
    fault_ = LineFault::kZeroByte;
    return 0;
  }
  if (utf8_) {
    // A character without a single-byte form comes back as a zero byte.
    line_ = cp1252::fromUtf8(raw_, '\0');
    // Zero bytes of the file itself were turned away above, so one found here can only come from
    // the conversion.
    if (line_.find('\0') != std::string::npos) {
      fault_ = LineFault::kNoSingleByteForm;
      return 0;
    }
  } else {
    line_ = raw_;
  }
  if (!splitDelimitedLine(line_, delimiter_, fields_)) fault_ = LineFault::kUnclosedQuote;
  return 0;
}

bool DelimitedReader::nextField(std::string& field) {
  if (inError() || fault_ != LineFault::kNone || nextField_ >= fields_.size()) return false;
  field = fields_[nextField_++];
  return true;
}

// Writes the line's bytes as they were in the file, not the converted text, and ends it with LF
// whatever its own line end was.
bool DelimitedReader::copyLineTo(std::FILE* out) {
  if (fault_ != LineFault::kTooLong) {
    return std::fwrite(raw_.data(), 1, raw_.size(), out) == raw_.size() && std::fputc('\n', out) != EOF;
  }
  // The long line is read again from the file, piece by piece.
  const off_t resume = ftello(file_);
  if (resume < 0 || fseeko(file_, rawStart_, SEEK_SET) != 0) return false;
  std::vector<char> piece(kBufferBytes);
  bool ok = true;
  for (int64_t left = rawLength_; ok && left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
    const std::size_t got = std::fread(piece.data(), 1, want, file_);
    ok = got == want && std::fwrite(piece.data(), 1, got, out) == got;
    left -= static_cast<int64_t>(got);
  }
  // Done even after a failed copy: the buffer still holds unread text, and the next fill must go
  // on right behind it. Without the old position the reader cannot continue, so this counts as a
  // failure of the file.
  if (fseeko(file_, resume, SEEK_SET) != 0) {
    fail(Failure::kSystem, errno ? errno : EIO);
    ok = false;
  }
  return ok && std::fputc('\n', out) != EOF;
}
