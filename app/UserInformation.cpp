/*
 * Keeps typed text in a private copy, so that the caller's texts change only through apply. The
 * dialog fills its line edits from the stored texts, then passes later text changes to setText,
 * which updates the copy and sets the edited flag.
 */
#include "app/UserInformation.h"

#include "app/ActivityLog.h"
#include "platform/framework/QtText.h"
#include "platform/help/HelpLink.h"

#include <QLineEdit>

void UserInformationEdit::setText(std::size_t index, const zString& text) {
  // An index of 6 or more is dropped and does not count as an edit.
  if (index >= texts_.size()) return;
  texts_[index] = text;
  edited_ = true;
}

bool UserInformationEdit::apply(Texts& stored, ActivityLog* log) const {
  // The snapshot comes before the assignment, which overwrites the old texts.
  if (log) log->snapshotUserData();
  stored = texts_;
  if (log) log->logChangeUserData();
  return edited_;
}

UserInformationDialog::UserInformationDialog(QWidget* parent, const UserInformationEdit::Texts& stored)
    : fw::Dialog(parent, ids::dlg::kUserInformation), edit_(stored) {
  for (std::size_t i = 0; i < UserInformationEdit::kControls.size(); ++i) {
    auto* line = controlAs<QLineEdit>(UserInformationEdit::kControls[i]);
    if (!line) continue;
    // Filled before the signal is connected: only typing counts as an edit.
    line->setText(fw::toQt(stored[i]));
    QObject::connect(line, &QLineEdit::textChanged, this,
                     [this, i](const QString& text) { edit_.setText(i, fw::fromQt(text)); });
  }
}

void UserInformationDialog::onButton(int id) {
  if (id == 9) {
    HelpLink{ids::help::kUserInformation};
    return;
  }
  fw::Dialog::onButton(id);
}
