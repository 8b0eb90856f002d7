#pragma once
// The structured D-Bus values of a status item and its exported menu, with
// their (de)marshalling. registerDbusTrayTypes() must run before any is sent.
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace pawlane {

// Introspection of the standard properties interface both exported objects answer.
extern const char kPropertiesIntrospection[];

// (ia{sv}av): one row of an exported menu and its rows.
struct DbusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DbusMenuLayoutItem> children;
};

// (ia{sv}): one row's properties.
struct DbusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// (isvu): one event of EventGroup.
struct DbusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

// (iiay): ARGB32 pixels in network byte order.
struct DbusIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};

// (sa(iiay)ss): icon name, pixmaps, title, text.
struct DbusToolTip {
    QString iconName;
    QList<DbusIconPixmap> pixmaps;
    QString title;
    QString text;
};

void registerDbusTrayTypes();

QDBusArgument& operator<<(QDBusArgument& arg, const DbusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DbusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DbusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& arg, DbusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& arg, const DbusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& arg, DbusMenuEvent& event);
QDBusArgument& operator<<(QDBusArgument& arg, const DbusIconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& arg, DbusIconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& arg, const DbusToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& arg, DbusToolTip& tip);

}  // namespace pawlane

Q_DECLARE_METATYPE(pawlane::DbusMenuLayoutItem)
Q_DECLARE_METATYPE(pawlane::DbusMenuItemProperties)
Q_DECLARE_METATYPE(pawlane::DbusMenuEvent)
Q_DECLARE_METATYPE(pawlane::DbusIconPixmap)
Q_DECLARE_METATYPE(pawlane::DbusToolTip)
