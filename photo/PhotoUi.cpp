/*
 * Sends messages and progress to the connected hooks, or to the program's own dialog and progress
 * box where a hook is empty. Both sides share process-wide state: one set of hooks and one
 * progress box, which a PhotoProgress opens in its constructor and closes in its destructor.
 */
#include "photo/PhotoUi.h"

#include "foundation/MessageDialog.h"
#include "foundation/ProgressBox.h"
#include "foundation/ResourceString.h"

#include <memory>

namespace {

// The one progress box of a photo operation.
std::unique_ptr<ProgressBox>& progressBox() {
  static std::unique_ptr<ProgressBox> box;
  return box;
}

}  // namespace

PhotoUi& photoUi() {
  static PhotoUi ui;
  return ui;
}

int photoMessage(const PhotoMessage& message) {
  if (photoUi().message) return photoUi().message(message);
  ResourceStringCache::Scope scope;
  zString first, second;
  if (message.headerId != 0) {
    first = ResourceStringCache::text(message.headerId);
    // The text follows the string without a separator; with textId 0 it stands alone.
    second = (message.textId != 0 ? zString(ResourceStringCache::text(message.textId)) : zString()) + message.text;
  } else {
    // A plain box: its text, then what it is about (a file name).
    first = message.text;
    second = message.caption;
  }
  MessageDialog box(nullptr, first.c_str(), second.empty() ? nullptr : second.c_str(), message.helpId, message.style);
  return box.result();
}

PhotoProgress::PhotoProgress(bool show, int textId) : shown_(show) {
  if (!shown_) return;
  if (photoUi().openProgress) {
    photoUi().openProgress(textId);
  } else {
    ResourceStringCache::Scope scope;
    // A box still open from another PhotoProgress is replaced here, because there is only one.
    progressBox() = std::make_unique<ProgressBox>(nullptr, ResourceStringCache::text(textId), nullptr);
  }
}

PhotoProgress::~PhotoProgress() {
  if (!shown_) return;
  if (photoUi().closeProgress) photoUi().closeProgress();
  progressBox().reset();
}

void PhotoProgress::set(int percent) {
  if (!shown_) return;
  if (photoUi().setProgress) photoUi().setProgress(percent);
  // The box is null when a hook opened the progress, so only the hook hears the percentage.
  if (progressBox()) progressBox()->setPercent(percent);
}
