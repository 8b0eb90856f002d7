#include "services/session_watch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

namespace pawlane {
namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
// A logind that has not answered by then will not: lock and unlock then go unseen.
constexpr int kLogindTimeoutMs = 10000;

}  // namespace

void QtSessionWatch::observe(std::function<void(SessionEvent)> handler, bool withTestSignals) {
    handler_ = std::move(handler);

    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        // Subscribing talks to the bus daemon only, never to logind itself.
        system.connect(kLogin1, kLogin1Path, kManagerInterface, QStringLiteral("PrepareForSleep"), this,
                       SLOT(prepareForSleep(bool)));
        findOwnSession();
    }

    QDBusConnection user = QDBusConnection::sessionBus();
    if (user.isConnected()) {
        // Screen savers announce themselves under more than one name and path.
        for (const char* iface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.mate.ScreenSaver",
                                  "org.cinnamon.ScreenSaver"})
            user.connect(QString(), QString(), QString::fromLatin1(iface), QStringLiteral("ActiveChanged"), this,
                         SLOT(screenSaverActiveChanged(bool)));
        if (withTestSignals) {
            user.connect(QString(), QString(), QStringLiteral("com.quillo.pawlane"), QStringLiteral("testAway"),
                         this, SLOT(testAway()));
            user.connect(QString(), QString(), QStringLiteral("com.quillo.pawlane"), QStringLiteral("testReturn"),
                         this, SLOT(testReturn()));
        }
    }
}

void QtSessionWatch::findOwnSession() {
    askLogind(QStringLiteral("GetSessionByPID"), QVariant::fromValue(quint32(getpid())), [this] {
        // Started outside a session (autostart helpers, ssh): the session we were given.
        const QByteArray id = qgetenv("XDG_SESSION_ID");
        if (!id.isEmpty()) askLogind(QStringLiteral("GetSession"), QString::fromUtf8(id), [] {});
    });
}

void QtSessionWatch::askLogind(const QString& method, const QVariant& argument, std::function<void()> onFailure) {
    // A plain message: no introspection of the service, and the reply arrives as an event.
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin1, kLogin1Path, kManagerInterface, method);
    call << argument;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, kLogindTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onFailure = std::move(onFailure)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError())
                    onFailure();
                else
                    watchSession(reply.value().path());
            });
}

void QtSessionWatch::watchSession(const QString& path) {
    if (path.isEmpty()) return;
    QDBusConnection system = QDBusConnection::systemBus();
    system.connect(kLogin1, path, kSessionInterface, QStringLiteral("Lock"), this, SLOT(sessionLock()));
    system.connect(kLogin1, path, kSessionInterface, QStringLiteral("Unlock"), this, SLOT(sessionUnlock()));
    system.connect(kLogin1, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                   QStringLiteral("PropertiesChanged"), this,
                   SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
}

void QtSessionWatch::emitEvent(SessionEvent e) {
    if (handler_) handler_(e);
}

void QtSessionWatch::prepareForSleep(bool sleeping) {
    emitEvent(sleeping ? SessionEvent::WillSleep : SessionEvent::DidWake);
}

void QtSessionWatch::sessionLock() { emitEvent(SessionEvent::ScreenLocked); }
void QtSessionWatch::sessionUnlock() { emitEvent(SessionEvent::ScreenUnlocked); }

void QtSessionWatch::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                              const QStringList&) {
    if (interface != kSessionInterface) return;
    const auto active = changed.find(QStringLiteral("Active"));
    if (active == changed.end()) return;
    emitEvent(active->toBool() ? SessionEvent::SessionActive : SessionEvent::SessionResigned);
}

void QtSessionWatch::screenSaverActiveChanged(bool active) {
    emitEvent(active ? SessionEvent::ScreenLocked : SessionEvent::ScreenUnlocked);
}

void QtSessionWatch::testAway() { emitEvent(SessionEvent::TestAway); }
void QtSessionWatch::testReturn() { emitEvent(SessionEvent::TestReturn); }

}  // namespace pawlane
