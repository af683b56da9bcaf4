/*
 * Stores column entries by index, growing on at() and answering entry() with the default outside
 * the range.
 */
#include "windows/setup/ImportFieldList.h"

#include <algorithm>

ImportFieldList::ImportFieldList(int32_t step, ImportField defaultEntry)
    : step_(std::max<int32_t>(step, 1)), default_(std::move(defaultEntry)) {}

ImportField& ImportFieldList::at(int32_t index) {
  if (index < 0) index = 0;
  // With 10 entries and step 10, index 12 grows the list to 20, index 35 to 36.
  if (index >= count()) entries_.resize(static_cast<std::size_t>(std::max(count() + step_, index + 1)), default_);
  return entries_[static_cast<std::size_t>(index)];
}

const ImportField& ImportFieldList::entry(int32_t index) const {
  if (index < 0 || index >= count()) return default_;
  return entries_[static_cast<std::size_t>(index)];
}
