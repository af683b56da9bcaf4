#include "app/ActivityLogDatabase.h"

#include "database/dbData.h"

zString DbDataLogSource::descriptorPath() const { return database_.ownFile; }

zString DbDataLogSource::designName(int32_t number) const {
  const zString* name = database_.designName(number);
  return name ? *name : zString();
}

std::array<zString, 6> DbDataLogSource::userData() const { return database_.userData.items; }
