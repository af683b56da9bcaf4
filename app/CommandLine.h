// The program's command line: words separated by blanks, double quotes
// group blanks into a word (and are dropped), switches are words beginning
// with '/' whose rest begins with the switch name in any case, a value
// follows the name after '='. The first word beginning with neither '-' nor
// '/' names the badge database to open at start-up; an absolute path (a word
// beginning with '/' with a second '/' before any '=') counts as a word, not
// as a switch.
#pragma once

#include "platform/framework/zString.h"

#include <string_view>

class CommandLine {
 public:
  CommandLine() = default;
  explicit CommandLine(zString text) : text_(std::move(text)) {}

  // The text as the program was started with it (kept in the settings).
  const zString& text() const { return text_; }

  // True for the first word that matches `name`; `value`, when given, is
  // emptied first and then holds what follows "name=" in that word.
  bool findSwitch(std::string_view name, zString* value = nullptr) const;
  // The first word that is not a switch, blanks of quoted stretches kept.
  bool firstArgument(zString& word) const;

  // Drops every double quote; blanks inside quotes become byte 0x01.
  static void groupQuotedArgs(zString& text);
  // Turns every byte 0x01 back into a blank.
  static void restoreQuotedBlanks(zString& text);

 private:
  zString text_;
};

// The command-line text of argv[1..]: words joined by blanks, a word that
// holds a blank put between double quotes (the form Windows passes).
zString commandLineText(int argc, const char* const* argv);
