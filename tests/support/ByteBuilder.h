// Builds expected file bytes by hand, little-endian, independently of the
// code under test.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

class ByteBuilder {
 public:
  ByteBuilder& u8(uint8_t v) {
    bytes_ += static_cast<char>(v);
    return *this;
  }
  ByteBuilder& raw(std::initializer_list<uint8_t> values) {
    for (uint8_t v : values) u8(v);
    return *this;
  }
  ByteBuilder& raw(std::string_view text) {
    bytes_.append(text);
    return *this;
  }
  ByteBuilder& zeros(std::size_t n) {
    bytes_.append(n, '\0');
    return *this;
  }
  ByteBuilder& i16(int16_t v) { return le(static_cast<uint16_t>(v), 2); }
  ByteBuilder& i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
  ByteBuilder& u32(uint32_t v) { return le(v, 4); }
  ByteBuilder& f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return le(bits, 4);
  }
  ByteBuilder& rgb(uint8_t r, uint8_t g, uint8_t b) { return u8(r).u8(g).u8(b); }
  // A string record: int32 length, then the characters without terminator.
  ByteBuilder& str(std::string_view text) {
    i32(static_cast<int32_t>(text.size()));
    return raw(text);
  }
  // A text in a fixed field of n bytes, zero-filled.
  ByteBuilder& fixed(std::string_view text, std::size_t n) {
    bytes_.append(text.substr(0, n));
    return zeros(n - std::min(n, text.size()));
  }
  // Object references: tag byte and int32 index; a first occurrence adds the
  // class name with its length counting a terminating zero.
  ByteBuilder& nullRef() { return u8(2).i32(-1); }
  ByteBuilder& backRef(int32_t index) { return u8(0).i32(index); }
  ByteBuilder& firstRef(int32_t index, std::string_view className) {
    u8(1).i32(index).i32(static_cast<int32_t>(className.size() + 1));
    return raw(className).u8(0);
  }

  const std::string& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

  void writeTo(const std::string& path) const {
    std::ofstream(path, std::ios::binary).write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }

 private:
  ByteBuilder& le(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  std::string bytes_;
};

inline std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Shows bytes as hex pairs, for readable assertion failures.
inline std::string hexBytes(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
