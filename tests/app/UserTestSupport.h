// A recorder of the message boxes the user code asks for.
#pragma once

#include "app/UserList.h"

#include <vector>

// Answers message boxes from a script and records what was asked.
struct PromptRecorder {
  std::vector<MessageRequest> asked;
  std::vector<int> answers;  // taken in order; 1 (OK) once they run out
  MessagePrompt prompt() {
    return [this](const MessageRequest& r) {
      asked.push_back(r);
      if (answers.empty()) return 1;
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    };
  }
  std::vector<int> textIds() const {
    std::vector<int> ids;
    for (const auto& r : asked) ids.push_back(r.textId);
    return ids;
  }
};
