/*
 * Runs the entry dialog for one badge record: it turns the table's current record into texts in a
 * two-column grid, one row per field, and turns the texts back into a record for inserting or
 * updating. The constructor fills the design list, derives the rows, builds the grid and then
 * takes the snapshot, and that order matters because the later steps read what the earlier ones
 * made. A cell is changed through a line editor in place or through a value list popup, tracked by
 * openEditor and popup_. Both must be closed into their cell before the texts are read, since
 * change detection, checks and storing work from the cell texts. A failed insert or update puts
 * the previous record back into the table.
 */
#include "windows/view/BadgeRecordDialog.h"

#include "database/DescriptorCounters.h"
#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"
#include "database/PhotoStore.h"
#include "windows/view/CounterRollOverDialog.h"
#include "windows/view/DescriptorMessages.h"
#include "windows/view/ValueListPopup.h"
#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>

namespace {

using namespace ids::ctl::BadgeRecord;
constexpr int kHelp = 9;

using ids::str::kNewRecordCaption, ids::str::kCurrentRecordCaption, ids::str::kHiddenText, ids::str::kCounterTooWide,
    ids::str::kErrorHeader, ids::str::kMissingOrBadInput, ids::str::kFieldTextTooLong, ids::str::kFieldTextNotStorable,
    ids::str::kDatabaseInUse;

constexpr int kLabelWidthLimit = 200;
constexpr int kGridMargin = 2;
const QColor kGrey(192, 192, 192);

bool isNumeric(const FieldDefinition& f) { return f.type == FieldDefinition::kNumeric; }
bool isCounter(const FieldDefinition& f) { return f.type == FieldDefinition::kCounter; }
bool isText(const FieldDefinition& f) { return f.type == FieldDefinition::kText; }
// The range test relies on the date, time and timestamp kinds being neighbours in the enumeration.
// A further kind placed between them would be taken for a timestamp by the last branch in
// buildRows.
bool isDateKind(const FieldDefinition& f) {
  return isText(f) && f.kind >= FieldDefinition::kDate && f.kind <= FieldDefinition::kTimestamp;
}
bool isLogical(const FieldDefinition& f) { return isText(f) && f.kind == FieldDefinition::kLogical; }
// The test for a non-empty list is what lets blankText call front() on it.
bool hasValueList(const FieldDefinition& f) {
  return isText(f) && f.kind == FieldDefinition::kPlain && f.hasValueList != 0 && !f.valueList.empty();
}

// The pattern has to take an int precision and then a double. The buffer holds the longest case
// numberText can ask for: a sign, 309 digits of the largest double, the point and 30 decimals make
// 341 characters.
zString printed(const char* pattern, int decimals, double value) {
  char text[400];
  std::snprintf(text, sizeof text, pattern, decimals, value);
  return text;
}

// The field's length serves as the number of decimals here: length 2 turns 3.5 into "3.50". The
// limit of 30 keeps the result inside the buffer of printed().
zString numberText(const FieldDefinition& f, double value) {
  return printed("%.*f", static_cast<int>(std::min<uint32_t>(f.length, 30)), value);
}

// Whether Windows-1252 holds every character of a text typed in Qt.
bool fitsCodePage(const QString& text) { return fw::toQt(fw::fromQt(text)) == text; }

// A numeric cell holds a number only when it holds a digit ("." alone, or a
// sign alone, counts as empty).
bool holdsDigit(const zString& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// from_chars takes neither leading blanks nor a plus sign, so both are skipped first; in return it
// ignores the locale and always reads "." as the decimal point. "+12.50" gives 12.5. A text
// without a readable number leaves 0, so callers that must tell empty from zero ask holdsDigit
// before.
double readNumber(const zString& text) {
  std::size_t from = 0;
  while (from < text.size() && (text[from] == ' ' || text[from] == '+')) ++from;
  double value = 0;
  std::from_chars(text.data() + from, text.data() + text.size(), value);
  return value;
}

// The file part of a path, as the dialog shows a photo file.
zString fileNamePart(const zString& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == zString::npos ? path : path.substr(slash + 1);
}

// The lambda takes unsigned char because toupper is undefined for negative values, which accented
// characters would be where char is signed.
bool equalsIgnoringCase(const zString& a, const zString& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::toupper(x) == std::toupper(y);
         });
}

// The picture check of a cell editor, except that a text the picture would
// have to change (a character Windows-1252 lacks, a text longer than the
// field) is kept as typed: the OK check refuses it with a message instead of
// cutting or replacing it unseen.
class CellValidator : public QValidator {
 public:
  CellValidator(QObject* parent, const zString& picture) : QValidator(parent), format_(picture) {}
  // Besides judging the text, this rewrites it in place to the form the picture gives it, so the
  // editor shows the fitted text while the user types.
  State validate(QString& input, int& pos) const override {
    // This comes before the fit because the conversion to the code page would already have changed
    // the character, and the picture would then judge a different text.
    if (!fitsCodePage(input)) return Intermediate;
    const fw::PictureFormat::Result r = format_.fit(fw::fromQt(input));
    if (r.state == fw::PictureFormat::State::Invalid) return keptAnyway(input) ? Intermediate : Invalid;
    const QString fitted = fw::toQt(r.text);
    if (fitted != input) {
      // A cursor at the end stays at the end even when the fitted text is longer, so typing
      // continues behind characters the picture added. Anywhere else it keeps its place, limited
      // to the new length.
      const bool atEnd = pos >= input.size();
      input = fitted;
      pos = atEnd ? static_cast<int>(input.size()) : std::min<int>(pos, static_cast<int>(input.size()));
    }
    return r.state == fw::PictureFormat::State::Acceptable ? Acceptable : Intermediate;
  }

 private:
  // Plain text over the picture's length: kept, refused on OK.
  bool keptAnyway(const QString& input) const {
    // Pictures starting with "X(" are the plain text ones made in buildRows; numeric pictures
    // start with "#9(" and stay strict. Control characters such as a tab are refused even in plain
    // text.
    const zString picture = format_.picture();
    return picture.rfind("X(", 0) == 0 && !input.isEmpty() &&
           std::all_of(input.begin(), input.end(), [](QChar c) { return c.unicode() >= 0x20; });
  }
  fw::PictureFormat format_;
};

// Storage texts of the current local time.
struct NowTexts {
  zString date, time, timestamp;
};

NowTexts nowTexts() {
  // One reading of the clock feeds all three texts, so date and time cannot fall on different
  // sides of midnight. In the tm fields years count from 1900 and months from 0, hence the two
  // additions below.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32], time[32], stamp[64];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  std::snprintf(stamp, sizeof stamp, "%s %s", date, time);
  return {date, time, stamp};
}

}  // namespace

// ------------------------------------------------------------------ grid

DataEntryGrid::DataEntryGrid(QWidget* parent, BadgeRecordDialog& dialog) : QTableWidget(parent), dialog_(dialog) {
  setObjectName("grid");
  setTabKeyNavigation(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt must not open editors by itself: buildGrid gives locked and list cells the editable flag
  // too, and the decision which cell opens is made in onCurrentCellChanged.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar is shown permanently because buildGrid subtracts its width once when it sizes the
  // value column.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// The old cell has to receive its text before the base class changes the current cell, because
// that change leads to onCurrentCellChanged, which compares the cell texts with the snapshot.
void DataEntryGrid::mousePressEvent(QMouseEvent* event) {
  // A click first closes the popup or ends the open edit.
  if (dialog_.popup())
    dialog_.closePopup(true);
  else
    dialog_.endCellEdit();
  QTableWidget::mousePressEvent(event);
}

// While a popup is open the keyboard belongs to its list, so focus arriving at the grid is handed
// on.
void DataEntryGrid::focusInEvent(QFocusEvent* event) {
  QTableWidget::focusInEvent(event);
  if (ValueListPopup* popup = dialog_.popup())
    if (QComboBox* list = popup->list()) list->setFocus();
}

void DataEntryGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Tab: dialog_.moveToRow(1); return;
    case Qt::Key_Backtab: dialog_.moveToRow(-1); return;
    case Qt::Key_Down: dialog_.moveToRow(1); return;
    case Qt::Key_Up: dialog_.moveToRow(-1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The dialog's currentRow() is -1 for a cell that is current but not selected, so Enter does
      // nothing after the selection was cleared.
      if (dialog_.currentRow() >= 0) dialog_.onCurrentCellChanged(dialog_.currentRow());
      return;
    case Qt::Key_Escape: dialog_.onButton(2); return;  // no cell is being edited: Cancel
    default:
      if (!dialog_.typeIntoCurrentCell(event)) QTableWidget::keyPressEvent(event);
  }
}

// Returning true tells Qt the move was handled, so Tab keeps circling through the rows and does
// not go on to the next control.
bool DataEntryGrid::focusNextPrevChild(bool next) {
  dialog_.moveToRow(next ? 1 : -1);
  return true;
}

// Any scrolling commits the open edit first, including scrolling started by moveToRow when it
// wraps around.
void DataEntryGrid::scrollContentsBy(int dx, int dy) {
  dialog_.endCellEdit();
  QTableWidget::scrollContentsBy(dx, dy);
}

// ---------------------------------------------------------- cell editor

namespace {
// The cell editor that is open, if any (one grid edits one cell at a time).
QPointer<QLineEdit> openEditor;
}  // namespace

// Called by the view when onCurrentCellChanged asks for an edit. The validator is a child of the
// editor and goes with it. The const_cast is needed because this override is const while
// installEventFilter wants a non-const object.
QWidget* DataEntryCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                           const QModelIndex& index) const {
  const int row = index.row();
  auto* editor = new fw::FormattedEdit(parent, 0);
  editor->setObjectName("cellEditor");
  editor->setFrame(false);
  editor->setValidator(new CellValidator(editor, dialog_.rowPicture(row)));
  editor->installEventFilter(const_cast<DataEntryCellEditor*>(this));
  // The menu's Paste trims the clipboard text as the keys do.
  editor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor, &QWidget::customContextMenuRequested, editor, [this, editor](const QPoint& at) {
    // createStandardContextMenu hands the menu over to the caller, so the unique_ptr frees it once
    // exec returns.
    std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
    if (QAction* paste = menu->findChild<QAction*>("edit-paste")) {
      // The line edit's own paste is disconnected first; otherwise the text would be inserted
      // twice, once untrimmed.
      QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
      connect(paste, &QAction::triggered, editor, [this, editor] { dialog_.pasteInto(editor); });
    }
    menu->exec(editor->mapToGlobal(at));
  });
  openEditor = editor;
  return editor;
}

// endCellEdit clears openEditor before the view gets here, and a new editor may have been opened
// meanwhile. The comparison keeps a late destroy of the old editor from clearing the pointer to
// the new one.
void DataEntryCellEditor::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (openEditor == editor) openEditor = nullptr;
  QStyledItemDelegate::destroyEditor(editor, index);
}

void DataEntryCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(index.data(Qt::EditRole).toString());
}

void DataEntryCellEditor::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  // The typed text as it stands: nothing is cut or replaced here.
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) model->setData(index, edit->text(), Qt::EditRole);
}

// Takes the keys that end or leave an edit before the base class applies its own meaning to them;
// returning true stops the key there. Other keys go on to the standard delegate handling.
bool DataEntryCellEditor::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QLineEdit*>(object);
  if (!editor || event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(object, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->matches(QKeySequence::Paste)) {
    dialog_.pasteInto(editor);
    return true;
  }
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The edit is ended before the move, since onCurrentCellChanged opens no line editor while
      // openEditor is still set.
      dialog_.endCellEdit();
      dialog_.moveToRow(1);
      return true;
    case Qt::Key_Backtab:
      dialog_.endCellEdit();
      dialog_.moveToRow(-1);
      return true;
    case Qt::Key_Escape: dialog_.cancelCellEdit(); return true;
    default: return QStyledItemDelegate::eventFilter(object, event);
  }
}

// --------------------------------------------------------------- dialog

int32_t& BadgeRecordDialog::rememberedDesign() {
  // Shared by all dialogs and kept while the program runs: insertRecord writes the design of the
  // record just stored, and fillDesigns preselects it for the next new record.
  static int32_t design = 0;
  return design;
}

BadgeRecordDialog::BadgeRecordDialog(QWidget* parent, BadgeDescriptor& descriptor, BadgeTable& table,
                                     const PhotoStore& photos, bool newRecord, const Options& options)
    : fw::Dialog(parent, kTemplateId),
      descriptor_(descriptor),
      table_(table),
      photos_(photos),
      newRecord_(newRecord),
      options_(options) {
  setWindowTitle(fw::toQt(fw::loadString(newRecord ? kNewRecordCaption : kCurrentRecordCaption)));

  // Photo file of the record: none for a new one, nor for a signature.
  zString photo;
  if (!newRecord_) {
    const zString stored = table_.record().photo();
    if (!stored.empty() && stored.find(".SIG") == zString::npos) photo = fileNamePart(photos_.photoFilePath());
  }
  fw::setControlText(this, kPhotoName, photo);

  fillDesigns();
  fw::setChecked(this, kChangedBox, equalsIgnoringCase(table_.record().changed(), "X"));
  // Design list and changed box can be used only with exactly four special columns; fillDesigns
  // applies the same test before it reads the template number of an existing record.
  if (descriptor_.specialColumnCount() != 4) {
    if (QWidget* w = control(kDesignList)) w->setEnabled(false);
    if (QWidget* w = control(kChangedBox)) w->setEnabled(false);
  }

  buildRows();
  buildGrid();
  if (QWidget* note = control(kRequiredNote)) note->setVisible(anyRequired_);
  if (QWidget* w = control(kAllNow)) w->setEnabled(anyDateKind_);
  if (QWidget* w = control(kNow)) w->setEnabled(false);
  if (QWidget* w = control(kReset)) w->setEnabled(!newRecord_);

  // The snapshot Reset returns to and changes are measured against.
  for (int r = 0; r < rowCount(); ++r) snapshotTexts_.push_back(cellText(r));
  if (auto* designs = controlAs<QComboBox>(kDesignList)) snapshotDesign_ = std::max(designs->currentIndex(), 0);
  snapshotChanged_ = fw::isChecked(this, kChangedBox);

  if (auto* designs = controlAs<QComboBox>(kDesignList)) {
    connect(designs, &QComboBox::currentIndexChanged, this, [this](int) {
      if (!userClickedChanged_ && !building_) fw::setChecked(this, kChangedBox, true);
    });
    designs->installEventFilter(this);
  }
  if (auto* changed = controlAs<QCheckBox>(kChangedBox)) {
    // clicked is not emitted by setChecked, so ticks made by the dialog itself are not mistaken
    // for the user's own choice, which switches automatic ticking off.
    connect(changed, &QCheckBox::clicked, this, [this] { userClickedChanged_ = true; });
    changed->installEventFilter(this);
  }
  // Focus reaching one of these ends the edit through eventFilter. The kNow button is left out
  // because focusLeavesGrid clears the selection, and with it the row the button is meant for.
  for (const int id : {1, kReset, kClear, kAllNow})
    if (QWidget* w = control(id)) w->installEventFilter(this);

  // Has to happen before the first cell is made current: the currentCellChanged handler returns
  // early while building_ is set, and the cell would not open.
  building_ = false;
  if (rowCount() > 0) {
    // The first row the user can change takes the first key typed.
    int first = 0;
    while (first < rowCount() - 1 && rows_[static_cast<std::size_t>(first)].locked) ++first;
    grid_->setCurrentCell(first, 1, QItemSelectionModel::NoUpdate);
    grid_->setFocus();
  }
  // No cell stays selected until the user picks one.
  grid_->clearSelection();
}

BadgeRecordDialog::~BadgeRecordDialog() {
  if (popup_) delete popup_;
}

// row.field is the index in the descriptor, not the position in the grid; the two differ as soon
// as a display order is in force. The reference points into the descriptor's own list.
const FieldDefinition& BadgeRecordDialog::fieldOf(const Row& row) const {
  return descriptor_.fields().fields[static_cast<std::size_t>(row.field)];
}

// List positions and design numbers differ when slots are unnamed: with names in slots 1 and 3
// only, a wanted design 3 selects position 1. A wanted design without a name falls back to the
// first item.
void BadgeRecordDialog::fillDesigns() {
  auto* designs = controlAs<QComboBox>(kDesignList);
  if (!designs) return;
  int32_t wanted = 0;
  if (newRecord_)
    wanted = rememberedDesign();
  else if (descriptor_.specialColumnCount() == 4)
    wanted = static_cast<int32_t>(table_.record().templateNumber());
  int select = 0;
  // Every numbered slot: the named designs need not be the first ones.
  for (int32_t j = 0; j < static_cast<int32_t>(descriptor_.designNames().count()); ++j) {
    const zString* name = descriptor_.designName(j);
    if (!name || name->empty()) continue;
    char number[16];
    // chosenDesign reads this number back from the item text, so it must stay at the front. The
    // padding blank does no harm there: " 3 - Visitor" gives 3.
    std::snprintf(number, sizeof number, "%2d", j);
    // Taken before addItem, when the count still equals the position the new item will get.
    if (j == wanted) select = designs->count();
    designs->addItem(fw::toQt(zString(number) + " - " + *name), j);
  }
  designs->setCurrentIndex(designs->count() > 0 ? select : -1);
}

void BadgeRecordDialog::buildRows() {
  const int32_t n = descriptor_.fields().count();
  // The display order gives the field of each row; anything but a
  // permutation of the fields falls back to the field order.
  std::vector<int32_t> order(static_cast<std::size_t>(n));
  // n different values below n must be a permutation, so range and repetition are all that need
  // testing. Display orders 2, 0, 2 fail at the third field, and the rows then follow the fields
  // as 0, 1, 2.
  std::vector<bool> seen(static_cast<std::size_t>(n), false);
  bool permutation = true;
  for (int32_t i = 0; i < n && permutation; ++i) {
    const uint32_t f = descriptor_.fields().fields[static_cast<std::size_t>(i)].displayOrder;
    permutation = f < static_cast<uint32_t>(n) && !seen[f];
    if (permutation) {
      seen[f] = true;
      order[static_cast<std::size_t>(i)] = static_cast<int32_t>(f);
    }
  }
  if (!permutation) std::iota(order.begin(), order.end(), 0);

  for (const int32_t index : order) {
    Row row;
    row.field = index;
    const FieldDefinition& f = fieldOf(row);
    const bool guarded = !options_.supervisor;
    // A supervisor sees every field. For others a hidden counter is still shown on a new record,
    // and hidden once the record exists.
    row.hidden = guarded && f.hidden != 0 && !(isCounter(f) && newRecord_);
    // Counters are locked for supervisors too, because their value comes from the descriptor and
    // not from typing.
    row.locked = isCounter(f) || row.hidden || (guarded && f.fieldLock != 0);
    row.list = !row.locked && (isLogical(f) || hasValueList(f));
    if (isNumeric(f)) {
      // Precision 8 with length 2 gives "#9(7)'.'9(2)": seven places before the point and two
      // behind. Where the precision yields no more than one digit, 15 places are allowed.
      const int digits = f.precision - 1 > 1 ? f.precision - 1 : 15;
      row.picture = "#9(" + std::to_string(digits) + ")";
      if (f.length > 0) row.picture += "'.'9(" + std::to_string(f.length) + ")";
      row.picture = row.picture.substr(0, 256);
    } else if (isCounter(f)) {
      row.picture = "X(99)";
    } else if (isDateKind(f)) {
      const int base = static_cast<int>(descriptor_.options().century);
      const bool seconds = descriptor_.options().showSeconds != 0;
      // The formatter accepts an empty text; whether the field may be empty is decided by
      // failingRow from the nullable flag.
      const int flags = DateTimeFormatter::kEmptyAllowed;
      if (f.kind == FieldDefinition::kDate)
        row.formatter = std::make_unique<DateEdit>(base, flags);
      else if (f.kind == FieldDefinition::kTime)
        row.formatter = std::make_unique<TimeEdit>(seconds, flags);
      else
        row.formatter = std::make_unique<DateTimeEdit>(base, seconds, flags);
      row.picture = row.formatter->picture();
      anyDateKind_ = true;
    } else {
      // maxLength is kept beside the picture because CellValidator lets longer plain text stand,
      // and failingRow then measures the text against this number.
      row.maxLength = static_cast<int32_t>(std::min<uint32_t>(f.length, dbRecord::kSlot - 1));
      row.picture = "X(" + std::to_string(row.maxLength) + ")";
    }
    if (f.nullable == 0) anyRequired_ = true;
    rows_.push_back(std::move(row));
  }
}

void BadgeRecordDialog::buildGrid() {
  QWidget* panel = control(kPanel);
  grid_ = new DataEntryGrid(panel ? panel : this, *this);
  cellEditor_ = new DataEntryCellEditor(*this);
  // setItemDelegateForColumn takes no ownership, so the grid is made the parent to have the
  // delegate deleted with it.
  cellEditor_->setParent(grid_);
  grid_->setItemDelegateForColumn(1, cellEditor_);
  if (panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(kGridMargin, kGridMargin, kGridMargin, kGridMargin);
    layout->addWidget(grid_);
  }
  grid_->setColumnCount(2);
  grid_->setRowCount(rowCount());

  const QFontMetrics metrics(font());
  int widest = 0;
  for (int r = 0; r < rowCount(); ++r) {
    Row& row = rows_[static_cast<std::size_t>(r)];
    const FieldDefinition& f = fieldOf(row);
    const zString name = descriptor_.fields().displayName(row.field);
    widest = std::max(widest, metrics.horizontalAdvance(fw::toQt(name)));
    auto* label = new QTableWidgetItem(fw::toQt(f.nullable == 0 ? "*" + name : name));
    label->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(r, 0, label);
    auto* value = new QTableWidgetItem;
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    if (row.locked) value->setBackground(kGrey);
    // The item must be in the grid before setCellText runs, which finds it by row and does nothing
    // when there is none.
    grid_->setItem(r, 1, value);
    setCellText(r, initialText(row));
  }
  // The label column gets 40 percent more than the widest name, up to the limit: a name 100 pixels
  // wide gives 140, one of 150 would give 210 and is held at 200. The width is measured without
  // the asterisk of required fields.
  const int labelWidth = std::min(widest * 140 / 100, kLabelWidthLimit);
  grid_->setColumnWidth(0, labelWidth);
  // What remains of the panel after margins, frame and scroll bar goes to the value column, but
  // never less than 40 pixels.
  const int client = (panel ? panel->width() : width()) - 2 * kGridMargin - 2 * grid_->frameWidth() -
                     grid_->verticalScrollBar()->sizeHint().width();
  grid_->setColumnWidth(1, std::max(client - labelWidth, 40));

  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int previousRow, int) {
    if (building_ || row < 0) return;
    if (column != 1) {
      // Making column 1 current sends this signal again, so the cell is opened by the nested call
      // and this one can return.
      grid_->setCurrentCell(row, 1);
      return;
    }
    // In that nested call the previous row already equals the row. Without the test on popup_, a
    // click on a label would move to the row but not open its cell.
    if (row != previousRow || !popup_) onCurrentCellChanged(row);
  });
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) {
    // A click on the current cell opens it again.
    if (!building_ && row == currentRow() && !popup_ && !openEditor) onCurrentCellChanged(row);
  });
}

zString BadgeRecordDialog::counterText(const FieldDefinition& f) {
  const dbRecord& record = table_.record();
  // The index comes from the distance to the start of the field list, so f must be an element of
  // that list; a copy passed in would give a meaningless index.
  const int32_t index = static_cast<int32_t>(&f - descriptor_.fields().fields.data());
  double value = f.counterValue;
  if (!newRecord_) value = record.fieldIsNoData(index) ? 0 : record.fieldNumber(index);
  char text[64];
  // Negative values are raised to 0 first, because converting a negative double to an unsigned
  // type is undefined.
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(std::max(value, 0.0)));
  zString shown = text;
  // Read before the question below can change the field's form. With width 3 and value 1000 the
  // user is asked; after a reset the "1" is padded to "001" if the fill character is a zero, while
  // the widened or floating "1000" is longer than the old width and stays unpadded.
  const uint32_t width = f.fixedLength;
  if (width > 0 && shown.size() > width) {
    const zString message =
        fillText(fw::loadString(kCounterTooWide), {descriptor_.fields().displayName(index)});
    // The question gets the parent window as its owner because this runs from the constructor,
    // through buildGrid and initialText, before the dialog itself is shown.
    CounterRollOverDialog ask(parentWidget(), message);
    switch (ask.ask()) {
      case CounterRollOverDialog::kResetToOne:
        descriptor_.setNextCounterValue(static_cast<std::size_t>(index), 1);
        shown = "1";
        saveDescriptor(descriptor_);
        break;
      case CounterRollOverDialog::kWiden:
        descriptor_.setFixedForm(static_cast<std::size_t>(index), static_cast<uint32_t>(shown.size()), f.fillCharacter);
        saveDescriptor(descriptor_);
        break;
      case CounterRollOverDialog::kFloating:
        descriptor_.setFixedForm(static_cast<std::size_t>(index), 0, 0);
        saveDescriptor(descriptor_);
        break;
      case CounterRollOverDialog::kIgnore: break;
    }
  }
  // A fill character of 0 cannot be shown: the value stays as it is.
  if (width > 0 && shown.size() < width && f.fillCharacter != 0)
    shown.insert(0, width - shown.size(), static_cast<char>(f.fillCharacter));
  return shown;
}

// The text a cleared cell gets, also used for a new record without automatic filling. A numeric
// field gets a zero with its decimals, such as "0.00", so it is stored as a number and not as
// missing data.
zString BadgeRecordDialog::blankText(const Row& row) const {
  const FieldDefinition& f = fieldOf(row);
  if (isNumeric(f)) return numberText(f, 0);
  if (isLogical(f)) return f.falseLabel;
  if (hasValueList(f)) return f.valueList.front();
  return {};
}

zString BadgeRecordDialog::initialText(Row& row) {
  const FieldDefinition& f = descriptor_.fields().fields[static_cast<std::size_t>(row.field)];
  const dbRecord& record = table_.record();
  // Counters are handled before the general hidden test, and a hidden one never reaches
  // counterText, which could put a question to the user.
  if (isCounter(f)) return row.hidden ? fw::loadString(kHiddenText) : counterText(f);
  if (row.hidden) return fw::loadString(kHiddenText);
  // On a new record the table still holds the record that was current before. Fields marked for
  // automatic filling take their text from it when the option is on; the others start blank.
  const bool blank = newRecord_ && !(options_.autoFillIn && f.autoFillIn != 0);
  if (isNumeric(f)) {
    if (record.fieldIsNoData(row.field)) return {};
    return blank ? numberText(f, 0) : numberText(f, record.fieldNumber(row.field));
  }
  if (blank) return blankText(row);
  zString stored = record.fieldText(row.field);
  if (row.formatter) {
    // storageToDisplay gives the bare value and the picture then puts it into display form. An
    // empty value skips the fit, so the cell is really empty and does not show bare separators.
    const zString digits = row.formatter->storageToDisplay(stored);
    return digits.empty() ? zString() : fw::PictureFormat(row.picture).fit(digits).text;
  }
  if (f.length > 0 && stored.size() > f.length) stored.resize(f.length);
  // Anything other than "T", an empty text included, shows as the false label.
  if (isLogical(f)) return stored == "T" ? f.trueLabel : f.falseLabel;
  return stored;
}

// Includes the leading asterisk of a required field, unlike the descriptor's displayName.
zString BadgeRecordDialog::rowLabel(int row) const {
  const QTableWidgetItem* item = grid_->item(row, 0);
  return item ? fw::fromQt(item->text()) : zString();
}

zString BadgeRecordDialog::cellText(int row) const {
  const QTableWidgetItem* item = grid_->item(row, 1);
  return item ? fw::fromQt(item->text()) : zString();
}

void BadgeRecordDialog::setCellText(int row, const zString& text) {
  if (QTableWidgetItem* item = grid_->item(row, 1)) item->setText(fw::toQt(text));
}

// List rows count as read-only because their text changes through the popup and not by typing.
bool BadgeRecordDialog::cellReadOnly(int row) const {
  const Row& r = rows_[static_cast<std::size_t>(row)];
  return r.locked || r.list;
}

bool BadgeRecordDialog::rowIsListRow(int row) const { return rows_[static_cast<std::size_t>(row)].list; }

zString BadgeRecordDialog::rowPicture(int row) const { return rows_[static_cast<std::size_t>(row)].picture; }

bool BadgeRecordDialog::rowIsDateKind(int row) const {
  return row >= 0 && row < rowCount() && rows_[static_cast<std::size_t>(row)].formatter != nullptr;
}

// Looks at the field's flags alone. Unlike row.locked it does not cover counters as such, so
// callers that must spare those test isCounter as well.
bool BadgeRecordDialog::protectedRow(const Row& row) const {
  const FieldDefinition& f = fieldOf(row);
  return !options_.supervisor && (f.hidden != 0 || f.fieldLock != 0);
}

// Gives -1 for a cell that is current but not selected, as after focusLeavesGrid or
// cancelCellEdit. Code that needs the position regardless of selection, such as moveToRow, asks
// the grid directly.
int BadgeRecordDialog::currentRow() const {
  const QTableWidgetItem* item = grid_->currentItem();
  return item && item->isSelected() ? item->row() : -1;
}

QLineEdit* BadgeRecordDialog::cellEditor() const { return openEditor; }

// --------------------------------------------------------- working the grid

void BadgeRecordDialog::onCurrentCellChanged(int row) {
  // Closing the popup first writes its choice into the old cell, so the comparison in
  // tickChangedWhenNeeded already sees it.
  closePopup(true);
  grid_->setFocus();
  tickChangedWhenNeeded();
  if (row < 0 || row >= rowCount()) return;
  // Must run before the cell opens, because enableNow switches the button off while an editor is
  // open.
  enableNow();
  const Row& r = rows_[static_cast<std::size_t>(row)];
  if (r.list) {
    const FieldDefinition& f = fieldOf(r);
    const std::vector<zString> items = isLogical(f) ? std::vector<zString>{f.falseLabel, f.trueLabel} : f.valueList;
    QTableWidgetItem* item = grid_->item(row, 1);
    popup_ = new ValueListPopup(grid_->viewport(), grid_->visualItemRect(item), items, cellText(row));
    popupRow_ = row;
    popup_->closedByKey = [this](int step) { onPopupDone(step); };
  } else if (!r.locked && !openEditor) {
    // Callers have to end a previous edit first: with openEditor still set, the new row becomes
    // current but is not opened.
    grid_->editItem(grid_->item(row, 1));
  }
}

void BadgeRecordDialog::enableNow() {
  const int row = currentRow();
  // rowIsDateKind comes first because it rejects a row of -1, which must not reach the index into
  // rows_.
  if (QWidget* now = control(kNow)) now->setEnabled(rowIsDateKind(row) && !openEditor && !rows_[static_cast<std::size_t>(row)].locked);
}

void BadgeRecordDialog::selectCell(int row) {
  if (row < 0 || row >= rowCount()) return;
  endCellEdit();
  if (row == grid_->currentRow()) {
    // The current cell again: no change is signalled.
    grid_->setCurrentCell(row, 1);
    onCurrentCellChanged(row);
    return;
  }
  grid_->setCurrentCell(row, 1);
}

// Lets the user start typing on a cell without opening it first: the cell is opened and the same
// key is sent on, so the first character is not lost. False leaves the key to the table's own
// handling.
bool BadgeRecordDialog::typeIntoCurrentCell(QKeyEvent* key) {
  const QString text = key->text();
  if (text.isEmpty() || !text.at(0).isPrint() || popup_) return false;
  // The current cell may already be open without holding the focus (the
  // dialog opens it before it is shown), or current without being open.
  if (!openEditor) {
    const int row = grid_->currentRow();
    if (row < 0 || row >= rowCount() || rows_[static_cast<std::size_t>(row)].locked) return false;
    selectCell(row);
  }
  // selectCell opened either a line editor or, for a list row, a popup, so the key goes to
  // whichever exists.
  QWidget* target = openEditor ? static_cast<QWidget*>(openEditor) : popup_ ? popup_->list() : nullptr;
  if (!target) return false;
  target->setFocus();
  // sendEvent delivers at once and takes no ownership, so the copy can live on the stack.
  QKeyEvent copy(key->type(), key->key(), key->modifiers(), text);
  QApplication::sendEvent(target, &copy);
  return true;
}

// Fills a cell the way a user would: insert passes the text through the validator, and the Return
// key commits it and moves on to the next row. Locked and list rows open no line editor, so the
// call leaves their text alone.
void BadgeRecordDialog::typeIntoCell(int row, const zString& text) {
  selectCell(row);
  QLineEdit* editor = openEditor;
  if (!editor) return;
  editor->selectAll();
  editor->del();
  editor->insert(fw::toQt(text));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
}

// Wraps at both ends: with five rows, a step of 1 from row 4 goes to row 0, and a step of -1 from
// row 0 goes to row 4. Locked rows are visited as well. Without a current row it starts at row 0
// whatever the step.
void BadgeRecordDialog::moveToRow(int step) {
  const int n = rowCount();
  if (n == 0) return;
  const int from = grid_->currentRow();
  int row = from < 0 ? 0 : from + step;
  if (row >= n) {
    row = 0;
    grid_->scrollToTop();
  } else if (row < 0) {
    row = n - 1;
    grid_->scrollToBottom();
  }
  // With a single row the move ends where it began and no change is signalled, so the cell is
  // opened by hand.
  if (row == from) {
    grid_->setCurrentCell(row, 1);
    onCurrentCellChanged(row);
  } else {
    grid_->setCurrentCell(row, 1);
  }
}

// The pointer is cleared before the signals go out, so a nested call, for example from a scroll or
// a focus change, finds nothing to end and does not commit twice.
void BadgeRecordDialog::endCellEdit() {
  if (QLineEdit* editor = openEditor) {
    openEditor = nullptr;
    // The commit comes first because closing the editor releases it along with the typed text.
    emit cellEditor_->commitData(editor);
    emit cellEditor_->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

// Closing without commitData leaves the cell's earlier text in place. With the selection gone the
// grid has no chosen row, and a further Escape reaches the grid, where it means Cancel.
void BadgeRecordDialog::cancelCellEdit() {
  if (QLineEdit* editor = openEditor) {
    openEditor = nullptr;
    emit cellEditor_->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
  }
  grid_->clearSelection();
  enableNow();
}

// Like endCellEdit, this clears the member first so that events caused by hiding the popup cannot
// come back and close it again.
void BadgeRecordDialog::closePopup(bool keepChoice) {
  if (!popup_) return;
  ValueListPopup* popup = popup_;
  popup_ = nullptr;
  // The row is the one remembered when the popup opened, because the current row may already have
  // moved on.
  if (keepChoice) setCellText(popupRow_, popup->chosenText());
  popupRow_ = -1;
  popup->closedByKey = nullptr;
  popup->hide();
  // Deleted later and not at once, since the call can come from the popup's own key handling
  // through onPopupDone.
  popup->deleteLater();
}

void BadgeRecordDialog::onPopupDone(int step) {
  closePopup(true);
  grid_->setFocus();
  moveToRow(step);
}

// Once this has run, the cell texts hold everything the user entered. The button actions after it
// in onButton depend on that.
void BadgeRecordDialog::focusLeavesGrid() {
  endCellEdit();
  closePopup(true);
  grid_->clearSelection();
  if (QWidget* now = control(kNow)) now->setEnabled(false);
}

// A copied "ABC\r\n" is pasted as "ABC"; breaks inside the text are kept. The trimmed text also
// replaces the clipboard's content, but only if something was cut off.
void BadgeRecordDialog::pasteInto(QLineEdit* editor) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  QString text = clipboard->text();
  qsizetype end = text.size();
  while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n')) --end;
  if (end != text.size()) {
    text.truncate(end);
    clipboard->setText(text);
  }
  editor->insert(text);
}

// The design list ends the edit on a mouse press and not on receiving focus; the other watched
// controls do it on focus. The event is passed on in either case, so the control still reacts to
// it.
bool BadgeRecordDialog::eventFilter(QObject* object, QEvent* event) {
  const bool leaves = (event->type() == QEvent::FocusIn && object != control(kDesignList)) ||
                      (event->type() == QEvent::MouseButtonPress && object == control(kDesignList));
  if (leaves && !building_) focusLeavesGrid();
  return fw::Dialog::eventFilter(object, event);
}

// ---------------------------------------------------------------- buttons

void BadgeRecordDialog::tickChangedWhenNeeded() {
  if (userClickedChanged_ || fw::isChecked(this, kChangedBox) || building_) return;
  // Works in one direction: a text that differs from the snapshot ticks the box, but typing the
  // old text again does not untick it.
  for (int r = 0; r < rowCount(); ++r) {
    if (cellText(r) != snapshotTexts_[static_cast<std::size_t>(r)]) {
      if (auto* box = controlAs<QCheckBox>(kChangedBox)) box->setChecked(true);
      return;
    }
  }
}

// Does nothing for other kinds of row or for -1, so onButton may pass on currentRow() unchecked.
void BadgeRecordDialog::putNow(int row) {
  if (!rowIsDateKind(row)) return;
  Row& r = rows_[static_cast<std::size_t>(row)];
  const NowTexts now = nowTexts();
  const int kind = fieldOf(r).kind;
  const zString stored = kind == FieldDefinition::kDate ? now.date : kind == FieldDefinition::kTime ? now.time : now.timestamp;
  // Takes the same way from storage form to picture as initialText, so the cell looks like one
  // loaded from a record.
  setCellText(row, fw::PictureFormat(r.picture).fit(r.formatter->storageToDisplay(stored)).text);
}

void BadgeRecordDialog::allNow() {
  for (int row = 0; row < rowCount(); ++row) {
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.formatter && !protectedRow(r)) putNow(row);
  }
  tickChangedWhenNeeded();
}

void BadgeRecordDialog::reset() {
  if (auto* designs = controlAs<QComboBox>(kDesignList)) {
    // Without the blocker, the index change would run the handler that ticks the changed box.
    const QSignalBlocker quiet(designs);
    designs->setCurrentIndex(snapshotDesign_);
  }
  fw::setChecked(this, kChangedBox, snapshotChanged_);
  // Hands the changed box back to automatic ticking after the user's own click on it.
  userClickedChanged_ = false;
  for (int row = 0; row < rowCount(); ++row) {
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (isCounter(fieldOf(r)) || protectedRow(r)) continue;
    setCellText(row, snapshotTexts_[static_cast<std::size_t>(row)]);
  }
}

void BadgeRecordDialog::clear() {
  if (auto* designs = controlAs<QComboBox>(kDesignList)) {
    const QSignalBlocker quiet(designs);
    designs->setCurrentIndex(designs->count() > 0 ? 0 : -1);
  }
  // Has to be false before the call at the end, which otherwise returns without comparing the
  // texts. As the list's signals are blocked above, that comparison alone can tick the box here.
  userClickedChanged_ = false;
  for (int row = 0; row < rowCount(); ++row) {
    const Row& r = rows_[static_cast<std::size_t>(row)];
    if (isCounter(fieldOf(r)) || protectedRow(r)) continue;
    setCellText(row, blankText(r));
  }
  tickChangedWhenNeeded();
}

void BadgeRecordDialog::onButton(int id) {
  if (id == kNow) {
    // Read while the cell is still selected. The edit is ended before the time is written, because
    // a later commit would overwrite it with the typed text.
    const int row = currentRow();
    endCellEdit();
    putNow(row);
    moveToRow(1);
    // moveToRow can enable the button again when the next row is a date kind too; after a use it
    // is switched off regardless.
    if (QWidget* now = control(kNow)) now->setEnabled(false);
    tickChangedWhenNeeded();
    return;
  }
  focusLeavesGrid();
  switch (id) {
    case kAllNow: allNow(); return;
    case kReset: reset(); tickChangedWhenNeeded(); return;
    case kClear: clear(); return;
    case kHelp: fw::showHelp(ids::help::kDataEntry); return;
    default: fw::Dialog::onButton(id);
  }
}

// ------------------------------------------------------------- validation

int BadgeRecordDialog::failingRow(zString& message) const {
  // Stops at the first row that fails, gives its number and fills the message; with -1 the message
  // is left untouched.
  for (int row = 0; row < rowCount(); ++row) {
    const Row& r = rows_[static_cast<std::size_t>(row)];
    const FieldDefinition& f = fieldOf(r);
    // Rows that are not stored are not examined: counters, hidden rows, and
    // on a current record the rows the user may not change.
    if (isCounter(f) || r.hidden || (!newRecord_ && protectedRow(r))) continue;
    const zString name = descriptor_.fields().displayName(r.field);
    const QTableWidgetItem* item = grid_->item(row, 1);
    const QString typed = item ? item->text() : QString();
    // Tested on the Qt text before conversion, because the tests below work on the converted text
    // and could no longer notice a lost character.
    if (!fitsCodePage(typed)) {
      message = fillText(fw::loadString(kFieldTextNotStorable), {name});
      return row;
    }
    const zString text = fw::fromQt(typed);
    bool empty = text.empty();
    if (isNumeric(f)) {
      empty = !holdsDigit(text);
    } else if (r.formatter) {
      // A cell with nothing but separators counts as empty, so it passes the format check and is
      // refused only if the field is required.
      empty = !holdsDigit(text);
      int start = 0, end = 0;
      if (!empty && !r.formatter->validate(text, start, end)) {
        message = fillText(fw::loadString(kMissingOrBadInput), {name});
        return row;
      }
    } else if (isLogical(f)) {
      // A logical cell shows one of its two labels, so it cannot be missing, even if a label
      // happens to be blank.
      empty = false;
    } else if (r.maxLength > 0 && text.size() > static_cast<std::size_t>(r.maxLength)) {
      message = fillText(fw::loadString(kFieldTextTooLong), {name, std::to_string(r.maxLength)});
      return row;
    }
    if (f.nullable == 0 && empty) {
      message = fillText(fw::loadString(kMissingOrBadInput), {name});
      return row;
    }
  }
  return -1;
}

// The base class's checks run only after all rows have passed.
bool BadgeRecordDialog::checkControls() {
  zString message;
  if (failingRow(message) >= 0) {
    showMessage(kErrorHeader, message, 0, MessageStyle::kQuestionOk);
    return false;
  }
  return fw::Dialog::checkControls();
}

// ---------------------------------------------------------------- storing

int32_t BadgeRecordDialog::chosenDesign() const {
  auto* designs = controlAs<QComboBox>(kDesignList);
  // 0 means both design 0 and no choice at all; callers cannot tell the two apart.
  if (!designs || designs->currentIndex() < 0) return 0;
  // The number at the start of the item.
  return std::atoi(fw::fromQt(designs->currentText()).c_str());
}

void BadgeRecordDialog::fillRecordBuffer(bool forInsert) {
  // Works on a copy that starts from the table's record, so whatever is not set below, such as the
  // key, keeps its value.
  dbRecord record = table_.record();
  for (const Row& r : rows_) {
    const FieldDefinition& f = fieldOf(r);
    const int32_t i = r.field;
    // An update leaves counters and protected fields as they were stored, whatever their cells
    // show. An insert goes through all rows, because the copy still carries values of the previous
    // record.
    if (!forInsert && (isCounter(f) || protectedRow(r))) continue;
    // The row number is the distance from the start of rows_, which works only because the loop
    // runs by reference.
    const int row = static_cast<int>(&r - rows_.data());
    const zString text = cellText(row);
    if (isCounter(f)) {
      // The number itself is stored, not the cell text, which may be padded with fill characters.
      record.setFieldNumber(i, f.counterValue);
    } else if (r.hidden) {
      // A hidden field of a new record stores nothing.
      if (isNumeric(f))
        record.setFieldNoData(i);
      else
        record.setFieldText(i, {});
    } else if (isNumeric(f)) {
      // Keeps an empty cell apart from zero: "0.00" is stored as a number, an empty text or a lone
      // sign as no data.
      if (holdsDigit(text))
        record.setFieldNumber(i, readNumber(text));
      else
        record.setFieldNoData(i);
    } else if (r.formatter) {
      // A timestamp column needs both parts, so a date gets midnight added and a time gets a fixed
      // day in front: 08:15:00 becomes 1899-12-30 08:15:00. An empty value stays empty.
      zString stored = r.formatter->toStorage(text);
      if (!stored.empty() && f.sqlType == SQL_TIMESTAMP) {
        if (f.kind == FieldDefinition::kDate) stored += " 00:00:00";
        if (f.kind == FieldDefinition::kTime) stored = "1899-12-30 " + stored;
      }
      record.setFieldText(i, stored);
    } else if (isLogical(f)) {
      record.setFieldText(i, text == f.trueLabel ? "T" : "F");
    } else {
      record.setFieldText(i, text);
    }
  }
  record.setTemplateNumber(chosenDesign());
  record.setChanged(fw::isChecked(this, kChangedBox) ? "X" : "");
  table_.setRecord(record);
}

bool BadgeRecordDialog::insertRecord() {
  tickChangedWhenNeeded();
  const dbRecord before = table_.record();
  // Counter values as stored, held until they have moved on, so that no
  // other workstation gives the same ones.
  DescriptorCounters counters(descriptor_);
  if (!counters.taken()) {
    tellDescriptorProblem(counters.problem());
    showMessage(kErrorHeader, fw::loadString(kDatabaseInUse), 0, MessageStyle::kQuestionOk);
    return false;
  }
  // Key and photo are set before fillRecordBuffer, which copies the table's record and would
  // otherwise carry on the old ones.
  if (!table_.setKeyToTime()) {
    table_.setRecord(before);
    return false;
  }
  // The buffer can still name the photo of the record shown before; the new one starts without.
  table_.setRecordPhoto({});
  fillRecordBuffer(true);
  if (recordReady) recordReady();
  if (!table_.insertRecord(true)) {
    table_.setRecord(before);
    return false;
  }
  // Counters move on only for a record that was stored.
  if (!counters.advance()) tellDescriptorProblem(counters.problem());
  // Reached even if the counters could not be advanced: the record is stored by then, so that
  // problem is reported but the insert counts as done.
  rememberedDesign() = chosenDesign();
  if (recordStored) recordStored();
  return true;
}

// Takes no hold on the counters, unlike insertRecord, because fillRecordBuffer(false) leaves
// counter fields alone. recordReady runs between filling and writing, recordStored only after the
// write succeeded.
bool BadgeRecordDialog::updateRecord() {
  tickChangedWhenNeeded();
  const dbRecord before = table_.record();
  fillRecordBuffer(false);
  if (recordReady) recordReady();
  if (!table_.updateRecord()) {
    table_.setRecord(before);
    return false;
  }
  if (recordStored) recordStored();
  return true;
}
