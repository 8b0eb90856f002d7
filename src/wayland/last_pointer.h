#pragma once
// Where the pointer was last seen, for a strip on a Wayland compositor, which
// tells no client where the pointer is outside its own surfaces. Two sources
// see part of the desktop each: the strip's own pointer events, and the X
// pointer (XWayland's, over X windows) when Qt runs there. The one that
// changed last wins; over the strip, the strip's events are the truth.
#include <cstdint>
#include <functional>

#include "platform/desktop.h"
#include "wayland/layer_strip.h"

namespace pawlane::wayland {

class LastKnownPointer final : public Desktop {
public:
    // `screens` gives the screen's frame, and the X pointer when `xPointer`;
    // `strip` what the strip saw.
    LastKnownPointer(const Desktop& screens, bool xPointer, std::function<StripPointerSeen()> strip)
        : screens_(screens), xPointer_(xPointer), strip_(std::move(strip)) {}

    RectF screenFrame() const override { return screens_.screenFrame(); }
    // A change counts from the read that first sees it. When both changed
    // since the last read and the pointer is not over the strip, it went from
    // the strip to an X window: the X pointer wins. Nothing seen by either:
    // what `screens` reads.
    PointF pointer() const override;

private:
    const Desktop& screens_;
    bool xPointer_;
    std::function<StripPointerSeen()> strip_;
    mutable uint64_t stripMoves_ = 0;
    mutable bool xKnown_ = false;
    mutable PointF xLast_;
    mutable bool stripNewer_ = false;
};

}  // namespace pawlane::wayland
