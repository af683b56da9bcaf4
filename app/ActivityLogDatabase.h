// The activity log's view of the open badge database: descriptor path,
// design names, user information, and the current record from the record
// buffer.
#pragma once

#include "app/ActivityLog.h"

class BadgeDescriptor;
class dbData;

// The Change Fields line's names: labels of key, photo file, changed flag
// and template, then every user field's name in display order.
std::vector<zString> logFieldNames(const BadgeDescriptor& descriptor);

class DbDataLogSource : public ActivityLogDatabase {
 public:
  explicit DbDataLogSource(const dbData& database) : database_(database) {}
  zString descriptorPath() const override;
  zString designName(int32_t number) const override;
  LogRecord currentRecord() const override;
  std::array<zString, 6> userData() const override;
  zString selectionCondition() const override;

 private:
  const dbData& database_;
};
