// The zoom device of a display: every ZoomDisplay made over the same
// display shares one zoom factor.
#pragma once

#include "foundation/ZoomDisplay.h"

class zDisplay;

const ZoomDevice& zoomDeviceOf(zDisplay& display);
