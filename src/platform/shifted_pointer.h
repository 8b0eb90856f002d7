#pragma once
// Pointer events from a window that shows one stretch of a longer strip,
// moved to where its stretch starts along the strip; and the strip's hit
// areas moved the other way, into that window's own coordinates.
#include <vector>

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

// `areas` as a window whose stretch starts at strip x `dx` sees them, into `shifted`.
inline void shiftAreas(const std::vector<RectF>& areas, double dx, std::vector<RectF>& shifted) {
    shifted.clear();
    for (const RectF& r : areas) shifted.push_back({r.x - dx, r.y, r.w, r.h});
}

}  // namespace pawlane
