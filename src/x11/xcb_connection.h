#pragma once
// Qt's own xcb connection, and the small conversations every X11 file needs.
// Nothing here opens a connection: off X11 there is none, and callers do nothing.
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace pawlane::x11 {

// xcb hands out replies for the caller to free().
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
Reply<T> owned(T* reply) {
    return {reply, &std::free};
}

// Qt's connection when the application runs on X11, else nullptr.
xcb_connection_t* connection();
// The screen the display name selects (":0.1" -> 1).
int screenNumber();
// That screen's root window.
xcb_window_t rootWindow();
// The atoms this program speaks. Each is XCB_ATOM_NONE where the server did
// not answer, and all are off X11.
struct Atoms {
    xcb_atom_t wmProtocols, wmDeleteWindow, wmTransientFor, wmState;
    xcb_atom_t netWmWindowType, netWmWindowTypeNotification, netWmDesktop;
    xcb_atom_t netWmState, netWmStateSticky, netWmStateSkipTaskbar, netWmStateSkipPager, netWmStateAbove,
        netWmStateFullscreen;
    xcb_atom_t netWorkarea, netWmStrutPartial, netWmStrut;
    // The system tray of our screen (its selection) and the colours it asks icons to use.
    xcb_atom_t netSystemTray, netSystemTrayColors;
};
// Asked on `c` all at once: one round trip for the lot.
Atoms internAtoms(xcb_connection_t* c);
// Qt's connection's atoms, asked for on first use.
const Atoms& atoms();
// One atom more, for a name only known at run time; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t atom(const std::string& name);
// XCB_NONE when nobody owns it.
xcb_window_t selectionOwner(xcb_atom_t selection);

}  // namespace pawlane::x11
