#include "tray_reader.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace desktop {
namespace {

const QString kWatcher = "org.kde.StatusNotifierWatcher";

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "tray-reader";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return instance ? *instance : *QCoreApplication::instance();
}

// A property's value, whether the reply kept the variant or unwrapped it.
QVariant unwrap(const QVariant& v) {
    if (v.canConvert<QDBusVariant>()) return v.value<QDBusVariant>().variant();
    return v;
}

QVariant getProperty(QDBusConnection& bus, const QString& service, const QString& path, const QString& iface,
                     const char* name) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Properties", "Get");
    call << iface << QString::fromLatin1(name);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return unwrap(reply.arguments().front());
}

QVariantMap readMap(const QDBusArgument& arg) {
    QVariantMap map;
    arg.beginMap();
    while (!arg.atEnd()) {
        QString key;
        QDBusVariant value;
        arg.beginMapEntry();
        arg >> key >> value;
        arg.endMapEntry();
        map.insert(key, value.variant());
    }
    arg.endMap();
    return map;
}

// (ia{sv}av), read by hand so the reader shares no code with the exporter.
MenuRow readRow(const QDBusArgument& arg) {
    MenuRow row;
    arg.beginStructure();
    arg >> row.id;
    row.props = readMap(arg);
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        row.children.push_back(readRow(child.variant().value<QDBusArgument>()));
    }
    arg.endArray();
    arg.endStructure();
    return row;
}

}  // namespace

const MenuRow* MenuRow::child(const QString& prefix) const {
    for (const MenuRow& c : children)
        if (c.label().startsWith(prefix)) return &c;
    return nullptr;
}

const MenuRow* MenuRow::withEnd(const QString& suffix) const {
    for (const MenuRow& c : children)
        if (c.label().endsWith(suffix)) return &c;
    return nullptr;
}

TrayReader::TrayReader() : bus_((app(), QDBusConnection::sessionBus())) {}

std::vector<std::string> TrayReader::registeredItems() {
    const QVariant v = getProperty(bus_, kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisteredStatusNotifierItems");
    std::vector<std::string> out;
    for (const QString& s : v.toStringList()) out.push_back(s.toStdString());
    return out;
}

std::optional<bool> TrayReader::hostRegistered() {
    const QVariant v =
        getProperty(bus_, kWatcher, "/StatusNotifierWatcher", kWatcher, "IsStatusNotifierHostRegistered");
    if (!v.isValid()) return std::nullopt;
    return v.toBool();
}

std::optional<QString> TrayReader::itemOf(int pid) {
    for (const std::string& entry : registeredItems()) {
        // Watchers list "name" or "name/path"; the name may be unique or well-known.
        QString name = QString::fromStdString(entry).section('/', 0, 0);
        const auto owner = bus_.interface()->serviceOwner(name);
        if (!owner.isValid()) continue;
        const auto ownerPid = bus_.interface()->servicePid(owner.value());
        if (ownerPid.isValid() && int(ownerPid.value()) == pid) return name;
    }
    return std::nullopt;
}

QVariant TrayReader::itemProperty(const QString& service, const char* name) {
    return getProperty(bus_, service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", name);
}

std::optional<std::pair<uint, MenuRow>> TrayReader::layout(const QString& service) {
    const QVariant menu = itemProperty(service, "Menu");
    const QString path = menu.value<QDBusObjectPath>().path();
    if (path.isEmpty()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, "com.canonical.dbusmenu", "GetLayout");
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = bus_.call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return std::nullopt;
    return std::pair{reply.arguments()[0].toUInt(), readRow(reply.arguments()[1].value<QDBusArgument>())};
}

bool TrayReader::click(const QString& service, int id) {
    const QString path = itemProperty(service, "Menu").value<QDBusObjectPath>().path();
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, "com.canonical.dbusmenu", "Event");
    call << id << QString("clicked") << QVariant::fromValue(QDBusVariant(QString())) << 0u;
    return bus_.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
}

std::vector<TrayReader::Pixmap> TrayReader::iconPixmaps(const QString& service) {
    std::vector<Pixmap> out;
    const QVariant v = itemProperty(service, "IconPixmap");
    if (!v.canConvert<QDBusArgument>()) return out;
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        Pixmap p;
        arg.beginStructure();
        arg >> p.w >> p.h >> p.argb;
        arg.endStructure();
        out.push_back(p);
    }
    arg.endArray();
    return out;
}

}  // namespace desktop
