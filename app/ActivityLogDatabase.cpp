/*
 * Translates the open database's descriptor and record buffer into the plain values the activity
 * log writes. currentRecord and logFieldNames both go through displayOrder, so a record's values
 * and the field names follow the same sequence. Nothing is cached: each call reads the database as
 * it is at that moment.
 */
#include "app/ActivityLogDatabase.h"

#include "database/dbData.h"

#include <algorithm>
#include <numeric>

namespace {

// User field indexes in display order.
std::vector<int32_t> displayOrder(const BadgeDescriptor& descriptor) {
  std::vector<int32_t> order(static_cast<std::size_t>(descriptor.fields().count()));
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps fields with equal displayOrder in index order, so the columns do not
  // shift between calls.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return descriptor.fields().fields[static_cast<std::size_t>(a)].displayOrder <
           descriptor.fields().fields[static_cast<std::size_t>(b)].displayOrder;
  });
  return order;
}

}  // namespace

zString DbDataLogSource::descriptorPath() const { return database_.descriptor().ownFile(); }

zString DbDataLogSource::designName(int32_t number) const {
  const zString* name = database_.descriptor().designName(number);
  return name ? *name : zString();
}

std::array<zString, 6> DbDataLogSource::userData() const { return database_.descriptor().userData().items; }

LogRecord DbDataLogSource::currentRecord() const {
  const dbRecord& r = database_.table().record();
  LogRecord record;
  record.key = database_.table().recordKey();
  record.photo = r.photo();
  record.changed = r.changed();
  record.templateNumber = database_.descriptor().recordDesignIndex();
  for (const int32_t i : displayOrder(database_.descriptor())) {
    // A field the descriptor lists beyond the record buffer's capacity is left out, as it has no
    // value to read.
    if (i >= r.fieldCapacity()) continue;
    const FieldDefinition& f = database_.descriptor().fields().fields[static_cast<std::size_t>(i)];
    LogFieldValue value;
    value.numeric = f.type != FieldDefinition::kText;
    // For kNumeric the length serves as the number of decimals: with length 2, the value 3.5 is
    // logged as 3.50. Other numeric types get none.
    value.decimals = f.type == FieldDefinition::kNumeric ? static_cast<int>(f.length) : 0;
    if (value.numeric && !r.fieldIsNoData(i))
      value.value = r.fieldNumber(i);
    else
      value.text = r.fieldText(i);
    record.fields.push_back(value);
  }
  return record;
}

// Column 3 is taken before column 2 to match the order in badgeDetail, where the changed text
// precedes the design.
std::vector<zString> logFieldNames(const BadgeDescriptor& descriptor) {
  std::vector<zString> names;
  // Key, photo file, changed flag, template.
  for (const std::size_t special : {0u, 1u, 3u, 2u})
    if (special < static_cast<std::size_t>(descriptor.specialColumnCount()))
      names.push_back(descriptor.specialColumns()[special].label);
  for (const int32_t i : displayOrder(descriptor)) names.push_back(descriptor.fields().fields[static_cast<std::size_t>(i)].name);
  return names;
}

zString DbDataLogSource::selectionCondition() const { return database_.table().lastWhere(); }
