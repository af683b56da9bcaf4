// Merge texts of the open database: markers replaced by the current record's
// values, marker names swapped between field names and display names.
#include "database/MergeTexts.h"

#include "foundation/DateEdit.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

constexpr char kFieldOpen = '\xAB';   // «
constexpr char kFieldClose = '\xBB';  // »
constexpr char kUserOpen = '\x8B';    // ‹
constexpr char kUserClose = '\x9B';   // ›

}  // namespace

zString MergeTexts::expandMergeText(const zString& text) const {
  zString result;
  zString piece;
  const auto flush = [&] {
    if (piece.size() >= 1 && (piece[0] == kFieldOpen || piece[0] == kUserOpen)) {
      // The name runs between the markers; without its closing marker the
      // piece's last character is still cut off.
      const zString name = piece.size() >= 2 ? piece.substr(1, piece.size() - 2) : zString();
      result += piece[0] == kFieldOpen ? fieldValueText(name) : descriptor_.userDataValue(name);
    } else {
      result += piece;
    }
    piece.clear();
  };
  for (const char c : text) {
    if ((c == kFieldOpen || c == kUserOpen) && !piece.empty()) flush();
    piece += c;
    if (c == kFieldClose || c == kUserClose) flush();
  }
  if (!piece.empty()) flush();
  return result;
}

zString MergeTexts::fieldValueText(const zString& name, const dbRecord* buffer) const {
  const dbRecord& r = buffer ? *buffer : table_.record();
  const int32_t i = descriptor_.fieldIndex(name);
  if (i < 0) {
    if (descriptor_.specialColumnIndex(name, false) != 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, table_.recordKey(&r));
    return text;
  }
  // A buffer made before the field was added holds no value for it.
  if (i >= r.fieldCapacity()) return {};
  const FieldDefinition& f = descriptor_.fields().fields[static_cast<std::size_t>(i)];
  if (f.type != FieldDefinition::kText && r.fieldIsNoData(i)) return {};
  // A fill character of 0 would put NULs into the text.
  const char fill = f.fillCharacter ? static_cast<char>(f.fillCharacter) : ' ';
  if (f.type == FieldDefinition::kNumeric) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(std::min<uint32_t>(f.length, 30)), r.fieldNumber(i));
    zString value = text;
    const std::size_t width = std::min<uint32_t>(f.fixedLength, 255);
    if (width > 1 && value.size() < width) {
      const std::size_t sign = value[0] == '-' ? 1 : 0;
      value.insert(sign, width - value.size(), fill);
    }
    return value;
  }
  if (f.type == FieldDefinition::kCounter) {
    const double number = r.fieldNumber(i);
    const uint32_t counter = std::isfinite(number) && number > 0
                                 ? static_cast<uint32_t>(std::min(number, 4294967295.0))
                                 : 0;
    zString value = std::to_string(counter);
    const std::size_t width = std::min<uint32_t>(f.fixedLength, 255);
    if (width > 1 && value.size() < width) value.insert(0, width - value.size(), fill);
    return value;
  }
  const zString stored = r.fieldText(i);
  if (stored == dbRecord::kNoData) return {};
  const int baseYear = static_cast<int>(descriptor_.options().century);
  switch (f.kind) {
    case FieldDefinition::kDate: return DateEdit(baseYear, 0).storageToLongText(stored);
    case FieldDefinition::kTime: return TimeEdit(descriptor_.options().showSeconds != 0, 0).storageToLongText(stored);
    case FieldDefinition::kTimestamp: return DateTimeEdit(baseYear, descriptor_.options().showSeconds != 0, 0).storageToLongText(stored);
    case FieldDefinition::kLogical: return stored == "T" ? f.trueLabel : f.falseLabel;
    default: return stored;
  }
}

void MergeTexts::renameFieldMarkers(zString& text, bool toNames) const {
  zString out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    out += c;
    if (c != kFieldOpen) continue;
    const std::size_t close = text.find(kFieldClose, i);
    // A marker left open keeps the rest of the text as it is.
    if (close == zString::npos) continue;
    const zString name = text.substr(i, close - i);
    out += toNames ? descriptor_.fields().nameFromDisplay(name) : descriptor_.fields().displayFromName(name);
    out += kFieldClose;
    i = close + 1;
  }
  text = out;
}
