#include "services/gnome_shell_helper.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>

#include "platform/log.h"

namespace pawlane {
namespace {

const QString kProperty = QStringLiteral("PrimaryFullScreen");
// Since the helper's second version: the covered monitors, a(iiii).
const QString kMonitorsProperty = QStringLiteral("FullScreenMonitors");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// A helper that has not answered by then is treated as absent.
constexpr int kReplyTimeoutMs = 5000;

bool isType(const QVariant& v, QMetaType::Type type) { return v.metaType().id() == type; }

// A container argument as it comes off the wire (checked against its D-Bus
// signature before it is read), or as a plain value.
template <typename T>
std::optional<T> container(const QVariant& v, const char* signature) {
    if (v.metaType() == QMetaType::fromType<T>()) return v.value<T>();
    if (v.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const auto arg = v.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String(signature)) return std::nullopt;
    T value;
    arg >> value;
    return value;
}

// One of the helper's properties.
QDBusMessage propertyQuestion(const QString& property) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kHelperService),
                                                       QString::fromLatin1(kHelperPath), kProperties,
                                                       QStringLiteral("Get"));
    call << QString::fromLatin1(kHelperInterface) << property;
    // Never started on demand: the user enables the extension, not us.
    call.setAutoStartService(false);
    return call;
}

// Is the primary monitor covered? Every helper answers that.
QDBusMessage fullScreenQuestion() { return propertyQuestion(kProperty); }

// The covered monitors as the wire has them; rectangles with no area are
// nobody's monitor and are dropped.
std::optional<QList<QRect>> monitorList(const QVariant& v) {
    auto list = container<QList<QRect>>(v, "a(iiii)");
    if (list) list->removeIf([](const QRect& r) { return r.isEmpty(); });
    return list;
}

}  // namespace

std::optional<bool> gnomeShellHelperAnswers(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(QString::fromLatin1(kHelperService)))
        return std::nullopt;
    return bus.call(fullScreenQuestion(), QDBus::Block, kReplyTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

GnomeShellHelper::GnomeShellHelper(QDBusConnection bus) : bus_(std::move(bus)) {
    qDBusRegisterMetaType<QList<QRect>>();
    if (!bus_.isConnected()) return;
    const QString service = QString::fromLatin1(kHelperService);
    const QString path = QString::fromLatin1(kHelperPath);
    // Subscriptions by name follow whoever owns it, and hear nobody else.
    bus_.connect(service, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QDBusMessage)));
    bus_.connect(service, path, QString::fromLatin1(kHelperInterface), QStringLiteral("Pointer"), this,
                 SLOT(pointerSignal(QDBusMessage)));
    watcher_ = new QDBusServiceWatcher(service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty())
                    handleNameGone();
                else
                    askFullScreen();
            });
    askFullScreen();
}

namespace {
GnomeShellHelper* sharedHelper = nullptr;
}

GnomeShellHelper& GnomeShellHelper::shared() {
    if (!sharedHelper) sharedHelper = new GnomeShellHelper(QDBusConnection::sessionBus());
    return *sharedHelper;
}

GnomeShellHelper* GnomeShellHelper::started() { return sharedHelper; }

void GnomeShellHelper::askFullScreen() {
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(fullScreenQuestion(), kReplyTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        handlePropertyReply(finished->reply());
    });
    auto* monitors =
        new QDBusPendingCallWatcher(bus_.asyncCall(propertyQuestion(kMonitorsProperty), kReplyTimeoutMs), this);
    connect(monitors, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        handleMonitorsReply(finished->reply());
    });
}

void GnomeShellHelper::handlePropertyReply(const QDBusMessage& reply) {
    std::optional<bool> on;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
        const QVariant arg = reply.arguments().front();
        if (arg.metaType() == QMetaType::fromType<QDBusVariant>()) {
            const QVariant inner = arg.value<QDBusVariant>().variant();
            if (isType(inner, QMetaType::Bool)) on = inner.toBool();
        }
    }
    // Any answer but "nobody there" means it is there; a missing property or
    // a wrong type just tells us nothing about full screens.
    const QString error = reply.errorName();
    const bool absent = reply.type() != QDBusMessage::ReplyMessage &&
                        (reply.type() != QDBusMessage::ErrorMessage ||
                         error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                         error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
                         error == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                         error == QLatin1String("org.freedesktop.DBus.Error.Disconnected"));
    setPresent(!absent);
    setFullScreen(present_ && on.value_or(false));
}

void GnomeShellHelper::handleMonitorsReply(const QDBusMessage& reply) {
    // An error (an older helper has no such property) or anything but the
    // list leaves the primary-only answer in charge.
    std::optional<QList<QRect>> list;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
        const QVariant arg = reply.arguments().front();
        if (arg.metaType() == QMetaType::fromType<QDBusVariant>())
            list = monitorList(arg.value<QDBusVariant>().variant());
    }
    setMonitors(std::move(list));
}

void GnomeShellHelper::propertiesChanged(const QDBusMessage& signal) { handlePropertiesChanged(signal); }

void GnomeShellHelper::handlePropertiesChanged(const QDBusMessage& signal) {
    const QVariantList args = signal.arguments();
    if (args.size() != 3 || !isType(args[0], QMetaType::QString) ||
        args[0].toString() != QLatin1String(kHelperInterface))
        return;
    const auto changed = container<QVariantMap>(args[1], "a{sv}");
    const auto invalidated = container<QStringList>(args[2], "as");
    if (!changed || !invalidated) return;
    if (const auto it = changed->find(kProperty); it != changed->end()) {
        if (isType(*it, QMetaType::Bool)) {
            setPresent(true);
            setFullScreen(it->toBool());
        }
    } else if (invalidated->contains(kProperty)) {
        askFullScreen();
        return;
    }
    if (const auto it = changed->find(kMonitorsProperty); it != changed->end()) {
        if (auto list = monitorList(*it)) {
            setPresent(true);
            setMonitors(std::move(list));
        }
    } else if (invalidated->contains(kMonitorsProperty)) {
        askFullScreen();
    }
}

void GnomeShellHelper::pointerSignal(const QDBusMessage& signal) { handlePointer(signal); }

void GnomeShellHelper::handlePointer(const QDBusMessage& signal) {
    const QVariantList args = signal.arguments();
    if (args.size() != 2 || !isType(args[0], QMetaType::Int) || !isType(args[1], QMetaType::Int)) return;
    pointer_ = QPoint(args[0].toInt(), args[1].toInt());
}

bool GnomeShellHelper::fullScreenAt(QPoint point, bool onPrimary) const {
    if (!present_) return false;
    if (!monitors_) return onPrimary && fullScreen_;
    return std::any_of(monitors_->begin(), monitors_->end(), [point](const QRect& r) { return r.contains(point); });
}

QPoint GnomeShellHelper::pointerOr(QPoint fromX) const { return pointer_.value_or(fromX); }

void GnomeShellHelper::handleNameGone() {
    pointer_.reset();
    // The next helper may be an older one.
    setMonitors(std::nullopt);
    setFullScreen(false);
    setPresent(false);
}

void GnomeShellHelper::setPresent(bool present) {
    if (present == present_ && traced_) return;
    traced_ = true;
    present_ = present;
    stderrTrace().trace(present ? "GNOME Shell helper: on the session bus"
                                : "GNOME Shell helper: not on the session bus");
}

void GnomeShellHelper::setFullScreen(bool on) {
    if (on == fullScreen_) return;
    fullScreen_ = on;
    emit fullScreenChanged();
}

void GnomeShellHelper::setMonitors(std::optional<QList<QRect>> monitors) {
    if (monitors == monitors_) return;
    monitors_ = std::move(monitors);
    emit fullScreenChanged();
}

}  // namespace pawlane
