/*
 * Builds and runs the message box, and offers plain functions that show one and return the answer.
 * The constructor does the work through build: it wraps the texts into a character grid, adds
 * buttons and icon from the style word, centres the box, then either runs it modally or, without
 * buttons, shows it and sets the wait cursor. The destructor puts the cursor back. A derived box
 * can defer the modal run to add controls of its own.
 */
#include "foundation/MessageDialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "foundation/ResourceString.h"
#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"

namespace {

constexpr int kTextControl = ids::ctl::MessageBox::kText;
constexpr int kIconControl = ids::ctl::MessageBox::kIcon;
// Matches the button geometry in build: 6 above, 25 high, 6 below.
constexpr int kButtonRowHeight = 37;

struct ButtonKind {
  int id;
  int captionId;
};
namespace str = ids::str;
constexpr ButtonKind kOk{IDOK, str::kOkButton}, kCancel{IDCANCEL, str::kCancelButton}, kYes{IDYES, str::kYesButton},
    kNo{IDNO, str::kNoButton}, kRetry{IDRETRY, str::kRetryButton}, kAbort{IDABORT, str::kAbortButton},
    kIgnore{IDIGNORE, str::kIgnoreButton}, kHelp{IDHELP, str::kHelpButton};

// Only the low four bits count. An empty result is what makes build leave the box modeless.
std::vector<ButtonKind> standardButtons(int style) {
  switch (style & 0xF) {
    case 0: return {kOk};
    case 1: return {kOk, kCancel};
    case 2: return {kAbort, kRetry, kIgnore};
    case 3: return {kYes, kNo, kCancel};
    case 4: return {kYes, kNo};
    case 5: return {kRetry, kCancel};
    default: return {};
  }
}

QStyle::StandardPixmap iconOf(int kind) {
  switch (kind) {
    case 0x10: return QStyle::SP_MessageBoxCritical;
    case 0x20: return QStyle::SP_MessageBoxQuestion;
    case 0x30: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

int showMessageText(const zString& firstText, const zString& secondText, int helpId, MessageStyle style) {
  // An empty second text is passed as null, so that build adds no separating blank either.
  MessageDialog box(nullptr, firstText.c_str(), secondText.empty() ? nullptr : secondText.c_str(), helpId, style);
  return box.result();
}

int showMessage(int firstTextId, const zString& secondText, int helpId, MessageStyle style) {
  ResourceStringCache::Scope scope;
  return showMessageText(ResourceStringCache::text(firstTextId), secondText, helpId, style);
}

int undefinedErrorId() { return ids::str::kUndefinedError; }

int chooseFromList(const std::vector<zString>& items, int current) {
  fw::Dialog dialog(fw::mainWindow(), ids::dlg::kSelectSource);
  auto* list = dialog.controlAs<QListWidget>(ids::ctl::SelectSource::kSources);
  if (!list) return -1;
  for (const zString& item : items) list->addItem(fw::toQt(item));
  if (current >= 0 && current < list->count()) list->setCurrentRow(current);
  int chosen = -1;
  // The check stores the row in chosen and answers false while nothing is selected. It refers to
  // the local, which outlives the run below.
  dialog.addCheck([list, &chosen] {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    chosen = selected.isEmpty() ? -1 : list->row(selected.front());
    return chosen >= 0;
  });
  return dialog.run() == IDOK ? chosen : -1;
}

MessageDialog::MessageDialog(QWidget* parent, const char* first, const char* second, int helpId, MessageStyle style,
                             bool startHidden, int fallbackId)
    : MessageDialog(parent, first, second, helpId, style, startHidden, fallbackId, false) {}

MessageDialog::MessageDialog(QWidget* parent, const char* first, const char* second, int helpId, MessageStyle style,
                             bool startHidden, int fallbackId, bool deferRun)
    : fw::Dialog(parent, ids::dlg::kMessageBox),
      startHidden_(startHidden),
      helpId_(helpId),
      style_(style.word()),
      fallbackId_(fallbackId) {
  // With deferRun the box is fully built but not run, so the derived class has to run it itself.
  build(first, second, !deferRun);
}

MessageDialog::~MessageDialog() {
  if (modeless_)
    if (fw::ScriptedResponder* responder = fw::ScriptedResponder::active()) responder->noteClosed(*this);
  if (cursorSet_)
    if (QWidget* main = fw::mainWindow()) main->setCursor(savedCursor_);
}

// Continues at the grid's write position and breaks at the last blank that fits. With 10 columns,
// "one two three" has blanks at 3 and 7, so "one two" fills the first line and "three" goes to the
// next. Text beyond the last line is dropped.
void MessageDialog::addWrappedText(TextGrid& grid, const zString& input) {
  const int W = grid.width;
  const int H = grid.height;
  zString text = input;
  int c = grid.column;
  int l = grid.line;
  // A line with at most one free column counts as full.
  if (c + 1 >= W) {
    ++l;
    c = 0;
  }
  while (l < H && !text.empty()) {
    const size_t R = static_cast<size_t>(W - c);
    size_t piece = 0;
    if (text.size() <= R) {
      piece = text.size();
    } else {
      size_t from = 0;
      for (;;) {
        size_t blank = text.find(' ', from);
        if (blank == zString::npos) {
          // No blank is left, so the text breaks at the last one that fitted, or is cut at the
          // room left if there was none.
          if (piece == 0) piece = R;
          break;
        }
        if (blank < R) {
          piece = blank;
          from = blank + 1;
          continue;
        }
        if (blank >= R + static_cast<size_t>(W)) {
          piece = R;  // a word longer than a line is cut at the line's width
          break;
        }
        // At column 0 a new line would give no more room, so the word is cut here. Further right
        // the piece stays empty and the next round starts with a whole line.
        if (piece == 0 && c == 0) piece = R;
        break;  // the word moves on to the next line (the piece may be empty)
      }
    }
    zString& row = grid.rows[l];
    // Padding up to the write column is needed because replace throws when its position lies past
    // the end of the string.
    if (row.size() < static_cast<size_t>(c)) row.resize(c, ' ');
    row.replace(c, zString::npos, text.substr(0, piece));
    c += static_cast<int>(piece);
    // Blanks at the break are skipped, so the next line starts with a word.
    size_t next = text.find_first_not_of(' ', piece);
    text = next == zString::npos ? zString() : text.substr(next);
    grid.line = l;
    grid.column = c;
    if (text.empty() || l + 1 >= H) break;
    ++l;
    c = 0;
  }
}

int MessageDialog::bottomRowTop() const { return height() - kButtonRowHeight; }

void MessageDialog::build(const char* first, const char* second, bool run) {
  ResourceStringCache::Scope scope;
  // Saved before the wait cursor is set further down, for the destructor to restore.
  if (QWidget* main = fw::mainWindow()) savedCursor_ = main->cursor();

  zString firstText = first ? first : ResourceStringCache::text(fallbackId_);
  zString secondText = second ? second : "";

  // The text pane over control 200, counted in character cells.
  textPane_ = qobject_cast<QLabel*>(control(kTextControl));
  if (textPane_) {
    textPane_->setWordWrap(false);
    textPane_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFontMetrics metrics(textPane_->font());
    int cell = std::max(1, metrics.averageCharWidth());
    int lineHeight = std::max(1, metrics.lineSpacing());
    // At most 80 columns by 25 lines, however large the pane. Without a pane the grid has no lines
    // and the calls below write nothing.
    grid_ = TextGrid(std::min(80, textPane_->width() / cell), std::min(25, textPane_->height() / lineHeight));
  }
  addWrappedText(grid_, firstText);
  if (second) {
    addWrappedText(grid_, " ");
    addWrappedText(grid_, secondText);
  }
  if (textPane_) {
    QStringList rows;
    for (const zString& row : grid_.rows) rows << fw::toQt(row);
    while (!rows.isEmpty() && rows.back().isEmpty()) rows.removeLast();
    textPane_->setText(rows.join('\n'));
  }
  // Takes the help id as given, before it is cleared below for a box without buttons.
  setAsked({firstText, secondText, style_, helpId_});

  // Buttons: the standard set of the style, then Help.
  std::vector<ButtonKind> kinds = standardButtons(style_);
  if (kinds.empty()) helpId_ = 0;  // a Help button alone would never end the box
  if (helpId_ != 0) kinds.push_back(kHelp);
  // Stays -1 for other values of these bits. An index past the last button also leaves the box
  // without a default, and Help counts as a button here.
  int defaultIndex = -1;
  switch (style_ & 0xF00) {
    case 0x000: defaultIndex = 0; break;
    case 0x100: defaultIndex = 1; break;
    case 0x200: defaultIndex = 2; break;
  }
  if (!kinds.empty()) {
    // Each button gets an equal share of the width: 300 pixels for three buttons give cells of 100
    // and buttons 88 wide at 6, 106 and 206.
    int cellWidth = width() / static_cast<int>(kinds.size());
    int top = bottomRowTop();
    for (size_t i = 0; i < kinds.size(); ++i) {
      auto* button = new QPushButton(fw::toQt(ResourceStringCache::text(kinds[i].captionId)), this);
      button->setObjectName(QString::number(kinds[i].id));
      button->setGeometry(static_cast<int>(i) * cellWidth + 6, top + 6, cellWidth - 12, 25);
      button->setFocusPolicy(Qt::StrongFocus);
      button->setAutoDefault(false);
      int id = kinds[i].id;
      connect(button, &QPushButton::clicked, this, [this, id] { onButton(id); });
      buttonIds_.push_back(id);
      if (static_cast<int>(i) == defaultIndex) {
        button->setDefault(true);
        button->setFocus();
        defaultId_ = id;
      }
    }
  }

  // The icon of the style over control 650.
  int icon = style_ & 0xF0;
  // Other values show no icon and leave iconKind_ at 0.
  if (icon >= 0x10 && icon <= 0x40) {
    iconKind_ = icon;
    if (auto* place = qobject_cast<QLabel*>(control(kIconControl))) {
      int side = std::min(place->width(), place->height());
      place->setPixmap(style()->standardIcon(iconOf(icon)).pixmap(side, side));
      place->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
  }

  centreOnMainWindow();
  if (!kinds.empty()) {
    // Returns only when the box has ended; text, buttons and position must be complete by now.
    if (run) fw::Dialog::run();
    return;
  }
  // Without buttons: shown while the caller works.
  modeless_ = true;
  setModal(false);
  if (QWidget* main = fw::mainWindow()) {
    main->setCursor(Qt::WaitCursor);
    // Tells the destructor that there is a cursor to restore.
    cursorSet_ = true;
  }
  if (!startHidden_) showWhileWorking();
  if (fw::ScriptedResponder* responder = fw::ScriptedResponder::active()) responder->noteModeless(*this);
}

void MessageDialog::showWhileWorking() {
  show();
  // The window reaches the screen only once the window system's answer is
  // taken in; the caller goes on working without an event loop, so it is
  // taken in here, with user input and timers held back so that nothing
  // else runs.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
  // Paints at once, whereas update would wait for an event loop that is not running.
  repaint();
}

void MessageDialog::onButton(int id) {
  if (id == IDHELP) {
    fw::showHelp(helpId_);  // the box stays open
    return;
  }
  // Accepts ids 1 to 7, the range from IDOK to IDNO; others leave the box open.
  if (id >= IDOK && id <= IDNO) endDialog(id);
}

void MessageDialog::centreOnMainWindow() {
  QWidget* main = fw::mainWindow();
  // A minimized main window leaves the box where it is.
  if (main && main->isMinimized()) return;
  QWidget* owner = parentWidget() ? parentWidget() : main;
  QRect area;
  if (owner)
    area = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  else
    return;
  // A box of 400 in an area 1000 wide starts 300 from its left edge. One larger than the area is
  // aligned to the left or top edge, so that its beginning stays in view.
  int left = area.width() >= width() ? area.left() + (area.width() - width()) / 2 : area.left();
  int top = area.height() >= height() ? area.top() + (area.height() - height()) / 2 : area.top();
  move(left, top);
}
