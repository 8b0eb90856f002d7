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
// XCB_ATOM_NONE when the server does not answer.
xcb_atom_t atom(const char* name);
// XCB_NONE when nobody owns it.
xcb_window_t selectionOwner(const std::string& selection);

}  // namespace pawlane::x11
