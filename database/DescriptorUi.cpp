#include "database/DescriptorUi.h"

#include "foundation/MessageDialog.h"
#include "platform/framework/Resources.h"

int32_t showMessage(int32_t firstTextId, const zString& secondText, int32_t helpId, int32_t style) {
  const zString first = fw::loadString(firstTextId);
  MessageDialog box(nullptr, first.c_str(), secondText.c_str(), helpId, style);
  return box.result();
}

zString fillText(const zString& pattern, std::initializer_list<zString> values) {
  zString out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size()) {
      const char kind = pattern[i + 1];
      if (kind == '%') {
        out += '%';
        ++i;
        continue;
      }
      // %d, %s, %u, and %ld, %lu for counts.
      const std::size_t length = kind == 'l' && i + 2 < pattern.size() ? 2 : 1;
      const char conversion = pattern[i + length];
      if ((conversion == 'd' || conversion == 's' || conversion == 'u') && (length == 1 || conversion != 's') &&
          next != values.end()) {
        out += *next++;
        i += length;
        continue;
      }
    }
    out += c;
  }
  return out;
}

DescriptorHooks& descriptorHooks() {
  static DescriptorHooks hooks;
  return hooks;
}
