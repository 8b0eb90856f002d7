#include "tray/diagnosis.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <memory>

#include "devtools/diagnose.h"
#include "services/gnome_shell_helper.h"
#include "settings/json_file_store.h"
#include "social/file_auth_storage.h"
#include "social/social_config.h"
#include "tray/sni_item.h"
#include "wayland/connection.h"
#include "wayland/strip_choice.h"
#include "x11/display_check.h"
#include "x11/selection_watch.h"

namespace pawlane {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

ScreenSeen seen(const std::string& name, int x, int y, int width, int height, double scale, bool primary) {
    return {name, x, y, width, height, scale, primary};
}

// The Qt platform an interactive start would run its menus and windows on.
QByteArray platformOfTheApp(bool layerStrip, bool xDisplaySet) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (layerStrip && !xDisplaySet) return platform.isEmpty() ? QByteArray("wayland") : platform;
    if (platform.startsWith("xcb")) return platform;
    return platform.isEmpty() || xDisplaySet ? QByteArray("xcb") : platform;
}

// Only a bus that is there: asking for one that is not may start one (autolaunch).
bool sessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

int runDiagnosis(int argc, char** argv, const std::string& version, std::ostream& out) {
    DiagnoseFacts f;
    f.version = version;
    f.sessionType = environment("XDG_SESSION_TYPE");
    f.desktop = environment("XDG_CURRENT_DESKTOP");
    f.waylandDisplay = environment("WAYLAND_DISPLAY");
    f.xDisplay = environment("DISPLAY");

    // The compositor is asked even where PAWLANE_STRIP=x11 would not ask it:
    // what it offers belongs in the report all the same.
    const std::string stripOverride = environment("PAWLANE_STRIP");
    const bool waylandSession = !f.waylandDisplay.empty();
    std::unique_ptr<wayland::Connection> compositor;
    if (waylandSession) compositor = wayland::Connection::open();
    f.waylandReached = compositor != nullptr;
    if (compositor) {
        for (const auto& [name, offered] : compositor->announced()) f.waylandGlobals.push_back({name, offered});
        for (const auto& o : compositor->outputs())
            f.waylandOutputs.push_back(seen(o->name, o->x, o->y, o->width, o->height, o->scale, false));
    }
    const bool layerShell = wayland::needsCompositor(stripOverride, waylandSession) && compositor &&
                            compositor->offersLayerStrip();
    const wayland::StripChoice choice = wayland::chooseStrip(stripOverride, waylandSession, layerShell);
    f.stripWhy = choice.why;
    compositor.reset();

    if (f.xDisplay.empty())
        f.xProblem = "none (DISPLAY is not set)";
    else if (x11::missingXDisplay())
        f.xProblem = "cannot open \"" + f.xDisplay + "\"";

    const QByteArray platform = platformOfTheApp(choice.kind == wayland::StripKind::Wayland, !f.xDisplay.empty());
    const bool gui = (platform.startsWith("xcb") && !f.xProblem) || (platform == "wayland" && f.waylandReached);
    std::unique_ptr<QCoreApplication> app;
    if (gui) {
        qputenv("QT_QPA_PLATFORM", platform);
        app = std::make_unique<QGuiApplication>(argc, argv);
        f.qtPlatform = QGuiApplication::platformName().toStdString();
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            f.screens.push_back(seen(s->name().toStdString(), g.x(), g.y(), g.width(), g.height(),
                                     s->devicePixelRatio(), s == primary));
        }
        f.xwayland = x11::onXWayland();
        f.xembedTray = x11::SelectionWatch("_NET_SYSTEM_TRAY_S").hasOwner();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    if (sessionBusNamed()) {
        const QDBusConnection bus = QDBusConnection::sessionBus();
        f.sessionBus = bus.isConnected();
        if (f.sessionBus) {
            f.sniHost = statusNotifierHostRegistered(bus);
            const auto helper = gnomeShellHelperAnswers(bus);
            f.helper = !helper ? HelperSeen::Absent : *helper ? HelperSeen::Answering : HelperSeen::Silent;
        }
    }

    f.settings = readSettingsFile(defaultPreferencesPath());
    f.signInSession = signInSessionIn(FileAuthStorage::defaultDir());
    f.backendConfigured = SocialConfig::load().has_value();
    printDiagnosis(f, out);
    return 0;
}

}  // namespace pawlane
