#include "x11/connection.h"

#include <QGuiApplication>

#include <cstring>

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

xcb_atom_t atom(const char* name) {
    xcb_connection_t* c = connection();
    if (!c) return XCB_ATOM_NONE;
    auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t selectionOwner(const std::string& selection) {
    xcb_connection_t* c = connection();
    const xcb_atom_t a = atom(selection.c_str());
    if (!c || a == XCB_ATOM_NONE) return XCB_NONE;
    auto reply = owned(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_NONE);
}

}  // namespace pawlane::x11
