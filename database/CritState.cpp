/*
 * Keeps the run's selection criteria in one static table and carries them to and from a storable
 * copy. copyFrom takes the table into a CritState, persist writes or reads that copy, and copyInto
 * puts it back.
 */
#include "database/CritState.h"

#include <algorithm>

DEFINE_STORABLE(CritState)

void CritRow::persist(ObjectStream& s) {
  // Both branches must name the values in the same order and widths; kind travels as 16 bits and
  // is widened again on reading.
  s.persistString(fieldName);
  if (s.isWriting()) {
    s.writeUInt(fieldItem);
    s.writeInt(numeric);
    s.writeShort(static_cast<int16_t>(kind));
    s.writeInt(sqlType);
    s.writeUInt(operatorIndex);
    s.writeString(value);
    s.writeInt(openParenthesis);
    s.writeInt(closeParenthesis);
    s.writeInt(negated);
    s.writeInt(orNext);
    return;
  }
  s.readUInt(fieldItem);
  s.readInt(numeric);
  int16_t storedKind = 0;
  s.readShort(storedKind);
  kind = storedKind;
  s.readInt(sqlType);
  s.readUInt(operatorIndex);
  s.readString(value);
  s.readInt(openParenthesis);
  s.readInt(closeParenthesis);
  s.readInt(negated);
  s.readInt(orNext);
}

bool CriteriaTable::add(const CritRow& row) {
  if (count >= kRows) return false;
  rows[count++] = row;
  return true;
}

CriteriaTable& runCriteria() {
  static CriteriaTable table;
  return table;
}

void clearRunCriteria() { runCriteria().count = 0; }

void CritState::persist(ObjectStream& s) {
  zStorable::persist(s);
  s.persistString(text);
  if (s.isWriting())
    s.writeUInt(count);
  else
    s.readUInt(count);
  // All rows are stored whatever count says, so reader and writer stay in step.
  for (CritRow& row : rows) row.persist(s);
}

void CritState::copyFrom(const CriteriaTable& table) {
  count = table.count;
  rows = table.rows;
}

void CritState::copyInto(CriteriaTable& table) const {
  table.count = std::min(count, CriteriaTable::kRows);
  table.rows = rows;
}
