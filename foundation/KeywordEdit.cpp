#include "foundation/KeywordEdit.h"

#include <cstdio>
#include <strings.h>

#include "foundation/ResourceString.h"

namespace {
constexpr int kEmptyAllowed = 0x100;
}

KeywordEdit::KeywordEdit(fw::Dialog* dialog, int controlId, zString* boundText, const zString& pictureMask,
                         int firstStringId, int idCount, int editFlags, Callback callback, const char* pattern)
    : fw::FormattedEdit(dialog, controlId),
      firstId_(firstStringId),
      idCount_(idCount),
      callback_(std::move(callback)),
      pattern_(pattern ? pattern : "%s") {
  setPicture(pictureMask);
  setEmptyAllowed((editFlags & kEmptyAllowed) != 0);
  bind(boundText);
  dialog->replaceEdit(controlId, std::unique_ptr<fw::FormattedEdit>(this));
}

bool KeywordEdit::check() {
  if (!pictureCheck()) {
    if (callback_) callback_(nullptr);
    return false;
  }
  ResourceStringCache::Scope scope;
  zString entered = entry();
  for (int id = firstId_; id < firstId_ + idCount_; ++id) {
    const char* word = ResourceStringCache::text(id);
    if (!*word) continue;  // ids the table lacks are skipped
    if (strcasecmp(word, entered.c_str()) == 0) {
      char message[1024];
      std::snprintf(message, sizeof message, pattern_.c_str(), word);
      if (callback_) callback_(message);
      return false;
    }
  }
  return true;
}
