// The User Information dialog's working copy of the six user-information
// texts of the open badge database.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/zString.h"
#include "resources/Ids.h"

#include <array>

class ActivityLog;

class UserInformationEdit {
 public:
  // Company, Street, City, State, Post Code, Country.
  using Texts = std::array<zString, 6>;
  // Edit control ids in the order of the texts.
  static constexpr std::array<int, 6> kControls = {
      ids::ctl::UserInformation::kCompany, ids::ctl::UserInformation::kStreet,   ids::ctl::UserInformation::kCity,
      ids::ctl::UserInformation::kState,   ids::ctl::UserInformation::kPostCode, ids::ctl::UserInformation::kCountry};

  explicit UserInformationEdit(const Texts& stored) : texts_(stored) {}

  const Texts& texts() const { return texts_; }
  // A change typed into edit `index`; only typing sets the edited flag.
  void setText(std::size_t index, const zString& text);
  bool edited() const { return edited_; }

  // Snapshot for the log, copy into the database's texts, log the change;
  // answers the edited flag.
  bool apply(Texts& stored, ActivityLog* log) const;

 private:
  Texts texts_;
  bool edited_ = false;
};

// The User Information dialog on a copy of the texts; `edit()` holds what was typed.
class UserInformationDialog : public fw::Dialog {
 public:
  UserInformationDialog(QWidget* parent, const UserInformationEdit::Texts& stored);
  const UserInformationEdit& edit() const { return edit_; }
  // Copies the texts into the database's and logs the change; answers the
  // edited flag.
  bool apply(UserInformationEdit::Texts& stored, ActivityLog* log) const { return edit_.apply(stored, log); }
  void onButton(int id) override;

 private:
  UserInformationEdit edit_;
};
