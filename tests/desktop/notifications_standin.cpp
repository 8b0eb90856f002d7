// A desktop notification server on the session bus: owns
// org.freedesktop.Notifications, prints "ready" once it does and
// "notify <summary> | <body>" for each notification it is asked to show.
// End of input leaves.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>

namespace {

class Notifications final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QStringLiteral("Notify") && message.arguments().size() == 8) {
            const QVariantList args = message.arguments();
            std::printf("notify %s | %s\n", qPrintable(args[3].toString()), qPrintable(args[4].toString()));
            std::fflush(stdout);
            connection.send(message.createReply(QVariant::fromValue(uint(++shown_))));
            return true;
        }
        if (message.member() == QStringLiteral("GetCapabilities")) {
            connection.send(message.createReply(QStringList{QStringLiteral("body")}));
            return true;
        }
        return false;
    }

private:
    uint shown_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Notifications server;
    if (!bus.isConnected() || !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "no session bus or the name is taken\n");
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
