// What the criteria windows tell about a condition the model refused.
#pragma once

#include "database/Criteria.h"

// Shows a refused condition ("ERROR:" and the fault's text); nothing for one
// that was built.
void reportConditionFault(const ConditionResult& result);
