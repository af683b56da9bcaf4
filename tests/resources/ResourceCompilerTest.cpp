/*
 * Runs the resource compiler as a separate program on small files written to a temporary folder,
 * and judges it by its exit status, the source and header it generates and the messages it prints.
 * Each test goes through one helper that writes the inputs, builds the command line, runs it and
 * reads the results back. Accepted input is checked by searching the output for exact text.
 * Refused input needs a nonzero status and, for command files, the right file and line in the
 * messages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// A file that cannot be opened gives an empty string, so a refused run that left no source can be
// read like any other. Binary mode keeps the bytes as written.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the resource compiler on resource files (path below the folder, text);
// answers its exit status and leaves the generated source in `generated`
// and the header of named ids in `names`.
int compile(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files,
            std::string& generated, std::string* names = nullptr) {
  // The arguments are the source to write, the header to write, the root folder, then the input
  // files in the order given. The leak check is switched off for this one command, because in a
  // sanitizer build a leak alone would make the exit status nonzero and look like a refusal.
  std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + MARQ_RC_PATH + " " + dir.file("out.cpp") +
                        " " + dir.file("Ids.h") + " " + dir.path().string();
  for (const auto& [path, text] : files) {
    std::filesystem::create_directories((dir.path() / path).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the compiler starts.
    std::ofstream(dir.file(path), std::ios::binary) << text;
    command += " " + dir.file(path);
  }
  // Tests may compile several times in one folder; removing the old source first means that
  // `generated` can only come from this run.
  std::filesystem::remove(dir.file("out.cpp"));
  // The status is what std::system returns, not a decoded exit code, so callers compare it with 0
  // and nothing else. The messages go to errors.txt, where tests look for them.
  int status = std::system((command + " 2>" + dir.file("errors.txt")).c_str());
  generated = readText(dir.file("out.cpp"));
  if (names) *names = readText(dir.file("Ids.h"));
  return status;
}

int compileStrings(const TempDir& dir, const std::string& utf8, std::string& generated) {
  return compile(dir, {{"strings/test.txt", utf8}}, generated);
}

TEST(ResourceCompiler, ConvertsStringsToWindows1252) {
  TempDir dir;
  std::string generated;
  // € is 0x80 and ‹ 0x8B in Windows-1252; \t is an escape
  ASSERT_EQ(compileStrings(dir, "# comment\n7\tPrice \xE2\x82\xAC 5 \xE2\x80\xB9x\\ty\n", generated), 0);
  // The octal escapes are the converted bytes: \200 is 0x80, \213 is 0x8B and \011 the tab. The
  // last number is the length in Windows-1252 bytes, 14 here; the same text in UTF-8 would take
  // 18.
  EXPECT_NE(generated.find(R"({7, "Price \200 5 \213x\011y", 14})"), std::string::npos) << generated;
}

TEST(ResourceCompiler, RefusesWhatWindows1252CannotHoldAndRepeatedIds) {
  TempDir dir;
  std::string generated;
  // Each call overwrites the same strings/test.txt, so every refusal comes from the one mistake in
  // its own text.
  EXPECT_NE(compileStrings(dir, "8\tM\xC4\x81ori\n", generated), 0) << "U+0101 has no Windows-1252 byte";
  EXPECT_NE(compileStrings(dir, "9\tone\n9\ttwo\n", generated), 0);
  EXPECT_NE(compileStrings(dir, "10\tbad \\q escape\n", generated), 0);
  EXPECT_NE(compileStrings(dir, "x\tno id\n", generated), 0);
}

// Names given to ids become one constant each, grouped by kind; the
// controls of a dialog under the dialog's name.
TEST(ResourceCompiler, NamedIdsBecomeConstants) {
  TempDir dir;
  std::string generated, names;
  // The inputs also show what is allowed: string 25045 stands in two files with the same text and
  // is named in only one, and command 102 has the same name in both menus. The dialog's id is the
  // 3005 in its text, not the 7 of its file name, while the help page takes 10030 from its file
  // name and its constant from the meta tag.
  ASSERT_EQ(compile(dir,
                    {{"strings/a.txt", "25045 kErrorHeader\tERROR:\n25046\tplain\n"},
                     {"strings/b.txt", "25045\tERROR:\n"},
                     {"menus/1.txt", "menu 1\npopup \"&File\"\n  item 102 kOpenDatabase \"&Open\"\nend\n"},
                     {"menus/2.txt", "menu 2\npopup \"&File\"\n  item 102 kOpenDatabase \"&Open\"\nend\n"},
                     {"accelerators/Keys.txt", "accelerators Keys\nCtrl+V 4900 kPaste\n"},
                     {"dialogs/7.txt", "dialog 3005 kMessageBox\nsize 10 10\n"
                                       "control 200 kText static \"\" 1 1 5 5\ncontrol 1 button \"OK\" 1 6 5 3\n"},
                     {"help/10030.html", "<html><head><meta name=\"id\" content=\"kNoValue\"></head></html>"}},
                    generated, &names),
            0)
      << readText(dir.file("errors.txt"));
  // The closing brace straight after kErrorHeader proves that the unnamed string 25046 gets no
  // constant. The dialog's namespace is its name without the leading k.
  for (const char* expected :
       {"namespace str {\ninline constexpr int kErrorHeader = 25045;\n}", "inline constexpr int kOpenDatabase = 102;",
        "inline constexpr int kPaste = 4900;", "namespace dlg {\ninline constexpr int kMessageBox = 3005;\n}",
        "namespace MessageBox {\ninline constexpr int kText = 200;\n}", "inline constexpr int kNoValue = 10030;"})
    EXPECT_NE(names.find(expected), std::string::npos) << expected << "\n" << names;
  EXPECT_NE(generated.find(R"({25045, "ERROR:", 6})"), std::string::npos) << "a name changes no text";
}

TEST(ResourceCompiler, RefusesANameForTwoIdsOrTwoNamesForOneId) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
  };
  // Clashes are tried within one file, across two files, and between a menu and an accelerator,
  // which share their command ids. A named control needs a named dialog, since its constant is
  // placed under the dialog's name.
  const Case cases[] = {
      {"one name, two strings", {{"strings/a.txt", "1 kSame\tone\n2 kSame\ttwo\n"}}},
      {"two names, one string", {{"strings/a.txt", "1 kOne\tone\n"}, {"strings/b.txt", "1 kTwo\tone\n"}}},
      {"not a name", {{"strings/a.txt", "1 Error\tone\n"}}},
      {"two names, one command",
       {{"menus/1.txt", "menu 1\npopup \"F\"\n  item 5 kOpen \"O\"\nend\n"},
        {"accelerators/K.txt", "accelerators K\nCtrl+O 5 kOpenFile\n"}}},
      {"named control of a nameless dialog", {{"dialogs/7.txt", "dialog 7\nsize 10 10\ncontrol 200 kText static \"\" 1 1 5 5\n"}}},
      {"one name, two controls",
       {{"dialogs/7.txt", "dialog 7 kBox\nsize 10 10\ncontrol 200 kText static \"\" 1 1 5 5\n"
                          "control 201 kText static \"\" 1 6 5 3\n"}}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string generated;
    EXPECT_NE(compile(dir, c.files, generated), 0) << c.what;
  }
}

// Commands that no menu or key carries are named in commands/ files; a clash
// with a menu's name is laid at the command file's line, though menus are
// read after it.
TEST(ResourceCompiler, CommandFilesNameCommandsAndPointAtTheClash) {
  const std::pair<std::string, std::string> menu = {"menus/1.txt",
                                                    "menu 1\npopup \"F\"\n  item 5 kOpen \"O\"\nend\n"};
  {
    TempDir dir;
    std::string generated, names;
    // Blank lines and comments, also after an entry, are accepted, and so is naming command 5
    // again as long as the menu agrees.
    ASSERT_EQ(compile(dir, {{"commands/bars.txt", "# buttons\n\n135 kReverseSide  # main bar\n5 kOpen\n"}, menu},
                      generated, &names),
              0)
        << readText(dir.file("errors.txt"));
    // Command 5 appears once although two files name it, and it comes before 135 although the
    // command file lists them the other way round.
    EXPECT_NE(names.find("namespace cmd {\ninline constexpr int kOpen = 5;\ninline constexpr int kReverseSide = 135;\n}"),
              std::string::npos)
        << names;
  }
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    const char* where;
  };
  const Case cases[] = {
      {"another name than the menu's", {{"commands/a.txt", "# x\n5 kOpenFile\n"}, menu}, "commands/a.txt:2:"},
      {"the menu's name for another id", {{"commands/a.txt", "6 kOpen\n"}, menu}, "commands/a.txt:1:"},
      {"one id listed twice", {{"commands/a.txt", "7 kSeven\n"}, {"commands/b.txt", "\n7 kSeven\n"}},
       "commands/b.txt:2:"},
      {"no name", {{"commands/a.txt", "7\n"}}, "commands/a.txt:1:"},
      {"not a name", {{"commands/a.txt", "7 seven\n"}}, "commands/a.txt:1:"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string generated;
    EXPECT_NE(compile(dir, c.files, generated), 0) << c.what;
    EXPECT_NE(readText(dir.file("errors.txt")).find(c.where), std::string::npos)
        << c.what << ": " << readText(dir.file("errors.txt"));
  }
}

}  // namespace
