#include "app/LockFile.h"

#include "app/Settings.h"
#include "foundation/Filename.h"
#include "foundation/ObjectStream.h"
#include "platform/win/FileSystem.h"
#include "platform/win/ShellFolders.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>


DEFINE_STORABLE(QMLockFile)

namespace {

// How long a start waits for a running instance to serve its window: that
// instance may still be building it.
constexpr auto kWaitForHolder = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(50);

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string nativeLockPath(const std::string& path) {
  const auto existing = win::findExistingPath(path);
  return existing ? *existing : win::nativePath(path);
}

}  // namespace

QMLockFile::QMLockFile() = default;

QMLockFile::~QMLockFile() {
  server_.reset();
  if (lockDescriptor_ >= 0) close(lockDescriptor_);
}

void QMLockFile::setPathFromModule(const std::string& programFile) {
  Filename path(programFile);
  path.toDataFolder(".lck", Filename::kProgramData);
  path_ = path.fullPath();
}

void QMLockFile::setPathFromModule(const std::string& programFile, const std::string& dataFolder) {
  path_ = dataFilePath(programFile, dataFolder, ".lck");
}

QMLockFile::Take QMLockFile::tryLock() {
  if (lockDescriptor_ >= 0) return Take::kTaken;
  const std::string native = nativeLockPath(path_);
  // A link is never followed, and a file that is not this user's own is left alone.
  const int fd = open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return Take::kUnavailable;
  struct stat opened {};
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != geteuid() || opened.st_nlink != 1) {
    close(fd);
    return Take::kUnavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return errno == EWOULDBLOCK ? Take::kHeld : Take::kUnavailable;
  }
  // The holder before us may have deleted the file after we opened it: a
  // lock on a file no longer at the path keeps nobody out.
  struct stat atPath {};
  if (lstat(native.c_str(), &atPath) != 0 || !sameFile(atPath, opened)) {
    close(fd);
    return Take::kHeld;
  }
  lockDescriptor_ = fd;
  return Take::kTaken;
}

bool QMLockFile::readRecord() {
  std::string bytes;
  if (win::readWholeFile(nativeLockPath(path_), bytes) != win::FileRead::kRead) return false;
  ObjectStream stream = ObjectStream::fromBytes(std::move(bytes));
  handle_ = 0;
  title_.clear();
  stream.readEmbedded(*this);
  return stream.good();
}

int QMLockFile::activateRunningInstance() {
  const std::filesystem::path folder = std::filesystem::path(win::nativePath(path_)).parent_path();
  if (!folder.empty()) {
    const zString programFolder = win::programFolder();
    // The program's own folder (the old locations) is shared: only made, never narrowed.
    if (win::equalsIgnoringCase(win::programPath(folder.string() + "/"), programFolder))
      win::createFolders(programFolder);
    else
      win::createPrivateFolder(win::programPath(folder.string()));
  }
  const auto deadline = std::chrono::steady_clock::now() + kWaitForHolder;
  for (;;) {
    const Take take = tryLock();
    if (take != Take::kHeld) return 0;
    if (readRecord() && win::isWindow(handle_)) {
      if (auto text = win::getWindowText(handle_, path_)) {
        if (text->substr(0, kTitleCapacity) != title_.substr(0, kTitleCapacity)) return 0;
        win::bringToFront(handle_, path_);
        return 1;
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(kPollInterval);
  }
}

void QMLockFile::setWindow(std::function<zString()> currentTitle, std::function<void()> raise) {
  currentTitle_ = std::move(currentTitle);
  raise_ = std::move(raise);
}

bool QMLockFile::write(win::WindowHandle handle, const zString& title) {
  handle_ = handle;
  title_ = title.substr(0, kTitleCapacity);
  if (tryLock() != Take::kTaken) return false;
  ObjectStream stream = ObjectStream::intoMemory();
  stream.writeEmbedded(*this);
  const std::string& bytes = stream.bytes();
  // Written in place through the locked descriptor (opened without
  // following links): a file renamed into place would not carry the lock.
  bool written = stream.good() && ftruncate(lockDescriptor_, 0) == 0;
  for (std::size_t done = 0; written && done < bytes.size();) {
    const ssize_t n = pwrite(lockDescriptor_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) written = false;
    else done += static_cast<std::size_t>(n);
  }
  written = written && fsync(lockDescriptor_) == 0;
  server_ = std::make_unique<win::InstanceServer>(
      path_, [this] { return currentTitle_ ? currentTitle_() : title_; },
      [this] {
        if (raise_) raise_();
      });
  return server_->listen() && written;
}

void QMLockFile::remove() {
  server_.reset();
  if (lockDescriptor_ < 0) return;
  // Deleted while still locked, so that no start takes the lock on it.
  unlink(nativeLockPath(path_).c_str());
  close(lockDescriptor_);
  lockDescriptor_ = -1;
}

void QMLockFile::persist(ObjectStream& stream) {
  zStorable::persist(stream);
  if (stream.isWriting()) {
    stream.writeUInt(handle_);
    stream.writeString(title_);
  } else {
    stream.readUInt(handle_);
    stream.readString(title_);
  }
}

QMLockFile& lockFile() {
  static QMLockFile file;
  return file;
}
