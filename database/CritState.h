// The selection criteria of the run: up to six conditions on the badge
// table's fields, joined by AND or OR, with parentheses and NOT.
#pragma once

#include "foundation/ObjectStream.h"

#include <array>
#include <cstdint>

struct CritRow {
  zString fieldName;       // the field's text in the field list
  uint32_t fieldItem = 0;  // user fields in field order, then the special columns
  int32_t numeric = 0;
  int32_t kind = 0;  // of a text user field (plain, date, time, timestamp, logical)
  int32_t sqlType = 0;
  uint32_t operatorIndex = 0;  // into the operators of the field's class
  zString value;               // as typed; dates and times in their stored form
  int32_t openParenthesis = 0;
  int32_t closeParenthesis = 0;
  int32_t negated = 0;
  int32_t orNext = 0;  // joined to the next row by OR, else by AND

  void persist(ObjectStream& stream);
  bool operator==(const CritRow&) const = default;
};

struct CriteriaTable {
  static constexpr uint32_t kRows = 6;

  std::array<CritRow, kRows> rows{};
  uint32_t count = 0;
  int32_t caseSensitive = 0;  // 0: text comparisons ignore case

  // Appends a row; false when all six are in use.
  bool add(const CritRow& row);
};

// The criteria of the run; zero at start.
CriteriaTable& runCriteria();
// Closing the database forgets the rows; the case flag lasts for the run.
void clearRunCriteria();

class CritState : public zStorable {
  DECLARE_STORABLE(CritState)

 public:
  void persist(ObjectStream& stream) override;

  void copyFrom(const CriteriaTable& table);
  // A stored count above six keeps six rows.
  void copyInto(CriteriaTable& table) const;

  uint32_t count = 0;
  std::array<CritRow, CriteriaTable::kRows> rows{};
  zString text;
};
