#pragma once
// Pointer events from a window that shows one stretch of a longer strip,
// moved to where its stretch starts along the strip.
#include "platform/strip_host.h"

namespace pawlane {

class ShiftedPointer final : public StripPointerHandler {
public:
    StripPointerHandler* to = nullptr;
    double dx = 0;

    void mouseDown(PointF p, int clickCount) override {
        if (to) to->mouseDown({p.x + dx, p.y}, clickCount);
    }
    void mouseDragged(PointF p) override {
        if (to) to->mouseDragged({p.x + dx, p.y});
    }
    void mouseUp(PointF p, int clickCount) override {
        if (to) to->mouseUp({p.x + dx, p.y}, clickCount);
    }
    // Global: nothing to move.
    void contextMenu(PointF p) override {
        if (to) to->contextMenu(p);
    }
};

}  // namespace pawlane
