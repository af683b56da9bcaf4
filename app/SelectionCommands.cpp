/*
 * Lets the user narrow or reorder the records, then runs the selection again and refreshes the
 * view. The two searches turn their dialog's entries into a condition and share one helper;
 * sorting keeps the condition and changes the order instead. Cancelling a dialog returns before
 * the selection is touched.
 */
#include "app/SelectionCommands.h"

#include "app/MainFrame.h"
#include "database/dbData.h"
#include "windows/view/DescriptorMessages.h"
#include "windows/view/FastFindDialog.h"
#include "windows/view/SelectionCriteriaDialog.h"
#include "windows/view/SortOrderDialog.h"
#include "resources/Ids.h"

#include <QGuiApplication>

namespace {

// The wait cursor for the length of a selection.
struct WaitCursor {
  // Qt stacks override cursors, so each set needs exactly one restore. Copying is barred because a
  // copy would restore a second time.
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

void selectAndShow(MainFrame& frame, const zString& where) {
  WaitCursor wait;
  // select() takes the address of a std::string, so the text is copied into a local that lives
  // through the call.
  const std::string condition = where;
  frame.database().table().select(&condition);
  frame.refreshDatabaseView();
}

}  // namespace

void runFastFind(MainFrame& frame) {
  FastFindDialog dialog(&frame, frame.database().descriptor());
  if (!dialog.runModal()) return;
  zString where;
  if (!dialog.buildWhere(where)) return;  // refused on OK already
  selectAndShow(frame, where);
}

void runSelectionCriteria(MainFrame& frame) {
  SelectionCriteriaDialog dialog(&frame, frame.database().descriptor());
  if (!dialog.runModal()) return;
  zString where;
  if (!dialog.buildWhere(where, true)) return;  // refused on OK already
  selectAndShow(frame, where);
}

void runSortOrder(MainFrame& frame) {
  dbData& database = frame.database();
  {
    // The inner block destroys the dialog before the descriptor is saved and the selection runs.
    SortOrderDialog dialog(&frame, database.descriptor(), database.table());
    if (!dialog.runModal()) return;
    dialog.applySortKeys();
  }
  // Saved ahead of the selection, so the new order is kept even when no record comes back.
  saveDescriptor(database.descriptor());
  WaitCursor wait;
  database.table().reselect();
  // Without a first record the view is not refreshed.
  if (database.table().firstRecord()) frame.refreshDatabaseView();
}

void installSelectionCommands(MainFrame& frame) {
  frame.setOperation(ids::cmd::kFastFind, [&frame] { runFastFind(frame); });
  frame.setOperation(ids::cmd::kSelectionCriteria, [&frame] { runSelectionCriteria(frame); });
  frame.setOperation(ids::cmd::kSortOrder, [&frame] { runSortOrder(frame); });
}
