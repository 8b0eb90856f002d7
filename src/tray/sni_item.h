#pragma once
// The status icon as a StatusNotifierItem on the session bus, with its menu
// exported over dbusmenu: what KDE, GNOME's AppIndicator extension, XFCE's
// tray and waybar show. The item registers with the tray's watcher whenever
// one appears on the bus, so a tray started (or restarted) after the program
// shows the icon too.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

#include "menu/menu_tree.h"
#include "tray/dbus_methods.h"
#include "tray/dbus_tray_types.h"

class QDBusServiceWatcher;

namespace pawlane {

class DbusMenuExport;

class SniItem final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* ITEM_PATH = "/StatusNotifierItem";
    static constexpr const char* MENU_PATH = "/MenuBar";

    struct Callbacks {
        std::function<void(QPoint)> activate;  // a left click on the icon, at a global point (or none)
        std::function<void()> hostsChanged;    // a tray host came or went
    };

    explicit SniItem(Callbacks callbacks, QObject* parent = nullptr);
    ~SniItem() override;

    // Puts the item on the session bus; false when there is no session bus.
    bool start();
    // Pixmaps of one picture at several sizes.
    void setIcon(const QList<DbusIconPixmap>& pixmaps);
    void setMenu(const Menu& menu);
    // A host that draws StatusNotifierItems is on the bus now.
    bool hostPresent() const { return hostPresent_; }
    // No answer from the tray's watcher is outstanding: hostPresent() is current.
    bool settled() const { return pending_ == 0; }
    QString serviceName() const { return service_; }

    // The answer to a call on the item's object (at ITEM_PATH); nothing when
    // the connection answers it (introspection).
    std::optional<DbusAnswer> answer(const QDBusMessage& call);

private slots:
    void onHostsChanged();

private:
    QVariantMap itemProperties() const;
    // Activate and ContextMenu: both open the menu at the point given.
    DbusAnswer onActivate(const QDBusMessage& call);
    // Answered, with nothing to do.
    DbusAnswer onIgnored(const QDBusMessage& call);
    void watcherAppeared();
    void askForHost();
    bool hostRegisteredNow();
    void setHostPresent(bool present);

    Callbacks callbacks_;
    QDBusConnection bus_;
    QString service_;
    bool started_ = false;
    bool hostPresent_ = false;
    int pending_ = 0;
    QList<DbusIconPixmap> pixmaps_;
    std::unique_ptr<DbusMenuExport> menu_;
    std::unique_ptr<QObject> itemObject_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

// Whether a host that draws StatusNotifierItems is registered with the watcher
// on `bus` (waits for the answer); nothing when no watcher is on the bus.
std::optional<bool> statusNotifierHostRegistered(const QDBusConnection& bus);

// ARGB32 in network byte order from premultiplied RGBA rows (opaque or clear pixels).
DbusIconPixmap dbusIconPixmap(int width, int height, const std::uint8_t* rgba);

}  // namespace pawlane
