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

// What a message box shows: its icon, its buttons and which is the default,
// kept as the style word above (the scripted responder records that word).
// The named styles are the boxes the program uses.
class MessageStyle {
 public:
  enum Buttons : int {
    kOkButton = 0,
    kOkCancelButtons = 1,
    kAbortRetryIgnoreButtons = 2,
    kYesNoCancelButtons = 3,
    kYesNoButtons = 4,
    kRetryCancelButtons = 5,
    kNoButtons = 0xF,  // a box that stays while work runs
  };
  enum Icon : int { kNoIcon = 0, kErrorIcon = 0x10, kQuestionIcon = 0x20, kWarningIcon = 0x30, kInformationIcon = 0x40 };

  // `defaultButton` counts from 1.
  constexpr MessageStyle(Icon icon, Buttons buttons, int defaultButton = 1)
      : word_(static_cast<int>(icon) | static_cast<int>(buttons) | (defaultButton - 1) << 8) {}
  // A style word given whole, as a test of the box's layout rules does.
  static constexpr MessageStyle fromWord(int word) { return MessageStyle(word); }

  constexpr int word() const { return word_; }
  constexpr bool operator==(const MessageStyle&) const = default;

  static const MessageStyle kPlainOk;        // no icon, OK
  static const MessageStyle kErrorOk;        // stop sign, OK
  static const MessageStyle kQuestionOk;     // question mark, OK: the program's usual notice
  static const MessageStyle kQuestionYesNo;  // question mark, Yes and No
  static const MessageStyle kQuestionYesNoCancel;
  static const MessageStyle kWarningOk;      // exclamation mark, OK
  static const MessageStyle kWarningOkCancel;
  static const MessageStyle kWarningYesNo;
  static const MessageStyle kInformationOk;
  static const MessageStyle kWarningWait;      // exclamation mark, no buttons
  static const MessageStyle kInformationWait;  // information sign, no buttons

 private:
  constexpr explicit MessageStyle(int word) : word_(word) {}
  int word_;
};

inline constexpr MessageStyle MessageStyle::kPlainOk{kNoIcon, kOkButton};
inline constexpr MessageStyle MessageStyle::kErrorOk{kErrorIcon, kOkButton};
inline constexpr MessageStyle MessageStyle::kQuestionOk{kQuestionIcon, kOkButton};
inline constexpr MessageStyle MessageStyle::kQuestionYesNo{kQuestionIcon, kYesNoButtons};
inline constexpr MessageStyle MessageStyle::kQuestionYesNoCancel{kQuestionIcon, kYesNoCancelButtons};
inline constexpr MessageStyle MessageStyle::kWarningOk{kWarningIcon, kOkButton};
inline constexpr MessageStyle MessageStyle::kWarningOkCancel{kWarningIcon, kOkCancelButtons};
inline constexpr MessageStyle MessageStyle::kWarningYesNo{kWarningIcon, kYesNoButtons};
inline constexpr MessageStyle MessageStyle::kInformationOk{kInformationIcon, kOkButton};
inline constexpr MessageStyle MessageStyle::kWarningWait{kWarningIcon, kNoButtons};
inline constexpr MessageStyle MessageStyle::kInformationWait{kInformationIcon, kNoButtons};

// How every room reaches the user with a message: the box over the main
// window, run modally; answers the MessageResult of the button that ended it
// (0 for a box without buttons, which closes at once). An empty second text
// shows none.
// The first text is string `firstTextId`, the second as given.
int showMessage(int firstTextId, const zString& secondText, int helpId, MessageStyle style);
// Both texts as given (a driver's message, a text already filled).
int showMessageText(const zString& firstText, const zString& secondText, int helpId, MessageStyle style);

// A choice among named items (the scanner's sources): dialog kSelectSource
// over the main window lists `items` with item `current` selected (none when
// out of range). Answers the index of the chosen item, or -1 for Cancel.
int chooseFromList(const std::vector<zString>& items, int current);

// The string id of "Undefined Error", the text of a box given none.
int undefinedErrorId();

class MessageDialog : public fw::Dialog {
 public:
  // `first` null: the text of `fallbackId` (25155 "Undefined Error").
  MessageDialog(QWidget* parent, const char* first, const char* second, int helpId, MessageStyle style,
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
  MessageDialog(QWidget* parent, const char* first, const char* second, int helpId, MessageStyle style,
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
