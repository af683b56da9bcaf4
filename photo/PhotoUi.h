// How the photo layer reaches the user: progress boxes, message boxes and the
// status text. The application connects these to its own boxes; unconnected,
// progress is not shown and messages answer OK.
#pragma once

#include "platform/framework/zString.h"

#include <functional>

struct PhotoMessage {
  int headerId = 0;   // string id of the header ("ERROR:", "WARNING:")
  int textId = 0;     // string id of the text; 0 when `text` is the whole text
  zString text;       // a plain text, or what follows the string `textId`
  int helpId = 0;
  int style = 0;      // message-box style bits (48 exclamation, 36 Yes/No + question)
  zString caption;    // plain boxes only ("Can't open file" has the file name)
};

struct PhotoUi {
  std::function<void(int textId)> openProgress;
  std::function<void(int percent)> setProgress;
  std::function<void()> closeProgress;
  // Answers the button pressed: 1 OK, 2 Cancel, 6 Yes, 7 No.
  std::function<int(const PhotoMessage&)> message;
  // The status-bar text: string `textId` filled with k and n.
  std::function<void(int textId, unsigned long k, unsigned long n)> statusText;
  // The Change Photograph Compression Method dialog: answers the chosen
  // position (0-3), or -1 when cancelled.
  std::function<int(unsigned long fileCount, int currentType)> chooseCompression;
};

// The hooks in use by this process.
PhotoUi& photoUi();

// Asks the user; answers 1 (OK) when no one is connected.
int photoMessage(const PhotoMessage& message);

// A progress box with a string-table text, shown only when asked for; closed
// with the object.
class PhotoProgress {
 public:
  PhotoProgress(bool show, int textId);
  ~PhotoProgress();
  PhotoProgress(const PhotoProgress&) = delete;
  PhotoProgress& operator=(const PhotoProgress&) = delete;

  bool shown() const { return shown_; }
  void set(int percent);

 private:
  bool shown_ = false;
};
