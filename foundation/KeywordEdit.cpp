/*
 * Connects an edit field to validateKeyword, supplying the picture check, the entry and the string
 * table as lookup.
 */
#include "foundation/KeywordEdit.h"

#include "foundation/KeywordCheck.h"
#include "platform/framework/Resources.h"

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
  // The dialog becomes the owner through this unique_ptr, so the object must be created with new
  // and never deleted by its creator.
  dialog->replaceEdit(controlId, std::unique_ptr<fw::FormattedEdit>(this));
}

bool KeywordEdit::check() {
  return validateKeyword(
      pictureCheck(), entry(), firstId_, idCount_,
      [](int id) -> std::optional<zString> {
        if (!fw::hasString(id)) return std::nullopt;
        return fw::loadString(id);
      },
      pattern_, [this](const char* message) {
        // validateKeyword sees a non-empty function here even without a callback, hence this test.
        if (callback_) callback_(message);
      });
}
