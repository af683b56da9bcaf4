#include "database/DescriptorUi.h"

#include "platform/framework/Resources.h"

namespace {

// Texts from the string table; questions get their default answer until
// the program installs its message box.
class BuiltInUi : public DescriptorUi {
 public:
  zString text(int32_t id) override { return fw::loadString(id); }
  int32_t message(int32_t, const zString&, int32_t, int32_t style) override {
    return (style & 0x0F) == MessageStyle::kYesNo ? MessageStyle::kIdNo : MessageStyle::kIdOk;
  }
};

BuiltInUi builtIn;
DescriptorUi* current = &builtIn;

}  // namespace

DescriptorUi::~DescriptorUi() = default;

DescriptorUi& descriptorUi() { return *current; }

void setDescriptorUi(DescriptorUi* ui) { current = ui ? ui : &builtIn; }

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
