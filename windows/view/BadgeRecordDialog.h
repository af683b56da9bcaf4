// The data entry dialog: one grid row per user field of the open badge
// database, edited with an editor that suits the field, plus the record's
// design, photo file and changed flag. It serves both the New Record and
// the Current Record commands; the command runs it and then stores it.
#pragma once

#include "foundation/DateEdit.h"
#include "platform/framework/Dialog.h"
#include "resources/Ids.h"

#include <QStyledItemDelegate>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class BadgeRecordDialog;
class QKeyEvent;
class ValueListPopup;
class BadgeDescriptor;
class BadgeTable;
class PhotoStore;
struct FieldDefinition;

// The grid of field rows: labels in column 0, values in column 1.
class DataEntryGrid : public QTableWidget {
 public:
  DataEntryGrid(QWidget* parent, BadgeRecordDialog& dialog);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  // Tab and Shift+Tab move between rows, never out of the grid.
  bool focusNextPrevChild(bool next) override;

 private:
  BadgeRecordDialog& dialog_;
};

// Makes the editor of a value cell and keeps its typed text verbatim.
class DataEntryCellEditor : public QStyledItemDelegate {
 public:
  explicit DataEntryCellEditor(BadgeRecordDialog& dialog) : dialog_(dialog) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  bool eventFilter(QObject* object, QEvent* event) override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

 private:
  BadgeRecordDialog& dialog_;
};

class BadgeRecordDialog : public fw::Dialog {
 public:
  static constexpr int kTemplateId = ids::dlg::kBadgeRecord;

  // What the dialog needs to know of the program around it.
  struct Options {
    bool supervisor = false;  // SUPERVISORY or MASTER
    bool autoFillIn = false;  // the AUTOFILLIN setting
  };

  // Builds the dialog on the descriptor's fields and the table's record
  // buffer (for a new record, the record that was current); `photos` names
  // the record's photo file. A counter that no longer fits its fixed width
  // asks what to do first.
  BadgeRecordDialog(QWidget* parent, BadgeDescriptor& descriptor, BadgeTable& table, const PhotoStore& photos,
                    bool newRecord, const Options& options);
  ~BadgeRecordDialog() override;

  // Runs modally; true when it ended with OK (every row valid).
  bool runModal() { return run() == 1; }

  // After OK: move the values into the record buffer and store the row.
  // False when the database refused it (the driver's message was shown):
  // the record buffer is as before, nothing is logged and the typed values
  // stay in the dialog, which can be run again.
  bool insertRecord();
  bool updateRecord();

  // Told after the record buffer holds what is about to be stored, and
  // after the store succeeded (the command logs through these).
  std::function<void()> recordReady;
  std::function<void()> recordStored;

  // The design number the next New Record preselects (for the run).
  static int32_t& rememberedDesign();

  void onButton(int id) override;
  bool checkControls() override;
  bool eventFilter(QObject* object, QEvent* event) override;

  // ---- the grid, as a user works it (rows 0-based, in display order)
  int rowCount() const { return static_cast<int>(rows_.size()); }
  int32_t fieldOfRow(int row) const { return rows_[static_cast<std::size_t>(row)].field; }
  zString rowLabel(int row) const;
  zString cellText(int row) const;
  bool cellReadOnly(int row) const;
  // Makes `row` the current cell as a click on it does: a list row opens
  // the popup, another row starts editing.
  void selectCell(int row);
  // A printable key typed on the grid while no cell is open: opens the
  // current cell (or its popup) and hands it the key; false when none takes it.
  bool typeIntoCurrentCell(QKeyEvent* key);
  // Types `text` over the cell of `row` and ends the edit with Enter.
  void typeIntoCell(int row, const zString& text);
  // The open cell editor (null when none) and the list popup.
  QLineEdit* cellEditor() const;
  ValueListPopup* popup() const { return popup_; }
  DataEntryGrid* grid() const { return grid_; }
  int currentRow() const;

  // ---- called by the grid, the editor and the popup
  void onCurrentCellChanged(int row);
  // Moves to the next (or previous) row, wrapping at the ends.
  void moveToRow(int step);
  void endCellEdit();
  void cancelCellEdit();
  void closePopup(bool keepChoice);
  void focusLeavesGrid();
  void onPopupDone(int step);
  void pasteInto(QLineEdit* editor);
  bool rowIsListRow(int row) const;
  // The editor's picture of a row and how its typed text is kept.
  zString rowPicture(int row) const;
  bool rowIsDateKind(int row) const;

 private:
  struct Row {
    int32_t field = 0;
    bool locked = false;  // read-only and grey: counter, hidden or locked
    bool hidden = false;  // shows "(hidden)"
    bool list = false;    // value list or logical: the popup
    int32_t maxLength = 0;
    std::unique_ptr<DateTimeFormatter> formatter;
    zString picture;
  };

  const FieldDefinition& fieldOf(const Row& row) const;
  void buildRows();
  void buildGrid();
  void fillDesigns();
  zString initialText(Row& row);
  zString counterText(const FieldDefinition& field);
  zString blankText(const Row& row) const;
  void setCellText(int row, const zString& text);
  bool protectedRow(const Row& row) const;
  void tickChangedWhenNeeded();
  void putNow(int row);
  void allNow();
  void reset();
  void clear();
  void enableNow();
  // The first row that fails, with its message; -1 when all pass.
  int failingRow(zString& message) const;
  void fillRecordBuffer(bool forInsert);
  int32_t chosenDesign() const;

  BadgeDescriptor& descriptor_;
  BadgeTable& table_;
  const PhotoStore& photos_;
  bool newRecord_;
  Options options_;
  std::vector<Row> rows_;
  DataEntryGrid* grid_ = nullptr;
  DataEntryCellEditor* cellEditor_ = nullptr;
  ValueListPopup* popup_ = nullptr;
  int popupRow_ = -1;
  std::vector<zString> snapshotTexts_;
  int snapshotDesign_ = 0;
  bool snapshotChanged_ = false;
  bool anyDateKind_ = false;
  bool anyRequired_ = false;
  bool userClickedChanged_ = false;
  bool building_ = true;
};
