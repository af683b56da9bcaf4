// The lossless coder of compression type 1: an adaptive prefix code over
// bytes whose code tree is a splay tree, semi-splayed after every symbol.
// Coded file: uint32 magic 0xFF02AA55, uint32 uncompressed length, then the
// bit stream (least significant bit first) ending with the end symbol 256.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class ProgressBox;

class SplayCoder {
 public:
  static constexpr uint32_t kMagic = 0xFF02AA55;
  static constexpr std::size_t kBufferSize = 16384;

  explicit SplayCoder(bool showProgress);
  ~SplayCoder();
  SplayCoder(const SplayCoder&) = delete;
  SplayCoder& operator=(const SplayCoder&) = delete;

  // Both answer 0 when done, 1 when a file cannot be opened or written, the
  // magic number is wrong or the coded stream ends before its end symbol.
  // One object serves one encode or one decode.
  int encode(const std::string& sourcePath, const std::string& codedPath);
  int decode(const std::string& codedPath, const std::string& outputPath);

  // The same over open files (not closed here).
  int encode(std::FILE* source, std::FILE* coded);
  int decode(std::FILE* coded, std::FILE* output);

 private:
  static constexpr int kEndSymbol = 256;

  void semiSplay(int symbol);
  void codeSymbol(int symbol);
  void putByte(uint8_t byte);
  bool flush();
  int nextBit();
  void countProcessed(std::size_t n);

  uint16_t left_[256];
  uint16_t right_[256];
  uint8_t up_[513];
  uint8_t path_[256];

  std::unique_ptr<uint8_t[]> input_;
  std::unique_ptr<uint8_t[]> output_;
  std::size_t inputCount_ = 0;
  std::size_t inputPos_ = 0;
  std::size_t outputCount_ = 0;
  int bitPos_ = 0;
  uint8_t bits_ = 0;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  bool writeFailed_ = false;

  bool showProgress_;
  std::unique_ptr<ProgressBox> progress_;  // only when progress shows
  uint32_t storedLength_ = 0;
  uint64_t processed_ = 0;
};
