/*
 * Warns about alarm fields of a record whose date or time has passed. warnExpiredDates() walks the
 * fields, and fieldMoment() turns a field's text into a local moment and picks the message for its
 * kind. Fields that are empty, do not parse or are of another kind are skipped without a word.
 */
#include "windows/view/ExpiryWarning.h"

#include "database/BadgeDescriptor.h"
#include "database/dbRecord.h"
#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "resources/Ids.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using ids::str::kWarningHeader, ids::str::kTimestampPassed, ids::str::kTimePassed, ids::str::kDatePassed;

// The moment a field's text names, as local time; false when the field's
// kind has no moment or the text does not hold one.
bool fieldMoment(int32_t kind, const char* text, std::time_t& moment, int& messageId) {
  std::tm when{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  switch (kind) {
    case FieldDefinition::kDate:
      if (std::sscanf(text, "%d-%d-%d", &year, &month, &day) != 3) return false;
      // A date lasts until its final second, so a field that names today has not yet passed.
      hour = 23;
      minute = 59;
      second = 59;
      messageId = kDatePassed;
      break;
    case FieldDefinition::kTime: {
      const std::time_t now = std::time(nullptr);
      // A time has no day of its own, so it is measured against today.
      std::tm today{};
      localtime_r(&now, &today);
      year = today.tm_year + 1900;
      month = today.tm_mon + 1;
      day = today.tm_mday;
      // A dash means that a date stands before the time. The starred parts are read but not
      // counted, so "2024-03-15 08:30:00" and "08:30:00" both give three parts: 8, 30 and 0.
      const int parts = std::strchr(text, '-') ? std::sscanf(text, "%*d-%*d-%*d %d:%d:%d", &hour, &minute, &second)
                                               : std::sscanf(text, "%d:%d:%d", &hour, &minute, &second);
      if (parts != 3) return false;
      messageId = kTimePassed;
      break;
    }
    case FieldDefinition::kTimestamp:
      if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) return false;
      messageId = kTimestampPassed;
      break;
    default:
      return false;
  }
  // The structure counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  when.tm_isdst = -1;  // the system decides on daylight saving
  moment = std::mktime(&when);
  return true;
}

}  // namespace

void warnExpiredDates(const BadgeDescriptor& descriptor, const dbRecord& record) {
  ResourceStringCache::Scope strings;
  const std::time_t now = std::time(nullptr);
  const auto& fields = descriptor.fields().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDefinition& field = fields[i];
    if (!field.alarm) continue;
    const char* text = record.fieldText(static_cast<int32_t>(i));
    if (!text || !*text) continue;
    std::time_t moment = 0;
    int messageId = 0;
    if (!fieldMoment(field.kind, text, moment, messageId)) continue;
    // mktime answers -1 for a moment it cannot express, which would otherwise look long past. A
    // moment equal to now does not warn yet.
    if (moment == static_cast<std::time_t>(-1) || moment >= now) continue;
    showMessage(kWarningHeader, fillText(ResourceStringCache::text(messageId), {field.name}), 0, MessageStyle::kQuestionOk);
  }
}
