/*
 * Reads the text forms of the resources into the structures of ResourceFormat.h. Each parser walks
 * the lines from splitLines, counting them for error messages, and stops at the first fault with a
 * ParseError; an empty ParseError means success. Except for string tables, which are cut at a tab,
 * lines go through tokenize and are judged by their words. Parsers add to their output without
 * clearing it and may leave it half filled on a fault, so callers pass a fresh object and drop it
 * after an error.
 */
#include "resources/ResourceFormat.h"

#include <algorithm>
#include <charconv>

namespace fw::res {
namespace {

// The quoted flag keeps a caption such as "12" or "kOpen" apart from a bare number or name, since
// the quotes themselves are gone from the text.
struct Token {
  std::string text;
  bool quoted = false;
};

// The lines are views into the file's text, which must outlive them. A final newline yields one
// more empty line: "a\r\nb\n" gives "a", "b" and "". An empty file gives a single empty line.
std::vector<std::string_view> splitLines(std::string_view file) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= file.size()) {
    size_t end = file.find('\n', start);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == file.size()) break;
    start = end + 1;
  }
  return lines;
}

// Words separated by blanks or tabs; "quoted texts" with escapes.
bool tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
  // Callers skip blank and comment lines first; any other line yields at least one token, which is
  // why they may read t[0] unchecked.
  out.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    Token token;
    if (c == '"') {
      token.quoted = true;
      size_t j = i + 1;
      std::string raw;
      while (j < line.size() && line[j] != '"') {
        // A backslash takes the next character along, so an escaped quote does not end the text.
        // The pair stays as written in raw, and unescape resolves it afterwards.
        if (line[j] == '\\' && j + 1 < line.size()) {
          raw += line[j];
          ++j;
        }
        raw += line[j];
        ++j;
      }
      if (j >= line.size()) {
        error = "unterminated quoted text";
        return false;
      }
      if (!unescape(raw, token.text)) {
        error = "bad escape in quoted text";
        return false;
      }
      i = j + 1;
    } else {
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      token.text = std::string(line.substr(i, j - i));
      i = j;
    }
    out.push_back(std::move(token));
  }
  return true;
}

bool toInt(std::string_view text, int& value) {
  if (text.empty()) return false;
  // The whole text must be used up: "-5" passes, while "12x", "+5" and a number too large for int
  // fail.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool toColour(std::string_view text, uint32_t& colour) {
  if (text == "none") {
    colour = kNoColour;
    return true;
  }
  // The length is fixed and all six digits must be read, so "#ff8000" gives 0xFF8000 but "#fff" is
  // refused. The value for "none" lies above every 0xRRGGBB colour and cannot clash with one.
  if (text.size() != 7 || text[0] != '#') return false;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data() + 1, text.data() + 7, value, 16);
  if (ec != std::errc() || end != text.data() + 7) return false;
  colour = value;
  return true;
}

bool isCommentOrBlank(std::string_view line) {
  size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#';
}

ParseError fail(int line, std::string message) { return ParseError{line, std::move(message)}; }

// Takes the name that may follow the word at `at` out of the tokens.
std::string takeName(std::vector<Token>& t, size_t at) {
  if (at >= t.size() || t[at].quoted || !isIdName(t[at].text)) return {};
  std::string name = std::move(t[at].text);
  // Removing the name moves the later tokens down, so callers use the same positions with or
  // without it: in control 5 kOk button "OK" 1 2 3 4, the kind is at t[2] once kOk is out. Control
  // kinds cannot be mistaken for names, as none has a capital after a k.
  t.erase(t.begin() + static_cast<std::ptrdiff_t>(at));
  return name;
}

}  // namespace

// The shortest name is two characters, such as "kA"; "k9" and "kMy_Name" are refused. The ranges
// are spelled out, so the locale has no say.
bool isIdName(std::string_view word) {
  if (word.size() < 2 || word[0] != 'k' || word[1] < 'A' || word[1] > 'Z') return false;
  return std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Clears out before reading, so text must not be a view of out. On failure out keeps what was
// converted so far.
bool unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps onto the character after the backslash, so each pair is consumed together: two
    // backslashes and a t give one backslash and a t, not a tab.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      default: return false;
    }
  }
  return true;
}

bool ControlTemplate::hasStyle(std::string_view word) const {
  return std::find(styles.begin(), styles.end(), word) != styles.end();
}

bool DialogTemplate::hasStyle(std::string_view word) const {
  return std::find(styles.begin(), styles.end(), word) != styles.end();
}

// The pointer leads into controls and is lost when that vector grows. Returns null when no control
// has the id.
const ControlTemplate* DialogTemplate::control(int controlId) const {
  for (const ControlTemplate& c : controls)
    if (c.id == controlId) return &c;
  return nullptr;
}

// Repeated ids pass here; the resource compiler compares their texts across files.
ParseError parseStringTable(std::string_view file, std::vector<StringLine>& out) {
  int number = 0;
  for (std::string_view line : splitLines(file)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    // Only the first tab separates; later ones belong to the text.
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return fail(number, "expected <id><TAB><text>");
    StringLine entry;
    entry.line = number;
    std::string_view idField = line.substr(0, tab);
    // For "12 kTitle" before the tab, the name becomes "kTitle" and idField shrinks to "12". The
    // name must be copied out before idField is cut. A blank with nothing after it fails as a bad
    // name.
    if (size_t blank = idField.find(' '); blank != std::string_view::npos) {
      entry.name = std::string(idField.substr(blank + 1));
      idField = idField.substr(0, blank);
      if (!isIdName(entry.name)) return fail(number, "a name after the id is k and a capital, then letters or digits");
    }
    if (!toInt(idField, entry.id) || entry.id < 0 || entry.id > 65535)
      return fail(number, "string id must be a number 0-65535");
    if (!unescape(line.substr(tab + 1), entry.text))
      return fail(number, "unknown escape (only \\t \\n \\\\ \\\" are known)");
    out.push_back(std::move(entry));
  }
  return {};
}

// Kinds must match one of these words exactly; parseDialog refuses a control of any other kind.
static const char* const kControlKinds[] = {"static", "edit",      "button", "defbutton", "check",
                                            "radio",  "group",     "list",   "multilist", "combo",
                                            "panel",  "icon",      "tabs"};

ParseError parseDialog(std::string_view file, DialogTemplate& out) {
  std::vector<Token> t;
  std::string error;
  int number = 0;
  bool haveHeader = false;
  for (std::string_view line : splitLines(file)) {
    ++number;
    if (isCommentOrBlank(line)) continue;
    if (!tokenize(line, t, error)) return fail(number, error);
    // A reference into t. It stays valid when takeName erases a token, because that happens at
    // position 2, behind t[0].
    const std::string& word = t[0].text;
    if (!haveHeader) {
      // Taken out before the count is tested, so a valid header has two tokens left whether or not
      // it was named.
      out.name = takeName(t, 2);
      if (word != "dialog" || t.size() != 2 || !toInt(t[1].text, out.id))
        return fail(number, "a dialog file begins with: dialog <id> [<name>]");
      haveHeader = true;
    } else if (word == "caption" && t.size() == 2 && t[1].quoted) {
      out.caption = t[1].text;
    } else if (word == "size" && t.size() == 3) {
      if (!toInt(t[1].text, out.width) || !toInt(t[2].text, out.height))
        return fail(number, "size <width> <height>");
    } else if (word == "font" && t.size() == 3 && t[2].quoted) {
      if (!toInt(t[1].text, out.fontPoints)) return fail(number, "font <points> \"<face>\"");
      out.fontFace = t[2].text;
    } else if (word == "style") {
      for (size_t i = 1; i < t.size(); ++i) out.styles.push_back(t[i].text);
    } else if (word == "control") {
      ControlTemplate c;
      c.name = takeName(t, 2);
      // The count comes first because the tests after it index up to t[7]. Whatever follows the
      // eight fixed tokens is kept as styles, unchecked.
      if (t.size() < 8 || !t[3].quoted || !toInt(t[1].text, c.id) || !toInt(t[4].text, c.x) ||
          !toInt(t[5].text, c.y) || !toInt(t[6].text, c.width) || !toInt(t[7].text, c.height))
        return fail(number, "control <id> [<name>] <kind> \"<caption>\" <x> <y> <width> <height> [styles]");
      c.kind = t[2].text;
      if (std::find(std::begin(kControlKinds), std::end(kControlKinds), c.kind) == std::end(kControlKinds))
        return fail(number, "unknown control kind '" + c.kind + "'");
      c.caption = t[3].text;
      for (size_t i = 8; i < t.size(); ++i) c.styles.push_back(t[i].text);
      // Negative ids may repeat, so several controls can share -1; control() finds only the first
      // of them.
      if (c.id >= 0 && out.control(c.id)) return fail(number, "control id used twice");
      out.controls.push_back(std::move(c));
    } else {
      return fail(number, "unknown line '" + word + "'");
    }
  }
  if (!haveHeader) return fail(1, "empty dialog file");
  // Tested after the loop because the size line may stand anywhere below the header. The error
  // names the last line of the file.
  if (out.width <= 0 || out.height <= 0) return fail(number, "dialog has no size");
  return {};
}

ParseError parseMenu(std::string_view file, MenuTemplate& out) {
  std::vector<Token> t;
  std::string error;
  int number = 0;
  bool haveHeader = false;
  // The last entry is the list that new items join. The first is the top level and is never
  // popped.
  std::vector<std::vector<MenuItemTemplate>*> stack{&out.items};
  for (std::string_view line : splitLines(file)) {
    ++number;
    if (isCommentOrBlank(line)) continue;
    if (!tokenize(line, t, error)) return fail(number, error);
    const std::string& word = t[0].text;
    if (!haveHeader) {
      if (word != "menu" || t.size() != 2 || !toInt(t[1].text, out.id))
        return fail(number, "a menu file begins with: menu <id>");
      haveHeader = true;
      continue;
    }
    MenuItemTemplate item;
    if (word == "item") {
      item.name = takeName(t, 2);
      if (t.size() < 3 || !toInt(t[1].text, item.id) || !t[2].quoted)
        return fail(number, "item <id> [<name>] \"<caption>\" [grayed] [checked]");
      item.caption = t[2].text;
      for (size_t i = 3; i < t.size(); ++i) item.styles.push_back(t[i].text);
      // Only the open popup's own list is searched, so one command may appear in several popups.
      // The kind test matters because separators and popups keep id 0.
      for (const MenuItemTemplate& sibling : *stack.back())
        if (sibling.kind == MenuItemTemplate::Item && sibling.id == item.id)
          return fail(number, "command id used twice in one popup");
      stack.back()->push_back(std::move(item));
    } else if (word == "separator") {
      item.kind = MenuItemTemplate::Separator;
      stack.back()->push_back(std::move(item));
    } else if (word == "popup") {
      if (t.size() != 2 || !t[1].quoted) return fail(number, "popup \"<caption>\"");
      item.kind = MenuItemTemplate::Popup;
      item.caption = t[1].text;
      stack.back()->push_back(std::move(item));
      // The pointer to the children stays good because nothing is added to the parent's list until
      // "end" pops this one. Adding to the parent while the popup is open could move its items and
      // leave the pointer dangling.
      stack.push_back(&stack.back()->back().children);
    } else if (word == "end") {
      // A size of 1 means that only the top level is open, so there is no popup to close.
      if (stack.size() == 1) return fail(number, "end without popup");
      stack.pop_back();
    } else {
      return fail(number, "unknown line '" + word + "'");
    }
  }
  if (!haveHeader) return fail(1, "empty menu file");
  if (stack.size() != 1) return fail(number, "popup without end");
  return {};
}

ParseError parseAccelerators(std::string_view file, AcceleratorTable& out) {
  std::vector<Token> t;
  std::string error;
  int number = 0;
  bool haveHeader = false;
  for (std::string_view line : splitLines(file)) {
    ++number;
    if (isCommentOrBlank(line)) continue;
    if (!tokenize(line, t, error)) return fail(number, error);
    if (!haveHeader) {
      if (t[0].text != "accelerators" || t.size() != 2)
        return fail(number, "an accelerator file begins with: accelerators <name>");
      out.name = t[1].text;
      haveHeader = true;
      continue;
    }
    Accelerator a;
    // After a valid name is taken, two tokens must remain; a malformed name stays in t and makes
    // the line fail. The key text is stored as written, without a check.
    a.name = takeName(t, 2);
    if (t.size() != 2 || !toInt(t[1].text, a.command)) return fail(number, "<keys> <command id> [<name>]");
    a.keys = t[0].text;
    out.entries.push_back(std::move(a));
  }
  if (!haveHeader) return fail(1, "empty accelerator file");
  return {};
}

ParseError parseCommandNames(std::string_view file, std::vector<CommandName>& out) {
  std::vector<Token> t;
  std::string error;
  int number = 0;
  for (std::string_view line : splitLines(file)) {
    ++number;
    // Cuts a comment at the end of a line too, which the other parsers do not do. Nothing valid is
    // lost, as neither an id nor a name can hold '#'.
    line = line.substr(0, line.find('#'));
    if (isCommentOrBlank(line)) continue;
    if (!tokenize(line, t, error)) return fail(number, error);
    // The line number is kept so that the resource compiler can point at this entry when its id or
    // name clashes with another.
    CommandName entry{0, {}, number};
    if (t.size() != 2 || t[0].quoted || !toInt(t[0].text, entry.id) || entry.id < 0 || entry.id > 65535)
      return fail(number, "<command id> <name>");
    if (t[1].quoted || !isIdName(t[1].text)) return fail(number, "a command's name is k and a capital, then letters or digits");
    entry.name = t[1].text;
    out.push_back(std::move(entry));
  }
  return {};
}

ParseError parseBitmap(std::string_view file, BitmapTemplate& out) {
  std::vector<Token> t;
  std::string error;
  int number = 0;
  bool haveHeader = false;
  for (std::string_view line : splitLines(file)) {
    ++number;
    if (isCommentOrBlank(line)) continue;
    if (!tokenize(line, t, error)) return fail(number, error);
    if (!haveHeader) {
      // Both sides must lie between 1 and 512, and the sizes are compared only once toInt has
      // filled them.
      if ((t[0].text != "bitmap" && t[0].text != "icon") || t.size() != 4 || !toInt(t[1].text, out.id) ||
          !toInt(t[2].text, out.width) || !toInt(t[3].text, out.height) || out.width <= 0 ||
          out.height <= 0 || out.width > 512 || out.height > 512)
        return fail(number, "a bitmap file begins with: bitmap|icon <id> <width> <height>");
      out.kind = t[0].text;
      haveHeader = true;
      continue;
    }
    DrawOp op;
    op.op = t[0].text;
    // numbers first, then colours (#rrggbb or none), then an optional quoted text
    for (size_t i = 1; i < t.size(); ++i) {
      // Each value is sorted by its form, so only the order within the numbers and within the
      // colours counts. Quoted text is tested first, which keeps "12" in quotes a text.
      int n = 0;
      uint32_t colour = 0;
      if (t[i].quoted)
        op.text = t[i].text;
      else if (toInt(t[i].text, n))
        op.numbers.push_back(n);
      else if (toColour(t[i].text, colour))
        op.colours.push_back(colour);
      else
        return fail(number, "expected a number, #rrggbb, none or a quoted text");
    }
    // "none" counts as a colour here, so a shape without one of its two colours still has to write
    // it.
    size_t needNumbers = 0, needColours = 0;
    if (op.op == "fill") needColours = 1;
    else if (op.op == "rect" || op.op == "ellipse") needNumbers = 4, needColours = 2;
    else if (op.op == "line") needNumbers = 4, needColours = 1;
    else if (op.op == "poly") needNumbers = 6, needColours = 2;
    else if (op.op == "text") needNumbers = 3, needColours = 1;
    else return fail(number, "unknown drawing '" + op.op + "'");
    // A poly needs at least three x, y pairs and an even count: 0 0 10 0 5 8 passes, a seventh
    // number fails. Other drawings need their exact count.
    if (op.numbers.size() < needNumbers || op.colours.size() != needColours ||
        (op.op != "poly" && op.numbers.size() != needNumbers) || (op.op == "poly" && op.numbers.size() % 2))
      return fail(number, "wrong number of values for '" + op.op + "'");
    out.ops.push_back(std::move(op));
  }
  if (!haveHeader) return fail(1, "empty bitmap file");
  return {};
}

}  // namespace fw::res
