// The program's message box, built from dialog 3005, with a style word laid
// out like the Windows message box:
//   bits 0-3  0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel,
//             4 Yes No, 5 Retry Cancel, other values no buttons
//   bits 4-7  0x10 error, 0x20 question, 0x30 warning, 0x40 information icon
//   bits 8-11 0x000 / 0x100 / 0x200 default button 1 / 2 / 3
// With buttons the constructor runs the box modally and returns after a
// button ended it (read result()); without buttons it stays on screen
// until it is deleted, and the main window shows the wait cursor meanwhile.
#pragma once

#include <string>
#include <vector>

#include <QCursor>

#include "platform/framework/Dialog.h"

class QLabel;
class QPushButton;

enum MessageResult { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7, IDHELP = 9 };

// How every room reaches the user with a message: the box over the main
// window, run modally; answers the MessageResult of the button that ended it
// (0 for a box without buttons, which closes at once). An empty second text
// shows none.
// The first text is string `firstTextId`, the second as given.
int showMessage(int firstTextId, const zString& secondText, int helpId, int style);
// Both texts as given (a driver's message, a text already filled).
int showMessageText(const zString& firstText, const zString& secondText, int helpId, int style);

// A choice among named items (the scanner's sources): dialog kSelectSource
// over the main window lists `items` with item `current` selected (none when
// out of range). Answers the index of the chosen item, or -1 for Cancel.
int chooseFromList(const std::vector<zString>& items, int current);

// The string id of "Undefined Error", the text of a box given none.
int undefinedErrorId();

class MessageDialog : public fw::Dialog {
 public:
  // `first` null: the text of `fallbackId` (25155 "Undefined Error").
  MessageDialog(QWidget* parent, const char* first, const char* second, int helpId, int style,
                bool startHidden = false, int fallbackId = undefinedErrorId());
  ~MessageDialog() override;

  // The id of the button that ended the box.
  int result() const { return fw::Dialog::result(); }
  const std::vector<int>& buttonIds() const { return buttonIds_; }
  int defaultButtonId() const { return defaultId_; }
  int iconKind() const { return iconKind_; }  // 0x10-0x40, or 0 for none
  // The text as laid out in the text pane, one entry per line.
  const std::vector<zString>& textLines() const { return grid_.rows; }

  void onButton(int id) override;

  // The text pane counted in character cells: W columns, H lines and the
  // write position that every write advances.
  struct TextGrid {
    int width = 0, height = 0;  // W columns, H lines
    int column = 0, line = 0;   // the write position
    std::vector<zString> rows;  // what each line holds
    TextGrid() = default;
    TextGrid(int w, int h) : width(w), height(h), rows(h > 0 ? h : 0) {}
  };
  // Writes `text` by the box's wrapping rule.
  static void addWrappedText(TextGrid& grid, const zString& text);

 protected:
  // Builds the box; a derived box (the progress box) adds its own controls.
  MessageDialog(QWidget* parent, const char* first, const char* second, int helpId, int style,
                bool startHidden, int fallbackId, bool deferRun);
  void build(const char* first, const char* second, bool run);
  void centreOnMainWindow();
  // Shows and paints the box for work that runs no event loop meanwhile.
  void showWhileWorking();
  int bottomRowTop() const;
  bool startHidden_ = false;

 private:
  int helpId_;
  int style_;
  int fallbackId_;
  bool modeless_ = false;
  int defaultId_ = 0;
  int iconKind_ = 0;
  std::vector<int> buttonIds_;
  TextGrid grid_;
  QLabel* textPane_ = nullptr;
  QCursor savedCursor_;
  bool cursorSet_ = false;
};
