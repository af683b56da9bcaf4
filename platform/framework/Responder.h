// The scripted responder: while one exists, modal dialogs, message boxes and
// common dialogs do not wait for a user. Each is answered by the next
// scripted answer and recorded (what was asked, its string ids, its style).
// A modal dialog without an answer is recorded as unanswered and ends with
// Cancel (2), or with 0 when it has no button 2.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/zString.h"

namespace fw {

class Dialog;

struct AskedItem {
  std::string kind;  // "dialog", "message", "modeless", "file-open", "file-save", "folder", "colour", "font", "print"
  int templateId = 0;
  zString header, message;   // message boxes; title and filter of common dialogs
  int headerId = 0, messageId = 0;  // string ids of header and message (0 = none found)
  int style = -1;
  int helpId = 0;
  int result = 0;
  bool answered = false;
  std::vector<int> percents;  // modeless progress boxes: every percentage shown
  bool closed = false;        // modeless boxes: deleted again
};

class ScriptedResponder {
 public:
  ScriptedResponder();
  ~ScriptedResponder();
  ScriptedResponder(const ScriptedResponder&) = delete;
  ScriptedResponder& operator=(const ScriptedResponder&) = delete;

  static ScriptedResponder* active();

  // The next modal box or dialog: press button `id`.
  ScriptedResponder& press(int id);
  // The next modal box or dialog: drive it (set controls, press a button).
  ScriptedResponder& drive(std::function<void(Dialog&)> handler);
  // The next file, folder, colour, font or print dialog: the chosen value,
  // or nothing for Cancel.
  ScriptedResponder& choose(std::optional<zString> value);

  const std::vector<AskedItem>& asked() const { return asked_; }
  std::vector<AskedItem> messages() const;  // kind "message" and "modeless"
  int unanswered() const;
  bool allUsed() const { return answers_.empty(); }

  // Called by the framework.
  int respond(Dialog& dialog);
  void noteModeless(Dialog& dialog);
  void noteProgress(const Dialog& dialog, int percent);
  void noteClosed(const Dialog& dialog);
  std::optional<zString> respondCommon(const std::string& kind, const zString& title, const zString& detail);

 private:
  struct Answer {
    std::function<void(Dialog&)> handler;
    std::optional<zString> value;
    bool common = false;
  };
  AskedItem describe(Dialog& dialog, const std::string& kind) const;

  std::deque<Answer> answers_;
  std::vector<AskedItem> asked_;
  std::vector<std::pair<const Dialog*, std::size_t>> openModeless_;  // box, its entry in asked_
  ScriptedResponder* outer_;
};

}  // namespace fw
