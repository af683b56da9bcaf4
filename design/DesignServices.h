// What the design classes ask of the shell: the custom card size dialog,
// installed at start-up (without it the custom size stays as it is),
// string-table texts and message boxes.
#pragma once

#include "foundation/ObjectStream.h"
#include "platform/framework/zString.h"

#include <functional>
#include <initializer_list>

struct DesignServices {
  // The custom size dialog: answers false when cancelled.
  std::function<bool(StreamSize& size)> customSize;
};

DesignServices& designServices();

zString designString(int stringId);
// A message box: the first text by string id, the second as given.
void designMessage(int stringId, const zString& second, int helpId, int style);
// Fills the %s and %d markers of a string-table text in order ("%%" gives
// "%"); the text itself is never a format. Stands in for the shared text
// filler until design can reach it.
zString designFillText(const zString& pattern, std::initializer_list<zString> values);
