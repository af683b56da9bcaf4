// Message boxes of the descriptor code: the first text from the string
// table, the second already filled.
#pragma once

#include "platform/framework/zString.h"

#include <cstdint>
#include <initializer_list>

// Message box styles and answers, as the Windows message box has them.
namespace MessageStyle {
constexpr int32_t kYesNo = 0x04;
constexpr int32_t kIdOk = 1;
constexpr int32_t kIdYes = 6;
constexpr int32_t kIdNo = 7;
}  // namespace MessageStyle

// Shows the program's message box; answers the id of the button that
// closed it.
int32_t showMessage(int32_t firstTextId, const zString& secondText, int32_t helpId, int32_t style);

// Fills the %d and %s markers of a string-table text with `values` in order
// (numbers already written as text); "%%" gives one "%".
zString fillText(const zString& pattern, std::initializer_list<zString> values);
