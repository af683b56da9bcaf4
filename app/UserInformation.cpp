#include "app/UserInformation.h"

#include "app/ActivityLog.h"

void UserInformationEdit::setText(std::size_t index, const zString& text) {
  if (index >= texts_.size()) return;
  texts_[index] = text;
  edited_ = true;
}

bool UserInformationEdit::apply(Texts& stored, ActivityLog* log) const {
  if (log) log->snapshotUserData();
  stored = texts_;
  if (log) log->logChangeUserData();
  return edited_;
}
