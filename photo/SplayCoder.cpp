/*
 * Packs bytes into a bit stream and unpacks them with a code tree that is reshaped after each
 * symbol, so frequent bytes get short codes and no table is stored. The encoder climbs from a
 * symbol's leaf to the root and sends the steps in reverse; the decoder walks down by the bits it
 * reads. Both then reshape the tree with semiSplay, and they understand each other only while
 * their trees change in step. The tree gets its starting shape in the constructor alone, which is
 * why an object cannot be used for a second run.
 */
#include "photo/SplayCoder.h"

#include "photo/PhotoFile.h"
#include "photo/PictureFileIo.h"
#include "foundation/ProgressBox.h"
#include "resources/Ids.h"

namespace {

using ids::str::kCompressingPhoto;
using ids::str::kUncompressingPhoto;

using picture_io::File;

}  // namespace

SplayCoder::SplayCoder(bool showProgress)
    : input_(new uint8_t[kBufferSize]), output_(new uint8_t[kBufferSize]), showProgress_(showProgress) {
  // Nodes 0 to 255 are inner nodes with 0 as the root, and 256 to 512 are the leaves of symbols 0
  // to 256. Parents are inner nodes, so a byte holds them.
  for (int i = 0; i < 256; ++i) {
    left_[i] = static_cast<uint16_t>(2 * i + 1);
    right_[i] = static_cast<uint16_t>(2 * i + 2);
  }
  up_[0] = 0;
  for (int k = 1; k <= 512; ++k) up_[k] = static_cast<uint8_t>((k - 1) / 2);
}

// Defined here, where ProgressBox is a complete type; the header only declares it.
SplayCoder::~SplayCoder() = default;

// At each step node a changes places with the sibling of its parent, then the climb goes on from
// the grandparent. This about halves the path: symbol 0 starts eight levels deep and ends four
// deep.
void SplayCoder::semiSplay(int symbol) {
  int a = symbol + 256;
  while (true) {
    int c = up_[a];
    if (c == 0) return;
    int b = up_[c];
    int d = left_[b];
    if (d == c) {
      d = right_[b];
      right_[b] = static_cast<uint16_t>(a);
    } else {
      left_[b] = static_cast<uint16_t>(a);
    }
    if (left_[c] == a)
      left_[c] = static_cast<uint16_t>(d);
    else
      right_[c] = static_cast<uint16_t>(d);
    up_[a] = static_cast<uint8_t>(b);
    up_[d] = static_cast<uint8_t>(c);
    a = b;
    if (a == 0) return;
  }
}

void SplayCoder::putByte(uint8_t byte) {
  if (outputCount_ == kBufferSize) flush();
  output_[outputCount_++] = byte;
}

bool SplayCoder::flush() {
  if (outputCount_ > 0) {
    // A failure is remembered and reported at the end of the run, since putByte does not pass it
    // on.
    if (std::fwrite(output_.get(), 1, outputCount_, out_) != outputCount_) writeFailed_ = true;
    countProcessed(outputCount_);
  }
  outputCount_ = 0;
  return !writeFailed_;
}

void SplayCoder::countProcessed(std::size_t n) {
  processed_ += n;
  if (progress_ && storedLength_ > 0) progress_->setPercent(static_cast<int>(processed_ * 100 / storedLength_));
}

void SplayCoder::codeSymbol(int symbol) {
  int depth = 0;
  // The climb gives the last step first, so the steps are kept and sent from the root down. With
  // 256 inner nodes a path cannot outgrow path_.
  for (int a = symbol + 256; a != 0; a = up_[a]) path_[depth++] = right_[up_[a]] == a ? 1 : 0;
  while (depth > 0) {
    if (path_[--depth]) bits_ |= static_cast<uint8_t>(1u << bitPos_);
    if (bitPos_ == 7) {
      putByte(bits_);
      bits_ = 0;
      bitPos_ = 0;
    } else {
      ++bitPos_;
    }
  }
  // Only after the code is sent, because the decoder needs the old tree to read it.
  semiSplay(symbol);
}

int SplayCoder::encode(const std::string& sourcePath, const std::string& codedPath) {
  File source(openProgramFile(sourcePath, "rb"));
  if (!source) return 1;
  picture_io::PictureOutput coded(codedPath);
  if (!coded.file()) return 1;
  const int answer = encode(source.get(), coded.file());
  return coded.finish(answer == 0) == 1 ? 0 : 1;
}

int SplayCoder::encode(std::FILE* source, std::FILE* coded) {
  in_ = source;
  out_ = coded;
  progress_ = showProgress_ ? openProgressBox(kCompressingPhoto) : nullptr;

  long length = 0;
  if (std::fseek(source, 0, SEEK_END) == 0) length = std::ftell(source);
  std::fseek(source, 0, SEEK_SET);
  storedLength_ = length > 0 ? static_cast<uint32_t>(length) : 0;

  uint8_t header[8];
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(kMagic >> (8 * i));
    header[4 + i] = static_cast<uint8_t>(storedLength_ >> (8 * i));
  }
  if (std::fwrite(header, 1, 8, coded) != 8) writeFailed_ = true;
  countProcessed(8);

  std::size_t got;
  do {
    got = std::fread(input_.get(), 1, kBufferSize, source);
    for (std::size_t i = 0; i < got; ++i) codeSymbol(input_[i]);
  } while (got == kBufferSize);
  if (std::ferror(source)) writeFailed_ = true;
  // The decoder stops at this symbol, not at the stored length.
  codeSymbol(kEndSymbol);
  if (bitPos_ != 0) putByte(bits_);
  flush();
  progress_.reset();
  return writeFailed_ ? 1 : 0;
}

int SplayCoder::nextBit() {
  if (bitPos_ == 0) {
    if (inputPos_ == inputCount_) {
      inputCount_ = std::fread(input_.get(), 1, kBufferSize, in_);
      inputPos_ = 0;
      if (inputCount_ == 0) return -1;
    }
    bits_ = input_[inputPos_++];
  }
  int bit = (bits_ >> bitPos_) & 1;
  bitPos_ = (bitPos_ + 1) & 7;
  return bit;
}

int SplayCoder::decode(const std::string& codedPath, const std::string& outputPath) {
  File coded(openProgramFile(codedPath, "rb"));
  if (!coded) return 1;
  picture_io::PictureOutput output(outputPath);
  if (!output.file()) return 1;
  const int answer = decode(coded.get(), output.file());
  return output.finish(answer == 0) == 1 ? 0 : 1;
}

int SplayCoder::decode(std::FILE* coded, std::FILE* output) {
  in_ = coded;
  out_ = output;
  progress_ = showProgress_ ? openProgressBox(kUncompressingPhoto) : nullptr;

  uint8_t header[8];
  if (std::fread(header, 1, 8, coded) != 8) return 1;
  uint32_t magic = 0;
  for (int i = 0; i < 4; ++i) {
    magic |= static_cast<uint32_t>(header[i]) << (8 * i);
    storedLength_ |= static_cast<uint32_t>(header[4 + i]) << (8 * i);
  }
  countProcessed(8);
  if (magic != kMagic) return 1;

  while (true) {
    int node = 0;
    // Numbers below 256 are inner nodes; reaching a leaf gives the symbol as its number less 256.
    while (node < 256) {
      int bit = nextBit();
      if (bit < 0) {
        flush();
        return 1;  // the stream was cut before its end symbol
      }
      node = bit ? right_[node] : left_[node];
    }
    int symbol = node - 256;
    semiSplay(symbol);
    if (symbol == kEndSymbol) break;
    putByte(static_cast<uint8_t>(symbol));
  }
  flush();
  progress_.reset();
  return writeFailed_ ? 1 : 0;
}
