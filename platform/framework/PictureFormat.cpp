/*
 * Turns a picture string into a list of elements, each a literal run or a position with a
 * character class and a minimum and maximum count, and matches entries against that list. fit
 * walks the list once from left to right, each position taking as many characters as it can and
 * giving none back. strip runs fit first and then walks the same list over the fitted text, so
 * both must consume elements alike.
 */
#include "platform/framework/PictureFormat.h"

#include <cctype>

namespace fw {

PictureFormat::PictureFormat(const zString& picture) : picture_(picture) {
  size_t i = 0;
  // Adjacent literals join into one element, since fit and strip compare a run as a whole.
  auto addLiteral = [this](const zString& text) {
    if (!elements_.empty() && elements_.back().literal) {
      elements_.back().text += text;
      return;
    }
    Element e;
    e.literal = true;
    e.text = text;
    elements_.push_back(e);
  };
  while (i < picture.size()) {
    char c = picture[i];
    if (c == '\'') {
      size_t end = picture.find('\'', i + 1);
      // An unclosed quote takes the rest of the picture as literal text.
      if (end == zString::npos) end = picture.size();
      addLiteral(picture.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    Element e;
    if (c == '[') {
      e.kind = '[';
      size_t j = i + 1;
      if (j < picture.size() && picture[j] == '!') {
        e.negated = true;
        ++j;
      }
      while (j < picture.size() && picture[j] != ']') {
        // A dash is a range only between two characters: [a-c] becomes abc, while [a-] holds a and
        // the dash. The int counter lets a range end at 0xFF without wrapping.
        if (j + 2 < picture.size() && picture[j + 1] == '-' && picture[j + 2] != ']') {
          for (int ch = static_cast<unsigned char>(picture[j]); ch <= static_cast<unsigned char>(picture[j + 2]); ++ch)
            e.set += static_cast<char>(ch);
          j += 3;
        } else {
          e.set += picture[j++];
        }
      }
      i = j + 1;
    } else if (c == '#') {
      e.kind = c;
      e.minimum = 0;  // may stay empty
      ++i;
    } else if (c == '9' || c == 'A' || c == 'N' || c == 'X' || c == '!') {
      e.kind = c;
      ++i;
    } else {
      addLiteral(zString(1, c));
      ++i;
      continue;
    }
    // X(30) takes 0 to 30 characters; a count that is zero or no number gives 0 to 1. Without a
    // closing bracket, the next pass adds the "(" as a literal.
    if (i < picture.size() && picture[i] == '(') {
      size_t end = picture.find(')', i);
      if (end != zString::npos) {
        int n = std::atoi(picture.substr(i + 1, end - i - 1).c_str());
        e.minimum = 0;
        e.maximum = n > 0 ? n : 1;
        i = end + 1;
      }
    }
    elements_.push_back(e);
  }
}

bool PictureFormat::accepts(const Element& e, char c) const {
  unsigned char u = static_cast<unsigned char>(c);
  switch (e.kind) {
    case '9': return std::isdigit(u);
    case '#': return std::isdigit(u) || c == ' ' || c == '+' || c == '-';
    case 'A': return std::isalpha(u) || u >= 0xC0;
    case 'N': return std::isalnum(u) || u >= 0xC0;
    case 'X':
    case '!': return u >= 0x20;
    // Negation flips the outcome of the search, so [!a] accepts b and refuses a.
    case '[': return (e.set.find(c) != std::string::npos) != e.negated;
  }
  return false;
}

PictureFormat::Result PictureFormat::fit(const zString& entry) const {
  Result r;
  if (elements_.empty()) {
    r.state = State::Acceptable;
    r.text = entry;
    r.empty = entry.empty();
    return r;
  }
  size_t pos = 0;
  zString pending;  // literals waiting for a following character
  // With 99'/'99, "1225" becomes "12/25" because the second 2 pulls the slash in. "12" stays "12",
  // but "12/" keeps its slash, as the entry itself holds it; both are Intermediate.
  size_t typedLiteral = 0;  // how much of `pending` the entry itself holds
  bool pendingBeforePosition = false;  // an empty position follows the waiting literals
  bool complete = true;
  for (const Element& e : elements_) {
    if (e.literal) {
      zString rest = entry.substr(pos);
      if (rest.compare(0, e.text.size(), e.text) == 0) {
        pos += e.text.size();
        typedLiteral = pending.size() + e.text.size();
      } else if (!rest.empty() && e.text.compare(0, rest.size(), rest) == 0) {
        pos = entry.size();  // a literal being typed
        typedLiteral = pending.size() + rest.size();
      }
      pending += e.text;
      continue;
    }
    // Later positions take nothing, so for 99'/'99 the entry "1/25" leaves "25" over and is
    // Invalid.
    if (!complete) continue;  // after a short position only literals may follow
    int count = 0;
    while (count < e.maximum && pos < entry.size() && accepts(e, entry[pos])) {
      r.text += pending;
      pending.clear();
      typedLiteral = 0;
      pendingBeforePosition = false;
      char c = entry[pos++];
      r.text += e.kind == '!' ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      r.empty = false;
      ++count;
    }
    if (count < e.minimum) complete = false;
    if (count == 0 && !pending.empty()) pendingBeforePosition = true;
  }
  if (pos < entry.size()) {
    r.state = State::Invalid;
    return r;
  }
  // Only a closing literal is put in unasked: one before optional positions
  // (the point of "###.#") waits until it is typed or a later digit needs it.
  if (complete && !pendingBeforePosition)
    r.text += pending;
  else if (!r.empty)
    r.text += pending.substr(0, typedLiteral);
  // An entry without position characters is Acceptable even where positions must be filled, and
  // its text is cleared of literals.
  r.state = r.empty ? State::Acceptable : complete ? State::Acceptable : State::Intermediate;
  if (r.empty) r.text.clear();
  return r;
}

zString PictureFormat::strip(const zString& entry) const {
  if (elements_.empty()) return entry;
  // Fitting first puts the literals where the walk expects them: "12/25" and "1225" both give
  // "1225". Upper-casing by "!" carries over as well.
  Result fitted = fit(entry);
  zString out;
  size_t pos = 0;
  for (const Element& e : elements_) {
    if (e.literal) {
      if (fitted.text.compare(pos, e.text.size(), e.text) == 0) pos += e.text.size();
      continue;
    }
    int count = 0;
    while (count < e.maximum && pos < fitted.text.size() && accepts(e, fitted.text[pos])) {
      out += fitted.text[pos++];
      ++count;
    }
  }
  return out;
}

}  // namespace fw
