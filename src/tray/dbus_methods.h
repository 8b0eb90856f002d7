#pragma once
// Calls on an exported D-Bus object answered from a table: one row a method,
// {name, input signature, handler}. A call is checked against its row's
// signature before any argument is read, so a string where an id belongs is
// refused instead of read as 0.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <span>
#include <type_traits>

namespace pawlane {

// A call's reply, and what runs once it is sent: a command may rebuild the
// menu or open a window, and the caller need not wait for that.
struct DbusAnswer {
    QDBusMessage reply;
    std::function<void()> then;
};

template <class Object>
struct DbusMethod {
    const char* name;
    // The arguments in, as D-Bus writes them ("iias").
    const char* signature;
    DbusAnswer (Object::*handle)(const QDBusMessage& call);
};

// The signature of the call's arguments: as it came over the bus, or worked
// out from the arguments of a call built in this process.
QString dbusSignature(const QDBusMessage& call);

// InvalidArgs when the call's arguments are not `signature`; else nothing.
std::optional<DbusAnswer> refuseOtherArguments(const QDBusMessage& call, const char* signature);
DbusAnswer unknownMethod(const QDBusMessage& call);

bool isPropertiesCall(const QDBusMessage& call);
// org.freedesktop.DBus.Properties over `all`, read-only. The interface a
// caller names is not checked: each of our objects has one.
DbusAnswer answerProperties(const QDBusMessage& call, const QVariantMap& all);

// `call` answered from `methods` when it is for `interface` or names none.
// Nothing for another interface, or for an unnamed one's member without a
// row: the connection answers those itself (introspection among them).
template <class Object>
std::optional<DbusAnswer> answerCall(Object& object, const QDBusMessage& call, const QString& interface,
                                     std::type_identity_t<std::span<const DbusMethod<Object>>> methods) {
    if (!call.interface().isEmpty() && call.interface() != interface) return std::nullopt;
    for (const DbusMethod<Object>& method : methods) {
        if (call.member() != QLatin1String(method.name)) continue;
        if (auto refused = refuseOtherArguments(call, method.signature)) return refused;
        return (object.*method.handle)(call);
    }
    if (call.interface().isEmpty()) return std::nullopt;
    return unknownMethod(call);
}

// Sends the reply, then runs what follows it; false when there is none to
// send and the connection should answer.
bool sendAnswer(std::optional<DbusAnswer> answer, const QDBusConnection& connection);

}  // namespace pawlane
