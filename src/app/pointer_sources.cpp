#include "app/pointer_sources.h"

namespace pawlane {

namespace {

// How long the desktop's reading stands: within a few milliseconds the answer is the same.
constexpr double kReadingKeptSeconds = 0.004;

}  // namespace

PointF PointerSources::desktopReading() const {
    if (!clock_) return readDesktop();
    const double now = clock_->now();
    if (!readAt_ || now - *readAt_ > kReadingKeptSeconds) {
        readAt_ = now;
        reading_ = readDesktop();
    }
    return reading_;
}

PointF PointerSources::readDesktop() const {
    const std::optional<PointF> x = x_ ? x_() : std::nullopt;
    if (!x) return guess();
    const std::optional<PointF> shell = shell_ ? shell_() : std::nullopt;
    return shell.value_or(*x);
}

PointF PointerSources::pointer() const {
    if (!strip_) return desktopReading();
    const PointerSample seen = strip_();
    const bool stripMoved = seen.moves != stripMoves_;
    stripMoves_ = seen.moves;
    bool xMoved = false;
    if (x_) {
        const PointF p = desktopReading();
        xMoved = !xKnown_ || p.x != xLast_.x || p.y != xLast_.y;
        xKnown_ = true;
        xLast_ = p;
    }
    if (seen.inside || (stripMoved && !xMoved))
        stripNewer_ = true;
    else if (xMoved)
        stripNewer_ = false;
    if (seen.moves > 0 && (stripNewer_ || !xKnown_)) return seen.at;
    return xKnown_ ? xLast_ : desktopReading();
}

}  // namespace pawlane
