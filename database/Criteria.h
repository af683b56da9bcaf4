// Selection criteria turned into the condition of a WHERE clause.
#pragma once

#include "database/CritState.h"

#include <functional>
#include <span>

class BadgeDescriptor;

// What may be asked of a field: numbers, dates and the numeric special
// columns compare; plain text also matches patterns; the photo-file and
// changed columns are only tested for a value; logical fields for equality.
enum CriteriaClass : int32_t {
  kCompared = 0,
  kText = 1,
  kDefined = 2,
  kLogical = 3,
};

struct CriteriaOperator {
  int32_t nameId;   // string id of the name in the operator list
  const char* sql;  // the class kDefined operator is a pattern, "%s" the column
};

std::span<const CriteriaOperator> criteriaOperators(int32_t fieldClass);
// The class of field item `item` (user fields, then the special columns);
// -1 for an item the database does not have.
int32_t criteriaFieldClass(const BadgeDescriptor& descriptor, uint32_t item);

// Turns a typed date, time or timestamp (the field's kind) into its stored
// form; the date editors supply it. Unset, texts are taken as stored forms.
using StoredFormConversion = std::function<zString(int32_t kind, const zString& shown)>;

struct ConditionResult {
  zString text;             // without the word WHERE; empty selects all
  int32_t messageId = 0;    // 0 when built; else the string id of the fault
  int32_t row = -1;         // the row at fault
  bool ok() const { return messageId == 0; }
};

// The condition of the table's rows in use. A value reaches the text only
// as a literal: apostrophes doubled, a numeric value only when it is a
// number, a date or time only in its stored form (which rows keep).
ConditionResult buildCondition(const BadgeDescriptor& descriptor, const CriteriaTable& table);

// Every close parenthesis follows an open one on its row or an earlier row,
// and the two counts agree.
bool parenthesesMatch(const CriteriaTable& table);

// The date editors' conversion of a typed search text, with the
// database's year base and seconds setting.
StoredFormConversion entryToStoredForm(int baseYear, bool showSeconds);

// What the Fast Find dialog chose.
struct FastFindChoice {
  enum Option { kSelectAll, kSelectChanged, kSelectUnchanged, kSearch, kByTemplate };
  Option option = kSearch;
  int32_t field = 0;       // user field searched
  zString searchText;      // as typed
  bool logicalTrue = false;  // a logical field: the True label is chosen
  int32_t design = 0;        // Select by Template
};

// The condition of a Fast Find choice. The search text reaches the text
// only as a literal: apostrophes doubled, a number for a numeric field, a
// stored form for a date or time field.
ConditionResult fastFindCondition(const BadgeDescriptor& descriptor, const FastFindChoice& choice,
                                  const StoredFormConversion& toStoredForm = {});
