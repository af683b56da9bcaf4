// The text forms of the program's resources (string tables, dialog
// templates, menus, accelerator tables, bitmaps). Plain C++ so that the
// resource compiler checks every file at build time with the same parser
// the program uses at run time. resources/README.md describes the forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw::res {

// A parse failure: the 1-based line and what is wrong there.
struct ParseError {
  int line = 0;
  std::string message;
  explicit operator bool() const { return line != 0 || !message.empty(); }
};

// An id may carry the name the code knows it by, written after the number:
// "k" and a capital letter, then letters and digits (kErrorHeader). The
// resource compiler makes a header of named constants from these names.
bool isIdName(std::string_view word);

// Undoes the escapes \t \n \\ and \" of a text; false on an unknown escape
// or a lone backslash at the end.
bool unescape(std::string_view text, std::string& out);

struct StringLine {
  int id = 0;
  std::string name;  // may be empty, as every name below
  std::string text;  // UTF-8, escapes undone
  int line = 0;
};
// "<id>[ <name>]<TAB><text>" lines; blank lines and lines starting with '#' skipped.
ParseError parseStringTable(std::string_view file, std::vector<StringLine>& out);

struct ControlTemplate {
  int id = -1;
  std::string name;
  std::string kind;     // static, edit, button, defbutton, check, radio, group,
                        // list, multilist, combo, panel, icon, tabs
  std::string caption;  // UTF-8
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  std::vector<std::string> styles;
  bool hasStyle(std::string_view word) const;
};

struct DialogTemplate {
  int id = 0;
  std::string name;  // needed when a control is named
  std::string caption;  // UTF-8
  int width = 0, height = 0;  // dialog units
  int fontPoints = 8;
  std::string fontFace = "Arial";
  std::vector<std::string> styles;  // nosysmenu, ...
  std::vector<ControlTemplate> controls;
  bool hasStyle(std::string_view word) const;
  const ControlTemplate* control(int controlId) const;
};
ParseError parseDialog(std::string_view file, DialogTemplate& out);

struct MenuItemTemplate {
  enum Kind { Item, Separator, Popup } kind = Item;
  int id = 0;            // Item only
  std::string name;      // Item only
  std::string caption;   // UTF-8; Item and Popup
  std::vector<std::string> styles;  // grayed, checked
  std::vector<MenuItemTemplate> children;  // Popup only
};
struct MenuTemplate {
  int id = 0;
  std::vector<MenuItemTemplate> items;
};
ParseError parseMenu(std::string_view file, MenuTemplate& out);

struct Accelerator {
  std::string keys;  // Qt key sequence text, e.g. "Ctrl+V", "Shift+F5"
  int command = 0;
  std::string name;  // of the command
};
struct AcceleratorTable {
  std::string name;
  std::vector<Accelerator> entries;
};
ParseError parseAccelerators(std::string_view file, AcceleratorTable& out);

// The names of commands that no menu or accelerator line carries (tool-bar
// buttons, keys a window handles itself): "<id> <name>" lines, '#' starts a
// comment.
struct CommandName {
  int id = 0;
  std::string name;
  int line = 0;
};
ParseError parseCommandNames(std::string_view file, std::vector<CommandName>& out);

// A picture drawn from a few shapes: bitmaps of tool-bar buttons, icons.
struct DrawOp {
  std::string op;  // fill, rect, ellipse, line, poly, text
  std::vector<int> numbers;
  std::vector<uint32_t> colours;  // 0xRRGGBB; 0xFF000000 = none
  std::string text;
};
struct BitmapTemplate {
  std::string kind;  // bitmap or icon
  int id = 0;
  int width = 0, height = 0;
  std::vector<DrawOp> ops;
};
ParseError parseBitmap(std::string_view file, BitmapTemplate& out);

constexpr uint32_t kNoColour = 0xFF000000u;

}  // namespace fw::res
