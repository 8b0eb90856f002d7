#pragma once
// Where the pointer is, decided in one place. The composition root registers
// the sources the session has; each sees part of the desktop:
// - the X pointer (the X11 poller; XWayland's beside the layer-shell strip),
//   nothing when the X server cannot tell;
// - a shell helper's (GNOME's), which hears of every move, over native Wayland
//   windows too, and is believed over X once it has said something;
// - the layer-shell strip's own pointer events (a Wayland compositor tells no
//   client where the pointer is outside its own surfaces);
// - a last guess (the toolkit's cursor) when nothing else answers.
#include <cstdint>
#include <functional>
#include <optional>

#include "app/strip_pointer.h"
#include "platform/clock.h"
#include "platform/desktop.h"

namespace pawlane {

class PointerSources final : public Desktop {
public:
    // `screenFrame`: the primary screen's frame; `guess`: the last resort.
    // With `clock` the desktop's reading is kept a few milliseconds: a tick
    // reads the pointer more than once, and on X11 each read was a round trip.
    PointerSources(std::function<RectF()> screenFrame, std::function<PointF()> guess, const Clock* clock = nullptr)
        : screenFrame_(std::move(screenFrame)), guess_(std::move(guess)), clock_(clock) {}

    void addXPointer(std::function<std::optional<PointF>()> read) { x_ = std::move(read); }
    void addShellPointer(std::function<std::optional<PointF>()> read) { shell_ = std::move(read); }
    void addStripPointer(std::function<PointerSample()> read) { strip_ = std::move(read); }

    RectF screenFrame() const override { return screenFrame_ ? screenFrame_() : RectF{}; }
    // The rule. The desktop's reading is the shell helper's once it said one,
    // else the X pointer's, else the guess. Beside the strip's own events a
    // change counts from the read that first sees it: over the strip its
    // events are the truth; when both changed since the last read and the
    // pointer is not over the strip, it went from the strip to an X window and
    // the desktop's reading wins. Without an X pointer the desktop's reading is
    // the guess on Wayland: only the strip counts, once it saw something.
    PointF pointer() const override;
    // The guess, asked now (no source's answer is older than this call).
    PointF guess() const { return guess_ ? guess_() : PointF{}; }

private:
    PointF desktopReading() const;
    PointF readDesktop() const;

    std::function<RectF()> screenFrame_;
    std::function<PointF()> guess_;
    std::function<std::optional<PointF>()> x_;
    std::function<std::optional<PointF>()> shell_;
    std::function<PointerSample()> strip_;
    const Clock* clock_;
    mutable std::optional<double> readAt_;
    mutable PointF reading_;
    mutable uint64_t stripMoves_ = 0;
    mutable bool xKnown_ = false;
    mutable PointF xLast_;
    mutable bool stripNewer_ = false;
};

}  // namespace pawlane
