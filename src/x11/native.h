#pragma once
// The few X11 window-manager conversations Qt has no API for, spoken over Qt's
// own xcb connection. Every call does nothing (or answers "no") when the
// application does not run on X11. Painting is in x11/window_painter.h, what
// we do to our own top-level window in x11/window.h.
#include <QColor>
#include <QPoint>
#include <QWindow>

#include <xcb/xcb.h>

#include <optional>

namespace pawlane::x11 {

bool available();
// An X Expose event for `window`: its area in device pixels, and whether more follow.
bool isExposeOf(const void* xcbEvent, QWindow* window, QRect* area, bool* more);
// The pointer's position in Qt's global coordinates without waiting on a round
// trip: each call answers with the reply to the query the previous call sent.
// Whether the server tells `window` of its exposures and visibility changes.
// Off, reshaping the window wakes nobody; the owner repaints on its own when
// something over it may have gone.
void selectExposures(QWindow* window, bool on);
class PointerPoller {
public:
    PointerPoller() = default;
    ~PointerPoller();
    PointerPoller(const PointerPoller&) = delete;
    PointerPoller& operator=(const PointerPoller&) = delete;
    // Nothing off X11 (or before the first answer).
    std::optional<QPoint> latest();

private:
    // Asked on a connection of its own that nothing waits on: the answer
    // lies in the socket until the next call picks it up, and wakes nobody.
    xcb_connection_t* own_ = nullptr;
    bool ownTried_ = false;
    xcb_window_t ownRoot_ = 0;
    std::optional<unsigned int> pending_;
    std::optional<QPoint> latest_;
    bool askSoon_ = false;
};
// The foreground colour a freedesktop tray advertises for its icons.
std::optional<QColor> trayForeground();

}  // namespace pawlane::x11
