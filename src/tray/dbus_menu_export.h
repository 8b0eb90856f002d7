#pragma once
// The status menu exported as com.canonical.dbusmenu, the menu protocol of
// StatusNotifierItem hosts (they draw it themselves). Built from the menu
// entries, not from a QMenu, so what a host shows is what the popup shows.
//
// Row ids follow the row's place in the tree, so a rebuilt menu keeps its ids
// and a host that is a step behind still reaches the row it showed. Checked
// rows carry one more bit: a row that gains or loses its check mark is a new
// row to the host, which rebuilds it rather than patching its type.
#include <QDBusConnection>
#include <QDBusVirtualObject>

#include <optional>
#include <vector>

#include "menu/menu_tree.h"
#include "tray/dbus_methods.h"
#include "tray/dbus_tray_types.h"

namespace pawlane {

// The label a dbusmenu host shows exactly: "_" doubled (a single one marks an
// access key there), a tab shown as a space; "&" means nothing there.
QString dbusMenuLabel(const std::string& title);

// The id of the row at `path` (child indices from the top), checked or not;
// nullopt when the place cannot be numbered (too deep or too wide).
std::optional<int> dbusMenuId(const std::vector<int>& path, bool checked);

class DbusMenuExport final : public QDBusVirtualObject {
public:
    static constexpr const char* INTERFACE = "com.canonical.dbusmenu";

    explicit DbusMenuExport(QObject* parent = nullptr);

    // Replaces the menu and tells hosts the layout changed (LayoutUpdated).
    void setMenu(const Menu& menu);
    uint revision() const { return revision_; }
    // The connection LayoutUpdated goes out on; set when the object is registered.
    void setConnection(const QDBusConnection& bus, const QString& path);

    // The exported tree below the row `id` (0 = the whole menu), `depth` levels (-1: all).
    DbusMenuLayoutItem layout(int id, int depth) const;
    // Runs the command of the row `id`; false when there is none to run.
    bool activate(int id);

    // The answer to a call on the exported object; nothing when the
    // connection answers it (introspection).
    std::optional<DbusAnswer> answer(const QDBusMessage& call);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    DbusAnswer onGetLayout(const QDBusMessage& call);
    DbusAnswer onGetGroupProperties(const QDBusMessage& call);
    DbusAnswer onGetProperty(const QDBusMessage& call);
    DbusAnswer onEvent(const QDBusMessage& call);
    DbusAnswer onEventGroup(const QDBusMessage& call);
    DbusAnswer onAboutToShow(const QDBusMessage& call);
    DbusAnswer onAboutToShowGroup(const QDBusMessage& call);
    const MenuEntry* find(int id, std::vector<int>* path = nullptr) const;
    DbusMenuLayoutItem item(const MenuEntry& entry, std::vector<int>& path, int depth) const;
    QVariantMap properties(const MenuEntry& entry) const;

    Menu menu_;
    uint revision_ = 1;
    std::optional<QDBusConnection> bus_;
    QString path_;
};

}  // namespace pawlane
