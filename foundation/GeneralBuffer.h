// A growable, storable text buffer; stored exactly as a zString record.
#pragma once

#include "foundation/ObjectStream.h"

#include <cstdint>
#include <string_view>

class GeneralBuffer : public zStorable {
  DECLARE_STORABLE(GeneralBuffer)

 public:
  // An empty text with room for `capacity` characters (256 as made by the
  // reader of a stream).
  explicit GeneralBuffer(int32_t capacity = 256);
  // A copy of the text with room for exactly its length.
  static GeneralBuffer fromText(std::string_view text);

  // New empty storage for `capacity` characters; the old text is dropped.
  void resize(int32_t capacity);
  void assign(std::string_view text);
  // Appends, growing the room to exactly the new length when needed.
  void append(std::string_view text);
  void appendChar(char c);
  // The text becomes the single character c.
  void setChar(char c);

  const zString& text() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  int32_t capacity() const { return capacity_; }
  std::size_t length() const { return text_.size(); }

  void persist(ObjectStream& stream) override;

 private:
  void reserveFor(std::size_t length);

  zString text_;
  int32_t capacity_ = 0;
};
