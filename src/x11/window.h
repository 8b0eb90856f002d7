#pragma once
// What we do to our own top-level window that Qt has no API for. The strip is
// an unmanaged (override-redirect) window: managers differ too much in how
// they place, stack, focus and flag a managed window of any type; unmanaged,
// it stands where asked on every workspace, never focused, with no frame,
// under X11 managers and XWayland compositors alike. Some managers frame it
// anyway, so what is done to the window is often done to its frame too.
// Everything here does nothing (or answers nothing) off X11.
#include <QPoint>
#include <QSize>

#include <xcb/xcb.h>

#include <optional>
#include <vector>

namespace pawlane::x11 {

// Before the first map: no window manager, no WM_TAKE_FOCUS, no input hint.
void makeUnmanaged(xcb_window_t window);

// On every workspace, skipped by taskbars and pagers, above normal windows;
// managers drop these states on withdrawal, so it is called before every map.
void markStickyAboveUnlisted(xcb_window_t window);

// Newly shown parts keep what was on the screen until drawn, instead of the background colour.
void keepScreenBehind(xcb_window_t window);

// Size steps out of the size hints (Qt rounds them: 135 px became 134), and the size asked again; round trips.
void keepExactSize(xcb_window_t window, QSize devicePixels);

// Where a top-level window really is: the window that stands among the root's
// children for it (the manager's frame, or the window itself when unmanaged)
// and the window's own place, in root device pixels.
struct Placement {
    xcb_window_t topLevel = XCB_NONE;
    // The window's origin within topLevel (a frame's border and title).
    QPoint offsetInTopLevel;
    QPoint onRoot;

    // A window to act on, and where our window's origin lies in it.
    struct Target {
        xcb_window_t window;
        QPoint offset;
    };
    // `self`, then the manager's frame around it when there is one.
    std::vector<Target> targets(xcb_window_t self) const;
};

// Asks the server (round trips): when the manager may have moved or framed the window, not every tick.
std::optional<Placement> placementOf(xcb_window_t window);

}  // namespace pawlane::x11
