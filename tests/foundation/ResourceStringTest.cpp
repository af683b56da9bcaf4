/*
 * Checks how long the cache keeps its texts: nested scopes share one set of entries, and closing
 * the outermost scope, even when an exception leaves it, empties the cache.
 */
#include <gtest/gtest.h>

#include "foundation/ResourceString.h"

namespace {

TEST(ResourceStringCache, TextsLiveUntilTheOutermostScopeEnds) {
  ResourceStringCache& cache = ResourceStringCache::instance();
  const char* outerText = nullptr;
  {
    ResourceStringCache::Scope outer;
    outerText = ResourceStringCache::text(25123);
    {
      ResourceStringCache::Scope inner;
      EXPECT_EQ(ResourceStringCache::text(25123), outerText) << "same id, same text";
      EXPECT_STREQ(ResourceStringCache::text(59999), "") << "a missing id answers an empty text";
    }
    EXPECT_STREQ(outerText, "WARNING:") << "still valid after the inner scope";
    // Ids 25123 and 59999 make two entries: asking twice for 25123 adds none, while the missing id
    // takes an entry for its empty text.
    EXPECT_EQ(cache.cachedCount(), 2u);
  }
  EXPECT_EQ(cache.nesting(), 0);
  EXPECT_EQ(cache.cachedCount(), 0u);
}

TEST(ResourceStringCache, ScopeClosesWhenLeftByAnException) {
  try {
    ResourceStringCache::Scope scope;
    ResourceStringCache::text(25045);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(ResourceStringCache::instance().nesting(), 0);
  EXPECT_EQ(ResourceStringCache::instance().cachedCount(), 0u);
}

}  // namespace
