// String-table texts by id, kept alive for the operation that asked for
// them: every operation that fetches texts opens a use scope for its whole
// run; the texts stay valid until the outermost scope ends.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/framework/zString.h"

class ResourceStringCache {
 public:
  // A use scope (also closed when left by an exception).
  class Scope {
   public:
    Scope() { ResourceStringCache::instance().enterScope(); }
    ~Scope() { ResourceStringCache::instance().leaveScope(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  static ResourceStringCache& instance();

  // The text of string `id` (Windows-1252); empty when the table lacks it.
  static const char* text(int id) { return instance().fetch(id); }

  void enterScope() { ++nesting_; }
  // When the count falls to 0 every cached entry goes.
  void leaveScope();

  const char* fetch(int id);
  int32_t nesting() const { return nesting_; }
  std::size_t cachedCount() const { return entries_.size(); }

 private:
  struct Entry {
    int32_t id;
    zString text;
  };
  std::deque<Entry> entries_;  // stable addresses: callers keep the pointers
  int32_t nesting_ = 0;
};
