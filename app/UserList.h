// The users list of the process, its file users.lst, and logging in.
#pragma once

#include "app/UserInfo.h"
#include "foundation/MessageDialog.h"

#include <functional>
#include <string>
#include <vector>

class ActivityLog;
class UserMaintenance;

// A question or message box of the program: text id, header id (with the
// header's %s filled from `fill`), help id and style word. Answers the
// pressed button (1 OK, 6 Yes, 7 No, ...).
struct MessageRequest {
  int textId = 0;
  int headerId = 0;
  zString fill;
  int helpId = 0;
  MessageStyle style = MessageStyle::kPlainOk;
};
using MessagePrompt = std::function<int(const MessageRequest&)>;

// What the login dialog gives back.
struct LoginResult {
  bool accepted = false;
  bool logOut = false;
  bool maintenance = false;
  zString name;
  zString password;
};

// The dialogs and settings that logging in uses, supplied by the caller.
struct LoginServices {
  // Runs the login dialog for the current level.
  std::function<LoginResult(int currentLevel)> runLogin;
  // Runs the maintenance dialog on the working list; answers accepted.
  std::function<bool(UserMaintenance&)> runMaintenance;
  std::function<void(const zString&, const zString&, const zString&)> writeSetting;
  MessagePrompt prompt;
  ActivityLog* log = nullptr;
};

class UserList {
 public:
  static constexpr const char* kHeader = "Marquellinor USERS LIST";
  static constexpr int32_t kFormMarker = -3;
  static constexpr const char* kFileName = "users.lst";
  static constexpr const char* kBackupName = "users.bak";

  // users.lst in the program's data folder; `programFolder` is the folder of
  // the program file.
  static std::string pathFor(const std::string& programFolder);

  // Loads the list from `path` (users.lst in the data folder).
  explicit UserList(std::string path);
  ~UserList();
  UserList(const UserList&) = delete;
  UserList& operator=(const UserList&) = delete;

  void load();
  void save();

  const std::string& path() const { return path_; }
  const std::vector<UserInfo*>& users() const;
  UserInfo* findUser(const zString& name, const zString& plainPassword) const;
  bool isSupervisor() const { return currentLevel_ == kSupervisory || currentLevel_ == kMaster; }
  UserInfo* currentUser() const { return currentUser_; }
  int currentLevel() const { return currentLevel_; }
  // The name the log and the settings carry: empty when nobody is logged in.
  zString currentUserName() const { return currentUser_ ? currentUser_->name : zString(); }
  // True while the default MASTER user still has the default password.
  bool defaultUserUnchanged() const;

  // Runs the login dialog and applies its result.
  void login(const LoginServices& services);
  // Makes `user` the current user at its level (a successful login).
  void logIn(UserInfo* user);
  // Back to BROWSE with nobody logged in.
  void logOut();
  // Replaces every user by a copy of the working list's entries and makes the
  // copy named `currentName` the current user.
  void replaceUsers(const std::vector<UserInfo*>& working, const zString& currentName);

  static bool changed();
  static void setChanged(bool changed);

 private:
  void convertOldPasswords();
  bool keepBackup() const;

  std::string path_;
  UserInfo* currentUser_ = nullptr;
  int currentLevel_ = kBrowse;
};
