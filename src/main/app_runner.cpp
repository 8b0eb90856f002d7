#include "main/app_runner.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "app/app_delegate.h"
#include "app/pointer_sources.h"
#include "app/updater.h"
#include "behaviour/social_link.h"
#include "designer/import_from_code.h"
#include "designer/pet_designer.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/random.h"
#include "services/desktop_notice.h"
#include "services/folder_watch.h"
#include "services/gnome_shell_helper.h"
#include "services/qt_browser.h"
#include "services/qt_clipboard.h"
#include "services/qt_main_queue.h"
#include "services/session_watch.h"
#include "services/single_instance.h"
#include "services/timers.h"
#include "settings/autostart.h"
#include "settings/settings.h"
#include "social/account_menu.h"
#include "social/login_window.h"
#include "social/social.h"
#include "social/social_config.h"
#include "tray/tray_status_item.h"
#include "wayland/connection.h"
#include "wayland/layer_strips.h"
#include "wayland/strip_choice.h"
#include "windows/designer_window.h"
#include "windows/import_dialogs.h"
#include "windows/login_window_qt.h"
#include "windows/qt_account_dialogs.h"
#include "x11/display_check.h"
#include "x11/qt_screens.h"
#include "x11/strip_windows.h"

namespace pawlane {

namespace {

// A compositor that goes away ends us with one line and status 1, whichever
// connection notices first: our layer strip's, or Qt's, whose Wayland plugin
// warns and then ends the process itself (with status 255 on Qt 6.8).
std::mutex lossMutex;
bool lossSaid = false;
QtMessageHandler handlerBeforeLoss = nullptr;

void sayCompositorLost(const std::string& line) {
    const std::lock_guard<std::mutex> lock(lossMutex);
    if (lossSaid) return;
    lossSaid = true;
    std::fprintf(stderr, "%s\n", line.c_str());
}

void leaveOnQtConnectionLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("The Wayland connection broke")) ||
        message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"))) {
        // Held while we leave: a line our own connection is writing gets out whole.
        lossMutex.lock();
        if (!lossSaid) std::fprintf(stderr, "%s\n", qPrintable(message));
        std::fflush(stderr);
        std::_Exit(1);  // as Qt would, without running our teardown on a dead connection
    }
    {
        const std::lock_guard<std::mutex> lock(lossMutex);
        if (lossSaid) return;  // what breaks after that line is the same loss
        // XWayland goes with the compositor, and Qt's X11 connection may notice
        // first: its line is the one said, then Qt ends the process (status 1)
        // and our own connection, breaking on the way out, says nothing more.
        if (message.startsWith(QLatin1String("The X11 connection broke"))) {
            lossSaid = true;
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::fflush(stderr);
            return;
        }
    }
    handlerBeforeLoss(type, context, message);
}

// Which strip runs, and why (for the trace).
struct StripPlan {
    std::unique_ptr<wayland::Connection> compositor;  // kept only for the layer-shell strip
    std::string why;
    bool layerStrip() const { return compositor != nullptr; }
};

// The environment rules, part one: the strip. A Wayland session whose
// compositor offers a layer shell gets the strip as a layer surface; other
// sessions run us through XWayland: the X11 strip needs X11's window stacking,
// input shapes and global coordinates, which no other Wayland protocol gives a
// plain client.
StripPlan planStrip() {
    const std::string stripOverride = qEnvironmentVariable("PAWLANE_STRIP").toStdString();
    const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    StripPlan plan;
    if (wayland::needsCompositor(stripOverride, waylandSession)) plan.compositor = wayland::Connection::open();
    const wayland::StripChoice choice =
        wayland::chooseStrip(stripOverride, waylandSession, plan.compositor && plan.compositor->offersLayerStrip());
    if (choice.kind != wayland::StripKind::Wayland) plan.compositor.reset();
    plan.why = choice.why;
    return plan;
}

// The environment rules, part two: the display of Qt's menus and windows.
// Many users export QT_QPA_PLATFORM=wayland for their other programs: with an
// X display at hand, our menus and windows stay on it too. False (after one
// line) when they need an X display and there is none.
bool chooseQtPlatform(bool layerStrip) {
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
        if (auto missing = x11::missingXDisplay()) {
            std::fprintf(stderr, "%s\n", missing->c_str());
            return false;
        }
    }
    // Qt's own event dispatcher wakes up less often than the GLib one, which
    // counts at thirty ticks a second; nothing here needs a GLib main loop.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    return true;
}

// The strip window, and the layer-shell strip when it is that one.
struct StripSetUp {
    std::unique_ptr<StripHost> host;
    wayland::LayerStrips* layer = nullptr;
};

StripSetUp setUpLayerStrip(wayland::Connection& compositor) {
    StripSetUp set;
    const QScreen* primary = QGuiApplication::primaryScreen();
    auto native = std::make_unique<wayland::LayerStrips>(compositor, primary ? primary->name().toStdString() : "",
                                                        primary ? primary->geometry().topLeft() : QPoint());
    native->onTrace = [](const std::string& line) { stderrTrace().trace(line); };
    // Qt's menus on Wayland cannot hang on the layer surface: they would come
    // up as windows of their own, so the strip opens its own. Through
    // XWayland, Qt's menu opens by the pet.
    native->setOwnMenus(QGuiApplication::platformName() == QStringLiteral("wayland"));
    // As when the X server goes: one line and status 1. The settings are
    // already on disk, each change written whole as it was made.
    compositor.onLost = [](const std::string& line) {
        // Qt's own connection (to the compositor, or to XWayland, which
        // goes with it) may notice too, on a thread of its own: one line is enough.
        sayCompositorLost(line);
        if (QGuiApplication::platformName() != QStringLiteral("wayland"))
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        // Queued: it may come before the event loop runs.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    };
    compositor.attachToEventLoop();
    set.layer = native.get();
    set.host = std::move(native);
    return set;
}

StripSetUp setUpStrip(StripPlan& plan) {
    StripSetUp set;
    if (plan.layerStrip())
        set = setUpLayerStrip(*plan.compositor);
    else
        set.host = std::make_unique<x11::QtStripWindows>();
    stderrTrace().trace(plan.why);
    return set;
}

// The sources of the pointer this session has; PointerSources decides.
void addPointerSources(PointerSources& pointer, const x11::QtScreens& screens, const wayland::LayerStrips* layer) {
    // Beside the layer-shell strip the X pointer is XWayland's, when Qt runs there.
    if (!layer || QGuiApplication::platformName() == QStringLiteral("xcb")) {
        pointer.addXPointer([&screens] { return screens.xPointer(); });
        // The GNOME Shell helper's, once something (the X11 strip) started it.
        pointer.addShellPointer([&screens]() -> std::optional<PointF> {
            const GnomeShellHelper* helper = GnomeShellHelper::started();
            const std::optional<QPoint> at = helper ? helper->pointer() : std::nullopt;
            if (!at) return std::nullopt;
            return screens.fromNative(*at);
        });
    }
    // The compositor shows no client the pointer beyond its own surfaces.
    if (layer) pointer.addStripPointer([layer] { return layer->pointerSeen(); });
}

// Hands forwarded lines to the delegate, and starts it once the loop runs.
void startDelegate(QApplication& app, SingleInstance& instance, AppDelegate& delegate,
                   const std::vector<std::string>& commandUrls, bool showPets) {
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
}

// The wiring: the desktop services, the cloud layer and the windows handed to
// the application object; then the event loop until "Quit".
int wireAndRun(QApplication& app, SingleInstance& instance, StripPlan& plan,
               const std::vector<std::string>& commandUrls, SocialLink* socialOverride, bool showPets) {
    const bool testSignals = std::getenv("PAWLANE_TRACE") != nullptr;
    // Never destroyed: the cloud layer's threads may still be inside a request
    // at quit and post to it afterwards; closed, it drops that work.
    QtMainQueue& queue = *new QtMainQueue;
    x11::QtScreens screens;
    StripSetUp strip = setUpStrip(plan);
    PointerSources pointer([&screens] { return screens.screenFrame(); }, [] { return x11::cursorPosition(); },
                           &systemClock());
    addPointerSources(pointer, screens, strip.layer);
    TrayStatusItem statusItem;
    QtTimers timers;
    QtSessionWatch session;
    Settings& settings = Settings::shared();

    // The cloud layer: a real service when the build has a backend, else it stays quiet.
    Social& service = Social::createShared(settings, queue, systemBrowser());
    SocialLink& social = socialOverride ? *socialOverride : service;
    LoginWindow& login = LoginWindow::createShared({service, queue, service.tasks(), makeLoginView});
    service.setOnLinkSignIn([&login] { login.hideIfBuilt(); });
    AppDelegate* delegateRef = nullptr;
    AccountMenu account({service, settings, systemAccountDialogs(), systemClipboard(), queue, service.tasks(),
                         [&login] { login.show(); }, [&delegateRef] { if (delegateRef) delegateRef->rebuildPets(); },
                         [&delegateRef] { if (delegateRef) delegateRef->rebuildMenu(); }});
    PetDesigner& designer = PetDesigner::createShared({settings, systemClipboard(), queue, social, makeDesignerView});

    static const Updater updater(resourceFolders());
    Autostart autostart(AutostartPlaces::forThisProcess());
    AppServices services{.settings = settings,
                         .clock = systemClock(),
                         .random = systemRandom(),
                         .queue = queue,
                         .screens = screens,
                         .desktop = pointer,
                         .strip = *strip.host,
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
                         .pointerNow = [&pointer] { return pointer.guess(); },
                         .autostart = &autostart};
    AppDelegate delegate(services);
    delegateRef = &delegate;
    FolderWatch autostartFolder(autostart.userFile(), [&delegate] { delegate.rebuildMenu(); });
    startDelegate(app, instance, delegate, commandUrls, showPets);
    const int status = QApplication::exec();
    queue.close();
    return status;
}

}  // namespace

int runApplication(int argc, char** argv, const std::vector<std::string>& commandUrls, SocialLink* socialOverride,
                   bool showPets) {
    StripPlan plan = planStrip();
    if (!chooseQtPlatform(plan.layerStrip())) return 1;
    std::optional<x11::PlatformStartGuard> startGuard(std::in_place);
    QApplication app(argc, argv);
    startGuard.reset();
    // Our own compositor connection beside Qt's, to the compositor or to its XWayland.
    if (QGuiApplication::platformName() == QStringLiteral("wayland") || plan.layerStrip())
        handlerBeforeLoss = qInstallMessageHandler(leaveOnQtConnectionLoss);
    QApplication::setApplicationName(QStringLiteral("pawlane"));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.claim()) {
        // Another instance runs: it gets our URLs, or, started plainly, is asked
        // to come forward; we leave without a word. A sign-in redirect must not
        // pop the menu up in the middle of the screen.
        QStringList lines;
        for (const auto& url : commandUrls) lines.append(QString::fromStdString(url));
        if (commandUrls.empty() || showPets) lines.append(REOPEN_MESSAGE);
        instance.forward(lines);
        return 0;
    }
    return wireAndRun(app, instance, plan, commandUrls, socialOverride, showPets);
}

}  // namespace pawlane
