/*
 * Holds the one set of shell callbacks that design code shares and wraps string loading, message
 * boxes and marker filling around the framework.
 */
#include "design/DesignServices.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/framework/Resources.h"

DesignServices& designServices() {
  static DesignServices services;
  return services;
}

zString designString(int stringId) {
  return fw::loadString(stringId);
}

void designMessage(int stringId, const zString& second, int helpId, int style) {
  ResourceStringCache::Scope scope;
  MessageDialog box(nullptr, ResourceStringCache::text(stringId), second.c_str(), helpId, style);
}

zString designFillText(const zString& pattern, std::initializer_list<zString> values) {
  zString out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '%' && i + 1 < pattern.size()) {
      const char marker = pattern[i + 1];
      // Inserted values are not scanned again. A marker with no value left stays as it stands: "%s
      // of %d" filled with just "A" gives "A of %d".
      if (marker == '%' || ((marker == 's' || marker == 'd') && next != values.end())) {
        out += marker == '%' ? zString("%") : *next++;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}
