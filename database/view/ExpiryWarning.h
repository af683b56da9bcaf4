// The warnings the view gives about the record it is about to show: one for
// each alarmed date, time or timestamp field whose moment has passed.
#pragma once

class dbData;

// One warning box per such field of the current record, in field order.
void warnExpiredDates(const dbData& database);
