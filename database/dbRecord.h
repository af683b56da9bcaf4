// The one bound record buffer of the open badge database. The browse
// cursor fetches straight into it and the record statements read their
// parameters from it, both by the fixed offsets below.
#pragma once

#include "platform/framework/zString.h"

#include <cstdint>
#include <vector>

class dbRecord {
 public:
  static constexpr int32_t kSizeOffset = 0;
  static constexpr int32_t kKeyOffset = 8;
  static constexpr int32_t kPhotoOffset = 16;
  static constexpr int32_t kTemplateOffset = 272;
  static constexpr int32_t kChangedOffset = 280;
  static constexpr int32_t kRowDeletedOffset = 536;
  static constexpr int32_t kFieldsOffset = 540;
  static constexpr int32_t kSlot = 256;
  // The in-buffer mark of a missing number; never written to the table.
  static constexpr const char* kNoData = "NO DATA";

  explicit dbRecord(int32_t fieldCount = 0) { reserveFields(fieldCount); }
  dbRecord(const dbRecord&) = default;
  dbRecord& operator=(const dbRecord&) = default;

  // Grows the buffer for `fieldCount` user fields; it never shrinks. A grown
  // buffer moves, so bindings must be made again.
  bool reserveFields(int32_t fieldCount);
  int32_t fieldCapacity() const { return (size() - kFieldsOffset) / kSlot; }
  int32_t size() const { return static_cast<int32_t>(bytes_.size()); }
  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }
  static int32_t fieldOffset(int32_t i) { return kFieldsOffset + kSlot * i; }

  double keyDouble() const { return readDouble(kKeyOffset); }
  int64_t keyInteger() const;
  void setKeyDouble(double key) { writeDouble(kKeyOffset, key); }
  void setKeyInteger(int64_t key);

  const char* photo() const { return text(kPhotoOffset); }
  void setPhoto(const zString& name) { setText(kPhotoOffset, name); }
  double templateNumber() const { return readDouble(kTemplateOffset); }
  void setTemplateNumber(double value) { writeDouble(kTemplateOffset, value); }
  const char* changed() const { return text(kChangedOffset); }
  void setChanged(const zString& value) { setText(kChangedOffset, value); }
  int32_t rowDeleted() const;
  void setRowDeleted(int32_t flag);

  // User field i: text, or a double in its first 8 bytes.
  const char* fieldText(int32_t i) const { return text(fieldOffset(i)); }
  void setFieldText(int32_t i, const zString& value) { setText(fieldOffset(i), value); }
  double fieldNumber(int32_t i) const { return readDouble(fieldOffset(i)); }
  void setFieldNumber(int32_t i, double value);
  bool fieldIsNoData(int32_t i) const;
  void setFieldNoData(int32_t i) { setText(fieldOffset(i), kNoData); }

  // Zero-terminated text at `offset`, never read past its 256-byte slot.
  const char* text(int32_t offset) const;
  // Cut to 255 bytes and zero-filled to the end of the slot.
  void setText(int32_t offset, const zString& value);
  double readDouble(int32_t offset) const;
  void writeDouble(int32_t offset, double value);
  void clearSlot(int32_t offset) { setText(offset, {}); }

 private:
  std::vector<char> bytes_;
};
