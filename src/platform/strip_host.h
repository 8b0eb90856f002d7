#pragma once
// The strip window as the application object drives it: where it stands,
// whether it is shown, one repaint per tick, and where its pointer events go.
#include <functional>
#include <vector>

#include "platform/desktop.h"

namespace pawlane {

struct MenuEntry;

// Primary-button events in strip coordinates (origin bottom-left, y up), and
// the secondary button, which opens the status menu at a global point.
class StripPointerHandler {
public:
    virtual ~StripPointerHandler() = default;
    virtual void mouseDown(PointF p, int clickCount) = 0;
    virtual void mouseDragged(PointF p) = 0;
    virtual void mouseUp(PointF p, int clickCount) = 0;
    virtual void contextMenu(PointF p) = 0;
};

// One screen's share of a strip that runs across several: where its window
// stands (global coordinates), the strip x its left edge shows, and the
// screen's device pixels per point.
struct StripStretch {
    RectF rect;
    double start = 0;
    double scale = 1;
    friend bool operator==(const StripStretch&, const StripStretch&) = default;
};

class StripHost : public StripWindow {
public:
    // Where refreshFrame() takes the window's rectangle from (global coordinates).
    virtual void setFrameSource(std::function<RectF()> source) = 0;
    // Whether the host can show the strip on several screens at once. Such a
    // host takes its stretches from here when refreshFrame() runs; one stretch,
    // or none, leaves it on the frame source alone.
    virtual bool spansScreens() const { return false; }
    virtual void setStretchSource(std::function<std::vector<StripStretch>()> source) { (void)source; }
    virtual void setShown(bool shown) = 0;
    virtual bool isShown() const = 0;
    virtual void setPointerHandler(StripPointerHandler* handler) = 0;
    // Opens `menu` (a Menu) by the strip at the global point `at` when the
    // strip can open menus of its own there, while a right press on it is
    // being handled. False otherwise: the status item's menu opens instead.
    virtual bool popUpMenu(const std::vector<MenuEntry>& menu, PointF at) {
        (void)menu;
        (void)at;
        return false;
    }
};

}  // namespace pawlane
