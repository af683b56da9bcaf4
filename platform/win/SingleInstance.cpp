/*
 * Lets a second instance talk to the running one through a local socket whose path both derive
 * from the lock file. The client side, getWindowText and bringToFront, goes through ask, which
 * connects, checks the peer process, sends one line and blocks until one line returns. The server
 * side runs on Qt signals: each new connection is handed to Impl::answer, which replies once and
 * disconnects. Requests and replies end in a newline, and both sides rely on that to know when a
 * message is complete.
 */
#include "platform/win/SingleInstance.h"

#include "platform/win/FileSystem.h"
#include "platform/win/ShellFolders.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace win {
namespace {

// Applies to each wait separately, so a whole exchange can take longer than this.
constexpr int kTimeoutMs = 2000;
const QByteArray kAskTitle = "TITLE\n";
const QByteArray kAskRaise = "RAISE\n";

// A socket in this user's private folder, named after the lock file.
QString socketPath(const std::string& lockPath) {
  const auto folder = privateTempFolder();
  if (!folder) return {};
  // Made absolute first, so that instances started from different working directories get the same
  // hash for the same lock file.
  const QString absolute = QFileInfo(QString::fromStdString(nativePath(lockPath))).absoluteFilePath();
  // 24 hexadecimal digits give a name of fixed length however long the lock path is; Unix socket
  // paths have a small size limit.
  const QByteArray hash =
      QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
  return QString::fromStdString(nativePath(*folder)) + QStringLiteral("instance-%1.sock").arg(QString::fromLatin1(hash));
}

// The process at the other end of a connected socket belongs to this user
// and is the process of `handle`.
bool peerIs(const QLocalSocket& socket, WindowHandle handle) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // The kernel supplies these credentials, so the other process cannot state a different id in its
  // reply.
  if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                 &length) != 0) {
    return false;
  }
  return credentials.uid == getuid() && static_cast<WindowHandle>(credentials.pid) == handle;
}

// Sends one request to the instance that serves `lockPath` as `handle` and
// answers its reply line, or nothing.
std::optional<QByteArray> ask(WindowHandle handle, const std::string& lockPath, const QByteArray& request) {
  // Skips the connection attempt, and its timeout, when the process is already gone.
  if (!isWindow(handle)) return std::nullopt;
  QLocalSocket socket;
  socket.connectToServer(socketPath(lockPath));
  if (!socket.waitForConnected(kTimeoutMs) || !peerIs(socket, handle)) return std::nullopt;
  socket.write(request);
  if (!socket.waitForBytesWritten(kTimeoutMs)) return std::nullopt;
  QByteArray reply;
  // The reply may arrive in pieces, so it is collected up to the newline. A timeout or a
  // disconnect before that gives no answer.
  while (!reply.contains('\n')) {
    if (!socket.waitForReadyRead(kTimeoutMs)) return std::nullopt;
    reply += socket.readAll();
  }
  return reply.left(reply.indexOf('\n'));
}

}  // namespace

WindowHandle currentWindowHandle() { return static_cast<WindowHandle>(getpid()); }

bool isWindow(WindowHandle handle) {
  // kill treats 0 and negative ids as process groups; a handle above the pid_t maximum would turn
  // negative in the cast.
  if (handle == 0 || handle > static_cast<WindowHandle>(std::numeric_limits<pid_t>::max())) return false;
  // Signal 0 delivers nothing and only tests for existence. EPERM means the process exists but
  // belongs to another user.
  return kill(static_cast<pid_t>(handle), 0) == 0 || errno == EPERM;
}

std::optional<zString> getWindowText(WindowHandle handle, const std::string& lockPath) {
  auto reply = ask(handle, lockPath, kAskTitle);
  if (!reply) return std::nullopt;
  return zString(reply->constData(), static_cast<std::size_t>(reply->size()));
}

bool bringToFront(WindowHandle handle, const std::string& lockPath) {
  auto reply = ask(handle, lockPath, kAskRaise);
  // An unknown request is answered "?", so only an exact "OK" counts as success.
  return reply && *reply == "OK";
}

struct InstanceServer::Impl {
  std::string lockPath;
  std::function<zString()> title;
  std::function<void()> raise;
  QLocalServer server;

  void answer(QLocalSocket* socket) {
    // An incomplete request stays in the buffer, and the next readyRead calls this again.
    if (!socket->canReadLine()) return;
    const QByteArray request = socket->readLine();
    QByteArray reply = "?";
    if (request == kAskTitle) {
      const zString text = title ? title() : zString();
      reply = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
      // A line break in the title would end the reply early; "A\nB" is sent as "A B".
      reply.replace('\n', ' ');
    } else if (request == kAskRaise) {
      // Runs before the reply is written, so the asking instance waits while the window is being
      // raised.
      if (raise) raise();
      reply = "OK";
    }
    socket->write(reply + '\n');
    socket->flush();
    // Pending bytes are still written before the socket closes, and its disconnected signal then
    // deletes it.
    socket->disconnectFromServer();
  }
};

InstanceServer::InstanceServer(std::string lockPath, std::function<zString()> title,
                               std::function<void()> raise)
    : impl_(std::make_unique<Impl>()) {
  impl_->lockPath = std::move(lockPath);
  impl_->title = std::move(title);
  impl_->raise = std::move(raise);
  // The raw Impl pointer stays valid for the slot because the server, as context object, is a
  // member of that Impl and ends the connection when destroyed.
  QObject::connect(&impl_->server, &QLocalServer::newConnection, &impl_->server, [impl = impl_.get()] {
    while (QLocalSocket* socket = impl->server.nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [impl, socket] { impl->answer(socket); });
      // The request may have arrived before readyRead was connected, in which case no further
      // signal would announce it. With nothing to read yet, this call does nothing.
      impl->answer(socket);
    }
  });
}

// Must be defined here, where Impl is a complete type that unique_ptr can delete.
InstanceServer::~InstanceServer() { impl_->server.close(); }

bool InstanceServer::listen() {
  const QString path = socketPath(impl_->lockPath);
  if (path.isEmpty()) return false;
  // Has to be set before listen, which creates the socket with these access rights.
  impl_->server.setSocketOptions(QLocalServer::UserAccessOption);
  if (impl_->server.listen(path)) return true;
  // A socket left by an instance that ended without closing it.
  QLocalServer::removeServer(path);
  return impl_->server.listen(path);
}

}  // namespace win
