#pragma once
// What an unmanaged window must do for itself that a manager would have done:
// stay above ordinary windows but below a full-screen one, and keep clear of
// the bottom panel. Everything here does nothing off X11.
#include <QObject>
#include <QRect>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <vector>

namespace pawlane::x11 {

// Tells when windows are mapped, moved or restacked, and when the panels or
// the work area change. A second X connection of its own: its round trips
// never hold up Qt's, and its event mask on the root is its own.
class DesktopWatch final : public QObject {
    Q_OBJECT
public:
    // The one watch of the process, never destroyed. Subscribers connect with
    // themselves as the context, so a subscription ends with its subscriber.
    static DesktopWatch& shared();
    ~DesktopWatch() override;

    // The top edge of what bottom panels reserve over the monitor `native`
    // (device pixels, root coordinates): _NET_WORKAREA's bottom edge, or where
    // the manager publishes none, the largest bottom strut of dock windows.
    // Nothing when nothing is reserved there.
    std::optional<int> bottomPanelTop(const QRect& native);
    // The primary monitor as the server has it now (device pixels, root
    // coordinates). Qt 6.4 keeps a screen's old rectangle when a monitor of the
    // same name comes back elsewhere; this is read again after every change.
    std::optional<QRect> primaryMonitor();
    // Every monitor the same way, in the server's order; read with the primary.
    std::vector<QRect> monitors();
    // Qt heard of a change first: the next answer is read afresh.
    void forgetMonitors();

    enum class Stacking { Above, UnderFullScreen };
    // Puts `window` just above the topmost ordinary window over `area` (device
    // pixels, root coordinates), unless that one is full-screen: then the
    // window should not be shown at all. `companion`, another root child,
    // stands just above `window` after any restack, the manager's or its own;
    // XCB_NONE for none.
    Stacking keepAbove(QWindow* window, const QRect& area, xcb_window_t companion = XCB_NONE);

signals:
    // Once a burst of maps, moves and restacks has settled.
    void stackingChanged();
    // Once a burst of changes that may move the panels or the work area has settled.
    void panelsChanged();

private:
    DesktopWatch();
    void drain();
    // After round trips of our own: their events may wait unseen.
    void drainSoon();

    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace pawlane::x11
