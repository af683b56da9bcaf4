// Message boxes of the descriptor code: the first text from the string
// table, the second already filled.
#pragma once

#include "platform/framework/zString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class Card;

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

// Fills the %d and %s markers (also %ld, %lu) of a string-table text with `values` in order
// (numbers already written as text); "%%" gives one "%".
zString fillText(const zString& pattern, std::initializer_list<zString> values);

// Windows of the layers above the descriptor; the shell fills these in.
struct DescriptorHooks {
  // Runs the User Information dialog on the six texts (changed in place
  // when accepted): -1 cancelled, 1 accepted with a change, 0 accepted
  // unchanged.
  std::function<int32_t(std::array<zString, 6>& texts)> editUserInformation;
  // Closes the design window open on design `index`, if any.
  std::function<void(int32_t index, Card& design)> closeDesignWindow;
  // Shows the database's records anew.
  std::function<void()> refreshView;
};

DescriptorHooks& descriptorHooks();
