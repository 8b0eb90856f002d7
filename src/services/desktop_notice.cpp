#include "services/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace pawlane {

void showDesktopNotice(const std::string& summary, const std::string& body, std::function<void()> unseen) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        unseen();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Servers may read the body as markup; escaped, a name with "<" or "&" still shows as written.
    call << QStringLiteral("Pawlane") << uint(0) << QStringLiteral("pawlane") << QString::fromStdString(summary)
         << QString::fromStdString(body).toHtmlEscaped() << QStringList() << QVariantMap() << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [unseen = std::move(unseen)](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<uint> reply = *w;
                         w->deleteLater();
                         if (reply.isError()) unseen();
                     });
}

}  // namespace pawlane
