#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr char kQuotedBlank = '\x01';

// The words of a prepared copy of the command line.
std::vector<zString> words(const zString& text) {
  zString prepared = text;
  CommandLine::groupQuotedArgs(prepared);
  std::vector<zString> result;
  std::size_t start = 0;
  while (start < prepared.size()) {
    const std::size_t stop = std::min(prepared.find(' ', start), prepared.size());
    if (stop > start) result.push_back(prepared.substr(start, stop - start));
    start = stop + 1;
  }
  return result;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

// Absolute paths here begin with '/' like switches do; a word whose part
// before any '=' holds a second '/' is a path (no switch name holds one).
bool isPath(std::string_view word) {
  return word.front() == '/' && word.substr(1, word.find('=') - 1).find('/') != std::string_view::npos;
}

bool isSwitch(std::string_view word) { return (word.front() == '-' || word.front() == '/') && !isPath(word); }

}  // namespace

void CommandLine::groupQuotedArgs(zString& text) {
  zString out;
  out.reserve(text.size());
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else {
      out += (quoted && c == ' ') ? kQuotedBlank : c;
    }
  }
  text = std::move(out);
}

void CommandLine::restoreQuotedBlanks(zString& text) { std::replace(text.begin(), text.end(), kQuotedBlank, ' '); }

bool CommandLine::findSwitch(std::string_view name, zString* value) const {
  if (value) value->clear();
  for (const zString& word : words(text_)) {
    if (word.front() != '/' || isPath(word) || !startsWithNoCase(std::string_view(word).substr(1), name)) continue;
    const std::size_t after = 1 + name.size();
    if (value && after < word.size() && word[after] == '=') {
      *value = word.substr(after + 1);
      restoreQuotedBlanks(*value);
    }
    return true;
  }
  return false;
}

bool CommandLine::firstArgument(zString& word) const {
  for (const zString& candidate : words(text_)) {
    if (isSwitch(candidate)) continue;
    word = candidate;
    restoreQuotedBlanks(word);
    return true;
  }
  return false;
}

zString commandLineText(int argc, const char* const* argv) {
  zString text;
  for (int i = 1; i < argc; ++i) {
    // The parser drops every double quote, so none can be passed on; a word
    // with a blank goes between quotes.
    zString word = argv[i];
    std::erase(word, '"');
    if (!text.empty()) text += ' ';
    text += word.find(' ') == zString::npos ? word : '"' + word + '"';
  }
  return text;
}
