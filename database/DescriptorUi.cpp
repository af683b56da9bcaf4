#include "database/DescriptorUi.h"

#include <map>

namespace {

// The descriptor's own strings, for runs without the program's string table.
class BuiltInUi : public DescriptorUi {
 public:
  zString text(int32_t id) override {
    static const std::map<int32_t, zString> texts = {
        {25027, "City"},        {25029, "Company"},   {25031, "Country"},
        {25076, "Post Code"},   {25087, "State"},     {25088, "Street"},
        {25271, "No data assigned"}, {25273, "Data assigned"},
        {25278, "No Printer"},  {25292, "Main Photo"},
    };
    const auto it = texts.find(id);
    return it == texts.end() ? zString() : it->second;
  }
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
