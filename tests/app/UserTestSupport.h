// Shared pieces of the user and log tests: the area's string table read from
// the repository, and a recorder of message boxes.
#pragma once

#include "app/UserInfo.h"
#include "app/UserList.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

inline std::map<int, zString> loadAreaStrings(const std::string& area) {
  std::map<int, zString> table;
  const char* source = std::getenv("MARQ_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/resources/strings/" + area + ".txt");
  std::string line;
  while (std::getline(in, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    table[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
  }
  return table;
}

inline void installUserStrings() {
  static const std::map<int, zString> table = loadAreaStrings("users");
  setUserStringLookup([](int id) {
    const auto it = table.find(id);
    return it == table.end() ? zString() : it->second;
  });
}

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
