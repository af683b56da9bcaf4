/*
 * Turns a field definition into one line of text and parses such a line back. build() writes name,
 * alias and type code between delimiters that the readers then search for from the end of the
 * line. The readers cut the code out with typeCode() and go by its first letter; codeNumber() and
 * codeFill() find the parts behind it by counting slashes. The order of parts in build() and the
 * indexes used by the readers must therefore change together.
 */
#include "windows/setup/FieldSpecText.h"

#include "database/dbConnection.h"

#include <cstdlib>

namespace {

// Stands behind the closing », so a fill character '*' inside the code is not mistaken for it.
constexpr char kLeftOutMark = '*';

zString number(unsigned long value) { return std::to_string(value); }

}  // namespace

FieldColumnSizes FieldColumnSizes::of(dbConnection& connection) {
  FieldColumnSizes sizes;
  sizes.numeric = connection.typeSize(kFamilyNumeric, 0);
  sizes.date = connection.typeSize(kFamilyDate, 0);
  sizes.time = connection.typeSize(kFamilyTime, 0);
  sizes.timestamp = connection.typeSize(kFamilyTimestamp, 0);
  return sizes;
}

// The type is looked at before the kind. A numeric field with 2 decimals, fixed length 8 and fill
// '0' gives N2/8/0; a counter at 5 with step 1, length 6 and fill '0' gives C5/1/6/0; a plain text
// of 30 gives A30.
FieldSpecText FieldSpecText::build(const FieldDefinition& field, bool leftOut) {
  // A fill character of 0 leaves its place empty, so that the code ends at
  // the slash and reads back as "no fill".
  auto withFill = [&field](zString code) {
    if (field.fillCharacter != 0) code += static_cast<char>(field.fillCharacter);
    return code;
  };
  zString code;
  if (field.type == FieldDefinition::kCounter) {
    code = withFill("C" + number(field.counterValue) + "/" + number(field.counterIncrement) + "/" +
                    number(field.fixedLength) + "/");
  } else if (field.type == FieldDefinition::kNumeric) {
    code = withFill("N" + number(field.length) + "/" + number(field.fixedLength) + "/");
  } else {
    switch (field.kind) {
      case FieldDefinition::kDate: code = "D"; break;
      case FieldDefinition::kTime: code = "T"; break;
      case FieldDefinition::kTimestamp: code = "S"; break;
      case FieldDefinition::kLogical:
        code = zString("L") + kLabelOpen + field.trueLabel + kLabelClose + " " + kLabelOpen + field.falseLabel +
               kLabelClose;
        break;
      default: code = "A" + number(field.length);
    }
  }
  zString text = field.name;
  // An alias equal to the name is left out, so it reads back as empty.
  if (!field.alias.empty() && field.alias != field.name) text += zString(" ") + kAliasOpen + field.alias + kAliasClose;
  text += zString(" ") + kTypeOpen + code + kTypeClose;
  if (leftOut) text += kLeftOutMark;
  return FieldSpecText(std::move(text));
}

// An empty alias passes and means that the field has none.
bool FieldSpecText::isAcceptableAlias(const zString& alias) {
  return alias.find_first_of(zString{kAliasOpen, kAliasClose, kTypeOpen, kTypeClose, kLabelOpen, kLabelClose, '<', '>'}) ==
         zString::npos;
}

bool FieldSpecText::isAcceptableFill(char fill) {
  for (char delimiter : {kAliasOpen, kAliasClose, kTypeOpen, kTypeClose, kLabelOpen, kLabelClose})
    if (fill == delimiter) return false;
  return true;
}

// The result still holds the closing » and a left-out mark behind it. The number readers stop at
// the », and codeFill() takes it as the sign of an empty fill. Empty when the line has no «.
zString FieldSpecText::typeCode() const {
  const std::size_t open = text_.rfind(kTypeOpen);
  return open == zString::npos ? zString() : text_.substr(open + 1);
}

// Cuts the line at the alias part, or at the type part when there is no alias: "City ‹Town› «A30»"
// and "City «A30»" both give "City". A line without a type part is returned whole.
zString FieldSpecText::name() const {
  const std::size_t typeOpen = text_.rfind(kTypeOpen);
  std::size_t part = typeOpen == zString::npos ? zString::npos : text_.rfind(kAliasOpen, typeOpen);
  if (part == zString::npos) part = typeOpen;
  if (part == zString::npos) return text_;
  // The blank before the part is not the name's.
  return text_.substr(0, part > 0 && text_[part - 1] == ' ' ? part - 1 : part);
}

zString FieldSpecText::alias() const {
  const std::size_t open = text_.rfind(kAliasOpen);
  const std::size_t close = text_.rfind(kAliasClose);
  if (open == zString::npos || close == zString::npos || close < open) return {};
  return text_.substr(open + 1, close - open - 1);
}

// Dates, times, timestamps and logical fields also count as text here; kind() tells them apart.
int32_t FieldSpecText::type() const {
  const zString code = typeCode();
  if (code.empty()) return FieldDefinition::kText;
  if (code[0] == 'C') return FieldDefinition::kCounter;
  if (code[0] == 'N') return FieldDefinition::kNumeric;
  return FieldDefinition::kText;
}

int32_t FieldSpecText::kind() const {
  const zString code = typeCode();
  if (code.empty()) return FieldDefinition::kPlain;
  switch (code[0]) {
    case 'D': return FieldDefinition::kDate;
    case 'T': return FieldDefinition::kTime;
    case 'S': return FieldDefinition::kTimestamp;
    case 'L': return FieldDefinition::kLogical;
    default: return FieldDefinition::kPlain;
  }
}

// Index 0 is the number right after the letter, and each further index skips one slash: in
// C5/1/6/0 the indexes 0, 1 and 2 give 5, 1 and 6. Too few slashes give 0.
uint32_t FieldSpecText::codeNumber(int index) const {
  const zString code = typeCode();
  if (code.empty()) return 0;
  std::size_t at = 1;
  for (int i = 0; i < index; ++i) {
    at = code.find('/', at);
    if (at == zString::npos) return 0;
    ++at;
  }
  // strtoul stops at the next slash or the », so the number need not be cut out first.
  return static_cast<uint32_t>(std::strtoul(code.c_str() + at, nullptr, 10));
}

// In N2/8/0 the character after the second slash is '0'. Only the given number of slashes is
// skipped, so a fill that is itself a slash reads back correctly.
uint8_t FieldSpecText::codeFill(int slashes) const {
  const zString code = typeCode();
  std::size_t at = 0;
  for (int i = 0; i < slashes; ++i) {
    at = code.find('/', at);
    if (at == zString::npos) return 0;
    ++at;
  }
  // In N2/8/ the closing » follows the last slash at once, which means no fill.
  if (at >= code.size() || code[at] == kTypeClose) return 0;
  return static_cast<uint8_t>(code[at]);
}

// For N this is the number of decimals, not the column's size, which recordSpace() gives. A
// counter has no length and gets 0.
uint32_t FieldSpecText::length(const FieldColumnSizes& sizes) const {
  const zString code = typeCode();
  if (code.empty()) return 0;
  switch (code[0]) {
    case 'A':
    case 'N': return codeNumber(0);
    case 'D': return static_cast<uint32_t>(sizes.date);
    case 'T': return static_cast<uint32_t>(sizes.time);
    case 'S': return static_cast<uint32_t>(sizes.timestamp);
    case 'L': return 1;
    default: return 0;
  }
}

// A field that is no counter answers 1 here and for the increment.
uint32_t FieldSpecText::counterValue() const { return type() == FieldDefinition::kCounter ? codeNumber(0) : 1; }

uint32_t FieldSpecText::counterIncrement() const {
  return type() == FieldDefinition::kCounter ? codeNumber(1) : 1;
}

// A counter's code has one number more in front, so its fixed length and its fill each stand one
// slash further on than a numeric field's.
uint32_t FieldSpecText::fixedLength() const {
  switch (type()) {
    case FieldDefinition::kCounter: return codeNumber(2);
    case FieldDefinition::kNumeric: return codeNumber(1);
    default: return 0;
  }
}

uint8_t FieldSpecText::fillCharacter() const {
  switch (type()) {
    case FieldDefinition::kCounter: return codeFill(3);
    case FieldDefinition::kNumeric: return codeFill(2);
    default: return 0;
  }
}

// Walks through the quoted labels, each search starting at the close of the one before. For “Yes”
// “No”, 0 gives Yes and 1 gives No; a missing or unclosed label gives an empty text.
zString FieldSpecText::label(int which) const {
  if (kind() != FieldDefinition::kLogical) return {};
  const zString code = typeCode();
  std::size_t open = zString::npos, close = 0;
  for (int i = 0; i <= which; ++i) {
    open = code.find(kLabelOpen, close);
    if (open == zString::npos) return {};
    close = code.find(kLabelClose, open + 1);
    if (close == zString::npos) return {};
  }
  return code.substr(open + 1, close - open - 1);
}

zString FieldSpecText::trueLabel() const { return label(0); }
zString FieldSpecText::falseLabel() const { return label(1); }

bool FieldSpecText::isLeftOut() const { return !text_.empty() && text_.back() == kLeftOutMark; }

// A text takes its own length; numeric and counter fields share the driver's numeric size whatever
// their decimals.
int32_t FieldSpecText::recordSpace(const FieldColumnSizes& sizes) const {
  const zString code = typeCode();
  if (code.empty()) return 0;
  switch (code[0]) {
    case 'A': return static_cast<int32_t>(codeNumber(0));
    case 'N':
    case 'C': return sizes.numeric;
    case 'D': return sizes.date;
    case 'T': return sizes.time;
    case 'S': return sizes.timestamp;
    default: return 0;
  }
}

// The reverse of build(). The left-out mark is not part of the definition, so callers ask
// isLeftOut() for it.
FieldDefinition FieldSpecText::definition(const FieldColumnSizes& sizes) const {
  FieldDefinition field;
  field.name = name();
  field.alias = alias();
  field.type = type();
  field.kind = kind();
  field.length = length(sizes);
  field.counterValue = counterValue();
  field.counterIncrement = counterIncrement();
  field.fixedLength = fixedLength();
  field.fillCharacter = fillCharacter();
  if (field.kind == FieldDefinition::kLogical) {
    field.trueLabel = trueLabel();
    field.falseLabel = falseLabel();
  }
  return field;
}
