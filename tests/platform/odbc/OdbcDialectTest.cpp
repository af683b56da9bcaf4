/*
 * Checks how SQL text, column buffers and connection values are fitted to a database. The
 * case-folding table runs each statement through two dialects and through the plain UCASE to UPPER
 * rewrite, which needs no dialect. The other tables give a buffer length for a column type and
 * size, and the braces that keep a value whole in a connection string.
 */
#include "platform/odbc/Odbc.h"
#include "platform/odbc/OdbcDialect.h"

#include <gtest/gtest.h>

namespace {

TEST(OdbcDialect, CaseFoldingIsRewrittenOutsideLiteralsOnly) {
  const OdbcDialect sqlite = OdbcDialect::forDbmsName("SQLite");
  const OdbcDialect postgres = OdbcDialect::forDbmsName("PostgreSQL");
  const OdbcDialect other = OdbcDialect::forDbmsName("ACCESS");
  struct Case {
    // The input, then the text expected from each dialect and from the plain rewrite. PostgreSQL
    // alone wraps the argument in a collation, so it must find the closing parenthesis and leaves
    // an unclosed call as it was.
    std::string sql, sqlite, postgres, upper;
  };
  const Case cases[] = {
      {"UCASE(\"Name\") = 'AB'", "UPPER(\"Name\") = 'AB'",
       "UPPER((\"Name\") COLLATE \"C\") = 'AB'", "UPPER(\"Name\") = 'AB'"},
      // Literals and quoted names keep their text.
      {"x = 'UCASE(a)' AND UCASE(y) = 'it''s UCASE('", "x = 'UCASE(a)' AND UPPER(y) = 'it''s UCASE('",
       "x = 'UCASE(a)' AND UPPER((y) COLLATE \"C\") = 'it''s UCASE('",
       "x = 'UCASE(a)' AND UPPER(y) = 'it''s UCASE('"},
      {"\"UCASE(\" = 1", "\"UCASE(\" = 1", "\"UCASE(\" = 1", "\"UCASE(\" = 1"},
      // Nested calls and parentheses inside the argument.
      {"UCASE(TRIM((a)) || ')') = 'X'", "UPPER(TRIM((a)) || ')') = 'X'",
       "UPPER((TRIM((a)) || ')') COLLATE \"C\") = 'X'", "UPPER(TRIM((a)) || ')') = 'X'"},
      {"UCASE(UCASE(a))", "UPPER(UPPER(a))", "UPPER((UPPER((a) COLLATE \"C\")) COLLATE \"C\")",
       "UPPER(UPPER(a))"},
      // Part of a longer name, or not followed by a parenthesis: not the function.
      {"MYUCASE(a) + UCASE (b)", "MYUCASE(a) + UCASE (b)", "MYUCASE(a) + UCASE (b)",
       "MYUCASE(a) + UCASE (b)"},
      // An unclosed call is left to the driver to refuse.
      {"UCASE(a", "UPPER(a", "UCASE(a", "UPPER(a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(sqlite.rewriteCaseFolding(c.sql), c.sqlite);
    EXPECT_EQ(postgres.rewriteCaseFolding(c.sql), c.postgres);
    EXPECT_EQ(OdbcDialect::ucaseToUpper(c.sql), c.upper);
  }
  EXPECT_FALSE(other.rewritesCaseFolding());
  EXPECT_TRUE(OdbcDialect::containsUcase("a = 1 OR UCASE(b) = 'X'"));
  EXPECT_FALSE(OdbcDialect::containsUcase("a = 'UCASE(b)'"));
}

// Lengths count the terminating null: a 40-character column takes 41 bytes, a date 10 + 1. Size 0
// falls back to the type's own length or, for plain text, to the full 256, which also caps size
// 4000.
TEST(OdbcDialect, TextBindingsFitDatesButNeverExceedTheSlot) {
  struct Case {
    int16_t type;
    int32_t size;
    int32_t bytes;
  };
  const Case cases[] = {
      {SQL_DATE, 0, 11},        {SQL_TIME, 0, 9},      {SQL_TIMESTAMP, 0, 24},
      {SQL_TIMESTAMP, 26, 27},  {SQL_VARCHAR, 40, 41}, {SQL_VARCHAR, 0, 256},
      {SQL_VARCHAR, 4000, 256},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OdbcDialect::textBindingLength(c.type, c.size), c.bytes) << c.type << "/" << c.size;
}

// A semicolon would start a new keyword, so such values go in braces, and a closing brace inside
// is doubled: "{a}" becomes "{{a}}}". Inner spaces need no braces, outer ones do.
TEST(OdbcConnectionValue, ValuesCannotAddKeywords) {
  struct Case {
    std::string value, text;
  };
  const Case cases[] = {
      {"TIGER", "TIGER"},
      {"Badging Standard Database", "Badging Standard Database"},
      {"", ""},
      {"a;UID=admin", "{a;UID=admin}"},
      {"x=y", "{x=y}"},
      {"a}b", "{a}}b}"},
      {"{a}", "{{a}}}"},
      {" padded ", "{ padded }"},
  };
  for (const Case& c : cases) EXPECT_EQ(odbcConnectionValue(c.value), c.text) << c.value;
}

}  // namespace
