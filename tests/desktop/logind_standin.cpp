// A stand-in for logind on the (private) system bus of DBUS_SYSTEM_BUS_ADDRESS:
//   logind_standin silent    owns the name, takes every call and never answers
//   logind_standin answer    names /org/freedesktop/login1/session/test as the caller's session
// Prints "ready" once the name is owned and "asked <Method>" for each call.
// stdin lines: "lock", "unlock" (the session's signals), "sleep", "wake"
// (PrepareForSleep); end of input leaves.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <cstdio>
#include <string>

#include "stdin_lines.h"

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/test");

class Login1 final : public QDBusVirtualObject {
public:
    explicit Login1(bool answers) : answers_(answers) {}
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::printf("asked %s\n", qPrintable(message.member()));
        std::fflush(stdout);
        if (answers_) connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(kSessionPath))));
        return true;  // handled: without an answer, the caller waits for its timeout
    }

private:
    bool answers_;
};

void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& args = {}) {
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(args);
    QDBusConnection::systemBus().send(signal);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool answers = argc > 1 && std::string(argv[1]) == "answer";
    QDBusConnection bus = QDBusConnection::systemBus();
    Login1 login1(answers);
    if (!bus.isConnected() || !bus.registerVirtualObject(kPath, &login1) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "no private system bus or the name is taken\n");
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const auto input = onStdinLines([](const std::string& line) {
        const QString session = QStringLiteral("org.freedesktop.login1.Session");
        const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
        if (line == "lock") emitSignal(kSessionPath, session, QStringLiteral("Lock"));
        if (line == "unlock") emitSignal(kSessionPath, session, QStringLiteral("Unlock"));
        if (line == "sleep") emitSignal(kPath, manager, QStringLiteral("PrepareForSleep"), {true});
        if (line == "wake") emitSignal(kPath, manager, QStringLiteral("PrepareForSleep"), {false});
        std::printf("sent %s\n", line.c_str());
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}
