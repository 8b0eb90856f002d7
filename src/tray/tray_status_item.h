#pragma once
// The status item: a StatusNotifierItem with its menu exported over D-Bus for
// the trays that read those, and a QSystemTrayIcon for XEmbed trays while no
// such tray is there. Without any tray the menu still opens at the pointer
// (right-click on a pet).
#include <QIcon>
#include <QObject>

#include <functional>

#include <memory>
#include <optional>

#include "menu/menu_tree.h"
#include "menu/status_item.h"

class QMenu;
class QSystemTrayIcon;

namespace pawlane {

class SniItem;

// Adds the entries to `menu`, titles shown exactly as written.
void fillMenu(QMenu& menu, const Menu& entries);

class TrayStatusItem final : public QObject, public StatusItem {
public:
    TrayStatusItem();
    ~TrayStatusItem() override;

    void setIcon(const Species& species) override;
    void setMenu(const Menu& menu) override;
    void popUpMenu(PointF at) override;

    // A tray shows the icon now: a StatusNotifierItem host or an XEmbed tray.
    bool trayHostPresent() const;

private:
    void refreshIcon();
    void followHosts();
    void showXembedIcon(bool show);
    // The widget menu, made from the entries when first needed: most trays
    // read the menu over D-Bus and never open it.
    QMenu* menu();

    QMenu* menu_ = nullptr;
    Menu entries_;
    QSystemTrayIcon* tray_ = nullptr;  // made once an XEmbed tray is there
    SniItem* sni_ = nullptr;
    // An XEmbed tray announces itself only on the X root window: its selection is followed.
    class TrayWatch;
    std::unique_ptr<TrayWatch> trayWatch_;
    bool xembedTray_ = false;
    QIcon xembedIcon_;
    std::optional<Species> species_;
};

}  // namespace pawlane
