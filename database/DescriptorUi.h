// What the descriptor code asks of the user interface: texts from the string
// table and message boxes. The application installs the framework's answer;
// tests install a scripted one.
#pragma once

#include "platform/framework/zString.h"

#include <cstdint>
#include <initializer_list>

// Message box styles and answers, as the Windows message box has them.
namespace MessageStyle {
constexpr int32_t kOk = 0x00;
constexpr int32_t kYesNo = 0x04;
constexpr int32_t kStop = 0x10;
constexpr int32_t kQuestion = 0x20;
constexpr int32_t kExclamation = 0x30;
constexpr int32_t kIdOk = 1;
constexpr int32_t kIdCancel = 2;
constexpr int32_t kIdYes = 6;
constexpr int32_t kIdNo = 7;
}  // namespace MessageStyle

class DescriptorUi {
 public:
  virtual ~DescriptorUi();
  // The text of string `id`.
  virtual zString text(int32_t id) = 0;
  // Shows a message box: first text from the string table, second text
  // already filled; answers the id of the button that closed it.
  virtual int32_t message(int32_t firstTextId, const zString& secondText, int32_t helpId,
                          int32_t style) = 0;
};

// The interface in use; the built-in one knows the descriptor's strings and
// answers every question with its default button.
DescriptorUi& descriptorUi();
// Installs `ui` (not owned); null brings back the built-in one.
void setDescriptorUi(DescriptorUi* ui);

// Fills the %d and %s markers of a string-table text with `values` in order
// (numbers already written as text); "%%" gives one "%".
zString fillText(const zString& pattern, std::initializer_list<zString> values);
