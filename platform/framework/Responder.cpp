/*
 * Stands in for the user by feeding prepared answers to dialogs in the order they were queued, and
 * keeps a record of what was shown. Responders nest: the newest is the active one and its
 * destructor brings back the one before, so they must be destroyed in reverse order. The queue
 * holds two sorts of answer, for boxes with buttons and for common dialogs, and a front answer of
 * the wrong sort stays where it is.
 */
#include "platform/framework/Responder.h"

#include "platform/framework/Dialog.h"
#include "platform/framework/Resources.h"

namespace fw {
namespace {
ScriptedResponder* current = nullptr;
}

ScriptedResponder::ScriptedResponder() : outer_(current) { current = this; }

ScriptedResponder::~ScriptedResponder() { current = outer_; }

ScriptedResponder* ScriptedResponder::active() { return current; }

ScriptedResponder& ScriptedResponder::press(int id) {
  answers_.push_back({[id](Dialog& d) { pressButton(&d, id); }, std::nullopt, false});
  return *this;
}

ScriptedResponder& ScriptedResponder::drive(std::function<void(Dialog&)> handler) {
  answers_.push_back({std::move(handler), std::nullopt, false});
  return *this;
}

ScriptedResponder& ScriptedResponder::choose(std::optional<zString> value) {
  answers_.push_back({nullptr, std::move(value), true});
  return *this;
}

std::vector<AskedItem> ScriptedResponder::messages() const {
  std::vector<AskedItem> out;
  for (const AskedItem& a : asked_)
    if (a.kind == "message" || a.kind == "modeless") out.push_back(a);
  return out;
}

int ScriptedResponder::unanswered() const {
  int n = 0;
  for (const AskedItem& a : asked_)
    if (!a.answered && a.kind != "modeless") ++n;
  return n;
}

AskedItem ScriptedResponder::describe(Dialog& dialog, const std::string& kind) const {
  AskedItem item;
  item.kind = kind;
  item.templateId = dialog.templateId();
  item.header = dialog.asked().header;
  item.message = dialog.asked().message;
  item.headerId = findStringId(item.header);
  item.messageId = findStringId(item.message);
  item.style = dialog.asked().style;
  item.helpId = dialog.asked().helpId;
  return item;
}

int ScriptedResponder::respond(Dialog& dialog) {
  // A style of 0 or more marks a message box.
  AskedItem item = describe(dialog, dialog.asked().style >= 0 ? "message" : "dialog");
  dialog.show();
  if (!answers_.empty() && !answers_.front().common) {
    Answer answer = std::move(answers_.front());
    // Removed before the handler runs, because the handler may open further dialogs, which take
    // the next answers and are recorded before this one.
    answers_.pop_front();
    item.answered = true;
    answer.handler(dialog);
  }
  // Either no answer fitted or the handler left the dialog open; both count as unanswered.
  if (!dialog.hasEnded()) {
    item.answered = false;
    dialog.endDialog(dialog.control(2) ? 2 : 0);
  }
  dialog.hide();
  item.result = dialog.result();
  asked_.push_back(item);
  return dialog.result();
}

void ScriptedResponder::noteModeless(Dialog& dialog) {
  AskedItem item = describe(dialog, "modeless");
  item.answered = true;
  asked_.push_back(item);
  // Keeps an index, because asked_ may move its items as it grows.
  openModeless_.emplace_back(&dialog, asked_.size() - 1);
}

void ScriptedResponder::noteProgress(const Dialog& dialog, int percent) {
  for (const auto& [box, index] : openModeless_)
    if (box == &dialog) asked_[index].percents.push_back(percent);
}

void ScriptedResponder::noteClosed(const Dialog& dialog) {
  for (auto it = openModeless_.begin(); it != openModeless_.end(); ++it)
    if (it->first == &dialog) {
      asked_[it->second].closed = true;
      // Forgotten, so that a later dialog at the same address is not taken for this one.
      openModeless_.erase(it);
      return;
    }
}

std::optional<zString> ScriptedResponder::respondCommon(const std::string& kind, const zString& title,
                                                         const zString& detail) {
  AskedItem item;
  item.kind = kind;
  item.header = title;
  item.message = detail;
  item.headerId = findStringId(title);
  std::optional<zString> value;
  if (!answers_.empty() && answers_.front().common) {
    value = answers_.front().value;
    answers_.pop_front();
    item.answered = true;
  }
  // A scripted Cancel and a missing answer both give 2; answered tells them apart.
  item.result = value ? 1 : 2;
  asked_.push_back(item);
  return value;
}

}  // namespace fw
