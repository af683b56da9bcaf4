/*
 * Applies user changes to copies of the entries it is given, so the originals stay as they are
 * until the caller takes over the result. A change queues a log entry, if there is a log, and sets
 * both the modified flag and the process-wide changed flag of UserList. The caller then either
 * flushes the queue and replaces its list, or drops the queue and clears the flag. Without a
 * prompt, nothing is deleted or replaced. No operation takes away the last MASTER.
 */
#include "app/UserMaintenance.h"

#include "app/ActivityLog.h"
#include "resources/Ids.h"

#include <algorithm>

namespace {
using ids::str::kErrorHeader, ids::str::kWarningHeader, ids::str::kLastMasterNotChanged,
    ids::str::kActiveUserNotDeleted, ids::str::kLastMasterNotDeleted, ids::str::kAskDeleteUser, ids::str::kUserHeader,
    ids::str::kUserExists, ids::str::kLastMasterLevelKept;
constexpr int kYes = 6;
}  // namespace

UserMaintenance::UserMaintenance(const std::vector<UserInfo*>& users, zString loggedInName,
                                 ActivityLog* log, MessagePrompt prompt)
    : loggedInName_(std::move(loggedInName)), log_(log), prompt_(std::move(prompt)) {
  for (const UserInfo* user : users) working_.push_back(new UserInfo(*user));
}

UserMaintenance::~UserMaintenance() {
  for (UserInfo* user : working_) delete user;
}

UserInfo* UserMaintenance::entry(const zString& name) const {
  for (UserInfo* user : working_)
    if (user->name == name) return user;
  return nullptr;
}

int UserMaintenance::masterCount() const {
  return static_cast<int>(std::count_if(working_.begin(), working_.end(),
                                        [](const UserInfo* u) { return u->level == kMaster; }));
}

void UserMaintenance::remove(UserInfo* user) {
  // `user` must be in working_, because erasing the end iterator is undefined.
  working_.erase(std::find(working_.begin(), working_.end(), user));
  delete user;
  modified_ = true;
  UserList::setChanged(true);
}

void UserMaintenance::changePassword(const zString& name, const zString& text) {
  UserInfo* user = entry(name);
  if (!user || text.empty() || text == kHiddenPassword || verifyPassword(text, user->password)) return;
  if (log_) log_->queueChangePassword(user->name);
  user->password = passwordDigest(text);
  modified_ = true;
  UserList::setChanged(true);
}

bool UserMaintenance::changeLevel(const zString& name, int level) {
  UserInfo* user = entry(name);
  // An unknown name or an unchanged level also answers true; false is kept for a refusal.
  if (!user || level == user->level) return true;
  // With one MASTER among three entries the count is 1 and the change is refused; with two, one of
  // them may step down.
  if (user->level == kMaster && masterCount() == 1) {
    if (prompt_) prompt_({kLastMasterNotChanged, kErrorHeader, {}, ids::help::kLastMaster, MessageStyle::kWarningOk});
    return false;
  }
  if (log_) log_->queueChangeUserLevel(user->name, levelName(user->level), levelName(level));
  user->level = level;
  modified_ = true;
  UserList::setChanged(true);
  return true;
}

bool UserMaintenance::deleteUser(const zString& name) {
  UserInfo* user = entry(name);
  if (!user) return false;
  if (name == loggedInName_) {
    if (prompt_) prompt_({kActiveUserNotDeleted, kErrorHeader, {}, ids::help::kDeletingActiveUser, MessageStyle::kWarningOk});
    return false;
  }
  if (user->level == kMaster && masterCount() == 1) {
    if (prompt_) prompt_({kLastMasterNotDeleted, kErrorHeader, {}, ids::help::kKeepingMaster, MessageStyle::kWarningOk});
    return false;
  }
  if (!prompt_ || prompt_({kAskDeleteUser, kUserHeader, name, ids::help::kDeletingUser, MessageStyle::kQuestionYesNo}) != kYes) return false;
  // Queued before remove, which frees the entry that `name` may refer to.
  if (log_) log_->queueDeleteUser(name);
  remove(user);
  return true;
}

UserMaintenance::AddResult UserMaintenance::addUser(UserInfo* user) {
  AddResult result = AddResult::kAppended;
  if (UserInfo* existing = entry(user->name)) {
    if (!prompt_ || prompt_({kUserExists, kWarningHeader, {}, ids::help::kReplacingUser, MessageStyle::kQuestionYesNo}) != kYes) {
      // Ownership was taken on entry, so the pointer is dead for the caller after kDiscarded.
      delete user;
      return AddResult::kDiscarded;
    }
    if (user->level != kMaster && existing->level == kMaster && masterCount() == 1) {
      // prompt_ is set here, since the question above returns without one.
      prompt_({kLastMasterLevelKept, kErrorHeader, {}, ids::help::kKeepingMaster, MessageStyle::kWarningOk});
      user->level = kMaster;
    }
    // The old entry goes before the new one is appended, so that the name stays unique.
    if (log_) log_->queueDeleteUser(existing->name);
    remove(existing);
    result = AddResult::kReplaced;
  }
  working_.push_back(user);
  if (log_) log_->queueAddUser(user->name, levelName(user->level));
  modified_ = true;
  UserList::setChanged(true);
  return result;
}
