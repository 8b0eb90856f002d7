#include "wayland/last_pointer.h"

namespace pawlane::wayland {

PointF LastKnownPointer::pointer() const {
    const StripPointerSeen seen = strip_ ? strip_() : StripPointerSeen{};
    const bool stripMoved = seen.moves != stripMoves_;
    stripMoves_ = seen.moves;
    bool xMoved = false;
    if (xPointer_) {
        const PointF p = screens_.pointer();
        xMoved = !xKnown_ || p.x != xLast_.x || p.y != xLast_.y;
        xKnown_ = true;
        xLast_ = p;
    }
    if (seen.inside || (stripMoved && !xMoved))
        stripNewer_ = true;
    else if (xMoved)
        stripNewer_ = false;
    if (seen.moves > 0 && (stripNewer_ || !xKnown_)) return seen.at;
    return xKnown_ ? xLast_ : screens_.pointer();
}

}  // namespace pawlane::wayland
