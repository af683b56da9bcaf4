// Picture masks of formatted edits, e.g. X(30), ##, [a-zA-Z0-9](40),
// 99'/'99'/'99' (mm/dd/yy)'.
//   9  a digit            #  a digit, blank, + or -, or nothing
//   A  a letter           N  a letter or digit
//   X  any character      !  any character, made upper case
//   [set]  one character of the set (ranges a-z); [!set] one not in it
//   (n) after a position: up to n such characters
//   'text' literal text, put in by the edit; other characters are literal
// A position without a count must be filled, unless the entry is empty.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/zString.h"

namespace fw {

class PictureFormat {
 public:
  enum class State { Invalid, Intermediate, Acceptable };
  struct Result {
    State state = State::Invalid;
    zString text;     // the entry with the literals in place
    bool empty = true;  // no position holds a character
  };

  PictureFormat() = default;
  explicit PictureFormat(const zString& picture);

  const zString& picture() const { return picture_; }
  bool isPlain() const { return elements_.empty(); }

  // Fits `entry` (with or without its literals) to the picture.
  Result fit(const zString& entry) const;
  // The characters of the positions only, without literals.
  zString strip(const zString& entry) const;

 private:
  struct Element {
    bool literal = false;
    zString text;       // literal text
    char kind = 'X';    // 9 # A N X ! or '[' for a set
    bool negated = false;
    std::string set;    // expanded set
    int minimum = 1, maximum = 1;
  };
  bool accepts(const Element& e, char c) const;

  zString picture_;
  std::vector<Element> elements_;
};

}  // namespace fw
