#include "main/app_runner.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/app_delegate.h"
#include "app/updater.h"
#include "behaviour/social_link.h"
#include "designer/import_from_code.h"
#include "designer/pet_designer.h"
#include "platform/browser.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/random.h"
#include "services/desktop_notice.h"
#include "services/folder_watch.h"
#include "x11/display_check.h"
#include "services/main_queue.h"
#include "x11/screens.h"
#include "services/timers.h"
#include "services/session_watch.h"
#include "services/single_instance.h"
#include "x11/strip_window.h"
#include "wayland/connection.h"
#include "wayland/last_pointer.h"
#include "wayland/layer_strip.h"
#include "wayland/strip_choice.h"
#include "tray/status_item.h"
#include "settings/autostart.h"
#include "settings/settings.h"
#include "social/account_dialogs.h"
#include "social/account_menu.h"
#include "social/login_window.h"
#include "social/social.h"
#include "social/social_config.h"

namespace pawlane {

int runApplication(int argc, char** argv, const std::vector<std::string>& commandUrls, SocialLink* socialOverride,
                   bool showPets) {
    // A Wayland session whose compositor offers a layer shell gets the strip as
    // a layer surface; other sessions run us through XWayland: the X11 strip
    // needs X11's window stacking, input shapes and global coordinates, which no
    // other Wayland protocol gives a plain client. Many users export
    // QT_QPA_PLATFORM=wayland for their other programs: with an X display at
    // hand, our menus and windows stay on it too.
    const std::string stripOverride = qEnvironmentVariable("PAWLANE_STRIP").toStdString();
    const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    std::unique_ptr<wayland::Connection> compositor;
    if (wayland::needsCompositor(stripOverride, waylandSession)) compositor = wayland::Connection::open();
    const wayland::StripChoice stripChoice =
        wayland::chooseStrip(stripOverride, waylandSession, compositor && compositor->offersLayerStrip());
    const bool layerStrip = stripChoice.kind == wayland::StripKind::Wayland;
    if (!layerStrip) compositor.reset();
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (layerStrip && qEnvironmentVariableIsEmpty("DISPLAY")) {
        // No X display for the menus and windows: Qt shows them on Wayland too.
        if (platform.isEmpty()) qputenv("QT_QPA_PLATFORM", "wayland");
    } else if (!platform.startsWith("xcb")) {
        if (!platform.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"))
            stderrTrace().trace("QT_QPA_PLATFORM=" + platform.toStdString() + " ignored: " +
                                (layerStrip ? "the menus and windows beside the layer-shell strip run"
                                            : "the strip needs X11, so it runs") +
                                " on the X display " + qgetenv("DISPLAY").toStdString());
        if (platform.isEmpty() || !qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    }
    if (qgetenv("QT_QPA_PLATFORM").startsWith("xcb")) {
        if (auto missing = missingXDisplay()) {
            std::fprintf(stderr, "%s\n", missing->c_str());
            return 1;
        }
    }
    // Qt's own event dispatcher wakes up less often than the GLib one, which
    // counts at thirty ticks a second; nothing here needs a GLib main loop.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    std::optional<PlatformStartGuard> startGuard(std::in_place);
    QApplication app(argc, argv);
    startGuard.reset();
    QApplication::setApplicationName(QStringLiteral("pawlane"));
    QApplication::setQuitOnLastWindowClosed(false);

    QStringList urls;
    for (const auto& url : commandUrls) urls.append(QString::fromStdString(url));

    SingleInstance instance;
    if (!instance.claim()) {
        // Another instance runs: it gets our URLs, or, started plainly, is asked
        // to come forward; we leave without a word. A sign-in redirect must not
        // pop the menu up in the middle of the screen.
        QStringList lines = urls;
        if (urls.isEmpty() || showPets) lines.append(REOPEN_MESSAGE);
        instance.forward(lines);
        return 0;
    }

    const bool testSignals = std::getenv("PAWLANE_TRACE") != nullptr;
    // Never destroyed: the cloud layer's threads may still be inside a request
    // at quit and post to it afterwards; closed, it drops that work.
    QtMainQueue& queue = *new QtMainQueue;
    QtScreens screens;
    std::unique_ptr<StripHost> stripHost;
    std::unique_ptr<wayland::LastKnownPointer> lastPointer;
    wayland::LayerStrip* nativeStrip = nullptr;
    if (layerStrip) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        auto native = std::make_unique<wayland::LayerStrip>(
            *compositor, primary ? primary->name().toStdString() : "",
            primary ? primary->geometry().topLeft() : QPoint());
        native->onTrace = [](const std::string& line) { stderrTrace().trace(line); };
        // As when the X server goes: one line and status 1. The settings are
        // already on disk, each change written whole as it was made.
        compositor->onLost = [](const std::string& line) {
            // Qt's own connection (to the compositor, or to XWayland, which
            // goes with it) may notice too, on a thread of its own: one line is enough.
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
            std::fprintf(stderr, "%s\n", line.c_str());
            // Queued: it may come before the event loop runs.
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        };
        compositor->attachToEventLoop();
        // The compositor shows no client the pointer beyond its own surfaces.
        lastPointer = std::make_unique<wayland::LastKnownPointer>(
            screens, QGuiApplication::platformName() == QStringLiteral("xcb"),
            [strip = native.get()] { return strip->pointerSeen(); });
        nativeStrip = native.get();
        stripHost = std::move(native);
    } else {
        stripHost = std::make_unique<QtStripWindow>();
    }
    StripHost& strip = *stripHost;
    stderrTrace().trace(stripChoice.why);
    TrayStatusItem statusItem;
    // Qt's menus on Wayland cannot hang on the layer surface: they would come
    // up as windows of their own. Through XWayland, Qt's menu opens by the pet.
    if (nativeStrip && QGuiApplication::platformName() == QStringLiteral("wayland"))
        statusItem.setNativePopup(
            [nativeStrip](const Menu& menu, PointF at) { return nativeStrip->popUpMenu(menu, at); });
    QtTimers timers;
    QtSessionWatch session;
    Settings& settings = Settings::shared();

    // The cloud layer: a real service when the build has a backend, else it stays quiet.
    Social& service = Social::createShared(settings, queue, systemBrowser());
    SocialLink& social = socialOverride ? *socialOverride : service;
    LoginWindow& login = LoginWindow::createShared({service, queue, service.tasks()});
    service.setOnLinkSignIn([&login] { login.hideIfBuilt(); });
    AppDelegate* delegateRef = nullptr;
    AccountMenu account({service, settings, systemAccountDialogs(), systemClipboard(), queue, service.tasks(),
                         [&login] { login.show(); }, [&delegateRef] { if (delegateRef) delegateRef->rebuildPets(); },
                         [&delegateRef] { if (delegateRef) delegateRef->rebuildMenu(); }});
    PetDesigner& designer = PetDesigner::createShared({settings, systemClipboard(), queue, social});

    static const Updater updater(resourceFolders());
    Autostart autostart(AutostartPlaces::forThisProcess());
    AppServices services{.settings = settings,
                         .clock = systemClock(),
                         .random = systemRandom(),
                         .queue = queue,
                         .screens = screens,
                         .desktop = lastPointer ? static_cast<Desktop&>(*lastPointer) : screens,
                         .strip = strip,
                         .statusItem = statusItem,
                         .timers = timers,
                         .session = session,
                         .log = systemLog(),
                         .trace = stderrTrace(),
                         .social = social,
                         .quit = [] { QApplication::quit(); },
                         .testSignals = testSignals,
                         .socialService = socialOverride ? nullptr : &service,
                         .accountMenu = &account,
                         .designer = &designer,
                         .importFromCode =
                             [&settings](DesignerHost* host) {
                                 importFromCode(host, {settings, systemClipboard(), systemImportDialogs()});
                             },
                         .updater = &updater,
                         .browser = &systemBrowser(),
                         .alerts = &systemAccountDialogs(),
                         .trayHostPresent = [&statusItem] { return statusItem.trayHostPresent(); },
                         .notify = showDesktopNotice,
                         .pointerNow = [] { return globalFromQt(QPointF(QCursor::pos())); },
                         .autostart = &autostart};
    AppDelegate delegate(services);
    delegateRef = &delegate;
    FolderWatch autostartFolder(autostart.userFile().parent_path(), [&delegate] { delegate.rebuildMenu(); });

    instance.listen([&delegate](const QStringList& forwarded) {
        std::vector<std::string> list;
        for (const QString& line : forwarded)
            if (line != REOPEN_MESSAGE) list.push_back(line.toStdString());
        delegate.openUrls(list);
        if (forwarded.contains(REOPEN_MESSAGE)) delegate.reopen();
    });
    QMetaObject::invokeMethod(
        &app,
        [&delegate, &commandUrls, showPets] {
            delegate.applicationDidFinishLaunching();
            delegate.openUrls(commandUrls);
            if (showPets) delegate.reopen();
        },
        Qt::QueuedConnection);
    const int status = QApplication::exec();
    queue.close();
    return status;
}

}  // namespace pawlane
