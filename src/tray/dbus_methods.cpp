#include "tray/dbus_methods.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

namespace pawlane {

QString dbusSignature(const QDBusMessage& call) {
    if (!call.signature().isEmpty()) return call.signature();
    QString out;
    for (const QVariant& arg : call.arguments()) {
        if (arg.metaType() == QMetaType::fromType<QDBusArgument>()) {
            out += qvariant_cast<QDBusArgument>(arg).currentSignature();
        } else if (const char* signature = QDBusMetaType::typeToSignature(arg.metaType())) {
            out += QLatin1String(signature);
        } else {
            // Nothing D-Bus could carry: fits no row.
            out += QLatin1Char('?');
        }
    }
    return out;
}

std::optional<DbusAnswer> refuseOtherArguments(const QDBusMessage& call, const char* signature) {
    if (dbusSignature(call) == QLatin1String(signature)) return std::nullopt;
    return DbusAnswer{call.createErrorReply(QDBusError::InvalidArgs,
                                            QStringLiteral("%1 takes (%2)").arg(call.member(), QLatin1String(signature))),
                      {}};
}

DbusAnswer unknownMethod(const QDBusMessage& call) {
    return {call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no method %1").arg(call.member())), {}};
}

bool isPropertiesCall(const QDBusMessage& call) {
    return call.interface() == QLatin1String("org.freedesktop.DBus.Properties");
}

DbusAnswer answerProperties(const QDBusMessage& call, const QVariantMap& all) {
    if (call.member() == QLatin1String("GetAll")) {
        if (auto refused = refuseOtherArguments(call, "s")) return *refused;
        return {call.createReply(QVariantList{QVariant::fromValue(all)}), {}};
    }
    if (call.member() == QLatin1String("Get")) {
        if (auto refused = refuseOtherArguments(call, "ss")) return *refused;
        const QString name = call.arguments().at(1).toString();
        if (!all.contains(name))
            return {call.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no such property")), {}};
        return {call.createReply(QVariantList{QVariant::fromValue(QDBusVariant(all.value(name)))}), {}};
    }
    return unknownMethod(call);
}

bool sendAnswer(std::optional<DbusAnswer> answer, const QDBusConnection& connection) {
    if (!answer) return false;
    connection.send(answer->reply);
    if (answer->then) answer->then();
    return true;
}

}  // namespace pawlane
