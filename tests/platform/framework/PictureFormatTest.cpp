/*
 * Checks how fw::PictureFormat fits text to an edit mask, both as whole entries and key by key,
 * and how it strips the mask's literals off again. The cases stand in tables, and fit answers each
 * with a state and a text. The typing test feeds the text of one fit into the next, so an error at
 * one key carries on to those after it.
 */
#include <gtest/gtest.h>

#include "platform/framework/PictureFormat.h"

namespace {

using State = fw::PictureFormat::State;

struct Case {
  const char* picture;
  const char* entry;
  State state;
  // Not compared when the state is Invalid, so those rows leave it empty.
  const char* text;
};

TEST(PictureFormat, FitsEntriesToMasks) {
  const Case cases[] = {
      {"X(30)", "Hello world", State::Acceptable, "Hello world"},
      {"X(5)", "toolong", State::Invalid, ""},
      {"##", "7", State::Acceptable, "7"},
      {"##", "7a", State::Invalid, ""},
      {"[a-zA-Z0-9](40)", "Badge2026", State::Acceptable, "Badge2026"},
      {"[a-zA-Z0-9](40)", "Badge 2026", State::Invalid, ""},
      // literals are put in while typing and the hint follows a complete entry
      {"99'/'99'/'99' (mm/dd/yy)'", "070407", State::Acceptable, "07/04/07 (mm/dd/yy)"},
      {"99'/'99'/'99' (mm/dd/yy)'", "07/04/07 (mm/dd/yy)", State::Acceptable, "07/04/07 (mm/dd/yy)"},
      {"99'/'99'/'99' (mm/dd/yy)'", "07/0", State::Intermediate, "07/0"},
      {"99'/'99'/'99' (mm/dd/yy)'", "07/", State::Intermediate, "07/"},
      {"99'/'99'/'99' (mm/dd/yy)'", "", State::Acceptable, ""},
      {"99'/'99'/'99' (mm/dd/yy)'", "//", State::Acceptable, ""},
      {"99'/'99'/'99' (mm/dd/yy)'", "0x", State::Invalid, ""},
      // a first character that is not a blank, then up to 29 of any kind
      {"[! ]X(29)", "A name", State::Acceptable, "A name"},
      {"[! ]X(29)", " name", State::Invalid, ""},
      {"[a-zA-Z][a-zA-Z0-9_](15)", "First_Name1", State::Acceptable, "First_Name1"},
      {"[a-zA-Z][a-zA-Z0-9_](15)", "1st", State::Invalid, ""},
      {"!(3)", "abc", State::Acceptable, "ABC"},
  };
  for (const Case& c : cases) {
    fw::PictureFormat format(c.picture);
    fw::PictureFormat::Result r = format.fit(c.entry);
    EXPECT_EQ(r.state, c.state) << c.picture << " / " << c.entry;
    if (r.state != State::Invalid) {
      EXPECT_EQ(r.text, c.text) << c.picture << " / " << c.entry;
    }
  }
}

// What the edit shows after each key, as its validator refits the text.
TEST(PictureFormat, TypingKeepsThePointWhereItIsTyped) {
  struct Typed {
    const char* picture;
    const char* keys;
    const char* shown;
  };
  const Typed cases[] = {
      {"###.#", "12", "12"},       {"###.#", "31.8", "31.8"}, {"##.#", "31.8", "31.8"},
      {"###.#", "5.", "5."},       {"###.#", "1234", "123.4"}, {"-###.##", "-12.5", "-12.5"},
      {"#9(14)'.'9(2)", "12.05", "12.05"},
      // a closing literal still follows a complete entry
      {"99'/'99'/'99' (mm/dd/yy)'", "070407", "07/04/07 (mm/dd/yy)"},
  };
  for (const Typed& c : cases) {
    fw::PictureFormat format(c.picture);
    zString shown;
    for (const char* key = c.keys; *key; ++key) {
      // The key is added to the text the last fit returned, literals included, and not to the raw
      // keys. With "###.#" the keys 1234 reach the last step as the fitted 123 plus 4, and the
      // point must be in place afterwards.
      fw::PictureFormat::Result r = format.fit(shown + *key);
      // Intermediate is accepted, since a half-typed entry need not be complete. Invalid ends the
      // test, because the next key would build on a refused text.
      ASSERT_NE(r.state, State::Invalid) << c.picture << " / " << c.keys;
      shown = r.text;
    }
    EXPECT_EQ(shown, c.shown) << c.picture << " / " << c.keys;
  }
}

TEST(PictureFormat, StripKeepsOnlyThePositions) {
  fw::PictureFormat date("99'.'99'.'9999' (dd.mm.yyyy)'");
  // The points, the blank and the hint go, which leaves the eight digits.
  EXPECT_EQ(date.strip("04.07.2007 (dd.mm.yyyy)"), "04072007");
  EXPECT_EQ(date.strip("04072007"), "04072007");
  // An empty picture has no literals to take out, so the text comes back unchanged.
  EXPECT_EQ(fw::PictureFormat("").strip("as typed"), "as typed");
}

}  // namespace
