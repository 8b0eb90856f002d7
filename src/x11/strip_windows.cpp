#include "x11/strip_windows.h"

#include "canvas/layer_mirror.h"
#include "platform/shifted_pointer.h"

namespace pawlane::x11 {

struct QtStripWindows::Extra {
    QtStripWindow window;
    // Declared after the window: its copies leave the window's tree first.
    LayerMirror mirror{window.rootLayer()};
    ShiftedPointer pointer;
    StripStretch stretch;
};

QtStripWindows::QtStripWindows() = default;

QtStripWindows::~QtStripWindows() {
    for (auto& extra : extras_) extra->window.setPointerHandler(nullptr);
}

void QtStripWindows::refreshFrame() {
    std::vector<StripStretch> stretches = stretchSource_ ? stretchSource_() : std::vector<StripStretch>{};
    if (stretches.size() < 2) {
        extras_.clear();
        main_.setFrameSource(frameSource_);
        main_.refreshFrame();
        return;
    }
    const RectF first = stretches[0].rect;
    main_.setFrameSource([first] { return first; });
    main_.refreshFrame();
    extras_.resize(stretches.size() - 1);
    for (std::size_t i = 1; i < stretches.size(); ++i) {
        auto& extra = extras_[i - 1];
        const bool fresh = !extra;
        if (fresh) extra = std::make_unique<Extra>();
        extra->stretch = stretches[i];
        extra->pointer.to = handler_;
        extra->pointer.dx = stretches[i].start;
        const RectF rect = stretches[i].rect;
        extra->window.setFrameSource([rect] { return rect; });
        extra->window.setPointerHandler(&extra->pointer);
        extra->mirror.sync(main_.rootLayer(), -extra->stretch.start, rect.w);
        extra->window.refreshFrame();
        if (fresh) {
            extra->window.setTakesClicks(takesClicks_);
            extra->window.setShown(main_.isShown());
        }
    }
}

void QtStripWindows::commit() {
    for (auto& extra : extras_) {
        extra->mirror.sync(main_.rootLayer(), -extra->stretch.start, extra->stretch.rect.w);
        extra->window.commit();
    }
    main_.commit();
}

void QtStripWindows::setTakesClicks(bool on) {
    takesClicks_ = on;
    main_.setTakesClicks(on);
    for (auto& extra : extras_) extra->window.setTakesClicks(on);
}

void QtStripWindows::setHitAreas(const std::vector<RectF>& areas, PointF pointer) {
    main_.setHitAreas(areas, pointer);
    for (auto& extra : extras_) {
        const double dx = extra->stretch.start;
        shiftAreas(areas, dx, shifted_);
        extra->window.setHitAreas(shifted_, {pointer.x - dx, pointer.y});
    }
}

void QtStripWindows::setShown(bool shown) {
    main_.setShown(shown);
    for (auto& extra : extras_) extra->window.setShown(shown);
}

void QtStripWindows::setPointerHandler(StripPointerHandler* handler) {
    handler_ = handler;
    main_.setPointerHandler(handler);
    for (auto& extra : extras_) extra->pointer.to = handler;
}

}  // namespace pawlane::x11
