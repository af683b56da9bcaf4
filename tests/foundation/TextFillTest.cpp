/*
 * Fills patterns from one table with fillText and compares each result with the exact text
 * expected. The values arrive as finished texts, so a conversion marks a place and formats
 * nothing.
 */
#include "foundation/TextFill.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FillText, ConversionsTakeTheValuesInOrderAndValuesAreNeverExpanded) {
  const std::string longValue(5000, 'v');
  struct Case {
    const char* name;
    zString pattern;
    std::initializer_list<zString> values;
    zString expected;
  };
  // Each conversion takes one value, whatever its flags, width, precision or type letter. In
  // "[%.*f]" the star takes none of its own: four values fill the four conversions, "c" landing at
  // the star and "d" at "%lld".
  const Case cases[] = {
      {"text", "Table %s is missing from %s.", {"Staff", "Badges"}, "Table Staff is missing from Badges."},
      {"numbers", "Converting photograph #%lu of %lu.", {"3", "12"}, "Converting photograph #3 of 12."},
      {"int and char", "Zoom %c%d", {"x", "4"}, "Zoom x4"},
      {"long and unsigned", "%ld records, %u left", {"-7", "9"}, "-7 records, 9 left"},
      {"flags, width and precision", "[%-8s][%05.2f][%.*f][%lld]", {"a", "b", "c", "d"}, "[a][b][c][d]"},
      {"percent sign", "100%% done, %s", {"ok"}, "100% done, ok"},
      {"missing values are empty", "%s and %s and %d.", {"one"}, "one and  and ."},
      {"surplus values are ignored", "only %s", {"this", "not this"}, "only this"},
      {"value holding conversions", "Name: %s, id %d", {"%s%n%d%%", "5"}, "Name: %s%n%d%%, id 5"},
      {"a lone or unknown percent stays", "50% of %y, 100% sure, end %", {"x"}, "50% of %y, 100% sure, end %"},
      {"long value", "<%s>", {longValue}, "<" + longValue + ">"},
      {"no pattern", "", {"x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fillText(c.pattern, c.values), c.expected);
  }
}

}  // namespace
