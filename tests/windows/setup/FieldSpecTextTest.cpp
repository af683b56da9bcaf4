/*
 * Checks the text line that stands for a database field in a list box, both as it is built from a
 * FieldDefinition and as it is read back. Small builder functions make the fields for a table of
 * cases, which pairs each field with its line and with the definition the line must give. Expected
 * lines are converted to Windows-1252 before they are compared or parsed. Further tests cover the
 * readers' defaults, the left-out mark and the characters refused in aliases and fills.
 */
#include "windows/setup/FieldSpecText.h"

#include "platform/codepage/Cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lines are written here in UTF-8 and held as the Windows-1252 bytes the
// list boxes show, independently of the code under test.
zString line(const std::string& utf8) { return cp1252::fromUtf8(utf8); }

// Sizes that a line does not carry come from here: the cases expect 8 for counters and numbers, 10
// for a date, 8 for a time and 19 for a timestamp.
const FieldColumnSizes kSizes{8, 10, 8, 19};

FieldDefinition field(const char* name, int32_t type, int32_t kind, uint32_t length) {
  FieldDefinition f;
  f.name = name;
  f.type = type;
  f.kind = kind;
  f.length = length;
  // What the readers give a field that is no counter.
  f.counterValue = 1;
  // Whole definitions are compared with ==, so these two must agree with the readers even where
  // the field has no counter.
  f.counterIncrement = 1;
  return f;
}

FieldDefinition withAlias(FieldDefinition f, const char* alias) {
  f.alias = alias;
  return f;
}

FieldDefinition counter(const char* name, uint32_t value, uint32_t increment, uint32_t fixed, uint8_t fill) {
  FieldDefinition f = field(name, FieldDefinition::kCounter, FieldDefinition::kPlain, 0);
  f.counterValue = value;
  f.counterIncrement = increment;
  f.fixedLength = fixed;
  f.fillCharacter = fill;
  return f;
}

FieldDefinition numeric(const char* name, uint32_t decimals, uint32_t fixed, uint8_t fill) {
  // The decimals go into length, so a field with 2 decimals is written as N2.
  FieldDefinition f = field(name, FieldDefinition::kNumeric, FieldDefinition::kPlain, decimals);
  f.fixedLength = fixed;
  f.fillCharacter = fill;
  return f;
}

FieldDefinition logical(const char* name, const char* yes, const char* no) {
  FieldDefinition f = field(name, FieldDefinition::kText, FieldDefinition::kLogical, 0);
  f.trueLabel = yes;
  f.falseLabel = no;
  return f;
}

struct SpecCase {
  FieldDefinition field;
  std::string text;          // UTF-8
  FieldDefinition readBack;  // what the line gives back
  int32_t recordSpace;
};

// A logical line carries two labels and no length, so a field built with length 0 comes back with
// 1.
FieldDefinition readBack(FieldDefinition f, uint32_t length) {
  f.length = length;
  if (f.alias == f.name) f.alias.clear();
  return f;
}

TEST(FieldSpecText, BuildsAndReadsBackEachKindOfField) {
  const FieldDefinition notes = field("Notes", FieldDefinition::kText, FieldDefinition::kPlain, 30);
  const FieldDefinition start = field("Start", FieldDefinition::kText, FieldDefinition::kTime, 8);
  const SpecCase cases[] = {
      {notes, "Notes «A30»", notes, 30},
      {withAlias(notes, "Remark"), "Notes ‹Remark› «A30»", withAlias(notes, "Remark"), 30},
      {withAlias(notes, "Notes"), "Notes «A30»", notes, 30},
      // A case-only difference is an alias of its own.
      {withAlias(notes, "NOTES"), "Notes ‹NOTES› «A30»", withAlias(notes, "NOTES"), 30},
      {counter("Badge", 100, 5, 6, '0'), "Badge «C100/5/6/0»", counter("Badge", 100, 5, 6, '0'), 8},
      {counter("Id", 1, 1, 0, 0), "Id «C1/1/0/»", counter("Id", 1, 1, 0, 0), 8},
      {numeric("Price", 2, 0, ' '), "Price «N2/0/ »", numeric("Price", 2, 0, ' '), 8},
      {numeric("Code", 0, 5, '/'), "Code «N0/5//»", numeric("Code", 0, 5, '/'), 8},
      {numeric("Amount", 3, 0, 0), "Amount «N3/0/»", numeric("Amount", 3, 0, 0), 8},
      {field("Born", FieldDefinition::kText, FieldDefinition::kDate, 10), "Born «D»",
       field("Born", FieldDefinition::kText, FieldDefinition::kDate, 10), 10},
      // The length stored with the line does not matter: the column's size does.
      {start, "Start «T»", start, 8},
      {field("Issued", FieldDefinition::kText, FieldDefinition::kTimestamp, 0), "Issued «S»",
       field("Issued", FieldDefinition::kText, FieldDefinition::kTimestamp, 19), 19},
      {logical("Active", "Yes", "No"), "Active «L“Yes” “No”»", readBack(logical("Active", "Yes", "No"), 1), 0},
      {logical("Flag", "", ""), "Flag «L“” “”»", readBack(logical("Flag", "", ""), 1), 0},
  };
  // A number's type part holds decimals, fixed length and fill in that order. In «N0/5//» the last
  // slash is the fill character itself, so a reader cannot simply split at every slash; a fill of
  // 0 leaves that place empty, as in «N3/0/».
  for (const SpecCase& c : cases) {
    SCOPED_TRACE(c.text);
    const FieldSpecText built = FieldSpecText::build(c.field);
    EXPECT_EQ(built.text(), line(c.text));
    // Parsed from the expected line rather than from built, so that a mistake made alike in both
    // directions cannot cancel out.
    const FieldSpecText parsed(line(c.text));
    EXPECT_EQ(parsed.definition(kSizes), c.readBack);
    EXPECT_EQ(parsed.recordSpace(kSizes), c.recordSpace);
    EXPECT_FALSE(parsed.isLeftOut());
  }
}

TEST(FieldSpecText, ReadersFollowTheLastTypePart) {
  // Defaults of the readers for a plain text field: counters start at 1.
  const FieldSpecText notes(line("Notes «A30»"));
  EXPECT_EQ(notes.counterValue(), 1u);
  EXPECT_EQ(notes.counterIncrement(), 1u);
  EXPECT_EQ(notes.fixedLength(), 0u);
  EXPECT_EQ(notes.fillCharacter(), 0);
  EXPECT_EQ(notes.trueLabel(), "");

  // The left-out mark trails the type part and changes nothing else.
  const FieldSpecText marked = FieldSpecText::build(counter("Badge", 7, 2, 4, '*'), true);
  // The two stars differ in meaning: the one before » is the fill character, the one after it the
  // left-out mark.
  EXPECT_EQ(marked.text(), line("Badge «C7/2/4/*»*"));
  EXPECT_TRUE(marked.isLeftOut());
  EXPECT_EQ(marked.definition(kSizes), counter("Badge", 7, 2, 4, '*'));

  // A name with no type part at all is all name.
  const FieldSpecText bare("Loose");
  EXPECT_EQ(bare.name(), "Loose");
  EXPECT_EQ(bare.type(), FieldDefinition::kText);
  EXPECT_EQ(bare.recordSpace(kSizes), 0);
}

TEST(FieldSpecText, RefusesDelimitersInAliasesAndFillCharacters) {
  for (const char* alias : {"«x", "x»", "‹x", "x›", "“x", "x”", "<x", "x>"}) {
    SCOPED_TRACE(alias);
    EXPECT_FALSE(FieldSpecText::isAcceptableAlias(line(alias)));
  }
  EXPECT_TRUE(FieldSpecText::isAcceptableAlias(line("Last name (é) & \"nick\"")));
  for (const char* fill : {"«", "»", "‹", "›", "“", "”"}) {
    SCOPED_TRACE(fill);
    // In UTF-8 these characters take two or three bytes, in Windows-1252 one, so element 0 of the
    // converted text is the whole character.
    EXPECT_FALSE(FieldSpecText::isAcceptableFill(line(fill)[0]));
  }
  // The rule for fills is narrower than the one for aliases: < is accepted here but refused in an
  // alias.
  for (char fill : {'0', ' ', '*', '/', '<'}) EXPECT_TRUE(FieldSpecText::isAcceptableFill(fill));
}

}  // namespace
