#pragma once
// The strip as an unmanaged (override-redirect) X window, and what that makes
// the program's own job: staying above ordinary windows but below a
// full-screen one, and finding the bottom panel. Window managers differ too
// much in how they place, stack, focus and flag a managed window of any type;
// unmanaged, it stands where asked on every workspace, never focused, with no
// frame, under X11 managers and XWayland compositors alike.
// Everything here does nothing off X11.
#include <QRect>
#include <QWindow>

#include <xcb/xcb.h>

#include <functional>
#include <optional>

namespace pawlane::x11 {

// Before the first map: no window manager, no WM_TAKE_FOCUS, no input hint.
void makeUnmanaged(QWindow* window);

// Told when windows are mapped, moved or restacked, and when the panels or the
// work area change. A second X connection of its own: its round trips never
// hold up Qt's, and its event mask on the root is its own.
class DesktopWatch {
public:
    static DesktopWatch& shared();
    void onStacking(std::function<void()> fn);
    void onPanels(std::function<void()> fn);
    // The top edge of what bottom panels reserve over the monitor `native`
    // (device pixels, root coordinates): _NET_WORKAREA's bottom edge, or where
    // the manager publishes none, the largest bottom strut of dock windows.
    // Nothing when nothing is reserved there.
    std::optional<int> bottomPanelTop(const QRect& native);
    enum class Stacking { Above, UnderFullScreen };
    // Puts `window` just above the topmost ordinary window over `area` (device
    // pixels, root coordinates), unless that one is full-screen: then the
    // window should not be shown at all. `companion`, another root child,
    // stands just above `window` after any restack, the manager's or its own;
    // XCB_NONE for none.
    Stacking keepAbove(QWindow* window, const QRect& area, xcb_window_t companion = XCB_NONE);

    ~DesktopWatch();

private:
    DesktopWatch();
    struct State;
    State* s_;
};

}  // namespace pawlane::x11
