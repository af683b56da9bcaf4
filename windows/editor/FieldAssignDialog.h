// The dialogs that tie a design rectangle to the database: the merge text of
// a text or bar-code rectangle, edited with whole field and user-information
// tokens, and the field and selector values of a multi-bitmap rectangle.
#pragma once

#include "foundation/Arrays.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/PictureFormat.h"
#include "platform/framework/zString.h"

#include <QPlainTextEdit>

#include <functional>
#include <vector>

class DataRectangle;
class BadgeDescriptor;
class MergeTexts;

// A run of text positions [start, end).
struct TextSpan {
  int start = 0, end = 0;
  bool operator==(const TextSpan&) const = default;
};

// The multi-line edit of a merge text. The text it holds (Windows-1252, with
// CR LF line ends) is its own; the widget only shows it, each line end as
// one line break, so every change goes through the token rules below.
class AssignmentEdit : public QPlainTextEdit {
 public:
  AssignmentEdit(QWidget* parent, int id);

  // Characters a keystroke may add; empty: any.
  void setPicture(const zString& picture);
  // Whether a text may be held; a change that would break it is refused
  // with a beep. None: any text.
  std::function<bool(const zString& text)> fits;

  const zString& text() const { return text_; }
  void setText(const zString& text);
  TextSpan selection() const;
  void setSelection(TextSpan span);

  // Replaces the selection, widened to whole tokens, by `text`; false (and
  // a beep) when the result would not fit.
  bool insert(const zString& text);
  // The selection widened so that it cuts no token.
  void widenToTokens();
  static TextSpan widenToTokens(const zString& text, TextSpan span);

  // Beeps given so far (refused keys and insertions).
  int beeps() const { return beeps_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void deleteForward();
  void deleteBackward();
  void type(const QString& typed);
  bool replace(TextSpan span, const zString& with);
  void show(int caret);
  void beep();
  int toShown(int position) const;
  int fromShown(int shown) const;

  zString text_;
  fw::PictureFormat picture_;
  int beeps_ = 0;
};

// Database Field Assignment (dialog 3062): the merge text of a text or
// bar-code rectangle, or of a magnetic track.
class FieldAssignDialog : public fw::Dialog {
 public:
  static constexpr int kLimit = 256;

  // `mask` is the picture of the characters that may be typed ("X": any);
  // `merge` shows the field tokens by their display names.
  FieldAssignDialog(QWidget* parent, const BadgeDescriptor& descriptor, const MergeTexts& merge,
                    const zString& mergeText, const zString& mask);
  // After OK: the edited text with field names in its field tokens.
  zString assignmentText() const;
  AssignmentEdit* edit() const { return edit_; }

  void onButton(int id) override;

 private:
  void insertChosen(int list, char open, char close);

  const BadgeDescriptor& descriptor_;
  const MergeTexts& merge_;
  AssignmentEdit* edit_ = nullptr;
  zString result_;
  bool filling_ = true;
};

// The field that chooses the picture of a multi-bitmap rectangle and the
// value that selects each of its files (dialog 3767).
class MultiBitmapDialog : public fw::Dialog {
 public:
  MultiBitmapDialog(QWidget* parent, const BadgeDescriptor& descriptor, const zString& mergeText,
                    const StringArray& files, const StringArray& values);
  // After OK: the chosen field as a field token by its name, or empty.
  const zString& mergeText() const { return mergeText_; }
  // One value per file at least; values beyond the files are kept.
  const std::vector<zString>& values() const { return values_; }

  void onButton(int id) override;

 private:
  void fileChosen(int row);
  void keepShownValue();

  const BadgeDescriptor& descriptor_;
  std::vector<zString> values_;
  zString mergeText_;
  int bound_ = 0;
};

// Runs the dialog of the rectangle's kind (text and bar code: the field
// assignment; multi-bitmap: its own) and stores the result on OK. False
// for Cancel and for other kinds.
bool editRectangleAssignment(QWidget* parent, const BadgeDescriptor& descriptor, const MergeTexts& merge,
                             DataRectangle& rect);
