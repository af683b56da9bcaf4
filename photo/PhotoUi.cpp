#include "photo/PhotoUi.h"

PhotoUi& photoUi() {
  static PhotoUi ui;
  return ui;
}

int photoMessage(const PhotoMessage& message) {
  return photoUi().message ? photoUi().message(message) : 1;
}

PhotoProgress::PhotoProgress(bool show, int textId) : shown_(show) {
  if (shown_ && photoUi().openProgress) photoUi().openProgress(textId);
}

PhotoProgress::~PhotoProgress() {
  if (shown_ && photoUi().closeProgress) photoUi().closeProgress();
}

void PhotoProgress::set(int percent) {
  if (shown_ && photoUi().setProgress) photoUi().setProgress(percent);
}
