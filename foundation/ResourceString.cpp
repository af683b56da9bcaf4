/*
 * Loads a string-table text on first request and answers repeats from the cache; closing a nested
 * scope keeps the entries, closing the outermost one clears them all.
 */
#include "foundation/ResourceString.h"

#include "platform/framework/Resources.h"

ResourceStringCache& ResourceStringCache::instance() {
  static ResourceStringCache cache;
  return cache;
}

void ResourceStringCache::leaveScope() {
  if (nesting_ > 0 && --nesting_ == 0) entries_.clear();
}

const char* ResourceStringCache::fetch(int id) {
  for (const Entry& e : entries_)
    if (e.id == id) return e.text.c_str();
  zString text = fw::loadString(id);
  if (text.size() > 511) text.resize(511);  // the string buffer holds 512 characters
  entries_.push_back({id, std::move(text)});
  return entries_.back().text.c_str();
}
