#pragma once
// Asks a StatusNotifierItem and its dbusmenu what a tray host asks, over the
// test's session bus, with blocking calls only (no event loop needed).
#include <QDBusConnection>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct MenuRow {
    int id = 0;
    QVariantMap props;
    std::vector<MenuRow> children;

    QString label() const { return props.value("label").toString(); }
    bool isSeparator() const { return props.value("type").toString() == "separator"; }
    bool toggle() const { return props.value("toggle-type").toString() == "checkmark"; }
    int toggleState() const { return props.value("toggle-state", 0).toInt(); }
    // The first child whose label starts with `prefix`.
    const MenuRow* child(const QString& prefix) const;
    // The first child whose label ends with `suffix` (rows that start with an emoji).
    const MenuRow* withEnd(const QString& suffix) const;
};

class TrayReader {
public:
    TrayReader();

    // The watcher's registered items ("service/path" or "service").
    std::vector<std::string> registeredItems();
    std::optional<bool> hostRegistered();
    // The item of process `pid` registered with the watcher: its bus name.
    std::optional<QString> itemOf(int pid);
    QVariant itemProperty(const QString& service, const char* name);
    // GetLayout(0, -1, []): the revision and the whole tree.
    std::optional<std::pair<uint, MenuRow>> layout(const QString& service);
    bool click(const QString& service, int id);
    // The icon pixmaps: (width, height, ARGB bytes).
    struct Pixmap {
        int w = 0, h = 0;
        QByteArray argb;
    };
    std::vector<Pixmap> iconPixmaps(const QString& service);

private:
    QDBusConnection bus_;
};

}  // namespace desktop
