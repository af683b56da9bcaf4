/*
 * Lets the user edit how a design rectangle takes its content from the database: a merge text with
 * field and user tokens, or a deciding field plus one value per picture file. The edit keeps its
 * own byte string and redraws the widget from it after each accepted change, so keys, pastes and
 * buttons pass through one replace step that first widens the range to token bounds. The dialogs
 * show fields by display name and turn them back into field names on OK. The entry function at the
 * end picks the dialog by rectangle kind and writes to the rectangle only when the dialog returns
 * 1.
 */
#include "windows/editor/FieldAssignDialog.h"

#include "database/BadgeDescriptor.h"
#include "database/MergeTexts.h"
#include "design/DataRectangle.h"
#include "foundation/Filename.h"
#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>

using namespace ids::ctl::FieldAssignment;
using namespace ids::ctl::MultiBitmapAssignment;

namespace {

// In Windows-1252 these are the double angle quotes for fields and the single ones for user
// information, one byte each.
constexpr char kFieldOpen = '\xAB', kFieldClose = '\xBB';
constexpr char kUserOpen = '\x8B', kUserClose = '\x9B';
constexpr int kLineBreakBitmap = 3062;  // a bitmap, not the dialog

// More marks count as token bounds than the dialog writes itself. Opener and closer are not
// matched by kind, so a token opened by one sort of mark may be closed by another.
bool isOpener(char c) { return c == '\xAB' || c == '\x8B' || c == '\x93' || c == '<'; }
bool isCloser(char c) { return c == '\xBB' || c == '\x9B' || c == '\x94' || c == '>'; }

// Characters a CR LF pair or a single character takes at `i`.
int stepAt(const zString& text, int i) {
  // A CR that is the last character has no LF to look at, so it counts as one.
  const int n = static_cast<int>(text.size());
  return text[static_cast<std::size_t>(i)] == '\r' && i + 1 < n && text[static_cast<std::size_t>(i) + 1] == '\n' ? 2
                                                                                                                : 1;
}

// Each line end (CR LF, or a lone CR or LF) is one line break on screen;
// every other byte is one character.
QString shownText(const zString& text) {
  QString shown;
  const int n = static_cast<int>(text.size());
  for (int i = 0; i < n;) {
    const char c = text[static_cast<std::size_t>(i)];
    const int step = stepAt(text, i);
    if (c == '\r' || c == '\n') {
      shown += QChar(u'\n');
    } else {
      // Converting one byte at a time guarantees exactly one shown character per byte, which
      // toShown and fromShown rely on. A byte that doesn't convert to a single character shows as
      // the replacement character.
      const QString one = fw::toQt(zString(1, c));
      shown += one.size() == 1 ? one.at(0) : QChar(QChar::ReplacementCharacter);
    }
    i += step;
  }
  return shown;
}

// Line ends of pasted text as the edit keeps them.
zString withCrLf(const zString& text) {
  zString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The CR of a pair is dropped here and its LF then writes both characters, so "a\r\nb\nc"
    // becomes "a\r\nb\r\nc" and no line end is doubled.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      out += "\r\n";
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

// ---- the edit ----------------------------------------------------------------

AssignmentEdit::AssignmentEdit(QWidget* parent, int id) : QPlainTextEdit(parent) {
  setObjectName(QString::number(id));
  // The widget's own undo would bring back contents that text_ no longer matches.
  setUndoRedoEnabled(false);
  setAcceptDrops(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  // Tab must reach keyPressEvent, which refuses it with a beep, instead of moving the focus.
  setTabChangesFocus(false);
  // Long lines wrap, as in a multi-line edit of the dialog.
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void AssignmentEdit::setPicture(const zString& picture) { picture_ = fw::PictureFormat(picture); }

// Does not ask fits, so a stored text that is already too long can still be loaded and then
// shortened. The caret goes to the end.
void AssignmentEdit::setText(const zString& text) {
  text_ = text;
  show(static_cast<int>(text_.size()));
}

// Turns a position in text_ into a widget position. In "a\r\nb" position 3 gives 2, because the CR
// LF pair is one shown character.
int AssignmentEdit::toShown(int position) const {
  const int n = static_cast<int>(text_.size());
  int shown = 0;
  for (int i = 0; i < position && i < n;) {
    const int step = stepAt(text_, i);
    // A position between CR and LF maps to the place before the line break.
    if (i + step > position) break;
    i += step;
    ++shown;
  }
  return shown;
}

// The reverse of toShown: in "a\r\nb" shown position 2 gives 3. The result never falls inside a CR
// LF pair and stops at the end of the text.
int AssignmentEdit::fromShown(int shown) const {
  const int n = static_cast<int>(text_.size());
  int i = 0;
  for (int k = 0; k < shown && i < n; ++k) i += stepAt(text_, i);
  return i;
}

TextSpan AssignmentEdit::selection() const {
  const QTextCursor cursor = textCursor();
  const int a = cursor.anchor(), p = cursor.position();
  // The anchor lies after the caret when the user selects backwards, so the two are sorted to keep
  // start <= end.
  return {fromShown(std::min(a, p)), fromShown(std::max(a, p))};
}

void AssignmentEdit::setSelection(TextSpan span) {
  QTextCursor cursor(document());
  cursor.setPosition(toShown(span.start));
  cursor.setPosition(toShown(span.end), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
}

// Rebuilds the whole widget from text_, which drops any selection. The caret is a position in
// text_, so text_ must already hold the new text.
void AssignmentEdit::show(int caret) {
  setPlainText(shownText(text_));
  QTextCursor cursor(document());
  cursor.setPosition(toShown(caret));
  setTextCursor(cursor);
}

void AssignmentEdit::beep() {
  ++beeps_;
  QApplication::beep();
}

// Takes any span and clamps it to the text first. In "a«Name»b" a caret at 4 becomes {1, 7}, the
// whole token, while a caret at 1 or 7 touches the token only from outside and stays as it is.
TextSpan AssignmentEdit::widenToTokens(const zString& text, TextSpan span) {
  const int n = static_cast<int>(text.size());
  int s = std::clamp(span.start, 0, n);
  const int e = std::clamp(span.end, s, n);
  // The search for a closer starts at the last selected character, not after it. For a token
  // selected whole that character is its closer, so the search ends there and doesn't run into the
  // text behind.
  int last = s == e ? e : e - 1;
  bool inside = false;
  auto at = [&text](int i) { return text[static_cast<std::size_t>(i)]; };
  // Past the end there is no character to look at.
  if (s < n && isOpener(at(s))) {
    // With only the opener selected, the search has to start behind it, or it would stop at that
    // same opener. For a caret this changes nothing, so text inserted before a token leaves the
    // token alone.
    if (last == s) last = e;
  } else {
    // Looks back for an opener that is still open. Meeting a closer first means the start lies
    // between tokens.
    for (int o = s - 1; o >= 0; --o) {
      if (isOpener(at(o))) {
        s = o;
        inside = true;
        break;
      }
      if (isCloser(at(o))) break;
    }
  }
  for (int c = last; c < n; ++c) {
    if (isCloser(at(c))) return {s, c + 1};
    if (isOpener(at(c))) break;
  }
  // An opener without a closer: the span runs from the opener through the character at last, cut
  // off at the end of the text.
  if (inside) return {s, std::min(last + 1, n)};
  return {s, e};
}

void AssignmentEdit::widenToTokens() { setSelection(widenToTokens(text_, selection())); }

// The span must lie within text_ with start <= end; the callers pass the result of widenToTokens,
// which ensures it. Work is done on a copy, so a refused change leaves text_ and the widget as
// they were. Afterwards the caret stands behind the new text: {1, 7} of "a«Name»b" replaced by "X"
// gives "aXb" with the caret at 2.
bool AssignmentEdit::replace(TextSpan span, const zString& with) {
  zString changed = text_;
  changed.replace(static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.end - span.start), with);
  // Taking text away is always allowed, so that a text stored too long
  // can still be shortened.
  if (!with.empty() && fits && !fits(changed)) {
    beep();
    return false;
  }
  text_ = std::move(changed);
  show(span.start + static_cast<int>(with.size()));
  return true;
}

bool AssignmentEdit::insert(const zString& text) { return replace(widenToTokens(text_, selection()), text); }

void AssignmentEdit::deleteForward() {
  TextSpan span = selection();
  if (span.start == span.end) {
    // A caret at the end has nothing after it to delete.
    if (span.start >= static_cast<int>(text_.size())) return;
    // A caret before a CR LF pair takes both characters. Before a token it takes the opener, which
    // widening then extends to the whole token.
    span.end = span.start + stepAt(text_, span.start);
  }
  replace(widenToTokens(text_, span), {});
}

void AssignmentEdit::deleteBackward() {
  TextSpan span = selection();
  if (span.start == span.end) {
    if (span.start == 0) return;
    const int before = span.start - 1;
    // Backspace after a line end removes CR and LF together, so no lone CR stays behind. After a
    // closer, widening removes the whole token.
    const bool pair = text_[static_cast<std::size_t>(before)] == '\n' && before > 0 &&
                      text_[static_cast<std::size_t>(before) - 1] == '\r';
    span.start = before - (pair ? 1 : 0);
  }
  replace(widenToTokens(text_, span), {});
}

// A key is taken only if it converts to exactly one byte and the picture doesn't reject it. Typing
// with the caret inside a token replaces the whole token by that character.
void AssignmentEdit::type(const QString& typed) {
  const zString c = fw::fromQt(typed);
  const TextSpan span = widenToTokens(text_, selection());
  const bool accepted =
      c.size() == 1 && (picture_.isPlain() || picture_.fit(c).state != fw::PictureFormat::State::Invalid);
  if (!accepted) {
    beep();
    return;
  }
  replace(span, c);
}

void AssignmentEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cut)) {
    // Cut works on the widened span, so with nothing selected and the caret inside a token it cuts
    // that token. With the caret outside tokens it does nothing and leaves the clipboard alone.
    const TextSpan span = widenToTokens(text_, selection());
    if (span.start == span.end) return;
    QApplication::clipboard()->setText(
        fw::toQt(text_.substr(static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.end - span.start))));
    replace(span, {});
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    insert(withCrLf(fw::fromQt(QApplication::clipboard()->text())));
    return;
  }
  switch (event->key()) {
    case Qt::Key_Delete:
      deleteForward();
      return;
    case Qt::Key_Backspace:
      deleteBackward();
      return;
    // Line ends come in through the dialog's line break button or a paste, not from the keyboard.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      beep();
      return;
    default:
      break;
  }
  const QString typed = event->text();
  const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
  // Keys with Ctrl or Meta go on to the widget, which handles shortcuts such as Copy and Select
  // All.
  if (!command && typed.size() == 1 && typed.at(0).isPrint()) {
    type(typed);
    return;
  }
  // Moving and selecting are the widget's; any other change it would make
  // on its own is taken back.
  const QString before = toPlainText();
  QPlainTextEdit::keyPressEvent(event);
  if (toPlainText() != before) {
    const TextSpan kept = selection();
    // text_ was not touched by the widget, so showing it again undoes the change.
    show(kept.start);
    beep();
  }
}

// Insertions that the widget starts by itself arrive here and get the same line ends, token
// widening and limit as a paste by key.
void AssignmentEdit::insertFromMimeData(const QMimeData* source) {
  if (source && source->hasText()) insert(withCrLf(fw::fromQt(source->text())));
}

// ---- Database Field Assignment ---------------------------------------------------

FieldAssignDialog::FieldAssignDialog(QWidget* parent, const BadgeDescriptor& descriptor, const MergeTexts& merge,
                                     const zString& mergeText, const zString& mask)
    : fw::Dialog(parent, ids::dlg::kFieldAssignment), descriptor_(descriptor), merge_(merge) {
  QRect place;
  // The control from the dialog resource gives only its place. The new edit takes over its id, and
  // the old one is deleted first so that the id isn't held twice.
  if (QWidget* old = control(kMergeText)) {
    place = old->geometry();
    delete old;
  }
  edit_ = new AssignmentEdit(this, kMergeText);
  edit_->setGeometry(place);
  edit_->setPicture(mask);
  // The text in the edit carries display names, whose lengths can differ from those of the field
  // names, so a copy is converted before it is measured. The limit is 256 characters of stored
  // text.
  edit_->fits = [this](const zString& shown) {
    // The limit holds for the text as it is stored: by field names.
    zString stored = shown;
    merge_.renameFieldMarkers(stored, true);
    return stored.size() <= static_cast<std::size_t>(kLimit);
  };
  zString shown = mergeText;
  merge_.renameFieldMarkers(shown, false);
  edit_->setText(shown);

  if (auto* button = controlAs<QPushButton>(kLineBreak)) button->setIcon(QIcon(fw::bitmap(kLineBreakBitmap)));
  if (auto* fields = controlAs<QComboBox>(kFieldList)) {
    for (int32_t i = 0; i < descriptor_.fields().count(); ++i)
      if (const zString name = descriptor_.fields().displayName(i); !name.empty()) fields->addItem(fw::toQt(name));
    // The name of the first special column is offered after the ordinary fields.
    if (const zString& key = descriptor_.specialColumns()[0].name; !key.empty()) fields->addItem(fw::toQt(key));
    fields->setCurrentIndex(0);
    // Choosing another entry inserts it at once. Choosing the current entry again sends no change
    // signal, so the Add buttons are the way to insert the same one twice.
    connect(fields, &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_) insertChosen(kFieldList, kFieldOpen, kFieldClose);
    });
  }
  if (auto* items = controlAs<QComboBox>(kUserList)) {
    for (int32_t i = 0; i < UserData::kItems; ++i) items->addItem(fw::toQt(BadgeDescriptor::userDataCaption(i)));
    items->setCurrentIndex(0);
    connect(items, &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_) insertChosen(kUserList, kUserOpen, kUserClose);
    });
  }
  // Cleared only when both lists are filled, so selections made while building the dialog insert
  // nothing.
  filling_ = false;
  edit_->setFocus();
}

// Wraps the chosen name in its marks, so "Name" from the field list goes in as «Name». It replaces
// the selection, or the token the caret is in. The focus returns to the edit so that typing can go
// on behind the token.
void FieldAssignDialog::insertChosen(int list, char open, char close) {
  const zString chosen = fw::controlText(this, list);
  if (!chosen.empty()) edit_->insert(open + chosen + close);
  edit_->setFocus();
}

zString FieldAssignDialog::assignmentText() const { return result_; }

void FieldAssignDialog::onButton(int id) {
  switch (id) {
    case kAddField:
      insertChosen(kFieldList, kFieldOpen, kFieldClose);
      return;
    case kAddUser:
      insertChosen(kUserList, kUserOpen, kUserClose);
      return;
    case kLineBreak:
      edit_->insert("\r\n");
      edit_->setFocus();
      return;
    case kClear:
      // Sets the text directly, without token widening or the limit.
      edit_->setText({});
      edit_->setFocus();
      return;
    case kHelp:
      fw::showHelp(ids::help::kDatabaseFieldAssignment);
      return;
    // OK: the result is taken before the base class handles the button. On other ways out result_
    // stays empty.
    case 1:
      result_ = edit_->text();
      merge_.renameFieldMarkers(result_, true);
      break;
    default:
      break;
  }
  fw::Dialog::onButton(id);
}

// ---- multi-bitmap ------------------------------------------------------------------

MultiBitmapDialog::MultiBitmapDialog(QWidget* parent, const BadgeDescriptor& descriptor, const zString& mergeText,
                                     const StringArray& files, const StringArray& values)
    : fw::Dialog(parent, ids::dlg::kMultiBitmapAssignment), descriptor_(descriptor) {
  // The dialog edits a copy. With 3 files and 1 value it ends up with 3 values, two of them empty;
  // with no files and no values there is still one, so index 0 is valid.
  for (uint32_t i = 0; i < values.count(); ++i) values_.push_back(values.at(i));
  // Every file has a value to edit.
  values_.resize(std::max<std::size_t>({values_.size(), files.count(), 1}));

  if (auto* fields = controlAs<QComboBox>(kFieldCombo)) {
    for (int32_t i = 0; i < descriptor_.fields().count(); ++i)
      if (const zString name = descriptor_.fields().displayName(i); !name.empty()) fields->addItem(fw::toQt(name));
    zString field;
    // A merge text of «Name» is cut to "Name" and then turned into the display name. Text that
    // doesn't begin with the field mark leaves the field empty.
    if (!mergeText.empty() && mergeText[0] == kFieldOpen) {
      field = mergeText.substr(1);
      if (const auto close = field.find(kFieldClose); close != zString::npos) field.resize(close);
      field = descriptor_.fields().displayFromName(field);
    }
    const int row = fields->findText(fw::toQt(field));
    if (row >= 0 && !field.empty()) {
      fields->setCurrentIndex(row);
    } else {
      // A field that isn't in the list is still shown as edit text, though OK will refuse it.
      fields->setCurrentIndex(-1);
      fields->setEditText(fw::toQt(field));
    }
  }
  if (auto* edit = controlAs<QLineEdit>(kValueEdit)) {
    edit->setMaxLength(FieldAssignDialog::kLimit);
    edit->setText(fw::toQt(values_.front()));
  }
  if (auto* list = controlAs<QListWidget>(kFileList)) {
    for (uint32_t i = 0; i < files.count(); ++i) list->addItem(fw::toQt(Filename(files.at(i)).nameExt()));
    // Selected before the signal is connected, so fileChosen doesn't run. bound_ is already 0 and
    // the first value is already in the edit.
    if (list->count() > 0) list->setCurrentRow(0);
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) { fileChosen(row); });
  }
}

// bound_ is the row whose value the edit shows. It stays in range because values_ has at least one
// entry, isn't resized after construction, and fileChosen checks a row before binding it.
void MultiBitmapDialog::keepShownValue() {
  if (auto* edit = controlAs<QLineEdit>(kValueEdit))
    values_[static_cast<std::size_t>(bound_)] = fw::fromQt(edit->text());
}

void MultiBitmapDialog::fileChosen(int row) {
  if (row < 0 || row >= static_cast<int>(values_.size())) return;
  // The edit must be saved while bound_ still names the old row; otherwise the old file's value
  // would overwrite the new one's. A row of -1, meaning no current file, was turned away above.
  keepShownValue();
  bound_ = row;
  if (auto* edit = controlAs<QLineEdit>(kValueEdit)) edit->setText(fw::toQt(values_[static_cast<std::size_t>(row)]));
}

void MultiBitmapDialog::onButton(int id) {
  if (id == 1) {
    // The value in the edit hasn't been stored yet if the user didn't change rows after typing it.
    keepShownValue();
    auto* fields = controlAs<QComboBox>(kFieldCombo);
    const zString field = fields ? fw::fromQt(fields->currentText()) : zString();
    if (field.empty()) {
      // No field chosen is allowed and leaves the rectangle without a merge text.
      mergeText_.clear();
    } else if (fields->findText(fw::toQt(field)) < 0) {
      // Only a field of the database can choose the picture.
      QApplication::beep();
      // Returning without the base call keeps the dialog open for another try. The match is exact
      // and case-sensitive, so "name" does not find "Name".
      fields->setFocus();
      return;
    } else {
      // Stored by field name, not display name, the form the constructor reads back.
      mergeText_ = kFieldOpen + descriptor_.fields().nameFromDisplay(field) + kFieldClose;
    }
  }
  fw::Dialog::onButton(id);
}

bool editRectangleAssignment(QWidget* parent, const BadgeDescriptor& descriptor, const MergeTexts& merge,
                             DataRectangle& rect) {
  // Text and bar-code rectangles share the dialog and the mask "X", which lets any character be
  // typed.
  if (rect.kind == kKindText || rect.kind == kKindBarcode) {
    FieldAssignDialog dialog(parent, descriptor, merge, rect.mergeText, "X");
    if (dialog.run() != 1) return false;
    rect.mergeText = dialog.assignmentText();
    return true;
  }
  if (rect.kind == kKindMultiBitmap) {
    MultiBitmapDialog dialog(parent, descriptor, rect.mergeText, rect.multiFiles, rect.multiValues);
    if (dialog.run() != 1) return false;
    rect.mergeText = dialog.mergeText();
    const std::vector<zString>& values = dialog.values();
    // Runs over the dialog's values and not the files, so values beyond the last file are written
    // back too.
    for (std::size_t i = 0; i < values.size(); ++i) rect.multiValues[static_cast<uint32_t>(i)] = values[i];
    return true;
  }
  return false;
}
