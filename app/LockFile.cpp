#include "app/LockFile.h"

#include "app/Settings.h"
#include "foundation/Filename.h"
#include "foundation/ObjectStream.h"
#include "platform/win/FileSystem.h"


DEFINE_STORABLE(QMLockFile)

namespace {
// GetWindowText into a buffer of 256 characters keeps at most 255.
constexpr std::size_t kMaxWindowText = 255;
}  // namespace

QMLockFile::QMLockFile() = default;
QMLockFile::~QMLockFile() = default;

void QMLockFile::setPathFromModule(const std::string& programFile) {
  Filename path(programFile);
  path.toDataFolder(".lck", Filename::kProgramData);
  path_ = path.fullPath();
}

void QMLockFile::setPathFromModule(const std::string& programFile, const std::string& dataFolder) {
  path_ = dataFilePath(programFile, dataFolder, ".lck");
}

int QMLockFile::activateRunningInstance() {
  const auto existing = win::findExistingPath(path_);
  if (!existing) return 0;
  ObjectStream stream(*existing, false);
  handle_ = 0;
  title_.clear();
  stream.readEmbedded(*this);
  const bool readable = stream.good();
  stream.close();
  if (!readable || !win::isWindow(handle_)) return 0;
  auto text = win::getWindowText(handle_, path_);
  if (!text || text->substr(0, kMaxWindowText) != title_) return 0;
  win::bringToFront(handle_, path_);
  return 1;
}

void QMLockFile::setWindow(std::function<zString()> currentTitle, std::function<void()> raise) {
  currentTitle_ = std::move(currentTitle);
  raise_ = std::move(raise);
}

bool QMLockFile::write(win::WindowHandle handle, const zString& title) {
  handle_ = handle;
  title_ = title;
  const auto existing = win::findExistingPath(path_);
  ObjectStream stream(existing ? *existing : win::nativePath(path_), true);
  stream.writeEmbedded(*this);
  const bool written = stream.close() && stream.good();
  server_ = std::make_unique<win::InstanceServer>(
      path_, [this] { return currentTitle_ ? currentTitle_() : title_; },
      [this] {
        if (raise_) raise_();
      });
  return server_->listen() && written;
}

void QMLockFile::remove() {
  server_.reset();
  win::deleteFile(path_);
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
