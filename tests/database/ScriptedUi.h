// The message boxes the descriptor code showed, answered and recorded by the
// framework's scripted responder.
#pragma once

#include "foundation/MessageDialog.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"

#include <initializer_list>
#include <string>
#include <vector>

class ScriptedUi {
 public:
  struct Asked {
    zString header;
    zString secondText;
    int32_t helpId;
    int32_t style;
  };

  // The next message boxes press these buttons.
  void answer(std::initializer_list<int32_t> buttons) {
    for (int32_t id : buttons) responder.press(id);
  }
  // Message boxes shown since the last clear.
  std::vector<Asked> asked() const {
    std::vector<Asked> shown;
    const auto messages = responder.messages();
    for (std::size_t i = skipped_; i < messages.size(); ++i)
      shown.push_back({messages[i].header, messages[i].message, messages[i].helpId, messages[i].style});
    return shown;
  }
  void clear() { skipped_ = responder.messages().size(); }

  fw::ScriptedResponder responder;

 private:
  std::size_t skipped_ = 0;
};

// An ODBC failure shown as the program's wiring shows it: the driver's text
// first, then string `textId`; for tests that open a database without the
// main window.
inline void showOdbcFailure(const std::string& driverText, int textId, int helpId, MessageStyle style) {
  showMessageText(driverText, fw::loadString(textId), helpId, style);
}
