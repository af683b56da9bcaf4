/*
 * Reads and writes record values at fixed byte offsets in one flat buffer. memcpy carries the
 * numbers, since the field slots start at 540 and are not aligned for a double. Texts are cut to
 * leave the last byte of their 256-byte slot zero. reserveFields() must have made a field's slot
 * before that field is read or written.
 */
#include "database/dbRecord.h"

#include <algorithm>
#include <cstring>

// Two fields need 540 + 4 + 2 * 256 = 1056 bytes. True means the buffer grew and its address may
// have changed.
bool dbRecord::reserveFields(int32_t fieldCount) {
  const int32_t needed = kFieldsOffset + 4 + kSlot * std::max(fieldCount, 0);
  if (needed <= size()) return false;
  bytes_.resize(static_cast<std::size_t>(needed), '\0');
  const int32_t allocated = size();
  std::memcpy(bytes_.data() + kSizeOffset, &allocated, sizeof allocated);
  return true;
}

int64_t dbRecord::keyInteger() const {
  int64_t key = 0;
  std::memcpy(&key, bytes_.data() + kKeyOffset, sizeof key);
  return key;
}

void dbRecord::setKeyInteger(int64_t key) { std::memcpy(bytes_.data() + kKeyOffset, &key, sizeof key); }

int32_t dbRecord::rowDeleted() const {
  int32_t flag = 0;
  std::memcpy(&flag, bytes_.data() + kRowDeletedOffset, sizeof flag);
  return flag;
}

void dbRecord::setRowDeleted(int32_t flag) {
  std::memcpy(bytes_.data() + kRowDeletedOffset, &flag, sizeof flag);
}

void dbRecord::setFieldNumber(int32_t i, double value) {
  // Clears older text that would remain behind the eight bytes of the number.
  clearSlot(fieldOffset(i));
  writeDouble(fieldOffset(i), value);
}

bool dbRecord::fieldIsNoData(int32_t i) const { return std::strcmp(fieldText(i), kNoData) == 0; }

const char* dbRecord::text(int32_t offset) const {
  // The slot's last byte is kept zero by every writer; a driver filling a
  // whole slot still ends within it.
  return bytes_.data() + offset;
}

void dbRecord::setText(int32_t offset, const zString& value) {
  char* slot = bytes_.data() + offset;
  const std::size_t length = std::min<std::size_t>(value.size(), kSlot - 1);
  std::memcpy(slot, value.data(), length);
  std::memset(slot + length, 0, kSlot - length);
}

double dbRecord::readDouble(int32_t offset) const {
  double value = 0;
  std::memcpy(&value, bytes_.data() + offset, sizeof value);
  return value;
}

void dbRecord::writeDouble(int32_t offset, double value) {
  std::memcpy(bytes_.data() + offset, &value, sizeof value);
}
