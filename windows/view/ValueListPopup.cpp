/*
 * Fills a combo box, fits it to a grid cell and turns closing keys into row steps. The constructor
 * installs the popup as event filter on the box, so key presses reach eventFilter first. The popup
 * does not hide itself here; closedByKey's receiver gets only the step and can read chosenText.
 */
#include "windows/view/ValueListPopup.h"

#include "platform/framework/QtText.h"

#include <QComboBox>
#include <QKeyEvent>

ValueListPopup::ValueListPopup(QWidget* parent, const QRect& cell, const std::vector<zString>& items,
                               const zString& text)
    : fw::Dialog(parent, kTemplateId) {
  // A child of the grid, not a window of its own.
  setWindowFlags(Qt::Widget);
  // Lifts size limits set earlier, which would otherwise override the cell's width in setGeometry.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QComboBox* box = list();
  if (box) {
    for (const zString& item : items) box->addItem(fw::toQt(item));
    // As a combo box's select-string search: the first item that begins
    // with the text, without regard to case.
    const int found = box->findText(fw::toQt(text), Qt::MatchStartsWith);
    box->setCurrentIndex(found >= 0 ? found : 0);
    box->installEventFilter(this);
    box->setGeometry(0, 0, cell.width(), box->sizeHint().height());
  }
  // The height follows the box, so it can differ from the cell's.
  setGeometry(cell.x(), cell.y(), cell.width(), box ? box->sizeHint().height() : cell.height());
  show();
  if (box) box->setFocus();
}

QComboBox* ValueListPopup::list() const { return controlAs<QComboBox>(kList); }

zString ValueListPopup::chosenText() const {
  QComboBox* box = list();
  return box ? fw::fromQt(box->currentText()) : zString();
}

bool ValueListPopup::eventFilter(QObject* object, QEvent* event) {
  // Without a callback, even Tab and Enter take the default path.
  if (event->type() != QEvent::KeyPress || !closedByKey) return fw::Dialog::eventFilter(object, event);
  auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Tab: closedByKey(1); return true;
    case Qt::Key_Backtab: closedByKey(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Escape reports +1 just as Enter does, so the callback cannot tell them apart.
    case Qt::Key_Escape: closedByKey(1); return true;
    default: return fw::Dialog::eventFilter(object, event);
  }
}
