/*
 * Stores and reloads the user-field definitions and the six user texts through an object stream.
 * Writing uses the newest form; reading also takes the older ones, testing the stored version
 * before each group of members, so reads and writes must keep the same order. Reading fills local
 * containers and moves them in while the stream is still good, so a broken stream leaves the
 * earlier definitions, sort entries and texts in place. Sort entries run parallel to the fields,
 * with four more behind them, and each change of the field count must keep that layout.
 */
#include "database/dbStruct.h"

#include <algorithm>

DEFINE_STORABLE(dbStruct)
DEFINE_STORABLE(UserData)

namespace {

// A stream that begins with a different text is taken as the headerless form, and that text as the
// name of its first field.
constexpr const char* kHeader = "Database Field Data";

// The stored forms of the field definitions, named by what each one added.
// The oldest has no header and no version: ten fields and no special columns.
enum FieldsForm : uint32_t {
  kHeaderlessForm = 0,
  kTypedForm = 2,           // type, counter and fixed length in place of the numeric flag
  kKindForm = 3,            // the field kind
  kAliasForm = 4,
  kAutoFillInForm = 5,
  kFieldLockForm = 6,
  kHiddenAndAlarmForm = 7,
  kValueListForm = 8,
  kNullableForm = 9,
  kLabelsAndOrderForm = 10,  // true and false labels, display order
};
static_assert(kLabelsAndOrderForm == dbStruct::kVersion, "the newest form is the one written");
constexpr int32_t kOldestFieldCount = 10;
// The smallest stored field: name, length and sort entry.
constexpr uint64_t kMinFieldBytes = 12;

// A text of a value list, stored as a framework string object.
class ValueListText : public zStorable {
 public:
  static StorableClass& storableClass() {
    // The record carries the name "zString", not the C++ class name, so renaming the class must
    // leave it as it is.
    static StorableClass record{0, "zString", static_cast<int32_t>(sizeof(ValueListText)),
                                []() -> zStorable* { return new ValueListText; }, nullptr};
    return record;
  }
  const StorableClass& classRecord() const override { return storableClass(); }
  void persist(ObjectStream& s) override {
    zStorable::persist(s);
    s.persistString(text);
  }
  zString text;
};
const StorableRegistrar valueListTextRegistrar(ValueListText::storableClass());

void writeValueList(ObjectStream& s, const std::vector<zString>& values,
                    std::vector<std::unique_ptr<zStorable>>& keep) {
  s.writeInt(static_cast<int32_t>(values.size()));
  for (const zString& value : values) {
    auto text = std::make_unique<ValueListText>();
    text->text = value;
    s.writeObjectRef(text.get());
    // If the text were freed now, its address could be reused by the next one, which the stream
    // would take for the same object.
    keep.push_back(std::move(text));
  }
}

void readValueList(ObjectStream& s, std::vector<zString>& values) {
  values.clear();
  int32_t count = 0;
  s.readInt(count);
  // The list is already cleared, so a refused count leaves it empty.
  if (!s.expectItems(count, ObjectStream::kMinReferenceBytes)) return;
  for (int32_t i = 0; i < count && s.good(); ++i) {
    ValueListText* text = nullptr;
    s.readObjectRef(text);
    // A null reference still takes its place as an empty text. The object belongs to this loop
    // once read, hence the copy and the delete.
    values.push_back(text ? text->text : zString());
    delete text;
  }
}

zString readText(ObjectStream& s) {
  zString value;
  s.readString(value);
  return value;
}

}  // namespace

// Growing starts over with default definitions: going from 3 to 5 fields drops the three. Going
// from 5 to 3 keeps the names, types and lengths of the first three but resets their options and
// display order. Sort entries are zeroed either way, and a negative count acts as 0.
void dbStruct::resize(int32_t newCount) {
  const auto n = static_cast<std::size_t>(std::max(newCount, 0));
  if (n > fields.size())
    fields.assign(n, FieldDefinition());
  else
    fields.resize(n);
  sortEntries.assign(n + kSpecialColumns, 0);
  for (std::size_t i = 0; i < n; ++i) {
    FieldDefinition& f = fields[i];
    f.valueList.clear();
    f.autoFillIn = f.fieldLock = f.hidden = f.alarm = f.hasValueList = 0;
    f.nullable = 1;
    f.sqlType = 0;
    f.displayOrder = static_cast<uint32_t>(i);
  }
}

void dbStruct::truncate(int32_t newCount) {
  if (newCount < 0 || newCount >= count()) return;
  const auto n = static_cast<std::size_t>(newCount);
  fields.resize(n);
  // The special columns' entries stay at the end.
  std::vector<int32_t> entries(sortEntries.begin(), sortEntries.begin() + static_cast<long>(n));
  // When 5 fields are cut to 3, entries 0 to 2 and the last four, 5 to 8, remain: seven in all.
  entries.insert(entries.end(), sortEntries.end() - kSpecialColumns, sortEntries.end());
  sortEntries = std::move(entries);
}

zString dbStruct::displayName(int32_t i) const {
  if (i < 0 || i >= count()) return {};
  const FieldDefinition& f = fields[static_cast<std::size_t>(i)];
  return f.alias.empty() ? f.name : f.alias;
}

// The first match wins when two fields share a display name; an unknown text is returned as it is.
zString dbStruct::nameFromDisplay(const zString& text) const {
  for (int32_t i = 0; i < count(); ++i)
    if (displayName(i) == text) return fields[static_cast<std::size_t>(i)].name;
  return text;
}

zString dbStruct::displayFromName(const zString& text) const {
  for (int32_t i = 0; i < count(); ++i)
    if (fields[static_cast<std::size_t>(i)].name == text) return displayName(i);
  return text;
}

void dbStruct::persist(ObjectStream& s) {
  zStorable::persist(s);
  if (s.isReading()) {
    readFields(s);
    return;
  }
  // The texts of the previous write are freed here, when the next one starts, not at the end of
  // their own write.
  writtenTexts_.clear();
  s.writeString(kHeader);
  s.writeUInt(kVersion);
  s.writeUInt(static_cast<uint32_t>(fields.size()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDefinition& f = fields[i];
    s.writeString(f.name);
    s.writeString(f.alias);
    s.writeInt(f.autoFillIn);
    s.writeInt(f.fieldLock);
    s.writeInt(f.hidden);
    s.writeInt(f.alarm);
    s.writeInt(f.hasValueList);
    writeValueList(s, f.valueList, writtenTexts_);
    s.writeInt(f.nullable);
    s.writeString(f.trueLabel);
    s.writeString(f.falseLabel);
    s.writeUInt(f.displayOrder);
    s.writeInt(f.type);
    s.writeUInt(f.counterIncrement);
    s.writeUInt(f.counterValue);
    s.writeUInt(f.fixedLength);
    s.writeUChar(f.fillCharacter);
    s.writeInt(f.kind);
    s.writeUInt(f.length);
    s.writeInt(sortEntries[i]);
  }
  for (std::size_t k = 0; k < kSpecialColumns; ++k) s.writeInt(sortEntries[fields.size() + k]);
}

void dbStruct::readFields(ObjectStream& s) {
  zString first = readText(s);
  uint32_t version = kHeaderlessForm;
  uint32_t storedCount = kOldestFieldCount;
  const bool oldest = first != kHeader;
  if (!oldest) {
    s.readUInt(version);
    s.readUInt(storedCount);
  }
  if (!s.good()) return;
  // The count must fit the int32_t of count(). The oldest form's first name is already read, so
  // nine fields are still to come there, not ten.
  if (storedCount > static_cast<uint32_t>(INT32_MAX) ||
      !s.expectItems(oldest ? storedCount - 1 : storedCount, kMinFieldBytes))
    return;
  versionRead = version;
  std::vector<FieldDefinition> read(storedCount);
  std::vector<int32_t> sorts(storedCount + kSpecialColumns, 0);
  for (uint32_t i = 0; i < storedCount && s.good(); ++i) {
    FieldDefinition& f = read[i];
    f.name = (oldest && i == 0) ? first : readText(s);
    if (version >= kAliasForm) f.alias = readText(s);
    if (version >= kAutoFillInForm) s.readInt(f.autoFillIn);
    if (version >= kFieldLockForm) s.readInt(f.fieldLock);
    if (version >= kHiddenAndAlarmForm) {
      s.readInt(f.hidden);
      s.readInt(f.alarm);
    }
    if (version >= kValueListForm) {
      s.readInt(f.hasValueList);
      readValueList(s, f.valueList);
    }
    if (version >= kNullableForm) s.readInt(f.nullable);
    // Forms before version 10 store no order, so their fields keep the stored sequence.
    f.displayOrder = i;
    if (version >= kLabelsAndOrderForm) {
      f.trueLabel = readText(s);
      f.falseLabel = readText(s);
      if (f.trueLabel.empty()) f.trueLabel = "True";
      if (f.falseLabel.empty()) f.falseLabel = "False";
      s.readUInt(f.displayOrder);
    }
    // These forms know text and number alone: a nonzero flag means numeric.
    if (version < kTypedForm) {
      int32_t numeric = 0;
      s.readInt(numeric);
      f.type = numeric != 0 ? FieldDefinition::kNumeric : FieldDefinition::kText;
    } else {
      s.readInt(f.type);
      s.readUInt(f.counterIncrement);
      s.readUInt(f.counterValue);
      s.readUInt(f.fixedLength);
      s.readUChar(f.fillCharacter);
      if (version >= kKindForm) s.readInt(f.kind);
    }
    s.readUInt(f.length);
    s.readInt(sorts[i]);
  }
  // The headerless form stores no such entries; they stay 0, no sort.
  if (version != kHeaderlessForm)
    for (std::size_t k = 0; k < kSpecialColumns; ++k) s.readInt(sorts[storedCount + k]);
  if (!s.good()) return;
  fields = std::move(read);
  sortEntries = std::move(sorts);
}

void UserData::persist(ObjectStream& s) {
  zStorable::persist(s);
  if (s.isWriting()) {
    s.writeInt(kItems);
    for (const zString& item : items) s.writeString(item);
    return;
  }
  int32_t count = 0;
  s.readInt(count);
  if (!s.expectItems(count, 4)) return;
  // Starts empty, so a stream with fewer than six texts blanks the rest instead of keeping the old
  // ones.
  std::array<zString, kItems> read{};
  // Texts beyond the six items are read past and dropped.
  for (int32_t i = 0; i < count && s.good(); ++i) {
    zString text = readText(s);
    if (i < kItems) read[static_cast<std::size_t>(i)] = std::move(text);
  }
  if (s.good()) items = std::move(read);
}
