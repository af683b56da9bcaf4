/*
 * Builds the texts of message boxes and holds the one shared set of window callbacks.
 */
#include "database/DescriptorUi.h"

#include "foundation/MessageDialog.h"
#include "platform/framework/Resources.h"

int32_t showMessage(int32_t firstTextId, const zString& secondText, int32_t helpId, int32_t style) {
  // Kept in a named string because the box is given only its `c_str()`.
  const zString first = fw::loadString(firstTextId);
  MessageDialog box(nullptr, first.c_str(), secondText.c_str(), helpId, style);
  return box.result();
}

zString fillText(const zString& pattern, std::initializer_list<zString> values) {
  zString out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // "%ld of %s" with "3" and "x" gives "3 of x". Once `values` runs out, a marker is copied as
    // it stands, as is a lone "%" at the end.
    if (c == '%' && i + 1 < pattern.size()) {
      // Length modifiers of the table's texts ("%ld", "%lu") say nothing here.
      std::size_t k = i + 1;
      while (k + 1 < pattern.size() && pattern[k] == 'l') ++k;
      const char kind = pattern[k];
      if ((kind == 'd' || kind == 's' || kind == 'u') && k > i + 1 && next != values.end()) {
        out += *next++;
        i = k;
        continue;
      }
      if (kind == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((kind == 'd' || kind == 's') && next != values.end()) {
        out += *next++;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

DescriptorHooks& descriptorHooks() {
  // Made on the first call and shared by all callers; a hook nobody has set is an empty function,
  // so test it before calling.
  static DescriptorHooks hooks;
  return hooks;
}
