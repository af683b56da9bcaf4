/*
 * Tests the refusal of field names that equal a reserved word. The words are read from the
 * resource text into a map from id to word, which a lookup function then offers to the check as a
 * string table would. The check walks a range given by first id and count, and reports a refusal
 * through a callback. Small made-up lookups cover gaps in the range and odd message patterns.
 */
#include "foundation/KeywordCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace {

// The reserved words as the string table will hold them.
std::map<int, std::string> reservedWords() {
  std::map<int, std::string> table;
  // MARQ_SOURCE_DIR must be set to the source folder. If the file can't be opened the table stays
  // empty and the size check below fails.
  std::ifstream in(std::string(std::getenv("MARQ_SOURCE_DIR")) + "/resources/strings/reserved.txt");
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    // Lines without a tab are skipped; in the others a number must stand before it, or stoi
    // throws.
    if (tab != std::string::npos) table[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return table;
}

const char* const kPattern = "'%s' is a reserved word and cannot be used as a field name.  Please enter another.";

TEST(ReservedWords, TheTableHoldsTheWholeRange) {
  const auto table = reservedWords();
  // The ids run without gaps: 31323 - 31000 + 1 = 324. The map is sorted, so its ends are the
  // lowest and highest id.
  ASSERT_EQ(table.size(), 324u);
  EXPECT_EQ(table.begin()->first, 31000);
  EXPECT_EQ(table.rbegin()->first, 31323);
  EXPECT_EQ(table.at(31000), "ABSOLUTE");
  EXPECT_EQ(table.at(31064), "CREATE");
  EXPECT_EQ(table.at(31065), "CREATE");
  EXPECT_EQ(table.at(31322), "DATETIME");
  EXPECT_EQ(table.at(31323), "LOGICAL");
}

TEST(ReservedWords, AFieldNameEqualToAWordIsRefusedWithTheTablesSpelling) {
  const auto table = reservedWords();
  // The lookup holds a reference to the table, which must outlive it.
  const StringLookup lookup = [&](int id) -> std::optional<zString> {
    const auto it = table.find(id);
    return it == table.end() ? std::nullopt : std::optional<zString>(it->second);
  };
  struct Case {
    const char* text;
    const char* refusal;  // null: accepted
  };
  const Case cases[] = {
      {"select", "'SELECT' is a reserved word and cannot be used as a field name.  Please enter another."},
      {"Date", "'DATE' is a reserved word and cannot be used as a field name.  Please enter another."},
      {"rdb$db_key", "'RDB$DB_KEY' is a reserved word and cannot be used as a field name.  Please enter another."},
      {"Logical", "'LOGICAL' is a reserved word and cannot be used as a field name.  Please enter another."},
      {"Dates", nullptr},
      {"LAST NAME", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // Starts empty for each case, so a callback that was never made differs from one made with
    // null.
    std::optional<std::string> told;
    const bool valid = validateKeyword(true, c.text, 31000, 324, lookup, kPattern,
                                       [&](const char* message) { told = message ? message : "(null)"; });
    EXPECT_EQ(valid, c.refusal == nullptr) << c.text;
    EXPECT_EQ(told, c.refusal ? std::optional<std::string>(c.refusal) : std::nullopt) << c.text;
  }

  // The edit's own check failing is told with null.
  std::optional<std::string> told;
  EXPECT_FALSE(validateKeyword(false, "Name", 31000, 324, lookup, kPattern,
                               [&](const char* message) { told = message ? message : "(null)"; }));
  EXPECT_EQ(told, "(null)");
}

TEST(ReservedWords, MissingIdsAreSkippedAndPatternsCannotReadBeyondTheWord) {
  const StringLookup sparse = [](int id) -> std::optional<zString> {
    if (id == 11) return zString("Table");
    return std::nullopt;
  };
  // The range is a first id and a count: 10 and 3 cover 10 to 12 and reach 11, while 12 and 5
  // start beyond it.
  EXPECT_EQ(findReservedWord("TABLE", 10, 3, sparse), "Table");
  EXPECT_EQ(findReservedWord("TABLE", 12, 5, sparse), std::nullopt);

  EXPECT_EQ(formatKeywordMessage("%s", "W"), "W");
  // The first conversion takes the word whatever its letter, here %d. Later ones give nothing,
  // which leaves the four blanks between them, and %% gives one percent sign.
  EXPECT_EQ(formatKeywordMessage("%d %s %s %n 100%%", "W"), "W    100%");
  EXPECT_EQ(formatKeywordMessage(std::string(2000, 'x'), "W").size(), 1023u);
}

}  // namespace
