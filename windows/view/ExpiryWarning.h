// The warnings the view gives about the record it is about to show: one for
// each alarmed date, time or timestamp field whose moment has passed.
#pragma once

class BadgeDescriptor;
class dbRecord;

// One warning box per such field of `record`, in field order.
void warnExpiredDates(const BadgeDescriptor& descriptor, const dbRecord& record);
