#include "x11/xcb_connection.h"

#include <QGuiApplication>

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace pawlane::x11 {

xcb_connection_t* connection() {
    // Only the platform plugin decides whether X11 is in use.
    static xcb_connection_t* const shared = [] () -> xcb_connection_t* {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
        auto* native = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return native ? native->connection() : nullptr;
    }();
    return shared;
}

int screenNumber() {
    static const int number = [] {
        const char* display = std::getenv("DISPLAY");
        if (!display) return 0;
        const char* dot = std::strrchr(display, '.');
        const char* colon = std::strchr(display, ':');
        return dot && colon && colon < dot ? std::atoi(dot + 1) : 0;
    }();
    return number;
}

xcb_window_t rootWindow() {
    xcb_connection_t* c = connection();
    if (!c) return XCB_NONE;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber() && it.rem; ++i) xcb_screen_next(&it);
    return it.data ? it.data->root : xcb_window_t(XCB_NONE);
}

Atoms internAtoms(xcb_connection_t* c) {
    Atoms a{};
    if (!c) return a;
    const std::string tray = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber());
    const std::pair<xcb_atom_t Atoms::*, std::string_view> names[] = {
        {&Atoms::wmProtocols, "WM_PROTOCOLS"},
        {&Atoms::wmDeleteWindow, "WM_DELETE_WINDOW"},
        {&Atoms::wmTransientFor, "WM_TRANSIENT_FOR"},
        {&Atoms::wmState, "WM_STATE"},
        {&Atoms::netWmWindowType, "_NET_WM_WINDOW_TYPE"},
        {&Atoms::netWmWindowTypeNotification, "_NET_WM_WINDOW_TYPE_NOTIFICATION"},
        {&Atoms::netWmDesktop, "_NET_WM_DESKTOP"},
        {&Atoms::netWmState, "_NET_WM_STATE"},
        {&Atoms::netWmStateSticky, "_NET_WM_STATE_STICKY"},
        {&Atoms::netWmStateSkipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
        {&Atoms::netWmStateSkipPager, "_NET_WM_STATE_SKIP_PAGER"},
        {&Atoms::netWmStateAbove, "_NET_WM_STATE_ABOVE"},
        {&Atoms::netWmStateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
        {&Atoms::netWorkarea, "_NET_WORKAREA"},
        {&Atoms::netWmStrutPartial, "_NET_WM_STRUT_PARTIAL"},
        {&Atoms::netWmStrut, "_NET_WM_STRUT"},
        {&Atoms::netSystemTray, tray},
        {&Atoms::netSystemTrayColors, "_NET_SYSTEM_TRAY_COLORS"},
    };
    // All requests out before the first answer is read.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto& [field, name] : names) cookies.push_back(xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.data()));
    for (std::size_t i = 0; i < cookies.size(); ++i)
        if (auto reply = owned(xcb_intern_atom_reply(c, cookies[i], nullptr))) a.*names[i].first = reply->atom;
    return a;
}

const Atoms& atoms() {
    static const Atoms shared = internAtoms(connection());
    return shared;
}

xcb_atom_t atom(const std::string& name) {
    xcb_connection_t* c = connection();
    if (!c) return XCB_ATOM_NONE;
    auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t selectionOwner(xcb_atom_t selection) {
    xcb_connection_t* c = connection();
    if (!c || selection == XCB_ATOM_NONE) return XCB_NONE;
    auto reply = owned(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

}  // namespace pawlane::x11
