#include "tray/tray_status_item.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <cmath>
#include <cstdlib>

#include "tray/menu_keys.h"
#include "windows/plain_text.h"
#include "x11/qt_screens.h"
#include "tray/sni_item.h"
#include "x11/native.h"
#include "x11/selection_watch.h"
#include "sprites/icon_halo.h"
#include "sprites/icons.h"

namespace pawlane {
namespace {

// The status area's own text colour when the tray tells it; otherwise a guess
// from the desktop: GNOME-family panels are dark, others follow the palette.
QColor panelTextColour() {
    if (auto advertised = x11::trayForeground()) return *advertised;
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toLower();
    for (const char* dark : {"gnome", "unity", "pantheon", "budgie", "cinnamon"})
        if (desktop.contains(dark)) return QColor(0xf2, 0xf2, 0xf2);
    return QGuiApplication::palette().color(QPalette::WindowText);
}

}  // namespace

namespace {

void addEntries(QMenu& menu, const Menu& entries) {
    for (const MenuEntry& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        const QString title = menuTitle(entry.title);
        if (!entry.submenu.empty()) {
            QMenu* sub = menu.addMenu(title);
            sub->setEnabled(entry.enabled);
            // A pack row with pets in it: its title carries the check, as a
            // checkable action that opens the submenu.
            if (entry.checked) {
                sub->menuAction()->setCheckable(true);
                sub->menuAction()->setChecked(true);
            }
            addEntries(*sub, entry.submenu);
            continue;
        }
        QAction* action = menu.addAction(title);
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        action->setEnabled(entry.enabled && entry.action);
        if (entry.keyEquivalent)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(QChar(entry.keyEquivalent).toUpper().unicode())));
        if (entry.action) QObject::connect(action, &QAction::triggered, &menu, entry.action);
    }
}

}  // namespace

void fillMenu(QMenu& menu, const Menu& entries) {
    addEntries(menu, entries);
    watchKeyEquivalents(menu);
}

class TrayStatusItem::TrayWatch final : public QAbstractNativeEventFilter {
public:
    explicit TrayWatch(TrayStatusItem& item) : item_(item) { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~TrayWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool present() const { return selection_.hasOwner(); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        if (const auto owned = selection_.changeIn(message)) {
            item_.xembedTray_ = *owned;
            item_.followHosts();
        }
        return false;  // Qt's own tray icon follows the selection too
    }

private:
    TrayStatusItem& item_;
    x11::SelectionWatch selection_{"_NET_SYSTEM_TRAY_S"};
};

TrayStatusItem::TrayStatusItem() {
    sni_ = new SniItem({.activate =
                            [this](QPoint at) {
                                // Hosts give device pixels; nothing given: where the pointer is.
                                const QScreen* screen = QGuiApplication::primaryScreen();
                                const double dpr = screen ? screen->devicePixelRatio() : 1.0;
                                menu()->popup(at.isNull() ? QCursor::pos() : QPoint(int(at.x() / dpr), int(at.y() / dpr)));
                            },
                        .hostsChanged = [this] { followHosts(); }},
                       this);
    sni_->start();
    trayWatch_ = std::make_unique<TrayWatch>(*this);
    xembedTray_ = trayWatch_->present();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { refreshIcon(); });
}

TrayStatusItem::~TrayStatusItem() { delete menu_; }

bool TrayStatusItem::trayHostPresent() const { return sni_->hostPresent() || xembedTray_; }

void TrayStatusItem::followHosts() {
    // Both kinds at once would show two icons on trays that host both (XFCE).
    showXembedIcon(!sni_->hostPresent() && sni_->settled() && xembedTray_);
}

void TrayStatusItem::showXembedIcon(bool show) {
    if (xembedIcon_.isNull()) return;
    if (!show) {
        if (tray_ && tray_->isVisible()) tray_->hide();
        return;
    }
    if (!tray_) {
        // Made only now, while no StatusNotifierItem host is on the bus: Qt
        // picks the XEmbed kind for the process when the first one is made.
        tray_ = new QSystemTrayIcon(this);
        tray_->setToolTip(QStringLiteral("Pawlane"));
        tray_->setContextMenu(menu());
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // A left click on the icon opens the menu too, as a status-bar item would.
            if (reason == QSystemTrayIcon::Trigger) menu()->popup(QCursor::pos());
        });
    }
    tray_->setIcon(xembedIcon_);
    if (!tray_->isVisible()) tray_->show();
}

void TrayStatusItem::setIcon(const Species& species) {
    species_ = species;
    refreshIcon();
}

namespace {

Image haloIcon(const Species& species, double scale, QColor body) {
    const Rgb colour{std::uint8_t(body.red()), std::uint8_t(body.green()), std::uint8_t(body.blue())};
    return withHalo(menuBarIcon(species, scale, colour), haloColour(colour), std::max(1, int(std::lround(scale))));
}

}  // namespace

void TrayStatusItem::refreshIcon() {
    if (!species_) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 1.0;

    // StatusNotifierItem hosts never say their colour: a dark shape with a light rim.
    QList<DbusIconPixmap> pixmaps;
    for (double s : {1.0, 2.0}) {
        const Image image = haloIcon(*species_, s, QColor(0x1e, 0x1e, 0x1e));
        if (!image.isNull()) pixmaps.append(dbusIconPixmap(image.width(), image.height(), image.data()));
    }
    sni_->setIcon(pixmaps);

    const Image image = haloIcon(*species_, scale, panelTextColour());
    if (image.isNull()) return;
    QImage qimage = QImage(image.data(), image.width(), image.height(), image.width() * 4,
                           QImage::Format_RGBA8888_Premultiplied)
                        .copy();
    QPixmap pixmap = QPixmap::fromImage(qimage);
    pixmap.setDevicePixelRatio(scale);
    xembedIcon_ = QIcon(pixmap);
    followHosts();
}

void TrayStatusItem::setMenu(const Menu& entries) {
    sni_->setMenu(entries);
    entries_ = entries;
    // Let go of later rather than now: the rebuild often runs inside one of
    // the old menu's own actions.
    if (menu_) menu_->deleteLater();
    menu_ = nullptr;
    if (tray_) tray_->setContextMenu(menu());
}

QMenu* TrayStatusItem::menu() {
    if (!menu_) {
        menu_ = new QMenu;
        fillMenu(*menu_, entries_);
    }
    return menu_;
}

void TrayStatusItem::popUpMenu(PointF at) {
    menu()->popup(x11::qtFromGlobal(at));
}

}  // namespace pawlane
