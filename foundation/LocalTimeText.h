// The C library's fixed 24-character form of a local time, as the settings
// (`LastRanOn`) and the integrity report store it.
#pragma once

#include "platform/framework/zString.h"

#include <ctime>

// "Tue Dec 15 02:19:41 2026"; a day below 10 is padded with a blank ("Dec  5").
zString lastRanOnText(std::time_t when);
