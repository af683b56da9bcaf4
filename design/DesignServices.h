// What the design classes ask of the shell: string-table texts, message
// boxes and the custom card size dialog. The shell installs them at start-up;
// without them texts are empty, messages are only recorded through the
// return values of the callers, and the custom size stays as it is.
#pragma once

#include "foundation/ObjectStream.h"
#include "platform/framework/zString.h"

#include <functional>

struct DesignServices {
  std::function<zString(int stringId)> loadString;
  // A message box: first text by string id, second text, help id, style.
  std::function<void(int stringId, const zString& second, int helpId, int style)> message;
  // The custom size dialog: answers false when cancelled.
  std::function<bool(StreamSize& size)> customSize;
};

DesignServices& designServices();

zString designString(int stringId);
void designMessage(int stringId, const zString& second, int helpId, int style);
