/*
 * Builds the text of a WHERE condition from criteria rows or from a Fast Find choice. For rows,
 * criteriaFieldClass sorts each field into a class, the class picks the operator list, and
 * appendComparison writes column, operator and literal, while buildCondition adds joiners, NOT and
 * parentheses. Fast Find writes its few conditions directly but shares the same number and
 * stored-form checks, quoting and timestamp completion. A value that fails its check yields a
 * message id and no text.
 */
#include "database/Criteria.h"

#include "database/BadgeDescriptor.h"
#include "database/dbConnection.h"
#include "foundation/DateEdit.h"
#include "platform/odbc/OdbcDialect.h"
#include "platform/framework/PictureFormat.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <algorithm>
#include <memory>
#include <cctype>
#include <regex>

namespace {

using ids::str::kNotANumber, ids::str::kNotADate, ids::str::kSearchNotANumber,
    ids::str::kSearchNotADate;

using ids::str::kEqualTo, ids::str::kLessThan, ids::str::kGreaterThan, ids::str::kLessOrEqual,
    ids::str::kGreaterOrEqual, ids::str::kNotEqualTo, ids::str::kLike, ids::str::kIsDefined;

constexpr CriteriaOperator kComparedOperators[] = {
    {kEqualTo, " = "},         {kLessThan, " < "},        {kGreaterThan, " > "},
    {kLessOrEqual, " <= "},    {kGreaterOrEqual, " >= "}, {kNotEqualTo, " <> "}};
// LIKE must stay first: appendComparison recognises a pattern match by operator index 0. Rows keep
// only the index, so the order of these lists is part of their meaning.
constexpr CriteriaOperator kTextOperators[] = {
    {kLike, " LIKE "},         {kEqualTo, " = "},         {kLessThan, " < "},      {kGreaterThan, " > "},
    {kLessOrEqual, " <= "},    {kGreaterOrEqual, " >= "}, {kNotEqualTo, " <> "}};
constexpr CriteriaOperator kDefinedOperators[] = {
    {kIsDefined, "%s IS NOT NULL AND (%s LIKE '%%.%%' OR %s = 'X' )AND %s NOT LIKE '%%.SIG%%'"}};
constexpr CriteriaOperator kLogicalOperators[] = {{kEqualTo, " = "}};

// The special columns in their stored order.
enum SpecialIndex { kKeyColumn = 0, kPhotoColumn = 1, kTemplateColumn = 2, kChangedColumn = 3 };

zString upperCased(zString text) {
  std::ranges::transform(text, text.begin(),
                         [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return text;
}

zString apostrophesDoubled(const zString& text) {
  zString out;
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// [+-]digits[.digits] or [+-].digits, read in one pass: a backtracking
// regex runs out of stack on the long texts an edit can hold.
bool isNumber(const zString& text) {
  // At least one digit is needed on either side of the point, and nothing may follow: "-.5" and
  // "12.50" pass, while "-", "." and "1e3" fail.
  std::size_t at = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
  const auto digitsFrom = [&text](std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    return pos - start;
  };
  const std::size_t whole = digitsFrom(at);
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    fraction = digitsFrom(at);
  }
  return at == text.size() && (whole > 0 || fraction > 0);
}

// Stored forms: date "y-mm-dd", time "hh:mm:ss", timestamp both.
bool isStoredForm(int32_t kind, const zString& text) {
  // regex_match must fit the whole text, so a value that passes holds nothing but digits, hyphens,
  // colons and a space.
  static const std::regex date(R"([0-9]{1,4}-[0-9]{2}-[0-9]{2})");
  static const std::regex time(R"([0-9]{2}:[0-9]{2}:[0-9]{2})");
  static const std::regex timestamp(R"([0-9]{1,4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})");
  switch (kind) {
    case FieldDefinition::kDate: return std::regex_match(text, date);
    case FieldDefinition::kTime: return std::regex_match(text, time);
    default: return std::regex_match(text, timestamp);
  }
}

// Each "%s" becomes the column and each "%%" a single percent sign, so "%s LIKE '%%.%%'" on column
// C gives "C LIKE '%.%'". The column may appear several times, which is why the pattern is not
// simply appended to it.
zString fillPattern(const char* pattern, const zString& column) {
  zString out;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += column;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

bool isDateKind(int32_t kind) { return kind >= FieldDefinition::kDate && kind <= FieldDefinition::kTimestamp; }

// A date on a timestamp column is its midnight, a time its moment on the
// zero day.
zString onColumn(int32_t kind, int32_t sqlType, zString stored) {
  // For example, date "2024-05-01" becomes "2024-05-01 00:00:00", and time "08:30:00" becomes
  // "1899-12-30 08:30:00". Other column types keep the stored form as it is.
  if (sqlType == SQL_TIMESTAMP && kind == FieldDefinition::kDate) stored += " 00:00:00";
  if (sqlType == SQL_TIMESTAMP && kind == FieldDefinition::kTime) stored = "1899-12-30 " + stored;
  return stored;
}

std::unique_ptr<DateTimeFormatter> dateFormatter(int32_t kind, int baseYear, bool showSeconds) {
  switch (kind) {
    case FieldDefinition::kDate: return std::make_unique<DateEdit>(baseYear, 0);
    case FieldDefinition::kTime: return std::make_unique<TimeEdit>(showSeconds, 0);
    default: return std::make_unique<DateTimeEdit>(baseYear, showSeconds, 0);
  }
}

// Item numbers run through the user fields first, so null here means a special column or an item
// out of range. The pointer goes into the descriptor's own list and must not outlive a change to
// it.
const FieldDefinition* userField(const BadgeDescriptor& descriptor, uint32_t item) {
  return item < descriptor.fields().fields.size() ? &descriptor.fields().fields[item] : nullptr;
}

// One row's condition, or the id of the fault in its value.
int32_t appendComparison(const BadgeDescriptor& descriptor, const CriteriaTable& table, const CritRow& row,
                         int32_t fieldClass, zString& out) {
  const bool ignoreCase = table.caseSensitive == 0;
  const int32_t special = descriptor.specialColumnIndex(row.fieldName, true);
  zString column = dbConnection::quoteIdentifier(
      special >= 0 ? descriptor.specialColumns()[static_cast<std::size_t>(special)].name
                   : descriptor.fields().nameFromDisplay(row.fieldName));
  // UCASE on the column pairs with the upper-cased value below; one without the other would miss
  // lower-case data. Defined and logical tests are wrapped even when case matters, because they
  // compare with the capitals 'X' and 'T'.
  if (row.numeric == 0 &&
      ((ignoreCase && row.kind == FieldDefinition::kPlain) || fieldClass == kDefined ||
       fieldClass == kLogical))
    column = "UCASE(" + column + ")";

  const auto operators = criteriaOperators(fieldClass);
  if (fieldClass == kDefined) {
    out += fillPattern(operators[0].sql, column);
    return 0;
  }
  const FieldDefinition* field = userField(descriptor, row.fieldItem);
  out += column;
  // Logical fields ignore the operator index: the row's value is a label, and the comparison is
  // with 'T'. If the false label is "No", a row holding "No" asks for <> 'T'; another label asks
  // for = 'T'.
  if (fieldClass == kLogical)
    out += field && row.value == field->falseLabel ? " <> " : " = ";
  else
    out += operators[std::min<std::size_t>(row.operatorIndex, operators.size() - 1)].sql;

  if (row.numeric != 0) {
    // A number goes into the statement without quotes, so this check must come before the append.
    if (!isNumber(row.value)) return kNotANumber;
    out += row.value;
    return 0;
  }
  zString value = row.value;
  if (fieldClass == kLogical) {
    value = "T";
  } else if (isDateKind(row.kind)) {
    if (!isStoredForm(row.kind, value)) return kNotADate;
    value = onColumn(row.kind, row.sqlType, value);
  }
  const bool like = fieldClass == kText && row.operatorIndex == 0;
  value = apostrophesDoubled(value);
  if (ignoreCase) value = upperCased(value);
  if (like) value = OdbcDialect::likePatternText(value);

  // Date and time columns take the ODBC escape form, such as {d '2024-05-01' }. The closing brace
  // below is chosen by a range test, which relies on SQL_DATE, SQL_TIME and SQL_TIMESTAMP being
  // consecutive.
  switch (row.sqlType) {
    case SQL_DATE: out += "{d '"; break;
    case SQL_TIME: out += "{t '"; break;
    case SQL_TIMESTAMP: out += "{ts '"; break;
    default: out += "'";
  }
  out += value;
  // A pattern with a wildcard is left open at its end: AB_C is sent as 'AB_C%', while AB% stays as
  // it is. Text without a wildcard gets no percent sign.
  if (like && value.find_first_of("_%") != zString::npos && !value.ends_with('%')) out += '%';
  out += row.sqlType >= SQL_DATE && row.sqlType <= SQL_TIMESTAMP ? "' }" : "'";
  if (like) out += OdbcDialect::kLikeEscape;
  return 0;
}

}  // namespace

// The spans view constant arrays and stay valid for the whole run. An unknown class gives an empty
// span, so appendComparison, which reads the first or last entry, must be called with a known
// class only.
std::span<const CriteriaOperator> criteriaOperators(int32_t fieldClass) {
  switch (fieldClass) {
    case kCompared: return kComparedOperators;
    case kText: return kTextOperators;
    case kDefined: return kDefinedOperators;
    case kLogical: return kLogicalOperators;
    default: return {};
  }
}

int32_t criteriaFieldClass(const BadgeDescriptor& descriptor, uint32_t item) {
  if (const FieldDefinition* field = userField(descriptor, item)) {
    if (field->type != FieldDefinition::kText) return kCompared;
    if (field->kind == FieldDefinition::kLogical) return kLogical;
    return field->kind == FieldDefinition::kPlain ? kText : kCompared;
  }
  // The item is past the user fields here, so the unsigned subtraction cannot wrap. With 10 user
  // fields, item 11 gives special column 1, the photo column. The count is clamped before its cast
  // so that a negative one does not become huge.
  const uint32_t special = item - static_cast<uint32_t>(descriptor.fields().fields.size());
  const auto specials = static_cast<uint32_t>(std::clamp<int16_t>(descriptor.specialColumnCount(), 0, 4));
  if (special >= specials) return -1;
  return special == kPhotoColumn || special == kChangedColumn ? kDefined : kCompared;
}

ConditionResult buildCondition(const BadgeDescriptor& descriptor, const CriteriaTable& table) {
  ConditionResult result;
  const uint32_t count = std::min(table.count, CriteriaTable::kRows);
  // The joiner is set only after a row has been written, so skipped rows leave no leading or
  // doubled AND or OR, and the last row's orNext has no effect.
  const char* joiner = "";
  for (uint32_t n = 0; n < count; ++n) {
    const CritRow& row = table.rows[n];
    const int32_t fieldClass = criteriaFieldClass(descriptor, row.fieldItem);
    if (fieldClass < 0) continue;  // a field the database no longer has
    zString& out = result.text;
    out += joiner;
    if (row.openParenthesis) out += "( ";
    // NOT gets its own parentheses because a defined test contains AND and OR; without them it
    // would negate only the first part.
    if (row.negated) out += "NOT ( ";
    // The text may already hold half a row at this point, so a fault returns a fresh result
    // without it.
    if (const int32_t fault = appendComparison(descriptor, table, row, fieldClass, out)) {
      return {{}, fault, static_cast<int32_t>(n)};
    }
    if (row.negated) out += ") ";
    if (row.closeParenthesis) out += " ) ";
    joiner = row.orNext ? " OR " : " AND ";
  }
  return result;
}

bool parenthesesMatch(const CriteriaTable& table) {
  int32_t open = 0;
  int32_t close = 0;
  const uint32_t count = std::min(table.count, CriteriaTable::kRows);
  for (uint32_t n = 0; n < count; ++n) {
    const CritRow& row = table.rows[n];
    // The open one is counted first, so a row that carries both balances itself.
    if (row.openParenthesis) ++open;
    if (row.closeParenthesis) {
      ++close;
      if (open == 0) return false;
    }
  }
  return open == close;
}

StoredFormConversion entryToStoredForm(int baseYear, bool showSeconds) {
  // The settings are captured by value, so the conversion can be kept after this call; each use
  // makes its own editor.
  return [baseYear, showSeconds](int32_t kind, const zString& entry) -> zString {
    return dateFormatter(kind, baseYear, showSeconds)->toStorage(entry);
  };
}

ConditionResult fastFindCondition(const BadgeDescriptor& descriptor, const FastFindChoice& choice,
                                  const StoredFormConversion& toStoredForm) {
  const bool fourColumns = descriptor.specialColumnCount() >= 4;
  const auto special = [&descriptor](int index) {
    return dbConnection::quoteIdentifier(descriptor.specialColumns()[static_cast<std::size_t>(index)].name);
  };
  switch (choice.option) {
    case FastFindChoice::kSelectAll: return {};
    case FastFindChoice::kSelectChanged:
    case FastFindChoice::kSelectUnchanged: {
      if (!fourColumns) return {};
      const zString changed = special(kChangedColumn);
      // The null test matters for the negated form: on a null column LIKE alone is unknown, and so
      // is its NOT, which would drop the record. With it, null counts as unchanged.
      const zString set = "UCASE(" + changed + ") IS NOT NULL AND UCASE(" + changed + ") LIKE 'X'";
      return {choice.option == FastFindChoice::kSelectChanged ? set : "NOT(" + set + ")"};
    }
    case FastFindChoice::kByTemplate:
      if (!fourColumns) return {};
      return {special(kTemplateColumn) + " = " + std::to_string(static_cast<int16_t>(choice.design))};
    case FastFindChoice::kSearch: break;
  }
  // The sign is tested before the cast, which would turn -1 into a large item number.
  const FieldDefinition* field = choice.field >= 0 ? userField(descriptor, static_cast<uint32_t>(choice.field)) : nullptr;
  if (!field) return {};
  const zString column = dbConnection::quoteIdentifier(descriptor.fields().nameFromDisplay(descriptor.fields().displayName(choice.field)));
  if (field->type != FieldDefinition::kText) {
    if (!isNumber(choice.searchText)) return {{}, kSearchNotANumber, 0};
    return {column + " = " + choice.searchText};
  }
  zString value = choice.searchText;
  if (isDateKind(field->kind)) {
    // The check follows the conversion, so a text the editor could not convert ends as a message
    // rather than in the condition.
    if (toStoredForm) value = toStoredForm(field->kind, value);
    if (!isStoredForm(field->kind, value)) return {{}, kSearchNotADate, 0};
    value = onColumn(field->kind, field->sqlType, value);
  }
  value = upperCased(apostrophesDoubled(value));
  // The column's SQL type decides here, not the field's kind: a date kept in a text column falls
  // through to the substring search at the end.
  switch (field->sqlType) {
    case SQL_DATE: return {column + " = {d '" + value + "'}"};
    case SQL_TIME: return {column + " = {t '" + value + "'}"};
    case SQL_TIMESTAMP: return {column + " = {ts '" + value + "'}"};
    default: break;
  }
  if (field->kind == FieldDefinition::kLogical)
    return {"UCASE(" + column + ") " + (choice.logicalTrue ? " = " : " <> ") + "'T'"};
  return {"UCASE(" + column + ") LIKE '%" + OdbcDialect::likePatternText(value) + "%'" + OdbcDialect::kLikeEscape};
}
