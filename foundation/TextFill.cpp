#include "foundation/TextFill.h"

#include <cctype>
#include <cstring>

namespace {

bool oneOf(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

// The length of the conversion that starts at `at` (just after its '%'),
// flags, width, precision and length modifier included; 0 when none starts
// there. A blank is no flag here, so that "100% sure" stays as it is.
std::size_t conversionLength(const zString& pattern, std::size_t at) {
  std::size_t i = at;
  const auto digitsOrStar = [&] {
    if (i < pattern.size() && pattern[i] == '*') {
      ++i;
      return;
    }
    while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i]))) ++i;
  };
  while (i < pattern.size() && oneOf("-+#0", pattern[i])) ++i;
  digitsOrStar();
  if (i < pattern.size() && pattern[i] == '.') {
    ++i;
    digitsOrStar();
  }
  while (i < pattern.size() && oneOf("hlLqjzt", pattern[i])) ++i;
  if (i < pattern.size() && oneOf("diouxXcsfFeEgGaApn", pattern[i])) return i + 1 - at;
  return 0;
}

zString fill(const zString& pattern, const zString* next, const zString* end) {
  zString out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 >= pattern.size()) {
      out += pattern[i];
      continue;
    }
    if (pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    const std::size_t length = conversionLength(pattern, i + 1);
    if (length == 0) {
      out += '%';
      continue;
    }
    if (next != end) out += *next++;
    i += length;
  }
  return out;
}

}  // namespace

zString fillText(const zString& pattern, std::initializer_list<zString> values) {
  return fill(pattern, values.begin(), values.end());
}

zString fillText(const zString& pattern, const std::vector<zString>& values) {
  return fill(pattern, values.data(), values.data() + values.size());
}
