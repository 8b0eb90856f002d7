#pragma once
// One interactive instance per user. The first start holds a lock and listens
// on a per-user local socket; a later start finds the lock taken, hands its
// opened URLs over that socket (or, started plainly, asks the running one to
// come forward) and leaves. The socket lives in the user's
// private runtime folder when there is one, and a newcomer only talks to a
// socket owned by its own user: the URLs carry sign-in codes.
// Plain Unix sockets under QSocketNotifier: QtNetwork's local sockets would map
// QtNetwork and the Kerberos and proxy libraries it links in every run.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QLockFile;
class QSocketNotifier;

namespace pawlane {

// "com.quillo.pawlane-<uid>" in $XDG_RUNTIME_DIR, else in the temporary folder.
QString instanceSocketPath();

// The line a plain second start sends instead of URLs.
inline const QString REOPEN_MESSAGE = QStringLiteral("reopen");

class SingleInstance final : public QObject {
public:
    SingleInstance();
    ~SingleInstance() override;

    // True when this process is now the running instance.
    bool claim();
    // As the newcomer: hands the lines (URLs, or REOPEN_MESSAGE) to the running
    // instance. False when it could not be reached.
    bool forward(const QStringList& lines) const;
    // As the running instance: receives lines forwarded later, on the main thread.
    void listen(std::function<void(const QStringList&)> onLines);

private:
    struct Client {
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
    };
    void acceptClients();
    void readClient(int fd);
    void dropClient(int fd);

    QLockFile* lock_ = nullptr;
    int serverFd_ = -1;
    QByteArray serverPath_;
    QSocketNotifier* serverNotifier_ = nullptr;
    std::map<int, Client> clients_;
    std::function<void(const QStringList&)> onLines_;
};

}  // namespace pawlane
