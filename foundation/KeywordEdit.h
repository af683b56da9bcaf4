// An edit field that refuses entries equal (ignoring case) to a word of a
// string-table range, e.g. field names that are reserved SQL words. It never
// shows a message itself: the callback does, with the pattern filled with
// the word as the table spells it, or with null when the picture check failed.
#pragma once

#include <functional>

#include "platform/framework/Dialog.h"

class KeywordEdit : public fw::FormattedEdit {
 public:
  using Callback = std::function<void(const char* text)>;

  // Takes the place of edit `controlId` of `dialog` (which owns it).
  KeywordEdit(fw::Dialog* dialog, int controlId, zString* boundText, const zString& pictureMask, int firstStringId,
              int idCount, int editFlags, Callback callback, const char* pattern = nullptr);

  bool check() override;

 private:
  int firstId_;
  int idCount_;
  Callback callback_;
  zString pattern_;
};
