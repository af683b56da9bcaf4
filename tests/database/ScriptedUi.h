// Answers the descriptor's messages from a script and records what was asked.
#pragma once

#include "database/DescriptorUi.h"
#include "platform/framework/Resources.h"

#include <deque>
#include <string>
#include <vector>

class ScriptedUi : public DescriptorUi {
 public:
  struct Asked {
    int32_t firstTextId;
    zString secondText;
    int32_t helpId;
    int32_t style;
  };

  ScriptedUi() { setDescriptorUi(this); }
  ~ScriptedUi() override { setDescriptorUi(nullptr); }

  zString text(int32_t id) override { return fw::loadString(id); }
  int32_t message(int32_t first, const zString& second, int32_t help, int32_t style) override {
    asked.push_back({first, second, help, style});
    if (answers.empty()) return (style & 0x0F) == MessageStyle::kYesNo ? MessageStyle::kIdNo : MessageStyle::kIdOk;
    const int32_t answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::deque<int32_t> answers;
  std::vector<Asked> asked;
};
