#include "qt/tray_host.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QSystemTrayIcon>
#include <QVariant>

namespace pawlane {

bool trayHostPresent() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher)) return false;
    // A watcher alone shows nothing: some host has to draw the icons.
    QDBusInterface props(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    props.setTimeout(1000);
    const QVariant host = props.property("IsStatusNotifierHostRegistered");
    return !host.isValid() || host.toBool();
}

}  // namespace pawlane
