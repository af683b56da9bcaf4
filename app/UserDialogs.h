// The login dialog (3030), the user maintenance dialog (3029) and the new
// user dialog (3031).
#pragma once

#include "app/UserMaintenance.h"
#include "platform/framework/Dialog.h"

class LoginDialog : public fw::Dialog {
 public:
  LoginDialog(QWidget* parent, const UserList& users, int currentLevel);
  LoginResult loginResult() const;
  void onButton(int id) override;

 private:
  void liveCheck();
  const UserList& users_;
  zString name_, password_;
  bool logOut_ = false, maintenance_ = false;
};

class NewUserDialog : public fw::Dialog {
 public:
  explicit NewUserDialog(QWidget* parent);
  // The new user from the fields, once accepted.
  UserInfo* makeUser() const;
  void onButton(int id) override;

 private:
  zString name_, password_;
  int level_ = kBrowse;
};

class UserMaintenanceDialog : public fw::Dialog {
 public:
  UserMaintenanceDialog(QWidget* parent, UserMaintenance& maintenance);
  void onButton(int id) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  zString selectedName() const;
  void showSelected();
  void commitPassword();
  void levelChosen(int level);

  UserMaintenance& maintenance_;
  zString shownName_;
  bool showing_ = false;
};

// Message boxes of the program (MessageDialog) over `parent`: the header's
// text (filled with the request's text) first, the message second.
MessagePrompt messageBoxPrompt(QWidget* parent);

// Tells the user, in a message box over `parent`, that the activity log
// cannot be opened (the log calls it once).
std::function<void(const std::string&)> activityLogOpenFailureNotice(QWidget* parent);

// Login services that run the real dialogs over `parent`; without a prompt
// the questions and messages are message boxes.
LoginServices dialogLoginServices(QWidget* parent, const UserList& users, ActivityLog* log,
                                  MessagePrompt prompt,
                                  std::function<void(const zString&, const zString&, const zString&)> writeSetting);
