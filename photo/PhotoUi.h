// How the photo layer reaches the user: progress boxes, message boxes and the
// status text. Unconnected hooks use the program's own MessageDialog and
// ProgressBox (and show no status text); a caller or a test may connect its
// own.
#pragma once

#include "platform/framework/zString.h"

#include <functional>

// The header and style of an error box.
constexpr int kErrorHeader = 25045;  // "ERROR:"
constexpr int kExclamationStyle = 48;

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
};

// The hooks in use by this process.
PhotoUi& photoUi();

// Shows the box; answers the button that ended it.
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
