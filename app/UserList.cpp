#include "app/UserList.h"

#include "app/ActivityLog.h"
#include "app/UserMaintenance.h"
#include "foundation/Filename.h"
#include "foundation/ObjectStream.h"
#include "foundation/StorableList.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

namespace {

// The one list of the process; the last UserList deletes its users.
std::vector<UserInfo*>& processUsers() {
  static std::vector<UserInfo*> users;
  return users;
}
int& openLists() {
  static int count = 0;
  return count;
}
bool& listChanged() {
  static bool changed = false;
  return changed;
}

void deleteUsers() {
  for (UserInfo* user : processUsers()) delete user;
  processUsers().clear();
}

// Reads the users of a list; a damaged file can name one object twice or
// hold null entries, and the list must own each user once.
void readUsers(ObjectStream& stream) {
  std::vector<UserInfo*> read;
  persistObjectList(stream, read);
  // The user being read when the stream failed is incomplete.
  if (!stream.good() && !read.empty() && read.back() &&
      std::count(read.begin(), read.end(), read.back()) == 1) {
    delete read.back();
    read.pop_back();
  }
  std::unordered_set<UserInfo*> seen(processUsers().begin(), processUsers().end());
  for (UserInfo* user : read)
    if (user && seen.insert(user).second) processUsers().push_back(user);
}

}  // namespace

std::string UserList::pathFor(const std::string& programFolder) {
  Filename file;
  file.setFolder(programFolder);
  file.setNameExt(kFileName);
  file.toDataFolder(nullptr, Filename::kProgramData);
  return file.fullPath();
}

bool UserList::changed() { return listChanged(); }
void UserList::setChanged(bool changed) { listChanged() = changed; }

UserList::UserList(std::string path) : path_(std::move(path)) {
  ++openLists();
  load();
}

UserList::~UserList() {
  save();
  if (--openLists() == 0) deleteUsers();
}

const std::vector<UserInfo*>& UserList::users() const { return processUsers(); }

void UserList::load() {
  // Loading again replaces the list; it never holds a user twice.
  deleteUsers();
  currentUser_ = nullptr;
  std::error_code error;
  if (std::filesystem::exists(path_, error)) {
    win::setHidden(path_, false);
    bool convert = false;
    bool noHeader = false;
    {
      ObjectStream stream(path_, false);
      zString header;
      stream.readString(header);
      if (stream.good() && header == kHeader) {
        int32_t marker = 0;
        stream.readInt(marker);
        if (marker < 0) {
          int32_t reserved = 0;
          stream.readInt(reserved);
        }
        readUsers(stream);
        convert = marker > kFormMarker;
      } else {
        convert = noHeader = true;
      }
    }
    if (noHeader) {
      // No header: the users start at the first byte.
      ObjectStream stream(path_, false);
      readUsers(stream);
    }
    if (convert) {
      convertOldPasswords();
      // The rewrite must never destroy the only copy of a list read in part.
      if (!keepBackup()) setChanged(false);
    }
    win::setHidden(path_, true);
  } else {
    processUsers().push_back(new UserInfo("MASTER", installationSettings().defaultPassword, kMaster));
  }
  save();
  currentUser_ = nullptr;
  currentLevel_ = kBrowse;
}

void UserList::convertOldPasswords() {
  for (UserInfo* user : processUsers()) user->password = passwordDigest(unscrambleLegacyPassword(user->password));
  setChanged(true);
}

bool UserList::keepBackup() const {
  const std::filesystem::path backup = std::filesystem::path(path_).replace_filename(kBackupName);
  std::string bytes;
  return win::readWholeFile(path_, bytes) == win::FileRead::kRead && win::replaceFile(backup.string(), bytes, 0600);
}

void UserList::save() {
  if (!changed()) return;
  // Written beside the list (never through a link, readable by this user
  // alone) and put in its place at once, so a failed write leaves the old
  // list whole. Write errors are not reported.
  ObjectStream stream = ObjectStream::intoMemory();
  zString header = kHeader;
  stream.writeString(header);
  stream.writeInt(kFormMarker);
  stream.writeInt(0);
  std::vector<UserInfo*>& users = processUsers();
  persistObjectList(stream, users);
  if (stream.good()) {
    win::setHidden(path_, false);
    win::replaceFile(path_, stream.bytes(), 0600);
    win::setHidden(path_, true);
  }
  setChanged(false);
}

UserInfo* UserList::findUser(const zString& name, const zString& plainPassword) const {
  for (UserInfo* user : processUsers())
    if (user->name == name && verifyPassword(plainPassword, user->password)) return user;
  return nullptr;
}

bool UserList::defaultUserUnchanged() const {
  return findUser("MASTER", installationSettings().defaultPassword) != nullptr;
}

void UserList::logIn(UserInfo* user) {
  currentUser_ = user;
  currentLevel_ = user ? user->level : kBrowse;
}

void UserList::logOut() {
  currentUser_ = nullptr;
  currentLevel_ = kBrowse;
}

void UserList::replaceUsers(const std::vector<UserInfo*>& working, const zString& currentName) {
  deleteUsers();
  currentUser_ = nullptr;
  for (const UserInfo* entry : working) {
    processUsers().push_back(new UserInfo(*entry));
    if (!currentUser_ && processUsers().back()->name == currentName) currentUser_ = processUsers().back();
  }
}

void UserList::login(const LoginServices& services) {
  if (!services.runLogin) return;
  const LoginResult result = services.runLogin(currentLevel_);
  if (!result.accepted) return;
  if (result.logOut) {
    // The old user is no longer logged in; nothing may carry the name on.
    logOut();
    return;
  }
  UserInfo* user = findUser(result.name, result.password);
  if (!user) {
    logOut();
    if (services.prompt) services.prompt({ids::str::kBadLogin, ids::str::kErrorHeader, {}, ids::help::kLoggingIn, MessageStyle::kQuestionOk});
    return;
  }
  logIn(user);
  if (services.writeSetting) {
    services.writeSetting("Statistics", "LastUserName", result.name);
    services.writeSetting("Statistics", "LastUserAuthorizationLevel", levelName(currentLevel_));
  }
  if (services.log) services.log->logLogIn(result.name, levelName(currentLevel_));
  if (!result.maintenance || user->level != kMaster || !services.runMaintenance) return;

  UserMaintenance maintenance(processUsers(), user->name, services.log, services.prompt);
  const bool accepted = services.runMaintenance(maintenance);
  if (accepted && maintenance.modified()) {
    if (services.log) services.log->flushQueued();
    const int level = currentLevel_;
    replaceUsers(maintenance.working(), maintenance.loggedInName());
    currentLevel_ = level;
    setChanged(true);
    save();
  } else {
    setChanged(false);
    if (services.log) services.log->dropQueued();
  }
}
