#include "x11/display_check.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "x11/xcb_connection.h"

namespace pawlane::x11 {
namespace {

constexpr const char* kNeed = "Pawlane needs an X11 or XWayland session";

QtMessageHandler previousHandler = nullptr;
std::vector<QString> heldMessages;

void holdOrLeave(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        heldMessages.push_back(qFormatLogMessage(type, context, message));
        return;
    }
    // One line for the user; the developer trace adds what Qt said, which
    // names the missing piece (a library, a plugin, the display's answer).
    if (qEnvironmentVariableIsSet("PAWLANE_TRACE")) {
        for (const QString& line : heldMessages) std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    std::fprintf(stderr, "pawlane: the Qt platform \"%s\" cannot start: %s\n",
                 platform.isEmpty() ? "xcb" : platform.constData(), kNeed);
    std::_Exit(1);  // not abort(): nothing crashed, and a core file helps nobody
}

}  // namespace

std::optional<std::string> missingXDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return std::string("pawlane: no X display (DISPLAY is not set): ") + kNeed;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (!failed) return std::nullopt;
    return std::string("pawlane: cannot open the X display \"") + display + "\": " + kNeed;
}

bool onXWayland() {
    xcb_connection_t* c = x11::connection();
    if (!c) return false;
    // Newer XWayland names itself by an extension of its own; every one so
    // far names its monitors after itself.
    const auto reply = x11::owned(xcb_query_extension_reply(c, xcb_query_extension(c, 8, "XWAYLAND"), nullptr));
    if (reply && reply->present) return true;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->name().startsWith(QLatin1String("XWAYLAND"))) return true;
    return false;
}

PlatformStartGuard::PlatformStartGuard() { previousHandler = qInstallMessageHandler(holdOrLeave); }

PlatformStartGuard::~PlatformStartGuard() {
    qInstallMessageHandler(previousHandler);
    for (const QString& line : heldMessages) std::fprintf(stderr, "%s\n", qPrintable(line));
    heldMessages.clear();
}

}  // namespace pawlane::x11
