/*
 * Splits a command line text into switches and a first plain argument, the database path. The
 * table sends each text through both lookups; the other tests follow the steps around them, from
 * joining argv into one text to marking the blanks inside quotes.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, SwitchesValuesAndFirstArgument) {
  struct Case {
    const char* text;
    const char* name;
    bool found;
    const char* value;
    bool hasDatabase;
    const char* database;
  } cases[] = {
      {"/startdirectory=\"/srv/badge data\" ", "STARTDIRECTORY", true, "/srv/badge data", false, ""},
      {"\"/home/me/My Badges.idc\" /LOG", "LOG", true, "", true, "/home/me/My Badges.idc"},
      {"/LOGFILE data.idc", "LOG", true, "", true, "data.idc"},  // a switch matches by prefix
      {"/Log=verbose", "LOG", true, "verbose", false, ""},
      {"-LOG /x -y", "LOG", false, "", false, ""},  // only '/' starts a switch
      {"/LO", "LOG", false, "", false, ""},
      {"/STARTDIRECTORY /LOG", "STARTDIRECTORY", true, "", false, ""},
      {"  a.idc   b.idc ", "LOG", false, "", true, "a.idc"},
      {"/STARTDIRECTORY=C:\\One /STARTDIRECTORY=C:\\Two", "STARTDIRECTORY", true, "C:\\One", false, ""},
      {"half\" quoted", "LOG", false, "", true, "half quoted"},
      {"", "LOG", false, "", false, ""},
      // Absolute paths are words, not switches, even when they begin like one.
      {"/logs/staff.idc /LOG", "LOG", true, "", true, "/logs/staff.idc"},
      {"/logs/staff.idc", "LOG", false, "", true, "/logs/staff.idc"},
      {"/STARTDIRECTORY=/srv/badges", "STARTDIRECTORY", true, "/srv/badges", false, ""},
  };
  for (const auto& c : cases) {
    const CommandLine line(c.text);
    // The stale start value proves that findSwitch always overwrites it here: a switch that is
    // missing or has no value leaves an empty text.
    zString value = "stale";
    EXPECT_EQ(line.findSwitch(c.name, &value), c.found) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(line.findSwitch(c.name), c.found) << c.text;
    zString database;
    EXPECT_EQ(line.firstArgument(database), c.hasDatabase) << c.text;
    EXPECT_EQ(database, c.database) << c.text;
  }
}

TEST(CommandLineTest, QuotedStretchesHoldBlanksAsMarkers) {
  zString text = "a \"b c\" \"d\"e";
  CommandLine::groupQuotedArgs(text);
  // The blank inside quotes becomes \x01 so that splitting at blanks keeps "b c" whole, and the
  // quotes go. The literal is in two pieces because the c would otherwise be read as a further hex
  // digit.
  EXPECT_EQ(text, "a b\x01" "c de");
  CommandLine::restoreQuotedBlanks(text);
  EXPECT_EQ(text, "a b c de");
}

TEST(CommandLineTest, ArgumentsJoinIntoTheTextTheParserSplits) {
  const char* argv[] = {"vellacard", "/home/me/My Badges.idc", "/LOG", "odd\"quote"};
  const CommandLine line(commandLineText(4, argv));
  // The program's own name is left out, an argument with a blank gets quotes, and a quote inside
  // an argument is dropped.
  EXPECT_EQ(line.text(), "\"/home/me/My Badges.idc\" /LOG oddquote");
  zString database;
  ASSERT_TRUE(line.firstArgument(database));
  EXPECT_EQ(database, "/home/me/My Badges.idc");
  EXPECT_TRUE(line.findSwitch("log"));
}

}  // namespace
