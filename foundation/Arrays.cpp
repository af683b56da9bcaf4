/*
 * Stores and restores growable arrays as count, step and elements. The four typed functions supply
 * only the way one element is read or written to a shared pair of templates, and the persist
 * functions choose by the stream's direction.
 */
#include "foundation/Arrays.h"

namespace {

template <class T, class Write>
void writeArray(ObjectStream& stream, const GrowableArray<T>& array, Write writeElement) {
  stream.writeUInt(array.count());
  stream.writeUInt(array.step());
  for (uint32_t i = 0; i < array.count(); ++i) writeElement(array.at(i));
}

// Counts come from the file: they are bounded by what its rest can hold
// (`minElementBytes` each) before anything is allocated.
template <class T, class Read>
void readArray(ObjectStream& stream, GrowableArray<T>& array, uint64_t minElementBytes, Read readElement) {
  uint32_t count = 0;
  uint32_t step = 0;
  stream.readUInt(count);
  stream.readUInt(step);
  if (!stream.expectItems(count, minElementBytes)) return;
  // The step is borrowed below to size the array, so the old one is kept for a read that fails.
  const uint32_t keptStep = array.step();
  // The first access grows the array once to hold every element.
  array.setStep(count);
  // With an empty array and a stored count of 5, array[0] makes all 5 slots at once. The loop
  // stops at the first failed read.
  for (uint32_t i = 0; i < count && stream.good(); ++i) readElement(array[i]);
  array.setStep(stream.good() ? step : keptStep);
}

}  // namespace

void writeIntArray(ObjectStream& stream, const IntArray& array) {
  writeArray(stream, array, [&](int32_t v) { stream.writeInt(v); });
}

void readIntArray(ObjectStream& stream, IntArray& array) {
  readArray(stream, array, 4, [&](int32_t& v) { stream.readInt(v); });
}

void writeStringArray(ObjectStream& stream, const StringArray& array) {
  writeArray(stream, array, [&](const zString& s) { stream.writeString(s); });
}

// The 4 is the least number of bytes one string may take in the stream, so a count of 1000 needs
// 4000 bytes to follow.
void readStringArray(ObjectStream& stream, StringArray& array) {
  readArray(stream, array, 4, [&](zString& s) { stream.readString(s); });
}

void persistIntArray(ObjectStream& stream, IntArray& array) {
  stream.isWriting() ? writeIntArray(stream, array) : readIntArray(stream, array);
}

void persistStringArray(ObjectStream& stream, StringArray& array) {
  stream.isWriting() ? writeStringArray(stream, array) : readStringArray(stream, array);
}
