// Growable arrays with a growth step and a default element: an index at or
// beyond the end grows the array instead of failing.
#pragma once

#include "foundation/ObjectStream.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

template <class T>
class GrowableArray {
 public:
  explicit GrowableArray(uint32_t step = 1, T defaultElement = T())
      : step_(step), default_(std::move(defaultElement)) {}

  uint32_t count() const { return static_cast<uint32_t>(items_.size()); }
  uint32_t step() const { return step_; }
  void setStep(uint32_t step) { step_ = step; }
  const T& defaultElement() const { return default_; }

  // Element i, growing the array first when i is at or beyond the count.
  // When the storage cannot be had the access falls on a scratch copy of the
  // default element, so that the default itself never changes.
  T& operator[](uint32_t i) {
    if (i >= count() && !growTo(i)) {
      scratch_ = default_;
      return scratch_;
    }
    return items_[i];
  }
  // Reading without growing: beyond the end answers the default element.
  const T& at(uint32_t i) const { return i < count() ? items_[i] : default_; }

  // Makes index i valid: the new count is the larger of i + 1 and
  // count + step; new slots are copies of the default. False (array
  // unchanged) when that many elements cannot be had.
  bool growTo(uint32_t i) {
    if (i < count()) return true;
    const uint64_t wanted = std::max<uint64_t>(uint64_t{i} + 1, uint64_t{count()} + step_);
    if (wanted > UINT32_MAX) return false;
    try {
      items_.resize(static_cast<std::size_t>(wanted), default_);
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    return true;
  }

  // Copies count, step, default and every element.
  void assign(const GrowableArray& other) { *this = other; }

 private:
  std::vector<T> items_;
  uint32_t step_ = 1;
  T default_{};
  T scratch_{};
};

using IntArray = GrowableArray<int32_t>;
using StringArray = GrowableArray<zString>;

// Stored forms: uint32 count, uint32 step, then the elements from index 0
// (int32 each, or a zString record each). The default is not stored.
// Restoring grows the array once to the stored count; elements of the
// target beyond that count stay, and an empty stored string leaves its slot
// as it was (a copy of the default in a fresh array).
void writeIntArray(ObjectStream& stream, const IntArray& array);
void readIntArray(ObjectStream& stream, IntArray& array);
void writeStringArray(ObjectStream& stream, const StringArray& array);
void readStringArray(ObjectStream& stream, StringArray& array);
// Either direction, by the stream's direction.
void persistIntArray(ObjectStream& stream, IntArray& array);
void persistStringArray(ObjectStream& stream, StringArray& array);
