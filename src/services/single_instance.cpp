#include "services/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace pawlane {
namespace {

// A forwarded message is a few URLs; anything longer is not from us.
constexpr qsizetype kMaxMessage = 64 * 1024;
// How long a newcomer waits on a connection or a write before trying again.
constexpr int kSendTimeoutMs = 300;

bool ownedSocket(const QByteArray& path) {
    struct stat st{};
    if (lstat(path.constData(), &st) != 0) return false;
    return S_ISSOCK(st.st_mode) && st.st_uid == getuid();
}

std::optional<sockaddr_un> addressOf(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return address;
}

bool sendAll(int fd, const QByteArray& bytes) {
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

// Connects and sends; false when nobody listens there (yet) or the write fails.
bool sendTo(const QByteArray& path, const QByteArray& bytes) {
    const auto address = addressOf(path);
    if (!address) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    timeval timeout{0, kSendTimeoutMs * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
                      sendAll(fd, bytes);
    ::close(fd);
    return sent;
}

}  // namespace

QString instanceSocketPath() {
    QString dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || !QDir(dir).exists()) dir = QDir::tempPath();
    return dir + QStringLiteral("/com.quillo.pawlane-") + QString::number(getuid());
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() {
    for (auto& [fd, client] : clients_) ::close(fd);
    if (serverFd_ >= 0) {
        ::close(serverFd_);
        ::unlink(serverPath_.constData());  // still ours: the lock is released only below
    }
    delete lock_;
}

bool SingleInstance::claim() {
    lock_ = new QLockFile(instanceSocketPath() + QStringLiteral(".lock"));
    // Staleness by the recorded process only, never by age: the lock is held
    // for as long as the instance runs. A crashed instance's lock is taken over.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

bool SingleInstance::forward(const QStringList& lines) const {
    const QByteArray path = QFile::encodeName(instanceSocketPath());
    const QByteArray message = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
    // The running instance may still be starting up: give it a moment.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (ownedSocket(path) && sendTo(path, message)) return true;
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::listen(std::function<void(const QStringList&)> onLines) {
    const QByteArray path = QFile::encodeName(instanceSocketPath());
    const auto address = addressOf(path);
    if (!address) return;
    ::unlink(path.constData());  // we hold the lock: any socket there is stale
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    // Owner only before it accepts anyone: a socket that is bound but not yet
    // listening refuses every connection.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        ::close(fd);
        return;
    }
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        ::unlink(path.constData());
        return;
    }
    serverFd_ = fd;
    serverPath_ = path;
    onLines_ = std::move(onLines);
    serverNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(serverNotifier_, &QSocketNotifier::activated, this, [this] { acceptClients(); });
}

void SingleInstance::acceptClients() {
    for (;;) {
        const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // EAGAIN: all taken; anything else: try at the next wake-up
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        clients_[fd] = Client{notifier, {}};
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readClient(fd); });
    }
}

void SingleInstance::readClient(int fd) {
    const auto it = clients_.find(fd);
    if (it == clients_.end()) return;
    QByteArray& received = it->second.received;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            received.append(buffer, n);
            if (received.size() > kMaxMessage) return dropClient(fd);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
        break;  // the sender closed (or failed): the message is complete
    }
    const QByteArray message = received;
    dropClient(fd);  // before the handler, which may run a nested event loop
    QStringList lines;
    for (const QByteArray& line : message.split('\n'))
        if (!line.isEmpty()) lines.append(QString::fromUtf8(line));
    if (!lines.isEmpty() && onLines_) onLines_(lines);
}

void SingleInstance::dropClient(int fd) {
    const auto it = clients_.find(fd);
    if (it == clients_.end()) return;
    // Disabled first, so the number can be reused at once; deleted once its signal has returned.
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();
    clients_.erase(it);
    ::close(fd);
}

}  // namespace pawlane
