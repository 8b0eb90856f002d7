#pragma once
// An input-only window laid over a shaped window, taking the clicks within
// its own input shape. Without a compositing manager the strip's bounding
// shape is its painted pixels, and X never lets a window take input outside
// its bounding shape: the headroom above a pet and the holes in its sprite
// would pass clicks through. This window has no pixels to show, so its shape
// can be the pets' whole hit rectangles.
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <xcb/xcb.h>

#include <memory>
#include <optional>

namespace pawlane::x11 {

class ClickCatcher {
public:
    // Nothing off X11.
    static std::unique_ptr<ClickCatcher> create();
    ~ClickCatcher();
    ClickCatcher(const ClickCatcher&) = delete;
    ClickCatcher& operator=(const ClickCatcher&) = delete;

    // Covers `onRoot` (root device pixels), stacked just above `sibling`,
    // the window it serves as it stands among the root's children.
    void place(const QRect& onRoot, xcb_window_t sibling);
    // Where it takes clicks, in its own device pixels.
    void setRegion(const QRegion& devicePixels);
    void setShown(bool shown);
    bool shown() const { return shown_; }
    xcb_window_t window() const { return window_; }

    struct Event {
        enum class Kind { Press, Release, Motion } kind;
        int button = 0;  // 1 primary, 3 secondary; 0 for motion
        QPoint at;       // in the window's device pixels
    };
    // A native event of this window's, as what it means.
    std::optional<Event> eventIn(const void* xcbEvent) const;

private:
    ClickCatcher() = default;
    xcb_window_t window_ = XCB_NONE;
    QRegion region_;
    bool regionSent_ = false;
    bool shown_ = false;
};

}  // namespace pawlane::x11
