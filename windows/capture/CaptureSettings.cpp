/*
 * Builds the one shared settings object on the first call.
 */
#include "windows/capture/CaptureSettings.h"

CaptureSettings& CaptureSettings::current() {
  static CaptureSettings settings;
  return settings;
}
