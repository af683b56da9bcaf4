// The user maintenance operations on a working copy of the users list; the
// maintenance dialog drives them, and the list takes the copy only when the
// dialog is accepted.
#pragma once

#include "app/UserList.h"

#include <vector>

class UserMaintenance {
 public:
  static constexpr const char* kHiddenPassword = "<HIDDEN>";

  UserMaintenance(const std::vector<UserInfo*>& users, zString loggedInName, ActivityLog* log,
                  MessagePrompt prompt);
  ~UserMaintenance();
  UserMaintenance(const UserMaintenance&) = delete;
  UserMaintenance& operator=(const UserMaintenance&) = delete;

  const std::vector<UserInfo*>& working() const { return working_; }
  const zString& loggedInName() const { return loggedInName_; }
  // True once any operation changed the working list.
  bool modified() const { return modified_; }

  // The entry whose name equals `name` exactly, or null.
  UserInfo* entry(const zString& name) const;

  // The password edit lost the focus with `text`: a new password replaces the
  // digest; empty, "<HIDDEN>" or the current password change nothing.
  void changePassword(const zString& name, const zString& text);
  // Answers false (after the message) when the last MASTER would lose the level.
  bool changeLevel(const zString& name, int level);
  // Answers true when the entry was deleted.
  bool deleteUser(const zString& name);
  enum class AddResult { kDiscarded, kAppended, kReplaced };
  // Takes ownership of `user`, made from the new-user dialog.
  AddResult addUser(UserInfo* user);

 private:
  int masterCount() const;
  void remove(UserInfo* user);

  std::vector<UserInfo*> working_;
  zString loggedInName_;
  ActivityLog* log_;
  MessagePrompt prompt_;
  bool modified_ = false;
};
